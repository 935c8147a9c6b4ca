// The map's editing tools on a served project ("Serwer/" runs, the test cluster with PostGIS):
// the PostGIS geometry other GIS tools read follows every stored edit, and an edit refused
// (another surveyor stored the parcel since the map read it) leaves it as the project holds it.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/konwersje.h"
#include "map/mapa_projektu.h"
#include "map/przeksztalcenia.h"
#include "map/wierzcholki.h"
#include "model/geometria_obj.h"
#include "model/geometria_serwera.h"
#include "model/helpers/maly_projekt.h"
#include "support/czekanie.h"

namespace {

namespace gis = kit::gis;
using V = std::vector<double>;
constexpr double M = 1e20;
const QString dzialki = QStringLiteral("EGB_DzialkaEwidencyjna");

class GeometriaPostgisMapy : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    if (!na_serwerze()) GTEST_SKIP() << "a served project's own geometry";
    maly_projekt::SetUp();
    if (IsSkipped()) return;
    if (!dira::serwer_ma_postgis(m_db->db())) GTEST_SKIP() << "the test cluster's database has no PostGIS";
  }
  int64_t dzialka(const V& x, const V& y) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = "EGB_DzialkaEwidencyjna";
    r["Visible"] = true;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  /// The extent and area of the server's geometry (the test cluster has PostGIS in "public"),
  /// read by another connection as another GIS tool does, against those of the program's shape.
  void zgodna(int64_t id, double xmin) {
    auto inny = drugie_polaczenie();
    ASSERT_TRUE(inny);
    const auto t = inny->execute_list(
        "select public.ST_XMin(geom), public.ST_YMin(geom), public.ST_XMax(geom), public.ST_YMax(geom), "
        "public.ST_Area(geom) from Obj where id=?", {id});
    ASSERT_TRUE(t && t->rows.size() == 1) << inny->db().last_error();
    const auto ksztalt = dira::obj_to_shp(*inny->retrieve("Obj", id));
    ASSERT_TRUE(ksztalt);
    const auto e = ksztalt->bounds();
    const auto& r = t->rows[0];
    EXPECT_DOUBLE_EQ(dira::var_float(r[0]), e.xmin);
    EXPECT_DOUBLE_EQ(dira::var_float(r[1]), e.ymin);
    EXPECT_DOUBLE_EQ(dira::var_float(r[2]), e.xmax);
    EXPECT_DOUBLE_EQ(dira::var_float(r[3]), e.ymax);
    EXPECT_NEAR(dira::var_float(r[4]), ksztalt->area(), 1e-9);
    EXPECT_DOUBLE_EQ(e.xmin, xmin) << "where the easting starts";
  }
  gis::shape* shp(int64_t id) {
    for (auto* l : m_map.layers())
      if (l->is_vector() && static_cast<gis::vector_layer*>(l)->find_field("id_obj") >= 0)
        if (auto* s = static_cast<gis::vector_layer*>(l)->find_first({.where = "id_obj=" + std::to_string(id)})) return s;
    return nullptr;
  }

  gis::map m_map;
  dira::mapa_projektu m_mapa{m_map};
};

TEST_F(GeometriaPostgisMapy, StoredEditsMoveItAndARefusedOneLeavesWhatTheProjectHolds) {
  struct przypadek {
    const char* co;
    bool wierzcholek;  ///< the vertex edit, else the move by 5 m east
    bool inny;         ///< another surveyor moved the parcel to easting 30 after the map read it
    double xmin;       ///< where the parcel's easting starts afterwards
  };
  const przypadek przypadki[] = {
      {"move", false, false, 5},
      {"move refused", false, true, 30},
      {"vertex", true, false, 0},
      {"vertex refused", true, true, 30},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.co);
    ASSERT_TRUE(m_db->execute("delete from Obj"));
    const int64_t a = dzialka({M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
    m_mapa.wczytaj_mape(m_k, 0);
    const auto* odczyty = &m_mapa.odczyty();
    if (p.inny) {
      dira::test::po_milisekundach();  // stamps count milliseconds
      auto db2 = drugie_polaczenie();
      auto r = db2->retrieve("Obj", a);
      ASSERT_TRUE(r);
      dira::ustaw_tablice_obj(*r, "Y", {M, 1, 30, 30, 40, 40, 30});
      ASSERT_TRUE(db2->update("Obj", *r));
    }
    bool zapisane = false;
    if (p.wierzcholek) {
      auto* s = shp(a);
      ASSERT_TRUE(s);
      std::vector<gis::point> pts;
      for (int i = 0; i < s->part_size(0) - 1; ++i) pts.push_back(s->get_point(0, i));
      dira::zmiany_punktow z;
      z.zapamietaj(0, 2, {11, 12}, pts, s->uid(), dzialki);
      s->set_point(0, 2, {11, 12});
      zapisane = dira::zapisz_edycje_wierzcholkow(m_k, m_map, dzialki, s->uid(), z.lista(),
                                                  [](const std::vector<QString>&) { return std::vector<QString>{}; }, 0,
                                                  odczyty)
                     .zapisane;
    } else {
      zapisane = dira::przeksztalc_obiekty(m_k, {a}, dira::rodzaj_przeksztalcenia::przesuniecie, {{0, 0}, {5, 0}, 200, 290},
                                           0, odczyty)
                     .zapisane;
    }
    EXPECT_EQ(zapisane, !p.inny);
    zgodna(a, p.xmin);
  }
}

}  // namespace
