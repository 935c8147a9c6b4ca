/*
 * Builds the parallel X and Y arrays of one feature while its GML is read. element() answers the
 * names of geometry elements by opening parts, each a marker entry followed by an entry with the
 * kind, and pozycje() appends the positions to the part opened last, so both must be called in
 * document order. Numbers pass through nastepna_liczba(), whose limit keeps a coordinate from
 * being taken for a marker. Once the arrays are filled, the orientation and presentation methods
 * adjust them in place, and wyczysc() empties them for reuse.
 */
#include "gml/import_geometria.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/geometria_plaska.h"
#include "model/obj_geometry.h"

namespace dira {

namespace {
constexpr int k_punkt = 0, k_pierscien = 1, k_linia = 2, k_luk = 3, k_dalej = 9;

bool spacja(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
}  // namespace

// The token is cut off the front of text even when it is refused, so a caller that goes on gets
// the next one. At the end, out keeps its old value.
liczba nastepna_liczba(std::string_view& text, double& out, std::string_view* zly) {
  size_t i = 0;
  while (i < text.size() && spacja(text[i])) ++i;
  if (i == text.size()) {
    text = {};
    return liczba::koniec;
  }
  size_t j = i;
  while (j < text.size() && !spacja(text[j])) ++j;
  const std::string_view caly = text.substr(i, j - i);
  text.remove_prefix(j);
  std::string_view token = caly;
  // from_chars takes no leading plus, so "+7" is read as "7". "+-7" keeps its plus and is refused;
  // stripped, it would pass as -7.
  if (token.size() > 1 && token.front() == '+' && token[1] != '-') token.remove_prefix(1);
  double v = 0;
  const auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  // from_chars also takes "inf" and "nan"; they and out-of-range values are no coordinates.
  if (ec != std::errc() || p != token.data() + token.size() || !std::isfinite(v) || std::abs(v) >= max_wspolrzedna) {
    out = 0;
    if (zly) *zly = caly;
    return liczba::zla;
  }
  out = v;
  return liczba::ok;
}

std::string msg_zla_wspolrzedna(std::string_view token, std::string_view obiekt, int64_t wiersz) {
  // A token can be megabytes long; a few characters name it.
  constexpr size_t pokaz = 40;
  std::string t(token.substr(0, pokaz));
  // The cut at 40 bytes can fall inside a UTF-8 character. Continuation bytes at the end go first,
  // then their lead byte, so the text stays valid.
  if (token.size() > pokaz) {
    while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
    if (!t.empty() && static_cast<unsigned char>(t.back()) >= 0xC0) t.pop_back();
    t += "...";
  }
  return "Niepoprawna współrzędna \"" + t + "\" w obiekcie " + (obiekt.empty() ? std::string("bez identyfikatora") : std::string(obiekt)) +
         " (wiersz " + std::to_string(wiersz) + ").";
}

size_t liczba_tokenow(std::string_view text) {
  size_t n = 0;
  bool w_tokenie = false;
  for (const char c : text) {
    const bool s = spacja(c);
    n += !s && !w_tokenie;
    w_tokenie = !s;
  }
  return n;
}

namespace {
std::string nazwa_obiektu(std::string_view obiekt) {
  return obiekt.empty() ? std::string("bez identyfikatora") : std::string(obiekt);
}
}  // namespace

std::string msg_zla_liczba_wspolrzednych(size_t ile, int wymiar, std::string_view obiekt, int64_t wiersz) {
  return "Niepełna lista współrzędnych w obiekcie " + nazwa_obiektu(obiekt) + " (wiersz " + std::to_string(wiersz) +
         "): " + std::to_string(ile) + " liczb nie tworzy pozycji po " + std::to_string(wymiar) + " współrzędne.";
}

std::string msg_zly_wymiar(std::string_view wartosc, std::string_view obiekt, int64_t wiersz) {
  return "Nieobsługiwany wymiar współrzędnych srsDimension=\"" + std::string(wartosc.substr(0, 20)) + "\" w obiekcie " +
         nazwa_obiektu(obiekt) + " (wiersz " + std::to_string(wiersz) + "); czytane są 2 lub 3 współrzędne.";
}

std::string epsg_z_srs(std::string_view srs_name) {
  size_t n = srs_name.size();
  while (n > 0 && srs_name[n - 1] >= '0' && srs_name[n - 1] <= '9') --n;
  return std::string(srs_name.substr(n));
}

void geometria_obiektu::kontynuuj() {
  X.push_back(geom_marker);
  Y.push_back(geom_marker);
  X.push_back(k_dalej);
  Y.push_back(k_dalej);
}

void geometria_obiektu::otworz(int rodzaj) {
  X.push_back(geom_marker);
  Y.push_back(geom_marker);
  X.push_back(rodzaj);
  Y.push_back(rodzaj);
}

// Kinds are stored as doubles, hence the tolerance. Empty arrays count as different.
bool geometria_obiektu::ostatni_rozny(double v) const { return X.empty() || std::abs(X.back() - v) > 0.1; }

void geometria_obiektu::element(std::string_view q) {
  const size_t n = X.size();
  // False right after kontynuuj(). It stops nested elements from opening the same part twice:
  // interior appends marker and 9, and the Ring or Curve inside it then adds nothing. n > 2
  // likewise means that something follows the first opening pair.
  const bool nie9 = ostatni_rozny(k_dalej);
  if (q == "gml:MultiCurve") {
    m_multicurve = true;
    if (n > 2) kontynuuj();
    otworz(k_linia);
  } else if (q == "gml:exterior") {
    if (n > 2) kontynuuj();
    else otworz(k_pierscien);
  } else if (q == "gml:Ring") {
    if (n < 2 || (ostatni_rozny(k_pierscien) && nie9)) otworz(k_pierscien);
  } else if (q == "gml:segments") {
    // X[1] is the kind of the first part. In a polygon the segments belong to one ring and must
    // not split it.
    if (n > 2 && std::abs(X[1] - k_pierscien) > 0.1 && nie9) kontynuuj();
  } else if (q == "gml:interior") {
    kontynuuj();
  } else if (q == "gml:Curve") {
    if (n > 2 && nie9) kontynuuj();
  } else if (q == "gml:Point") {
    if (n > 2) kontynuuj();
    else otworz(k_punkt);
  } else if (q == "gml:LineStringSegment" || q == "gml:LineString") {
    // Inside a multi-curve the kind was given once by MultiCurve, so later curves are joined on
    // with 9 instead of opening a line of their own.
    if (m_multicurve) {
      if (n > 2 && nie9) kontynuuj();
    } else {
      otworz(k_linia);
    }
  } else if (q == "gml:ArcString" || q == "gml:Arc") {
    if (m_multicurve) {
      if (n > 2 && nie9) kontynuuj();
    } else {
      otworz(k_luk);
    }
  }
}

std::optional<std::string> geometria_obiektu::pozycje(std::string_view text, const opcje_wspolrzednych& o,
                                                      bool pomin_zera, int wymiar) {
  double a = 0, b = 0, z = 0;
  std::string_view zly;
  for (;;) {
    const liczba la = nastepna_liczba(text, a, &zly);
    if (la == liczba::koniec) break;
    // A bad first number is passed on as lb, so one test covers both. Positions read before it
    // stay in the arrays.
    const liczba lb = la == liczba::zla ? la : nastepna_liczba(text, b, &zly);
    if (lb == liczba::zla) return std::string(zly);
    // A text that ends after the first number gives a second one of 0, which pomin_zera then
    // skips.
    if (lb == liczba::koniec) b = 0;
    for (int k = 2; k < wymiar && lb == liczba::ok; ++k)
      if (nastepna_liczba(text, z, &zly) == liczba::zla) return std::string(zly);
    // Rounding comes before the zero test: with both options on, 0.004 becomes 0 and the position
    // is skipped.
    if (o.zaokraglaj) {
      a = zaokraglij(a, 2);
      b = zaokraglij(b, 2);
    }
    if (o.zamien) std::swap(a, b);
    if (pomin_zera && (a == 0 || b == 0)) continue;
    X.push_back(a);
    Y.push_back(b);
  }
  return std::nullopt;
}

void geometria_obiektu::orientuj_pierwszy_pierscien() { orientuj_pierwszy_pierscien_obj(X, Y); }

void geometria_obiektu::popraw_prezentacje(std::string_view kod) {
  if (X.size() < 4) return;
  if (kod == "OTRK" || kod == "OTRU") X[1] = Y[1] = k_linia;
  // A marker second from the end means an opening pair without positions after it.
  if (is_geom_marker(X[X.size() - 2])) {
    X.resize(X.size() - 2);
    Y.resize(Y.size() - 2);
  }
}

void geometria_obiektu::wyczysc() {
  X.clear();
  Y.clear();
  m_multicurve = false;
}

}  // namespace dira
