// The PostGIS geometry of a served project's objects (a schema of the test cluster of
// DIRA_PG_TEST): made by the server from the geometry arrays of each written row, shaped as the
// map shapes them, in the project's coordinate system, moved and undone with the row.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kit/db/array_codec.h"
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
    // Without a cluster the fixture skips; a failure here would run the test's body regardless.
    if (kit::db::test::test_server().empty()) return;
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
  for (const char* widok : {"EGB_DzialkaEwidencyjna", "EGB_PunktGraniczny"}) EXPECT_EQ(srid(widok), "2178") << widok;
  // The objects' column names no system (a change of it never rewrites the table); each
  // geometry carries the project's.
  EXPECT_EQ(srid("Obj"), "0");
  EXPECT_EQ(gis("SELECT count(*) FROM \"Obj\" WHERE ST_SRID(geom) = 2178"), "3");
  EXPECT_EQ(gis("SELECT count(*) FROM \"EGB_PunktGraniczny\""), "2");
  EXPECT_EQ(gis("SELECT ogc_fid FROM \"EGB_DzialkaEwidencyjna\""), std::to_string(dz));
  ustaw_epsg("2177");
  EXPECT_EQ(srid("EGB_DzialkaEwidencyjna"), "2177");
  EXPECT_EQ(gis("SELECT count(*) FROM \"Obj\" WHERE ST_SRID(geom) = 2177"), "3");
  EXPECT_EQ(gis("SELECT ST_SRID(geom) FROM \"EGB_PunktGraniczny\" LIMIT 1"), "2177");
}

