#pragma once
// What a division's lists write back into the project: the check of the layer of new parcels
// before a settlement, the equalised area of each new parcel as its own member, and on the
// surveyor's request the settled register areas and land uses of the new parcels as new
// versions of their objects. Areas are computed in square metres from the list's texts,
// whatever their unit, and written in hectares under the project's own names.

#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "reports/wzde_wyrownanie.h"

namespace dira {

/// The number of a new parcel's object: the first non-empty of its identifier (idDzialki),
/// "id_dzialki", "idd", "numer", "nr", "nr_dz".
std::string numer_nowej_dzialki(const kontekst& k, const kit::json::doc* attr);

/// "" when every object of `warstwa` has a number and no number is used twice; else the
/// message that ends the run (the first object without one, or the first number used twice
/// with the divided parcels of its objects).
std::string sprawdz_warstwe_nowych_dz(const kontekst& k, const std::string& warstwa);

struct wynik_zapisu_pow {
  int zapisane = 0;                    ///< objects written
  std::vector<std::string> nieudane;   ///< parcels whose write failed (nothing of the run kept then)
};

/// Writes the equalised area of every new parcel of the lists (trap2's nr_dz under its
/// identifier's prefix) into the member powWyrownana of its object on `warstwa`, in hectares,
/// each object once (the last list naming it) as a new version of it, all in one transaction.
wynik_zapisu_pow zapisz_pow_wyrownana(const kontekst& k, kit::mem::table& trap2, const std::string& warstwa,
                                  jedn_wykazu j, std::string_view stempel);

/// Writes the settled state of every new parcel of the lists into its object of type `typ`
/// (found by its identifier: the prefix of idd2 and nr_dz without a transitional "P"): the
/// register area in hectares with its precision (ares when the list holds it to the are) and,
/// in a 2021 project, its land uses as the list's rows give them. Each object is written once
/// (the last list naming it in trap's order) as a new version, its previous one archived, all
/// under `stempel` and in one transaction: a failure writes nothing and names the parcel.
wynik_zapisu_pow zapisz_pow_do_obiektow(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2,
                                    const std::string& typ, jedn_wykazu j, std::string_view stempel);

/// The question asked before zapisz_pow_do_obiektow.
inline constexpr const char* msg_pytanie_zapisu_pow =
    "Zapisać wyrównane powierzchnie ewidencyjne działek i klasoużytków do danych obiektów?";
/// The message of a failed write: the parcels named.
std::string msg_zapis_pow_nieudany(const std::vector<std::string>& dzialki);

}  // namespace dira
