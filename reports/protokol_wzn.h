#pragma once
// The boundary-point restoration protocol: the points of the project's list (trap2 "raport2",
// one row a listed point found, in the list's order) with the parcels each one bounds, and
// the parties of those parcels (trap "raport", one row a subject, ordered by name) with
// their parcels, land-register numbers and the listed points of their parcels. The head data
// are those of the acceptance protocol; the options of the rows are the user's.

#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "kit/value.h"
#include "reports/dane_raportu.h"
#include "reports/protokol_przyj.h"

namespace dira {

/// The project's list of boundary points of this protocol (an Opcje row of that name).
inline constexpr std::string_view nazwa_listy_punktow_prot_wzn = "rap_prot_wzn";
inline constexpr const char* nazwa_prot_wzn = "Protokół wznowienia punktów granicznych";
inline constexpr const char* msg_brak_wlascicieli = "Brak właścicieli działek!";
inline constexpr const char* msg_brak_punktow_wzn = "Brak identyfikatorów punktów granicznych!";
/// The help page of the protocol under the maker's site.
inline constexpr const char* strona_pomocy_prot_wzn =
    "/porady/jak-wykonac-protokol-wznowienia-wyznaczenia-punktow-granicznych";

struct opcje_prot_wzn {
  bool operat = false;   ///< an empty operat taken from the survey point ("Punkty")
  bool operat2 = false;  ///< the survey point's operat, when it has one, replaces the point's
  bool ozr = false;      ///< an empty designation becomes the number of the identifier
  bool ozr2 = false;     ///< the survey point's "OZR", when it has one, replaces the designation
  bool ozr_id = false;   ///< the designation is always the number of the identifier
  bool malz = false;     ///< spouses in rows of their own (one row a person, not a share's subject)
  bool ud = false;       ///< the party described with its share and kind of right
  bool dz_obr = false;   ///< parcel numbers with the precinct
  naglowek_protokolu naglowek;  ///< date, surveyor and licence (the centre is not asked here)
  friend bool operator==(const opcje_prot_wzn&, const opcje_prot_wzn&) = default;
};

/// The stored options: the eight user flags and the head data (without a stored date, `dzis`).
opcje_prot_wzn czytaj_opcje_prot_wzn(const magazyn_opcji& m, kit::date_time dzis);
/// The head data into the user's and the project's store, then the flags into the user's; ""
/// when stored, else the message.
std::string zapisz_opcje_prot_wzn(magazyn_opcji& m, const opcje_prot_wzn& o);

/// The old list (the project's text option "rap_wzn_pkt_id", one identifier a line) becomes the
/// point list when the project has none yet; true when a list was written.
bool przenies_stara_liste_prot_wzn(kit::db::store& db, const magazyn_opcji& m);

struct wynik_prot_wzn {
  bool brak_wlascicieli = false;  ///< trap holds no party (the report is still shown)
  bool brak_punktow = false;      ///< trap2 holds no point: no report
  /// The last date of the list's rows, which then is the protocol's date.
  std::optional<kit::date_time> data_listy;
};

/// Lays out and fills s.trap2 and s.trap from the project's point list, sets s.numery_dzialek,
/// s.rap_nr (`nr`) and s.nazwa_raportu. A point's parcels are those whose boundary-point links
/// name its gml_id whole. Writes nothing to the project.
wynik_prot_wzn protokol_wzn_pkt(const kontekst& k, stan_raportu& s, const opcje_prot_wzn& o,
                                const std::string& nr = {});

/// Writes the list's date as the protocol's date (the project's "rap_prot_data").
std::string zapisz_date_prot_wzn(magazyn_opcji& m, kit::date_time data);

}  // namespace dira