// Each class view names one geometry type (the type of most of its shapes, each made a
// multi-part one with its arcs) beside the system, so GIS tools add it without asking; a shape
// of another kind shows without geometry, and a class without shapes has no geometry column.
TEST_F(GeometriaSerwera, EachClassViewNamesItsGeometryType) {
  ustaw_epsg("2178");
  dodaj("EGB_DzialkaEwidencyjna", {K, 1, 0, 0, 10, 10, 0}, {K, 1, 0, 10, 10, 0, 0});
  dodaj("EGB_DzialkaEwidencyjna", {K, 1, 0, 0, K, 3, 0, 5, 10, K, 1, 10, 0}, {K, 1, 0, 10, K, 3, 10, 15, 10, K, 1, 0, 0});
  dodaj("EGB_PunktGraniczny", {K, 0, 5}, {K, 0, 6});
  dodaj("GES_PrzewodWodociagowy", {K, 2, 1, 2, 3}, {K, 2, 10, 20, 30});
  dodaj("GES_PrzewodWodociagowy", {K, 2, 1, 2, 3}, {K, 2, 10, 20, 30});
  dodaj("GES_PrzewodWodociagowy", {K, 0, 5}, {K, 0, 6});
  auto osoba = db->new_record("Obj");
  osoba["Typ"] = std::string("EGB_OsobaFizyczna");
  ASSERT_GT(db->add("Obj", osoba), 0);
  const auto typ = [&](const char* widok) {
    return gis("SELECT type || ' ' || srid FROM geometry_columns WHERE f_table_schema = current_schema() AND "
               "f_table_name = '" + std::string(widok) + "'");
  };
  EXPECT_EQ(typ("EGB_DzialkaEwidencyjna"), "MULTISURFACE 2178");
  EXPECT_EQ(typ("EGB_PunktGraniczny"), "MULTIPOINT 2178");
  EXPECT_EQ(typ("GES_PrzewodWodociagowy"), "MULTICURVE 2178");
  EXPECT_EQ(typ("EGB_OsobaFizyczna"), "");
  EXPECT_EQ(gis("SELECT count(*) FROM \"EGB_OsobaFizyczna\""), "1");
  // The first shape of a class without any gives its view the geometry.
  auto adres = db->new_record("Obj");
  adres["Typ"] = std::string("EGB_AdresNieruchomosci");
  ASSERT_GT(db->add("Obj", adres), 0);
  EXPECT_EQ(typ("EGB_AdresNieruchomosci"), "");
  dodaj("EGB_AdresNieruchomosci", {K, 0, 5}, {K, 0, 6});
  EXPECT_EQ(typ("EGB_AdresNieruchomosci"), "MULTIPOINT 2178");
  EXPECT_EQ(gis("SELECT count(*) || ' ' || count(geom) FROM \"EGB_AdresNieruchomosci\""), "2 1");
  EXPECT_EQ(gis("SELECT count(*) || ' ' || count(geom) FROM \"GES_PrzewodWodociagowy\""), "3 2");
  EXPECT_EQ(gis("SELECT string_agg(ST_AsText(geom), ';' ORDER BY ogc_fid) FROM \"EGB_DzialkaEwidencyjna\""),
            "MULTISURFACE(CURVEPOLYGON((0 0,10 0,10 10,0 10,0 0)));"
            "MULTISURFACE(CURVEPOLYGON(COMPOUNDCURVE((0 0,10 0),CIRCULARSTRING(10 0,15 5,10 10),(10 10,0 10,0 0))))");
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

// The import sends each row's geometry made on its side: it must be the server's own reading of
// the arrays byte for byte, or be left to the server (circles, rings of several parts, none).
TEST_F(GeometriaSerwera, TheWritersGeometryIsTheServersOwnByteForByte) {
  // What a row written without its geometry gets from the server.
  const auto serwera = [&](const std::vector<double>& x, const std::vector<double>& y) {
    const kit::value v = scalar(db->db(), "SELECT public.ST_AsBinary(geom) FROM Obj WHERE ID=?", {dodaj("Test", x, y)});
    return std::holds_alternative<kit::blob>(v) ? std::get<kit::blob>(v) : kit::blob{};
  };
  struct przypadek {
    const char* co;
    std::vector<double> x, y;
    bool piszacy;  // made by the writer; else left to the server
  };
  const double nan = std::nan("");
  const przypadek przypadki[] = {
      {"point", {K, 0, 5.5}, {K, 0, 7.25}, true},
      {"the trigger's plain point takes any third value", {K, 0, 2e19}, {K, 0, 3}, true},
      {"multipoint after a marker of its own", {5e19, 0, 5.5, K, 9, 6, 1e19, 0, 7}, {5e19, 0, 7.25, K, 9, 8, 1, 0, 9}, true},
      {"a marker of exactly 1e19", {1e19, 2, 1, 2}, {1e19, 2, 3, 4}, true},
      {"line of two parts", {K, 2, 1, 2, K, 9, 3, 4}, {K, 2, 5, 6, K, 9, 7, 8}, true},
      {"negative zero is no point kind", {K, -0.0, 1}, {K, -0.0, 2}, false},
      {"a ring", {K, 1, 0, 0, 10, 10}, {K, 1, 0, 10, 10, 0}, true},
      {"a ring whose code 9 comes too early ends nothing", {K, 1, K, 9, 0, 0, 10, 10}, {K, 1, K, 9, 0, 10, 10, 0}, true},
      {"arcs in a ring", {K, 1, 0, 0, K, 3, 0, 5, 10, K, 1, 10, 0}, {K, 1, 0, 10, K, 3, 10, 15, 10, K, 1, 0, 0}, true},
      {"arcs of an even count lose their last point", {K, 2, 0, K, 3, 0, 5, 10, 12, K, 2, 20}, {K, 2, 0, K, 3, 1, 6, 1, 2, K, 2, 3},
       true},
      {"a line starting with arcs", {K, 2, K, 3, 0, 5, 10, K, 2, 20}, {K, 2, K, 3, 0, 5, 0, K, 2, 9}, true},
      {"an arc run ended by a value between 1e15 and 1e19", {K, 2, 0, K, 3, 0, 5, 10, 2e15, 3}, {K, 2, 0, K, 3, 1, 6, 1, 4, 5},
       true},
      {"an arc of two points is no arc", {K, 2, 0, 1, K, 3, 2, 3, K, 2, 4}, {K, 2, 0, 1, K, 3, 2, 3, K, 2, 4}, true},
      {"a line of two parts, one with arcs", {K, 2, 1, 2, K, 9, 0, K, 3, 0, 5, 10}, {K, 2, 5, 6, K, 9, 0, K, 3, 1, 6, 1}, true},
      {"two rings with arcs", {K, 1, 0, K, 3, 0, 5, 10, K, 9, 1, K, 3, 2, 3, 4}, {K, 1, 0, K, 3, 1, 6, 1, K, 9, 1, K, 3, 2, 3, 2},
       true},
      {"not a number is a marker", {K, 2, 1, nan, 2, 3, 4}, {K, 2, 5, 6, 7, 8, 9}, true},
      {"two straight rings", {K, 1, 0, 0, 10, 10, 0, K, 9, 2, 2, 4, 4, 2}, {K, 1, 0, 10, 10, 0, 0, K, 9, 2, 4, 4, 2, 2}, false},
      {"circle", {K, 5, 100, 5}, {K, 5, 200, 5}, false},
      {"unknown kind", {K, 7, 1, 2}, {K, 7, 1, 2}, false},
      {"no marker first", {1, 2, 1, 2}, {1, 2, 1, 2}, false},
      {"ring of two vertices", {K, 1, 0, 1}, {K, 1, 0, 1}, false},
      {"arrays of different lengths", {K, 2, 1, 2}, {K, 2, 1}, false},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.co);
    const kit::blob w = wkb_geometrii_obiektu(p.x, p.y);
    EXPECT_EQ(!w.empty(), p.piszacy);
    if (!w.empty()) EXPECT_EQ(w, serwera(p.x, p.y));
  }

  // Arrays drawn from the pieces the program writes: parts of every kind, straight runs and arc
  // runs, the codes that go on, end or begin a part, ends of arc runs, repeated vertices.
  std::mt19937 los(51);
  const auto z = [&](int n) { return static_cast<int>(los() % static_cast<unsigned>(n)); };
  int piszacego = 0, razem = 0;
  for (int k = 0; k < 600; ++k) {
    std::vector<double> x{z(3) ? K : 5e19, static_cast<double>(std::vector<int>{0, 1, 1, 1, 2, 2, 2, 5}[z(8)])}, y{x[0], x[1]};
    const auto wierzcholek = [&] {
      const double e = z(5) == 0 && x.size() > 2 ? y.back() : z(40) - 20 + 0.25 * z(4);
      const double n = z(5) == 0 && x.size() > 2 ? x.back() : z(40) - 20 + 0.5 * z(2);
      x.push_back(n);
      y.push_back(e);
    };
    for (int czesc = 0, czesci = 1 + z(3); czesc < czesci; ++czesc) {
      if (czesc) {
        x.insert(x.end(), {K, static_cast<double>(std::vector<int>{9, 9, 1, 2}[z(4)])});
        y.insert(y.end(), {K, x.back()});
      }
      for (int bieg = 0, biegi = 1 + z(3); bieg < biegi; ++bieg) {
        if (z(3) == 0) {
          x.insert(x.end(), {K, 3});
          y.insert(y.end(), {K, 3});
          for (int i = 0, n = z(7); i < n; ++i) wierzcholek();
          if (z(4) == 0) {
            x.push_back(5e15);
            y.push_back(1);
          }
          if (bieg + 1 < biegi) {
            x.insert(x.end(), {K, 2});
            y.insert(y.end(), {K, 2});
          }
        } else {
          for (int i = 0, n = z(6); i < n; ++i) wierzcholek();
        }
      }
    }
    SCOPED_TRACE(::testing::PrintToString(x) + " " + ::testing::PrintToString(y));
    const kit::blob w = wkb_geometrii_obiektu(x, y);
    const kit::blob s = serwera(x, y);
    ++razem;
    if (w.empty()) {
      // Left to the server: a circle or a polygon of several rings, or nothing on either side.
      if (!s.empty()) EXPECT_TRUE(x[1] == 5 || x[1] == 1);
      continue;
    }
    ++piszacego;
    EXPECT_EQ(w, s);
  }
  EXPECT_GT(piszacego, razem / 2) << "most shapes are the writer's";
}

