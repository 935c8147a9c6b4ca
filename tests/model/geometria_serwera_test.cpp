// The PostGIS geometry of a served project's objects (a schema of the test cluster of
// DIRA_PG_TEST): made by the server from the geometry arrays of each written row, shaped as the
// map shapes them, in the project's coordinate system, moved and undone with the row.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "model/geometria_obj.h"
#include "model/geometria_serwera.h"
#include "model/obj_geometry.h"
#include "model/project_model.h"

namespace dira {
namespace {

using kit::db::test::scalar;
constexpr double K = geom_marker;

/// Other GIS tools' view of the project: libpq on the schema and PostGIS, the server's own SQL.
class gis_serwera {
 public:
  explicit gis_serwera(const std::string& schemat) {
    m_c = PQconnectdb((kit::db::test::test_server() + " options='-c search_path=" + schemat + ",public'").c_str());
    EXPECT_EQ(PQstatus(m_c), CONNECTION_OK) << PQerrorMessage(m_c);
  }
  ~gis_serwera() { PQfinish(m_c); }
  gis_serwera(const gis_serwera&) = delete;
  gis_serwera& operator=(const gis_serwera&) = delete;
  /// The first value of the answer ("" for NULL or no row).
  std::string operator()(const std::string& sql) {
    PGresult* r = PQexec(m_c, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(m_c);
    std::string w = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return w;
  }

 private:
  PGconn* m_c = nullptr;
};

class GeometriaSerwera : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
    auto c = schemat.open();
    ASSERT_TRUE(c);
    if (!serwer_ma_postgis(*c)) GTEST_SKIP() << "the test cluster's database has no PostGIS (tools/pg-testowy.sh makes it)";
    ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
    db = std::make_unique<kit::db::store>(std::move(c), model_projektu());
    ASSERT_TRUE(ma_geometrie_serwera(db->db()));
  }
  int64_t dodaj(const std::string& typ, const std::vector<double>& x, const std::vector<double>& y) {
    auto r = db->new_record("Obj");
    r["Typ"] = typ;
    ustaw_tablice_obj(r, "X", x);
    ustaw_tablice_obj(r, "Y", y);
    const int64_t id = db->add("Obj", r);
    EXPECT_GT(id, 0) << db->db().last_error();
    return id;
  }
  std::string wkt(int64_t id) { return gis("SELECT ST_AsText(geom) FROM \"Obj\" WHERE \"ID\" = " + std::to_string(id)); }
  void ustaw_epsg(const std::string& epsg) {
    const auto id = db->one_field_value("Opcje", "ID", "Nazwa=?", {std::string("opc")});
    const std::string opc = "{\"ver\":8,\"EPSG\":\"" + epsg + "\",\"teryt\":\"0201\"}";
    if (id) {
      ASSERT_TRUE(db->update_field("Opcje", std::get<int64_t>(*id), "Opc", opc)) << db->db().last_error();
      return;
    }
    auto r = db->new_record("Opcje");
    r["Nazwa"] = std::string("opc");
    r["Opc"] = opc;
    ASSERT_GT(db->add("Opcje", r), 0) << db->db().last_error();
  }

