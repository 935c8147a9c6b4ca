// Whole layers moved into another national system, checked against PROJ's cs2cs (northing
// first on both sides): the county's layers from PL-2000 zone 7 into PL-1992 and back, a
// circle's radius, the geographic target, and the runs that must refuse before writing.

#include "map/transformacja_warstw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "../registers/projekt_gml.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace dira {
namespace {

using V = std::vector<double>;
// Opens each part of a coordinate array and is followed by a code: 0 point, 2 line, 5 circle.
// Neither entry is a coordinate.
constexpr double M = 1e20;

struct pkt {
  double x, y;  ///< northing, easting (latitude, longitude)
};

/// cs2cs from one EPSG system into another, each point as "northing easting".
std::vector<pkt> cs2cs(const std::string& z, const std::string& na, const std::vector<pkt>& p) {
  test::temp_dir dir;
  std::string wejscie;
  for (const auto& q : p) wejscie += liczba_txt(q.x, 4) + " " + liczba_txt(q.y, 4) + "\n";
  {
    // The inner scope closes the stream, so the whole input is on disk before cs2cs reads it.
    std::ofstream f(dir / "we.txt");
    f << wejscie;
  }
  const auto prog = kit::io::find_program("cs2cs");
  EXPECT_TRUE(prog);
  // The failure is already recorded; the empty result then stops the callers that assert the
  // number of points.
  if (!prog) return {};
  // The explicit format makes cs2cs print decimal degrees for a geographic target instead of
  // degrees, minutes and seconds, which the number parsing below could not read.
  const auto r = kit::io::run(*prog, {"EPSG:" + z, "EPSG:" + na, "-f", "%.10f", (dir / "we.txt").string()},
                              std::chrono::minutes(1), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<pkt> out;
  std::istringstream s(r.out);
  for (std::string l; std::getline(s, l);) {
    // Takes the first two numbers of a line; the height that cs2cs prints after them is left
    // unread.
    std::istringstream ls(l);
    pkt q{};
    ls >> q.x >> q.y;
    out.push_back(q);
  }
  return out;
}

/// Every vertex of every object of the project, in id order, with where it sits.
struct wierzcholki {
  std::vector<pkt> p;
  std::vector<std::pair<int64_t, size_t>> gdzie;
};
// Collects vertices into one flat list that can be handed to cs2cs in a single run. The parallel
// list gdzie keeps the object id and array index of each, so two snapshots can be matched entry by
// entry.
wierzcholki wszystkie(kit::db::store& db) {
  wierzcholki w;
  auto c = db.fill_prepare("Obj", "1=1 order by id", {}, "id,x,y");
  kit::db::record r;
  while (c.fill_one(r)) {
    const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
    // Leaves out objects with no vertex after the first marker and code, and those whose arrays
    // differ in length.
    if (x.size() < 3 || y.size() != x.size()) continue;
    for (size_t i = 2; i < x.size(); ++i) {
      // A further marker: the inner step passes it and the loop's own step passes its code. In {M,
      // 1, a, b, M, 9, c} the indices taken are 2, 3 and 6.
      if (x[i] > 1e19) {
        ++i;
        continue;
      }
      w.p.push_back({x[i], y[i]});
      w.gdzie.push_back({r.id, i});
    }
  }
  return w;
}

// Makes one layer of each distinct type and declares them all to be in the same system.
std::vector<warstwa_do_transformacji> warstwy_projektu(kit::db::store& db, const std::string& epsg) {
  std::vector<warstwa_do_transformacji> out;
  const auto typy = db.execute_list("select distinct typ from obj order by typ");
  for (const auto& w : typy->rows) out.push_back({var_txt(w[0]), epsg});
  return out;
}

TEST(TransformacjaWarstw, the_target_list_and_its_codes) {
  const auto& u = uklady_docelowe();
  ASSERT_EQ(u.size(), 11u);
  const char* const kody[] = {"2176", "2177", "2178", "2179", "2180", "4326", "3120", "2172", "2173", "2174", "2175"};
  for (size_t i = 0; i < u.size(); ++i) EXPECT_EQ(epsg_pozycji(u[i]), kody[i]) << u[i];
  EXPECT_EQ(epsg_pozycji("bez kodu"), "");
  // Spaces around and inside the code are dropped.
  EXPECT_EQ(epsg_pozycji("x (EPSG:  21 80 )"), "2180");
}

TEST(TransformacjaWarstw, county_2178_to_2180_and_back_is_cs2cs_within_a_millimetre) {
  test::projekt_gml p({test::powiat()});
  auto& db = p.db();
  const auto przed = wszystkie(db);
  // A floor on the data, so that the comparison below cannot pass on an empty or nearly empty
  // project.
  ASSERT_GT(przed.p.size(), 5000u);
  const auto w = transformuj_warstwy(db, warstwy_projektu(db, "2178"), "2180", true);
  ASSERT_TRUE(w.ok);
  EXPECT_GT(w.przeliczonych, 400);
  const auto po = wszystkie(db);
  ASSERT_EQ(po.p.size(), przed.p.size());
  // The reference is computed from the coordinates read before the run, so proj[i], przed.p[i] and
  // po.p[i] describe the same vertex.
  const auto proj = cs2cs("2178", "2180", przed.p);
  ASSERT_EQ(proj.size(), przed.p.size());
  for (size_t i = 0; i < proj.size(); ++i) {
    ASSERT_EQ(po.gdzie[i], przed.gdzie[i]) << "markers and codes stay where they were";
    ASSERT_NEAR(po.p[i].x, proj[i].x, 0.001) << po.gdzie[i].first;
    ASSERT_NEAR(po.p[i].y, proj[i].y, 0.001) << po.gdzie[i].first;
  }
  // The layers are now declared as 2180, the system the first run left them in. The way back
  // starts from stored results, so the errors of both runs together must stay under a millimetre.
  ASSERT_TRUE(transformuj_warstwy(db, warstwy_projektu(db, "2180"), "2178", true).ok);
  const auto z_powrotem = wszystkie(db);
  for (size_t i = 0; i < przed.p.size(); ++i) {
    ASSERT_NEAR(z_powrotem.p[i].x, przed.p[i].x, 0.001) << przed.gdzie[i].first;
    ASSERT_NEAR(z_powrotem.p[i].y, przed.p[i].y, 0.001) << przed.gdzie[i].first;
  }
}

class TransformacjaMala : public test::maly_projekt {
 protected:
  int64_t obiekt_xy(const std::string& typ, const V& x, const V& y) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    ustaw_tablice_obj(r, "X", x);
    ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  V tablica(int64_t id, const char* k) { return tablica_obj(wiersz("Obj", id), k); }
};

TEST_F(TransformacjaMala, a_circle_gets_the_radius_of_its_moved_north_point_and_short_arrays_stay) {
  const pkt c{5792295.96, 7478548.38};
  const int64_t kolo = obiekt_xy("Kola", {M, 5, c.x, 10}, {M, 5, c.y, 0});
  const int64_t krotki = obiekt_xy("Kola", {M, 0}, {M, 0});
  ASSERT_TRUE(transformuj_warstwy(*m_db, {{"Kola", "2178"}}, "2180", false).ok);
  // The reference for the radius is a second point 10 m north of the centre, moved along with it.
  const auto proj = cs2cs("2178", "2180", {c, {c.x + 10, c.y}});
  ASSERT_EQ(proj.size(), 2u);
  const V x = tablica(kolo, "X"), y = tablica(kolo, "Y");
  EXPECT_NEAR(x[2], proj[0].x, 0.001);
  EXPECT_NEAR(y[2], proj[0].y, 0.001);
  // The radius is the distance between the two moved points, since a length in one projection is
  // not the same length in the other.
  EXPECT_NEAR(x[3], std::hypot(proj[1].x - proj[0].x, proj[1].y - proj[0].y), 0.0005);
  // An object without a vertex does not make the run fail; it is left as it was.
  EXPECT_EQ(tablica(krotki, "X"), (V{M, 0}));
}

TEST_F(TransformacjaMala, the_geographic_target_gives_degrees_latitude_first) {
  const pkt a{5792295.96, 7478548.38}, b{5792300.31, 7478539.45};
  const int64_t id = obiekt_xy("Linie", {M, 2, a.x, b.x}, {M, 2, a.y, b.y});
  ASSERT_TRUE(transformuj_warstwy(*m_db, {{"Linie", "2178"}}, "4326", false).ok);
  const auto proj = cs2cs("2178", "4326", {a, b});
  const V x = tablica(id, "X"), y = tablica(id, "Y");
  for (size_t i = 0; i < 2; ++i) {
    // The index skips the marker and the code. In latitude 1e-8 of a degree is about a millimetre
    // on the ground.
    EXPECT_NEAR(x[2 + i], proj[i].x, 1e-8);
    EXPECT_NEAR(y[2 + i], proj[i].y, 1e-8);
  }
}

TEST_F(TransformacjaMala, a_point_outside_its_system_or_a_layer_outside_the_table_refuses_the_whole_run) {
  // This layer comes first in the list and is convertible, so a run that wrote each layer before
  // checking the next would already have changed it.
  const int64_t dobry = obiekt_xy("A", {M, 0, 5792295.96}, {M, 0, 7478548.38});
  // Easting 0 lies hundreds of kilometres west of zone 7.
  const int64_t zly = obiekt_xy("B", {M, 2, 5792295.96, 5792295.96}, {M, 2, 7478548.38, 0});
  auto w = transformuj_warstwy(*m_db, {{"A", "2178"}, {"B", "2178"}}, "2180", false);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.poza_ukladem, 1);
  // The result names the first object that failed, so the caller can point to it.
  EXPECT_EQ(w.pierwszy_poza, zly);
  EXPECT_EQ(tablica(dobry, "X"), (V{M, 0, 5792295.96})) << "nothing of the other layer was written";
  EXPECT_EQ(tablica(zly, "Y"), (V{M, 2, 7478548.38, 0}));
  // A layer in a system outside the table (web Mercator), or a target outside it.
  w = transformuj_warstwy(*m_db, {{"A", "2178"}, {"C", "3857"}}, "2180", false);
  EXPECT_FALSE(w.ok);
  // This test adds no object of type C; the layer's declared system alone is enough to refuse the
  // run, and A stays unchanged again.
  EXPECT_EQ(w.bez_ukladu, std::vector<std::string>{"C"});
  EXPECT_EQ(tablica(dobry, "X"), (V{M, 0, 5792295.96}));
  // An unsupported target has its own flag, apart from the list of layers whose source system is
  // not supported.
  EXPECT_TRUE(transformuj_warstwy(*m_db, {{"A", "2178"}}, "3857", false).zly_cel);
  EXPECT_FALSE(transformuj_warstwy(*m_db, {{"A", ""}}, "2180", false).ok) << "a layer without a system";
}

}  // namespace
}  // namespace dira