// A row written with its geometry keeps it as written, the server reads no arrays; a write of the
// arrays makes it anew, and a row written without one gets the server's.
TEST_F(GeometriaSerwera, ARowWrittenWithItsGeometryKeepsItUntilItsArraysChange) {
  const std::vector<double> x{K, 1, 0, 0, 10, 10}, y{K, 1, 0, 10, 10, 0};
  const std::vector<double> inne_x{K, 0, 1}, inne_y{K, 0, 2};
  auto s = db->db().prepare("insert into Obj (Typ, X, Y, geom) values ('Test', ?, ?, ?)");
  ASSERT_TRUE(s.valid()) << db->db().last_error();
  s.bind(1, kit::db::encode(std::span(x)));
  s.bind(2, kit::db::encode(std::span(y)));
  s.bind(3, wkb_geometrii_obiektu(inne_x, inne_y));
  ASSERT_EQ(s.step(), kit::db::step_result::done) << db->db().last_error();
  const int64_t id = db->db().last_insert_id();
  EXPECT_EQ(wkt(id), "POINT(2 1)");
  ASSERT_TRUE(db->update_field("Obj", id, "Kod", std::string("K1")));
  EXPECT_EQ(wkt(id), "POINT(2 1)");
  auto r = db->retrieve("Obj", id);
  ASSERT_TRUE(r);
  ustaw_tablice_obj(*r, "Y", y);
  ASSERT_TRUE(db->update("Obj", *r, "Y")) << db->db().last_error();
  EXPECT_EQ(wkt(id), "POLYGON((0 0,10 0,10 10,0 10,0 0))");
  EXPECT_EQ(wkt(dodaj("Test", inne_x, inne_y)), "POINT(2 1)");
}

