/*
 * Lays out grids of coordinate crosses over an area and writes them as "Obj" rows, one layer per
 * scale. The layout of a scale (origin, spacing, counts) is computed in one place and used both
 * for the count given beforehand and for the insertion, so the two agree on the size of each grid.
 * Insertion first clears the layers of all known scales and then sends one batch per requested
 * scale.
 */
#include "map/siatka_krzyzy.h"

#include <cmath>
#include <numbers>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/geometria_obj.h"

namespace dira {

namespace {

constexpr double M = 1e20;

int64_t zaokraglij(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

struct uklad_siatki {
  int64_t ny = 0, nx = 0;
  double d = 0, N0 = 0, E0 = 0;
};
// The divisions are between integers and drop the remainder. At scale 500 the spacing is 50: a
// ymin of 1230 gives 24 and N0 = 1200, and a height of 270 gives ny = 5. Rows 0 to ny + 1 then run
// from 1200 to 1500, so the extra two cover the part cut off at both ends.
uklad_siatki uklad(const kit::gis::extent& o, int skala) {
  uklad_siatki u;
  u.d = skala * 0.1;
  const int64_t i = zaokraglij(u.d);
  // A scale so small that its spacing rounds to 0 would divide by zero below.
  if (i <= 0 || o.empty()) return u;
  u.ny = zaokraglij(o.ymax - o.ymin) / i;
  u.nx = zaokraglij(o.xmax - o.xmin) / i;
  u.N0 = static_cast<double>(zaokraglij(o.ymin) / i) * u.d;
  u.E0 = static_cast<double>(zaokraglij(o.xmin) / i) * u.d;
  return u;
}

kit::db::record obiekt(kit::db::store& db, const std::string& typ, const std::vector<double>& x,
                       const std::vector<double>& y) {
  auto r = db.new_record("Obj");
  r["Typ"] = typ;
  r["Visible"] = true;
  r["Kolor"] = int64_t{0};
  ustaw_tablice_obj(r, "X", x);
  ustaw_tablice_obj(r, "Y", y);
  return r;
}

}  // namespace

std::string warstwa_siatki(int skala) { return "siatka_krzyzy_" + std::to_string(skala); }

int64_t ile_krzyzy(const kit::gis::extent& obszar, const std::vector<int>& skale) {
  if (obszar.empty()) return 0;
  int64_t n = 0;
  for (int s : skale) {
    const auto u = uklad(obszar, s);
    n += (u.ny + 2) * (u.nx + 2);
  }
  return n;
}

wynik_siatki wstaw_siatki(kit::db::store& db, const kit::gis::extent& obszar, const std::vector<int>& skale,
                          const kit::progress& postep) {
  wynik_siatki w;
  kit::db::sync_guard szybko(db);
  for (int s : skale_siatki)
    if (!db.execute("delete from Obj where Typ=?", {warstwa_siatki(s)})) return w;
  // With an empty area the call succeeds after the deletion, so it serves to remove the grids.
  if (obszar.empty()) {
    w.ok = true;
    return w;
  }
  const int64_t razem = ile_krzyzy(obszar, skale);
  for (int s : skale_siatki) {
    if (std::find(skale.begin(), skale.end(), s) == skale.end()) continue;
    const auto u = uklad(obszar, s);
    // Half the length of an arm and the offset of the labels, in metres: 2.5 and 0.25 at scale
    // 500, or 5 mm and 0.5 mm on paper.
    const double a = s * 0.005, f = s * 0.0005;
    const std::string typ = warstwa_siatki(s);
    auto b = db.start_batch("Obj", 32768);
    for (int64_t j = 0; j <= u.ny + 1; ++j)
      for (int64_t k = 0; k <= u.nx + 1; ++k) {
        const double n = u.N0 + j * u.d, e = u.E0 + k * u.d;
        // One object holds both arms as two parts: the first keeps the northing and spans e - a to
        // e + a, the second keeps the easting and spans n - a to n + a.
        auto r = obiekt(db, typ, {M, 2, n, n, M, 9, n - a, n + a}, {M, 2, e - a, e + a, M, 9, e, e});
        b.add(r);
        if (j == 0 && k == 0) {
          auto l1 = obiekt(db, typ, {M, 0, u.N0 - f}, {M, 0, u.E0 + f});
          l1["Align"] = int64_t{7};
          l1["Size"] = int64_t{18};
          l1["Etykieta"] = liczba_txt(u.N0, 2);
          b.add(l1);
          auto l2 = obiekt(db, typ, {M, 0, u.N0 + f}, {M, 0, u.E0 + f});
          l2["Align"] = int64_t{3};
          l2["Size"] = int64_t{18};
          l2["Angle"] = std::numbers::pi / 2;
          l2["Etykieta"] = liczba_txt(u.E0, 2);
          b.add(l2);
        }
        if (++w.krzyzy % 100 == 0 && postep) postep(w.krzyzy, razem);
      }
    // On a failed send ok stays false although krzyzy already counts the crosses put in the batch,
    // so ok has to be tested first.
    if (!b.send()) return w;
  }
  w.ok = true;
  return w;
}

}  // namespace dira
