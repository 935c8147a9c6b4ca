/*
 * Turns the vertex and arc lines of a record's geometry block into one part of a polygon, and the
 * finished parts into a pair of coordinate arrays. The point table has to be filled before a block
 * is read, since a vertex may name a point instead of giving coordinates. An arc line draws
 * nothing by itself: it marks the edge that leads to the next vertex, or back to the first one
 * when the block ends. Throughout, x is the northing and y the easting, the reverse of the usual
 * mathematical axes.
 */
#include "exchange/swde_geometria.h"

#include <charconv>
#include <cmath>

#include "model/obj_geometry.h"

namespace dira::swde {

namespace {

// One semicolon goes, the first: "12;" gives "12", but "1;2;" gives "12;".
std::string klucz(std::string_view id) {
  std::string k(przytnij(id));
  if (const auto p = k.find(';'); p != std::string::npos) k.erase(p, 1);
  return k;
}

}  // namespace

// Both dictionaries get the same index into m_punkty, so a point is found by either id.
void tabela_punktow::dodaj(std::string_view idd, std::string_view idr, punkt p) {
  // The first point of an id is the one a vertex names.
  const auto n = static_cast<uint32_t>(m_punkty.size());
  m_punkty.push_back(p);
  m_idd.wstaw(idd, n);
  m_idr.wstaw(idr, n);
}

// The pointer leads into m_punkty, so it holds until the next dodaj(), which may move the vector.
const punkt* tabela_punktow::po_idd(std::string_view idd) const {
  const uint32_t* n = m_idd.znajdz(idd);
  return n ? &m_punkty[*n] : nullptr;
}

const punkt* tabela_punktow::po_idr(std::string_view idr) const {
  const uint32_t* n = m_idr.znajdz(idr);
  return n ? &m_punkty[*n] : nullptr;
}

// Example: from (x 0, y 0) to (x 0, y 6) with r = 5, the chord is 6 and h is 4, so the centre is
// at northing -4, easting 3, to the right of the eastward way. Six chords give five points, the
// middle one at northing 1, easting 3.
void zageszczenie_luku(std::vector<punkt>& czesc, punkt p1, punkt p2, double r) {
  // On the map's axes: e easting (to the right), n northing (up).
  const double de = p2.y - p1.y, dn = p2.x - p1.x;
  const double c = std::hypot(de, dn);
  const double ra = std::fabs(r);
  // Also keeps the divisions by c below from dividing by zero; a radius of 0 ends here too, as a
  // straight edge.
  if (c == 0 || c > 2 * ra) return;
  // With the chord as the diameter, rounding may take the difference just under zero; max() keeps
  // the root real.
  const double h = std::sqrt(std::max(0.0, ra * ra - c * c / 4));
  // The right-hand normal of the way from p1 to p2; the centre on it for r > 0.
  const double strona = r > 0 ? 1.0 : -1.0;
  const double se = (p1.y + p2.y) / 2 + strona * h * dn / c;
  const double sn = (p1.x + p2.x) / 2 - strona * h * de / c;
  // Rounded to the nearest metre before the limits apply: 3.4 gives 6 chords, 4.4 gives 4 and 250
  // gives 20.
  int n = static_cast<int>(std::nearbyint(c));
  if (n < 4) n = 6;
  if (n > 20) n = 20;
  // The shorter arc: clockwise on the map about a centre on the right.
  const double kat = 2 * std::asin(std::min(1.0, c / (2 * ra)));
  // Angles grow counterclockwise from the east, so a centre on the right needs a negative step.
  const double krok = -strona * kat / n;
  const double a0 = std::atan2(p1.x - sn, p1.y - se);
  for (int k = 1; k < n; ++k) {
    const double a = a0 + k * krok;
    czesc.push_back({sn + ra * std::sin(a), se + ra * std::cos(a)});
  }
}

bool wczytaj_geometrie(linie_rekordu& linie, const tabela_punktow& tp, geometria& g, std::optional<punkt>& pierwszy,
                       std::string_view* zla_linia) {
  auto& czesc = g.czesci.emplace_back();
  std::optional<punkt> pierwszy_bloku, biezacy;
  bool luk = false;
  double promien = 0;
  // The arc's points go in before its end vertex and before the ring-closing test, so an arc that
  // ends in a reference to the first point is still drawn though that point is not repeated.
  const auto dodaj = [&](punkt p, bool przez_odnosnik) {
    if (luk && biezacy) {
      zageszczenie_luku(czesc, *biezacy, p, promien);
      luk = false;
    }
    biezacy = p;
    if (!pierwszy) pierwszy = p;
    if (!pierwszy_bloku) {
      pierwszy_bloku = p;
      czesc.push_back(p);
      return;
    }
    // A reference back to the first point closes the ring; the polygon closes itself.
    if (przez_odnosnik && p == *pierwszy_bloku) return;
    czesc.push_back(p);
  };
  std::string_view l;
  const auto zla = [&] {
    if (zla_linia) *zla_linia = l;
    return false;
  };
  // The "GX" line is consumed here, so the caller's own loop goes on with the line after the
  // block.
  while (linie.nastepna(l)) {
    if (l == "GX") break;
    std::string_view reszta = l;
    const std::string_view rodzaj = wytnij_pole(reszta);
    const std::string_view drugie = wytnij_pole(reszta);
    if (rodzaj == "P" && drugie == "G") {
      const auto n = wspolrzedna(wytnij_pole(reszta));
      const auto e = wspolrzedna(wytnij_pole(reszta));
      if (!n || !e) return zla();
      dodaj({*n, *e}, false);
    } else if (rodzaj == "P" && (drugie == "P" || drugie == "K")) {
      const std::string_view trzecie = wytnij_pole(reszta);
      // "P" looks up the fourth field as an idd, "K" the third as an idr. An unknown reference is
      // skipped, and a pending arc then waits for the next vertex that is found.
      const punkt* p = drugie == "P" ? tp.po_idd(klucz(wytnij_pole(reszta))) : tp.po_idr(klucz(trzecie));
      if (p) dodaj(*p, true);
    } else if (rodzaj == "OAM" || rodzaj == "OAD") {
      luk = true;
      double r = 0;
      const auto [p, ec] = std::from_chars(drugie.data(), drugie.data() + drugie.size(), r);
      // from_chars accepts "inf" and "nan" without an error, hence the second test.
      if (ec != std::errc() || !std::isfinite(r)) return zla();
      // A radius over 1e10 becomes 0, which zageszczenie_luku() leaves as a straight edge.
      promien = std::fabs(r) > 1e10 ? 0 : r;
    }
  }
  // An arc still pending has no end vertex of its own, so it closes the ring.
  if (luk && biezacy && pierwszy_bloku) zageszczenie_luku(czesc, *biezacy, *pierwszy_bloku, promien);
  return true;
}

void na_tablice(const geometria& g, std::vector<double>& X, std::vector<double>& Y) {
  X.clear();
  Y.clear();
  for (size_t i = 0; i < g.czesci.size(); ++i) {
    // The code stands in both arrays after the marker: a triangle takes 6 entries in each, namely
    // marker, code, three vertices and the first one again.
    const double kod = i > 0 ? 9 : g.punktowa ? 0 : 1;
    X.insert(X.end(), {geom_marker, kod});
    Y.insert(Y.end(), {geom_marker, kod});
    const auto& c = g.czesci[i];
    for (const auto& p : c) {
      X.push_back(p.x);
      Y.push_back(p.y);
    }
    // Rings are kept closed, as GML imports keep them.
    if (!g.punktowa && c.size() > 2 && !(c.front() == c.back())) {
      X.push_back(c.front().x);
      Y.push_back(c.front().y);
    }
  }
}

}  // namespace dira::swde