// A project made by the first version of the geometry part (its row trigger read the arrays of
// every write): opened by its owner, it gets this version's triggers once, its geometries kept as
// they were and its objects not written again.
TEST_F(GeometriaSerwera, AProjectOfTheFirstVersionIsUpgradedOnOpen) {
  ustaw_epsg("2178");
  const int64_t dz = dodaj("EGB_DzialkaEwidencyjna", {K, 1, 0, 0, 10, 10, 0, K, 9, 2, 2, 4, 4, 2}, {K, 1, 0, 10, 10, 0, 0, K, 9, 2, 4, 4, 2, 2});
  dodaj("EGB_PunktGraniczny", {K, 0, 5}, {K, 0, 6});
  dodaj("Test", {K, 2, 0, K, 3, 0, 5, 10}, {K, 2, 0, K, 3, 1, 6, 1});
  dodaj("Test", {K, 5, 100, 5}, {K, 5, 200, 5});
  // The first version: one row trigger for every insert and every write of the arrays, and its mark.
  ASSERT_TRUE(db->db().exec_server_sql(
      "DROP TRIGGER kit_obj_geom ON \"Obj\"; DROP TRIGGER kit_obj_geom_zmiana ON \"Obj\"; "
      "CREATE TRIGGER kit_obj_geom BEFORE INSERT OR UPDATE OF \"X\", \"Y\" ON \"Obj\" FOR EACH ROW EXECUTE FUNCTION "
      "kit_obj_geom(); DROP FUNCTION kit_geometria_3(); "
      "CREATE FUNCTION kit_geometria_1() RETURNS int LANGUAGE sql IMMUTABLE AS $f$ SELECT 1 $f$;"))
      << db->db().last_error();
  const auto stan = [&] {
    return gis("SELECT string_agg(\"ID\" || ' ' || xmin::text || ' ' || encode(ST_AsEWKB(geom), 'hex'), ';' ORDER BY \"ID\") "
               "FROM \"Obj\"");
  };
  const auto wyzwalacze = [&] {
    return gis("SELECT string_agg(tgname::text, ',' ORDER BY tgname) FROM pg_trigger WHERE tgrelid = '\"Obj\"'::regclass "
               "AND NOT tgisinternal");
  };
  const std::string przed = stan();
  EXPECT_NE(przed.find("0103000020"), std::string::npos) << "the parcel with its hole, in EPSG:2178: " << przed;
  EXPECT_TRUE(ma_geometrie_serwera(db->db()));
  EXPECT_FALSE(geometria_od_piszacego(db->db()));
  EXPECT_EQ(wyzwalacze(), "kit_obj_geom,kit_obj_klasy,kit_stamp_Obj");
  db.reset();

  auto c = schemat.open();
  ASSERT_TRUE(c);
  ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
  db = std::make_unique<kit::db::store>(std::move(c), model_projektu());
  EXPECT_TRUE(geometria_od_piszacego(db->db()));
  EXPECT_EQ(stan(), przed);
  EXPECT_EQ(wyzwalacze(), "kit_obj_geom,kit_obj_geom_zmiana,kit_obj_klasy,kit_stamp_Obj");
  EXPECT_EQ(gis("SELECT string_agg(proname::text, ',') FROM pg_proc WHERE proname ~ '^kit_geometria_[0-9]+$' "
                "AND pronamespace = current_schema()::regnamespace"),
            "kit_geometria_3");
  // And works as this version: the writer's geometry kept, a move of the arrays read again.
  auto r = db->retrieve("Obj", dz);
  ASSERT_TRUE(r);
  ustaw_tablice_obj(*r, "X", {K, 1, 0, 0, 20, 20, 0});
  ustaw_tablice_obj(*r, "Y", {K, 1, 0, 10, 10, 0, 0});
  ASSERT_TRUE(db->update("Obj", *r)) << db->db().last_error();
  EXPECT_EQ(gis("SELECT ST_Area(geom) FROM \"Obj\" WHERE \"ID\" = " + std::to_string(dz)), "200");
  EXPECT_EQ(gis("SELECT ST_SRID(geom) FROM \"Obj\" WHERE \"ID\" = " + std::to_string(dz)), "2178");
}

