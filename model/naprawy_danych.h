#pragma once
// Changes of many stored objects at once: the anonymisation of a project that is to be passed
// on (the personal data of natural persons and group subjects, the land-register numbers of
// parcels, in the live objects and in their archived versions), the "_P" suffix of designed
// utility lines, the TERYT prefix of parcel identifiers that lack it and the repair of links
// that hold a shortened identifier instead of their target's GML id.
//
// Each is one operation (model/cofnij_wiersze.h): one transaction and one undo group kept row
// for row, so a failed write leaves the project as it was and one undo gives back every row.
// Main thread; both backends.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace dira {

inline constexpr std::string_view nazwa_anonimizacji = "Anonimizacja danych";
inline constexpr std::string_view nazwa_kodow_ges = "Popraw kody projektowanych obiektów GES";
inline constexpr std::string_view nazwa_uzupelnienia_teryt = "Uzupełnienie TERYT w identyfikatorach działek";
inline constexpr std::string_view nazwa_naprawy_linkow = "Popraw link urn";

struct wynik_naprawy_danych {
  int64_t obiekty = 0;   ///< rows of Obj written (0 when rolled back)
  int64_t archiwum = 0;  ///< rows of ArchObj written (the anonymisation only)
  bool zapisano = true;  ///< false: a write or the undo group failed and nothing changed
  std::string grupa;     ///< the undo group's key ("" when nothing was written)
  std::vector<std::string> klasy;  ///< the classes of the Obj rows written, each once
};

/// The personal members of a subject emptied by the anonymisation, in the order they are
/// emptied (the identity document's number of the 2015 schema among them).
const std::vector<std::string>& czlony_osobowe();

/// Every natural person and group subject, live and archived: each personal member that holds
/// a text becomes "" (the member stays) and the links become "{}"; every parcel, live and
/// archived: its land-register numbers (the plain and the electronic one, numbered repeats
/// too) become "". A row that holds nothing of the kind is not written.
wynik_naprawy_danych anonimizuj(kit::db::store& db, bool lokalnie);

/// Designed utility lines (classes beginning with "GES_Przew", status "p"): a symbol code that
/// does not hold "_P" gets it appended; others are left.
wynik_naprawy_danych popraw_kody_ges(kit::db::store& db, bool lokalnie);

class kodek_obj;

/// The parcels of `ids` whose identifier has at most one dot get `teryt` in front of it (a
/// "." appended to `teryt` when it lacks one); an empty identifier is left. An empty `teryt` changes nothing; an id that
/// is no parcel of the project is passed over.
wynik_naprawy_danych uzupelnij_teryt(kit::db::store& db, const kodek_obj& schemat, std::string_view teryt,
                              const std::vector<int64_t>& ids, bool lokalnie);

/// In every object's links, each element that holds no "_" and has a part after its first ":"
/// (trimmed) is replaced by the GML id that part stands for: the one id of the project of
/// which it is a whole piece between "_" after the namespace ("PL.X_part" or
/// "PL.X_part_version"). Elements for which no id or several ids stand, without ":" or with
/// "_" are left: a part is never taken for an id it is only a piece of ("12" for "PL.X_123").
wynik_naprawy_danych popraw_linki_urn(kit::db::store& db, bool lokalnie);

}  // namespace dira