  kit::db::test::server_schema schemat;
  std::unique_ptr<kit::db::store> db;
  gis_serwera gis{schemat.name()};
};

TEST_F(GeometriaSerwera, EachShapeAsTheMapDrawsIt) {
  struct przypadek {
    const char* co;
    std::vector<double> x, y;  // northings, eastings
    const char* wkt;           // easting first, as GIS tools take it; "" no geometry
  };
  const przypadek przypadki[] = {
      {"point", {K, 0, 5.5}, {K, 0, 7.25}, "POINT(7.25 5.5)"},
      {"a point row of two parts is a multipoint", {K, 0, 5.5, K, 9, 6}, {K, 0, 7.25, K, 9, 8}, "MULTIPOINT((7.25 5.5),(8 6))"},
      {"a point after another marker", {5e19, 0, 5.5}, {5e19, 0, 7.25}, "POINT(7.25 5.5)"},
      {"line", {K, 2, 1, 2, 3}, {K, 2, 10, 20, 30}, "LINESTRING(10 1,20 2,30 3)"},
      {"negative coordinates are no markers", {K, 2, -1, -2e6}, {K, 2, -3, -4}, "LINESTRING(-3 -1,-4 -2000000)"},
      {"code 2 lets the line go on", {K, 2, 1, 2, K, 2, 3}, {K, 2, 5, 6, K, 2, 7}, "LINESTRING(5 1,6 2,7 3)"},
      {"line of two parts", {K, 2, 1, 2, K, 9, 3, 4}, {K, 2, 5, 6, K, 9, 7, 8}, "MULTILINESTRING((5 1,6 2),(7 3,8 4))"},
      {"any value above 1e19 is a marker", {K, 2, 1, 2, 5e19, 9, 3, 4}, {K, 2, 5, 6, 5e19, 9, 7, 8},
       "MULTILINESTRING((5 1,6 2),(7 3,8 4))"},
      {"closed ring", {K, 1, 0, 0, 10, 10, 0}, {K, 1, 0, 10, 10, 0, 0}, "POLYGON((0 0,10 0,10 10,0 10,0 0))"},
      {"open ring is closed", {K, 1, 0, 0, 10, 10}, {K, 1, 0, 10, 10, 0}, "POLYGON((0 0,10 0,10 10,0 10,0 0))"},
      {"a ring inside is a hole however it runs", {K, 1, 0, 0, 10, 10, 0, K, 9, 2, 2, 4, 4, 2},
       {K, 1, 0, 10, 10, 0, 0, K, 9, 2, 4, 4, 2, 2}, "POLYGON((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"},
      {"rings apart are polygons apart", {K, 1, 0, 0, 10, 10, 0, K, 9, 20, 20, 24, 24, 20},
       {K, 1, 0, 10, 10, 0, 0, K, 9, 2, 4, 4, 2, 2}, "MULTIPOLYGON(((0 10,10 10,10 0,0 0,0 10)),((2 24,4 24,4 20,2 20,2 24)))"},
      {"arcs as a circular string", {K, 1, 0, 0, K, 3, 0, 5, 10, K, 1, 10, 0}, {K, 1, 0, 10, K, 3, 10, 15, 10, K, 1, 0, 0},
       "CURVEPOLYGON(COMPOUNDCURVE((0 0,10 0),CIRCULARSTRING(10 0,15 5,10 10),(10 10,0 10,0 0)))"},
      {"circle", {K, 5, 100, 5}, {K, 5, 200, 5}, "CIRCULARSTRING(205 100,195 100,205 100)"},
      {"unknown kind", {K, 7, 1, 2}, {K, 7, 1, 2}, ""},
      {"ring of two vertices", {K, 1, 0, 1}, {K, 1, 0, 1}, ""},
      {"arrays of different lengths", {K, 2, 1, 2}, {K, 2, 1}, ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.co);
    const int64_t id = dodaj("Test", p.x, p.y);
    EXPECT_EQ(wkt(id), p.wkt);
    // The program's own area of the shape; arcs are stroked on both sides, each its own way.
    const auto ksztalt = obj_to_shp(p.x, p.y);
    if (!ksztalt || ksztalt->type() != kit::gis::shape_type::polygon || !*p.wkt) continue;
    const double pole = std::stod(gis("SELECT ST_Area(geom) FROM \"Obj\" WHERE \"ID\" = " + std::to_string(id)));
    EXPECT_NEAR(pole, ksztalt->area(), std::string(p.co).starts_with("arcs") ? 0.05 : 1e-9);
  }
}

TEST_F(GeometriaSerwera, AWriteMovesTheGeometryInItsTransaction) {
  const int64_t id = dodaj("EGB_DzialkaEwidencyjna", {K, 1, 0, 0, 10, 10, 0}, {K, 1, 0, 10, 10, 0, 0});
  const std::string przed = wkt(id);
  // The row as its own transaction sees it (the test cluster has PostGIS in "public").
  const auto w_transakcji = [&] {
    return kit::to_text(scalar(db->db(), "SELECT public.ST_AsText(geom) FROM Obj WHERE ID=?", {id}));
  };
  auto r = db->retrieve("Obj", id);
  ASSERT_TRUE(r);
  ustaw_tablice_obj(*r, "X", {K, 1, 100, 100, 110, 110, 100});
  const std::string po = "POLYGON((0 100,10 100,10 110,0 110,0 100))";
  {
    auto tx = db->db().begin();
    ASSERT_TRUE(db->update("Obj", *r, "X")) << db->db().last_error();
    EXPECT_EQ(w_transakcji(), po);
    EXPECT_EQ(wkt(id), przed) << "another connection sees nothing before the commit";
    tx.rollback();
  }
  EXPECT_EQ(w_transakcji(), przed);
  EXPECT_EQ(wkt(id), przed);
  EXPECT_EQ(tablica_obj(*db->retrieve("Obj", id), "X"), (std::vector<double>{K, 1, 0, 0, 10, 10, 0}));
  {
    auto tx = db->db().begin();
    ASSERT_TRUE(db->update("Obj", *r, "X")) << db->db().last_error();
    ASSERT_TRUE(tx.commit()) << db->db().last_error();
  }
  EXPECT_EQ(wkt(id), po);
  // A write of other columns leaves it; a row without arrays has none.
  ASSERT_TRUE(db->update_field("Obj", id, "Kod", std::string("K1")));
  EXPECT_EQ(wkt(id), po);
  ASSERT_TRUE(db->update_field("Obj", id, "X", kit::value{}));
  EXPECT_EQ(wkt(id), "");
}

TEST_F(GeometriaSerwera, TheProjectsCoordinateSystemAndAViewPerClass) {
  const int64_t dz = dodaj("EGB_DzialkaEwidencyjna", {K, 1, 0, 0, 10, 10, 0}, {K, 1, 0, 10, 10, 0, 0});
  dodaj("EGB_PunktGraniczny", {K, 0, 5}, {K, 0, 6});
  const auto srid = [&](const char* widok) {
    return gis("SELECT srid FROM geometry_columns WHERE f_table_schema = current_schema() AND f_table_name = '" +
               std::string(widok) + "'");
  };
  EXPECT_EQ(srid("EGB_DzialkaEwidencyjna"), "0") << "no coordinate system before the import's metadata";
  ustaw_epsg("2178");
  dodaj("EGB_PunktGraniczny", {K, 0, 7}, {K, 0, 8});
  for (const char* widok : {"Obj", "EGB_DzialkaEwidencyjna", "EGB_PunktGraniczny"}) EXPECT_EQ(srid(widok), "2178") << widok;
  EXPECT_EQ(gis("SELECT count(*) FROM \"Obj\" WHERE ST_SRID(geom) = 2178"), "3");
  EXPECT_EQ(gis("SELECT count(*) FROM \"EGB_PunktGraniczny\""), "2");
  EXPECT_EQ(gis("SELECT id FROM \"EGB_DzialkaEwidencyjna\""), std::to_string(dz));
  ustaw_epsg("2177");
  EXPECT_EQ(srid("EGB_DzialkaEwidencyjna"), "2177");
  EXPECT_EQ(gis("SELECT count(*) FROM \"Obj\" WHERE ST_SRID(geom) = 2177"), "3");
}

// An import of a file in another system, then the surveyor's next object, on the connection
// that wrote objects under the former one.
TEST_F(GeometriaSerwera, AnObjectAfterTheSystemChangedTakesTheNewOne) {
  ustaw_epsg("2178");
  dodaj("EGB_PunktGraniczny", {K, 0, 5}, {K, 0, 6});
  ustaw_epsg("2177");
  dodaj("EGB_PunktGraniczny", {K, 0, 7}, {K, 0, 8});
  dodaj("EGB_DzialkaEwidencyjna", {K, 1, 0, 0, 10, 10, 0}, {K, 1, 0, 10, 10, 0, 0});
  EXPECT_EQ(gis("SELECT count(*) FROM \"Obj\" WHERE ST_SRID(geom) = 2177"), "3");
}

}  // namespace
}  // namespace dira
