#pragma once
// Writes small LAS files byte by byte after the published layout of the format (public header,
// point records of formats 0-10), for the readers' tests: the points are given as the raw integers
// the file stores, so that the expected coordinates are counted by hand from scale and offset.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dira::test {

struct punkt_las {
  int32_t x, y, z;
  uint8_t klasa;  // the byte written where the format keeps the class (with its flag bits)
};

struct plik_las {
  int wersja = 2;  // 1.wersja
  int format = 1;  // the point format byte as written (0x80 set: compressed)
  int rekord = 0;  // record length; 0: the format's shortest
  double skala[3] = {0.01, 0.01, 0.01};
  double przesuniecie[3] = {0, 0, 0};
  std::vector<punkt_las> punkty;
  int64_t zapowiedziane = -1;  // the count the header gives; -1: the points' number
};

inline int najkrotszy_rekord_las(int format) {
  static const int d[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
  return format >= 0 && format <= 10 ? d[format] : 20;
}

inline void zapisz_las(const std::filesystem::path& plik, const plik_las& l) {
  const bool wersja14 = l.wersja >= 4;
  const uint16_t naglowek = wersja14 ? 375 : (l.wersja == 3 ? 235 : 227);
  const int f = l.format & 0x3F;
  const uint16_t rekord = static_cast<uint16_t>(l.rekord ? l.rekord : najkrotszy_rekord_las(f));
  const uint64_t ile = l.zapowiedziane >= 0 ? static_cast<uint64_t>(l.zapowiedziane) : l.punkty.size();
  std::string h(naglowek, '\0');
  auto put = [&h](size_t at, const auto& v) { std::memcpy(h.data() + at, &v, sizeof v); };
  std::memcpy(h.data(), "LASF", 4);
  h[24] = 1;
  h[25] = static_cast<char>(l.wersja);
  put(94, naglowek);
  put(96, static_cast<uint32_t>(naglowek));  // no variable-length records
  put(100, uint32_t{0});
  h[104] = static_cast<char>(l.format);
  put(105, rekord);
  // Point formats 6-10 leave the old 32-bit count at 0.
  put(107, static_cast<uint32_t>(wersja14 && f >= 6 ? 0 : ile));
  for (int i = 0; i < 3; ++i) put(131 + 8 * i, l.skala[i]);
  for (int i = 0; i < 3; ++i) put(155 + 8 * i, l.przesuniecie[i]);
  if (wersja14) put(247, ile);
  std::ofstream out(plik, std::ios::binary);
  out << h;
  for (const auto& p : l.punkty) {
    std::string r(rekord, '\0');
    std::memcpy(r.data(), &p.x, 4);
    std::memcpy(r.data() + 4, &p.y, 4);
    std::memcpy(r.data() + 8, &p.z, 4);
    r[f >= 6 ? 16 : 15] = static_cast<char>(p.klasa);
    out << r;
  }
}

}  // namespace dira::test
