#pragma once
// Parcel lookups and area texts: the parcel object of a parcel identifier, its
// registration unit number, the map sheet of an identifier, and the area as text. The
// lookups read the project k.Database and find nothing without one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"

namespace dira {

/// A parcel as the party lists take it: row id, GML_Id, identifier and the registration units
/// its JRG2 link names.
struct dzialka_numeru {
  int64_t id = 0;
  std::string gml_id, idd;
  std::vector<std::string> jrg;
};
/// The parcels of project `db` whose whole number is `numer` (blanks trimmed; "12" is not "112"),
/// within the precinct whose identifier starts with `obreb` when it is given; "*" every parcel.
/// In identifier order; nothing for an empty number.
std::vector<dzialka_numeru> dzialki_o_numerze(kit::db::store& db, std::string_view numer, std::string_view obreb);
/// The parcel with that row id; nothing when it is no parcel.
std::optional<dzialka_numeru> dzialka_numeru_o_id(kit::db::store& db, int64_t id);

/// Row id of the parcel whose idDzialki equals idd; 0 when none.
int dz_id_z_idd(const kontekst& k, std::string_view idd);
/// GML_Id of that parcel, its row id in `id`; "" and 0 when none.
std::string dz_gml_id_z_idd(const kontekst& k, std::string_view idd, int& id);
/// idJednostkiRejestrowej of the land registration unit with that GML_Id; "" when none.
std::string jrg_nr(const kontekst& k, std::string_view gml_id);
/// Registration unit number of the parcel idd through its JRG2 link; with also_archive the
/// archived versions are tried when the current object gives none.
std::string jrg_z_idd(const kontekst& k, std::string_view idd, bool also_archive);
/// idDzialki of the object with that row id (its class not tested); "" when none.
std::string dz_idd_z_id(const kontekst& k, int id);
/// The map-sheet part ("AR_1", at most 8 characters) of a parcel identifier, or ""; idd
/// becomes the parcel number.
std::string idd_nr_arkusz(std::string& idd);
/// a + "; " + b when both are non-empty, else the non-empty one.
std::string dolacz_srednik(std::string_view a, std::string_view b);

/// The area text: in whole square metres with the user setting k.opcje_usera.metry, else in hectares with 2
/// decimals for precision "2" and 4 otherwise; a value that is not a number comes back as is.
/// Units "ha", "a", "m2" (any other counts as hectares / square metres).
std::string pow_txt(const kontekst& k, std::string_view value, std::string_view precision, std::string_view unit,
                    bool dot);
/// The area text of a parcel row (its three area attributes by the project's schema).
std::string dz_pow_txt(const kontekst& k, const kit::db::record& obj);
/// pow_txt read back as a number (its leading numeric part; 0 when none).
double pow_liczba(const kontekst& k, std::string_view value, std::string_view precision, std::string_view unit);

}  // namespace dira
