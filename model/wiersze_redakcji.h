#pragma once
// The redaction rows of the project's objects: the symbols, lines and texts the map redaction
// draws for an object, rows of Obj whose Redakcja is the object's id and whose class (and so
// whose layer) is "RED_" and the symbol code. The redaction writes the prefix in capitals; a
// row is one by the prefix in either case of its letters, as it always was read here, and the
// SQL filter below finds the same rows on both backends (a LIKE would ignore the case in a
// local project only, and take its "_" for any character).

#include <string>
#include <string_view>

namespace dira {

inline constexpr std::string_view prefiks_redakcji = "RED_";

/// A row (or a layer) of class `typ` is a redaction row.
inline bool wiersz_redakcji(std::string_view typ) {
  if (typ.size() < prefiks_redakcji.size()) return false;
  for (size_t i = 0; i < prefiks_redakcji.size(); ++i) {
    const char c = typ[i] >= 'a' && typ[i] <= 'z' ? static_cast<char>(typ[i] - 'a' + 'A') : typ[i];
    if (c != prefiks_redakcji[i]) return false;
  }
  return true;
}

/// The same rule as a condition of SQL on the rows of Obj.
inline constexpr std::string_view sql_wiersz_redakcji = "(upper(substr(typ,1,4))='RED_')";

/// The class of the redaction rows of symbol code `kod` ("RED_" + kod).
inline std::string klasa_redakcji(std::string_view kod) { return std::string(prefiks_redakcji).append(kod); }

}  // namespace dira
