#pragma once
// The symbol table of the map redaction and the symbol outlines it holds.
//
// The definitions are one text kept on the account server: three CR LF lines per symbol (its
// code, the outline "wkt", the filled rings "wktp"). They are written with the codes of the
// 2015 schemas; a 2021 project reaches them only through a fixed table of 2021 aliases.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/rekordy.h"

namespace kit::json {
class node;
}

namespace dira {

struct symbol_red {
  std::string kod;
  std::string wkt;   ///< outline: line parts
  std::string wktp;  ///< filled rings
};

class tabela_symboli {
 public:
  /// Appends a row; a search by code finds the first row of that code.
  void dodaj(symbol_red s);
  const symbol_red* znajdz(std::string_view kod) const;
  const std::vector<symbol_red>& wiersze() const { return m_wiersze; }
  bool empty() const { return m_wiersze.empty(); }

 private:
  std::vector<symbol_red> m_wiersze;
  std::unordered_map<std::string, size_t> m_indeks;
};

/// The table of a definition text. A code whose part after the first "_" ends with "a" or "b"
/// is also stored as head + "_0" + rest (EGBP04_2a also as EGBP04_02a). A 2015 project gets
/// every row; a 2021 project (its schema's aliasy_symboli) only the alias rows of the 2015 codes
/// present.
tabela_symboli wczytaj_symbole(std::string_view tekst, const kodek_obj& schemat);

/// The text of member "symb" of an option record's Opc; "" when Opc is missing or has none.
std::string symbole_z_opc(const std::optional<kit::json::node>& opc);

/// One offset of a symbol: along the object's X (northing) and Y (easting) axes, in metres.
struct przesuniecie {
  double x = 0, y = 0;
};

/// The groups of a symbol text: each "(" … ")" is a group of "e n" pairs (easting offset first,
/// then northing); text before a group is ignored. `separator` of a group is set when six or
/// more characters follow its ")", which opens a further part of an outline.
struct grupa_symbolu {
  std::vector<przesuniecie> punkty;
  bool separator = false;
};
std::vector<grupa_symbolu> grupy_symbolu(std::string_view tekst);

}  // namespace dira
