#pragma once
// The text export of survey points for the calculation programs: one line per point with the
// columns ticked, in a fixed order (number, code, X, Y, H, SPD, ISD, STB, OZR, survey
// documentation, remarks, category, the local id of the boundary point, additional
// information), separated by a tab, a blank, ";" or ",", with an optional line of column names.
//
// A value that holds the separator, a double quote or blanks at its ends is put in double
// quotes (a quote inside doubled), so any CSV reader gets the values back; line breaks inside a
// value become blanks, one point one line. No line ends with a separator. The file is
// Windows-1250 with CR LF, or UTF-8 with a byte-order mark when a value holds a character
// Windows-1250 lacks, so that nothing is lost.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exchange/eksport_punktow_txt.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"

namespace dira {

struct kolumny_eksportu_pkt {
  bool numer = true, x = true, y = true, h = false, kod = false, uwagi = false, spd = false, isd = false, stb = false,
       operat = false, ozr = false, kat = false, lokid = false, dod = false;
};

struct zadanie_eksportu_pkt {
  std::filesystem::path plik;
  kolumny_eksportu_pkt kolumny;
  char separator = '\t';
  bool naglowek = false;
  forma_numeru forma = forma_numeru::pelny;
  /// Only these survey points (the grid's chosen rows); nothing: all of them.
  std::optional<std::vector<int64_t>> zaznaczone;
};

struct wynik_eksportu_pkt {
  bool zapisano = false;
  int punktow = 0;
  kit::io::codepage kodowanie = kit::io::codepage::cp1250;
};

/// The file's text in UTF-8 (before its encoding) and the number of points in it.
std::string tekst_eksportu_pkt(kit::db::store& db, const zadanie_eksportu_pkt& z, int* punktow = nullptr);
/// Writes the file (replacing it whole only once it is complete).
wynik_eksportu_pkt eksportuj_punkty(kit::db::store& db, const zadanie_eksportu_pkt& z);

}  // namespace dira
