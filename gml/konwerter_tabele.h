#pragma once
// The three conversion tables of the 2015 to 2021 converter, read from the text files that ship
// in the program's data folder (layout in data/README.md): the class table "tt", the value
// dictionary "ts" and the 2015 code table "tk". Loaded once per converter and read-only after.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/value.h"

namespace dira {

/// A 2015 code and class with its 2021 class and attribute rules ("name=value|" each). A row
/// without a code is a class row: it converts the features of its 2015 class that no code did.
struct wiersz_tt {
  std::string kod15, kod21, war15, war21, atr;
};
/// A 2015 value of a 2021 attribute and the 2021 value that replaces it.
struct wiersz_ts {
  std::string a21, v15, v21;
};
/// A 2015 code: its class, the conditions "name=value|..." a feature must meet, the geometry
/// kind letter ("A", "P", "E" or "L").
struct wiersz_tk {
  std::string kod, war, atr, geo;
};

inline constexpr std::string_view k_plik_tt = "konwersja-gtog15_21.csv";
inline constexpr std::string_view k_plik_ts = "konwersja-gtogdict15_21.csv";
inline constexpr std::string_view k_plik_tk = "konwersja-kody2015.csv";

class tabele_konwersji {
 public:
  /// Reads the three files from the folder; an error names the file that is missing or unreadable.
  static kit::result<tabele_konwersji> zaladuj(const std::filesystem::path& folder);

  // --- loading single tables (also for tests) ---
  static kit::result<std::vector<wiersz_tt>> zaladuj_tt(const std::filesystem::path& file);
  static kit::result<std::vector<wiersz_ts>> zaladuj_ts(const std::filesystem::path& file);
  static kit::result<std::vector<wiersz_tk>> zaladuj_tk(const std::filesystem::path& file);
  void ustaw(std::vector<wiersz_tt> tt, std::vector<wiersz_ts> ts, std::vector<wiersz_tk> tk);

  // --- lookups of the rules ---
  const std::vector<wiersz_tk>& tk() const { return m_tk; }
  /// The class rows (rows without a 2015 code), in file order.
  std::vector<const wiersz_tt*> tt_klas() const;
  /// The class-table row of a 2015 code (the first in file order); nullptr when none.
  const wiersz_tt* tt_kod15(std::string_view kod15) const;
  /// Some class-table row has this 2015 class (exact).
  bool tt_ma_war15(std::string_view war15) const;
  /// The dictionary row of a 2021 attribute and a 2015 value, both without regard to case.
  const wiersz_ts* ts_znajdz(std::string_view a21, std::string_view v15) const;

 private:
  std::vector<wiersz_tt> m_tt;
  std::vector<wiersz_ts> m_ts;
  std::vector<wiersz_tk> m_tk;
  std::unordered_map<std::string, size_t> m_tt_kod15;
  std::unordered_map<std::string, size_t> m_tt_war15;
  std::unordered_map<std::string, size_t> m_ts_klucz;  // lower(a21) + '\n' + lower(v15)
};

/// Cuts one ';' field off the front of a line as the table files are read: the text before the
/// separator (the rest when there is none); the line keeps what follows, trimmed of blanks.
std::string wytnij_pole(std::string& linia);

}  // namespace dira