// A project of the second version: its column named the project's system and its class views
// had neither key nor geometry type. Opened by its owner, the column names none, each geometry
// keeps its system, and the views get both.
TEST_F(GeometriaSerwera, AProjectOfTheSecondVersionIsUpgradedOnOpen) {
  ustaw_epsg("2178");
  dodaj("EGB_DzialkaEwidencyjna", {K, 1, 0, 0, 10, 10, 0, K, 9, 2, 2, 4, 4, 2}, {K, 1, 0, 10, 10, 0, 0, K, 9, 2, 4, 4, 2, 2});
  dodaj("EGB_PunktGraniczny", {K, 0, 5}, {K, 0, 6});
  ASSERT_TRUE(db->db().exec_server_sql(
      "DROP VIEW \"EGB_DzialkaEwidencyjna\"; DROP VIEW \"EGB_PunktGraniczny\"; DROP TRIGGER kit_obj_geom ON \"Obj\"; "
      "ALTER TABLE \"Obj\" ALTER COLUMN geom TYPE public.geometry(Geometry, 2178); "
      "CREATE TRIGGER kit_obj_geom BEFORE INSERT ON \"Obj\" FOR EACH ROW WHEN (NEW.geom IS NULL AND "
      "octet_length(NEW.\"X\") > 20) EXECUTE FUNCTION kit_obj_geom(); "
      "CREATE VIEW \"EGB_DzialkaEwidencyjna\" AS SELECT \"ID\" AS id, \"GML_Id\" AS gml_id, geom FROM \"Obj\" "
      "WHERE \"Typ\" = 'EGB_DzialkaEwidencyjna'; "
      "COMMENT ON VIEW \"EGB_DzialkaEwidencyjna\" IS 'dirak5: klasa obiektów'; "
      "DROP FUNCTION kit_geometria_3(); CREATE FUNCTION kit_geometria_2() RETURNS int LANGUAGE sql IMMUTABLE AS $f$ SELECT 2 $f$;"))
      << db->db().last_error();
  const auto typ = [&](const char* tabela) {
    return gis("SELECT type || ' ' || srid FROM geometry_columns WHERE f_table_schema = current_schema() AND "
               "f_table_name = '" + std::string(tabela) + "'");
  };
  const auto geometrie = [&] {
    return gis("SELECT string_agg(\"ID\" || ' ' || encode(ST_AsEWKB(geom), 'hex'), ';' ORDER BY \"ID\") FROM \"Obj\"");
  };
  ASSERT_EQ(typ("Obj"), "GEOMETRY 2178");
  const std::string przed = geometrie();
  db.reset();

  auto c = schemat.open();
  ASSERT_TRUE(c);
  ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
  db = std::make_unique<kit::db::store>(std::move(c), model_projektu());
  EXPECT_EQ(typ("Obj"), "GEOMETRY 0");
  EXPECT_EQ(geometrie(), przed);
  EXPECT_EQ(typ("EGB_DzialkaEwidencyjna"), "MULTISURFACE 2178");
  EXPECT_EQ(typ("EGB_PunktGraniczny"), "MULTIPOINT 2178");
  EXPECT_EQ(gis("SELECT count(ogc_fid) FROM \"EGB_DzialkaEwidencyjna\""), "1");
  EXPECT_EQ(gis("SELECT ST_SRID(geom) FROM \"Obj\" WHERE \"ID\" = " +
                std::to_string(dodaj("EGB_PunktGraniczny", {K, 0, 7}, {K, 0, 8}))),
            "2178");
}

}  // namespace
}  // namespace dira
