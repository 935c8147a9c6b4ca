/*
 * Turns the texts of special attribute rows into parts or numbers and back, and picks the outline
 * vertex nearest to a click. The functions keep no state and do not depend on call order. Both
 * formats accept a number only if the whole token is one, through a common helper.
 */
#include "editor/wartosci_specjalne.h"

#include <charconv>
#include <cmath>

#include "common/konwersje.h"
#include "kit/gis/shape.h"

namespace dira {

namespace {

// The end-pointer test refuses trailing characters such as "12a", and isfinite refuses "inf" and
// "nan", which from_chars would accept.
std::optional<double> cala_liczba(std::string_view t) {
  double v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

klasouzytek czytaj_klasouzytek(std::string_view tekst) {
  klasouzytek k;
  std::string* czesci[] = {&k.ofu, &k.ozu, &k.ozk, &k.pow};
  size_t i = 0;
  while (i < 4) {
    // Without a further ";" the part takes the rest of the text. "B;;;0.05;x" gives "B", two empty
    // parts and "0.05"; the "x" is dropped.
    const size_t p = tekst.find(';');
    *czesci[i++] = std::string(tekst.substr(0, p));
    if (p == std::string_view::npos) break;
    tekst.remove_prefix(p + 1);
  }
  return k;
}

std::optional<std::string> zloz_klasouzytek(const klasouzytek& k) {
  std::string pow = k.pow;
  for (char& c : pow)
    if (c == ',') c = '.';
  // Blanks are trimmed for the check only; the entry keeps them, so " 0,5" is stored as " 0.5".
  std::string_view t = pow;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (!cala_liczba(t)) return std::nullopt;
  return k.ofu + ";" + k.ozu + ";" + k.ozk + ";" + pow;
}

std::array<double, 4> czytaj_dwa_punkty(std::string_view tekst) {
  std::array<double, 4> p{};
  size_t n = 0;
  while (!tekst.empty() && n < 4) {
    const size_t s = tekst.find(' ');
    const auto token = tekst.substr(0, s);
    // An unreadable token still uses up its place: "1  2" has an empty token in the middle and
    // gives 1, 0, 2, 0.
    if (const auto v = cala_liczba(token)) p[n] = *v;
    ++n;
    if (s == std::string_view::npos) break;
    tekst.remove_prefix(s + 1);
  }
  return p;
}

std::string zapisz_dwa_punkty(const std::array<double, 4>& p) {
  return liczba_txt(p[0], 2) + " " + liczba_txt(p[1], 2) + " " + liczba_txt(p[2], 2) + " " + liczba_txt(p[3], 2);
}

std::optional<kit::gis::point> najblizszy_wierzcholek(const kit::gis::shape& s, kit::gis::point p, double tolerancja) {
  std::optional<kit::gis::point> best;
  double d_best = 0;
  for (int c = 0; c < s.part_count(); ++c)
    for (int i = 0; i < s.part_size(c); ++i) {
      const auto v = s.get_point(c, i);
      // The tolerance is a square, not a circle: with 1.0, a vertex off by 0.9 on both axes passes
      // although it is about 1.27 away.
      if (std::fabs(v.x - p.x) >= tolerancja || std::fabs(v.y - p.y) >= tolerancja) continue;
      const double d = std::hypot(v.x - p.x, v.y - p.y);
      if (!best || d < d_best) best = v, d_best = d;
    }
  return best;
}

}  // namespace dira
