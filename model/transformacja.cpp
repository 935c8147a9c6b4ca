#include "model/transformacja.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "model/geometria_obj.h"
#include "model/obj_geometry.h"

namespace dira {

namespace {

constexpr int wiersze_transakcji = 32768;

/// The moved point, or nullopt when the transformer has no value for it: outside the source
/// system it answers with 1e20, which in the arrays would read as a marker.
std::optional<TPoint_d> przelicz_punkt(Ttransf_m_ukladami& t, double x, double y) {
  const auto w = t.przelicz({x, y, 0});
  if (!w.w_zakresie || !std::isfinite(w.p.x) || !std::isfinite(w.p.y) || is_geom_marker(w.p.x) ||
      is_geom_marker(w.p.y))
    return std::nullopt;
  return TPoint_d{w.p.x, w.p.y};
}

}  // namespace

wynik_geometrii przelicz_geometrie(std::vector<double>& x, std::vector<double>& y, Ttransf_m_ukladami& t) {
  const size_t n = x.size();
  if (n < 3 || y.size() != n) return wynik_geometrii::bez_zmian;

  if (std::lround(x[1]) == 5) {
    if (n < 4) return wynik_geometrii::bez_zmian;  // a circle without its radius
    const auto brzeg = przelicz_punkt(t, x[2] + x[3], y[2]);
    const auto srodek = przelicz_punkt(t, x[2], y[2]);
    if (!brzeg || !srodek) return wynik_geometrii::poza_ukladem;
    x[2] = srodek->x;
    y[2] = srodek->y;
    x[3] = std::hypot(brzeg->x - srodek->x, brzeg->y - srodek->y);
    return wynik_geometrii::przeliczona;
  }

  // Work on copies so that an object with one point outside the system stays whole.
  std::vector<double> nx = x, ny = y;
  for (size_t i = 2; i < n; ++i) {
    if (is_geom_marker(nx[i])) i += 2;  // the marker and its code
    if (i < n && !is_geom_marker(nx[i])) {
      const auto p = przelicz_punkt(t, nx[i], ny[i]);
      if (!p) return wynik_geometrii::poza_ukladem;
      nx[i] = p->x;
      ny[i] = p->y;
    }
  }
  x = std::move(nx);
  y = std::move(ny);
  return wynik_geometrii::przeliczona;
}

wynik_geometrii przelicz_geometrie(kit::db::record& o, Ttransf_m_ukladami& t) {
  auto x = tablica_obj(o, "X");
  auto y = tablica_obj(o, "Y");
  const auto w = przelicz_geometrie(x, y, t);
  if (w == wynik_geometrii::przeliczona) {
    ustaw_tablice_obj(o, "X", x);
    ustaw_tablice_obj(o, "Y", y);
  }
  return w;
}

wynik_rcn_na_1992 rcn_na_1992(kit::db::store& db, std::string_view z_epsg) {
  wynik_rcn_na_1992 wynik;
  const auto zrodlo = uklad_z_epsg(z_epsg);
  const auto cel = uklad_z_epsg("2180");
  // Without a defined source there is no transformation: the data stays as it is.
  if (!zrodlo || !cel) return wynik;
  {
    Ttransf_m_ukladami proba;
    if (!proba.ustaw_uklad(strona_przeliczenia::zrodlo, zrodlo->ukl, zrodlo->st_po)) return wynik;
  }

  wynik.wyslane = true;
  for (const char* klasa : {"RCN_Dzialka", "RCN_Budynek", "RCN_Lokal"}) {
    Ttransf_m_ukladami t;
    t.ustaw_uklad(strona_przeliczenia::zrodlo, zrodlo->ukl, zrodlo->st_po);
    if (zrodlo->kor_65) t.set_kor_65(strona_przeliczenia::zrodlo, true);
    t.ustaw_uklad(strona_przeliczenia::cel, cel->ukl, cel->st_po);

    // Ids first: the rows are then read one by one while the batch writes, so no query is
    // left stepping over rows that are being updated.
    std::vector<int64_t> ids;
    {
      auto c = db.fill_prepare("Obj", "typ=?", {std::string(klasa)}, "id");
      if (!c.valid()) {
        wynik.wyslane = false;
        continue;
      }
      kit::db::record r;
      while (c.fill_one(r)) ids.push_back(r.id);
    }

    auto b = db.start_batch("Obj", wiersze_transakcji);
    for (const int64_t id : ids) {
      auto r = db.retrieve("Obj", id, "id,x,y");
      if (!r) continue;
      switch (przelicz_geometrie(*r, t)) {
        case wynik_geometrii::przeliczona:
          b.update(*r, "x,y");
          ++wynik.przeliczone;
          break;
        case wynik_geometrii::poza_ukladem: ++wynik.poza_ukladem; break;
        case wynik_geometrii::bez_zmian: break;
      }
    }
    if (!b.send()) wynik.wyslane = false;
  }
  return wynik;
}

}  // namespace dira
