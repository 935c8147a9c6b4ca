/*
 * Builds the point and change tables of a master-detail list of coordinate changes and runs the
 * report on them. `tz` is read twice: once to group its row numbers by point number, then group by
 * group to copy each change with its coordinates as text. A change carries in `id1` the id of its
 * point's row, and the filter on `id1` ties the detail to the point the report stands on.
 */
#include "points/punkty_raport_zmian.h"

#include <cmath>
#include <optional>
#include <unordered_map>

#include "common/geometria_plaska.h"
#include "common/katalogi.h"
#include "kit/report/dataset.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"

namespace dira {

namespace {

using kit::mem::ftype;

std::optional<double> wsp(const kit::mem::table& t, std::string_view pole) {
  if (t.is_null(pole)) return std::nullopt;
  const double v = t.as_float(pole);
  // The report leaves a zero blank.
  if (v == 0) return std::nullopt;
  return v;
}

}  // namespace

std::filesystem::path szablon_wykazu_zmian() { return dir_dane + "raporty/wykaz_zmian_wspolrzednych.rpt.xml"; }

bool tabele_wykazu_zmian(kit::mem::table& tz, kit::mem::table& punkty, kit::mem::table& zmiany) {
  punkty.close();
  punkty.clear_definitions();
  punkty.define({{"id", ftype::int64}, {"idpunktu", ftype::text, 50}});
  punkty.create();
  zmiany.close();
  zmiany.clear_definitions();
  zmiany.define({{"id", ftype::int64},
                 {"id1", ftype::int64},
                 {"opis", ftype::memo},
                 {"x", ftype::text, 20},
                 {"y", ftype::text, 20},
                 {"xdot", ftype::text, 20},
                 {"ydot", ftype::text, 20},
                 {"dl", ftype::float64}});
  zmiany.create();
  if (!tz.active() || tz.record_count() == 0) return false;
  kit::mem::controls_off b(tz);
  const auto biezacy = tz.get_bookmark();
  // The rows of each number in table order, the numbers in the order they first occur: no
  // filter text is made of a number.
  std::unordered_map<std::string, size_t> nr_punktu;
  // Each group holds the id of its first row and its row numbers counted from 1, for set_rec_no.
  // Rows with ids 10, 11, 12 and numbers A, B, A give {10, {1, 3}} and {11, {2}}, so the changes
  // come out as 10, 12, 11 with id1 10, 10, 11. The order of `tz` must not change between the two
  // passes.
  std::vector<std::pair<int64_t, std::vector<int>>> grupy;
  int n = 0;
  for (bool ok = tz.first(); ok && !tz.eof(); ok = tz.next(), ++n) {
    const std::string nr = tz.as_text("idpkt1");
    auto [it, nowy] = nr_punktu.emplace(nr, grupy.size());
    if (nowy) {
      grupy.push_back({tz.as_int("id"), {}});
      punkty.append();
      punkty.set("id", tz.as_int("id"));
      punkty.set("idpunktu", nr);
      punkty.post();
    }
    grupy[it->second].second.push_back(n + 1);
  }
  for (const auto& [id1, wiersze] : grupy)
    for (const int w : wiersze) {
      tz.set_rec_no(w);
      zmiany.append();
      zmiany.set("id", tz.as_int("id"));
      zmiany.set("id1", id1);
      zmiany.set("opis", tz.as_text("opis"));
      const auto x = wsp(tz, "x"), y = wsp(tz, "y"), xd = wsp(tz, "xold"), yd = wsp(tz, "yold");
      // Two decimals after a point, as surveyors' lists print coordinates.
      const auto txt = [](double v) { return str_liczby(v, 0, 2); };
      if (x) zmiany.set("x", txt(*x));
      if (y) zmiany.set("y", txt(*y));
      if (xd) zmiany.set("xdot", txt(*xd));
      if (yd) zmiany.set("ydot", txt(*yd));
      // The length comes from the full coordinates, not the printed ones: x 10.004 against 9.996
      // with an equal y prints 10.00 twice, yet `dl` is 0.01. Otherwise `dl` stays unset.
      if (x && y && xd && yd && *x > 0 && *y > 0 && *xd > 0 && *yd > 0)
        zmiany.set("dl", zaokraglij(std::hypot(*x - *xd, *y - *yd), 2));
      zmiany.post();
    }
  tz.go_to(biezacy);
  punkty.first();
  zmiany.first();
  return true;
}

void filtruj_zmiany(const kit::mem::table& punkty, kit::mem::table& zmiany) {
  zmiany.set_filter("id1=" + std::to_string(punkty.as_int("id")));
  zmiany.set_filtered(true);
}

bool przygotuj_wykaz_zmian(kit::mem::table& tz, const kit::report::report_template& szablon,
                           kit::report::prepared_document& dok) {
  kit::mem::table punkty, zmiany;
  if (!tabele_wykazu_zmian(tz, punkty, zmiany)) return false;
  // The lambda holds both tables by reference, so they must outlive the engine, which is declared
  // last and destroyed first.
  const auto mistrz = [&] { filtruj_zmiany(punkty, zmiany); };
  auto zp = kit::report::table_dataset(punkty, {mistrz, mistrz, mistrz});
  auto zz = kit::report::table_dataset(zmiany);
  kit::report::engine e;
  e.set_dataset("pkt_auto1", zp.get());
  e.set_dataset("pkt_auto", zz.get());
  return e.prepare(szablon, dok, false);
}

}  // namespace dira
