// The county file imported into a served project, read as the office's other GIS tools read it
// (GDAL's ogrinfo on the test cluster of DIRA_PG_TEST): a layer per object class with the
// project's counts, and every parcel's area as the program has it; the project file of the same
// import holds nothing of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "gml/import_gml.h"
#include "import_fixture.h"
#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "model/geometria_serwera.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

std::string wyjscie(const std::string& polecenie) {
  std::string out;
  if (FILE* p = popen(polecenie.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

/// The values after "name (Type) = " of each feature that ogrinfo prints, by the first field.
std::map<std::string, std::string> pary(const std::string& tekst, const std::string& klucz, const std::string& wartosc) {
  std::map<std::string, std::string> out;
  std::string k;
  size_t i = 0;
  while (i < tekst.size()) {
    const size_t e = tekst.find('\n', i);
    const std::string linia = tekst.substr(i, e == std::string::npos ? std::string::npos : e - i);
    i = e == std::string::npos ? tekst.size() : e + 1;
    const size_t rowna = linia.find(") = ");
    if (rowna == std::string::npos) continue;
    const std::string nazwa = linia.substr(linia.find_first_not_of(' '), linia.find(" (") - linia.find_first_not_of(' '));
    if (nazwa == klucz) k = linia.substr(rowna + 4);
    if (nazwa == wartosc) out[k] = linia.substr(rowna + 4);
  }
  return out;
}

/// `n` buildings of 10 m by 10 m in EPSG:2178, the k-th k * 20 m east of the first.
std::string budynki(int n) {
  std::string out;
  for (int k = 1; k <= n; ++k) {
    const std::string e = std::to_string(20 * (k - 1)), e10 = std::to_string(20 * (k - 1) + 10);
    out += "<gml:featureMember><egb:EGB_Budynek gml:id=\"B" + std::to_string(k) + "\"><egb:idIIP><egb:lokalnyId>B" +
           std::to_string(k) + "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw><egb:wersjaId>"
           "2021-01-01T00:00:00</egb:wersjaId></egb:idIIP><egb:geometria><gml:Polygon srsName=\"urn:ogc:def:crs:"
           "EPSG::2178\"><gml:exterior><gml:LinearRing><gml:posList>0 " + e + " 0 " + e10 + " 10 " + e10 + " 10 " + e +
           " 0 " + e + "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></egb:geometria></egb:EGB_Budynek>"
           "</gml:featureMember>\n";
  }
  return out;
}

TEST(PostgisNaSerwerze, OgrReadsTheCountysClassesAndParcelAreasAsTheProgramHasThem) {
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  const auto ogr = kit::io::find_program("ogrinfo");
  if (!ogr) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  const auto gml = test::shared_data("gml/county-2015/poprawiony.gml");
  test::projekt_testowy plik;
  if (plik.db().db().is_server()) GTEST_SKIP() << "compares a served project with a project file";
  ASSERT_TRUE(plik.importuj(gml).ok);

  kit::db::test::server_schema schemat;
  auto c = schemat.open();
  ASSERT_TRUE(c);
  if (!serwer_ma_postgis(*c)) GTEST_SKIP() << "the test cluster's database has no PostGIS (tools/pg-testowy.sh makes it)";
  ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
  kit::db::store serwer(std::move(c), model_projektu());
  const auto w = czytaj_gml(serwer, gml, {}, {});
  ASSERT_TRUE(w.ok) << w.komunikat;

  const std::string pg = "'PG:" + kit::db::test::test_server() + " schemas=" + schemat.name() + "'";
  // Every class of the project with shapes a layer with its count (and the table of all objects
  // one more); each class's layer with its key (the object's ID) and one known geometry type.
  const std::string lista = wyjscie(ogr->string() + " -ro -so -al " + pg + " 2>&1");
  std::map<std::string, int> warstwy;
  std::string warstwa;
  for (size_t i = lista.find("Layer name: "); i != std::string::npos; i = lista.find("Layer name: ", i + 1)) {
    warstwa = lista.substr(i + 12, lista.find('\n', i) - i - 12);
    const size_t nastepna = lista.find("Layer name: ", i + 1);
    const std::string opis = lista.substr(i, nastepna == std::string::npos ? std::string::npos : nastepna - i);
    const size_t f = opis.find("Feature Count: ");
    ASSERT_NE(f, std::string::npos) << lista;
    warstwy[warstwa] = std::stoi(opis.substr(f + 15));
    EXPECT_NE(opis.find("ID[\"EPSG\",2178]"), std::string::npos) << warstwa << " is not in EPSG:2178";
    if (warstwa == "Obj") continue;
    EXPECT_NE(opis.find("FID Column = ogc_fid"), std::string::npos) << opis;
    const size_t g = opis.find("Geometry: ");
    ASSERT_NE(g, std::string::npos) << opis;
    const std::string typ = opis.substr(g + 10, opis.find('\n', g) - g - 10);
    EXPECT_TRUE(typ == "Multi Surface" || typ == "Multi Curve" || typ == "Multi Point") << warstwa << ": " << typ;
    if (warstwa == "EGB_DzialkaEwidencyjna" || warstwa == "EGB_Budynek") EXPECT_EQ(typ, "Multi Surface") << warstwa;
    if (warstwa == "EGB_PunktGraniczny") EXPECT_EQ(typ, "Multi Point");
  }
  std::map<std::string, int> klasy;
  {
    auto t = plik.db().execute_list("select Typ, count(*) from Obj group by Typ having max(length(X)) > 20");
    ASSERT_TRUE(t);
    for (const auto& r : t->rows) klasy[kit::to_text(r[0])] = static_cast<int>(std::get<int64_t>(r[1]));
  }
  int razem = 0;
  for (const auto& [k, n] : plik.klasy()) razem += n;
  klasy["Obj"] = razem;
  EXPECT_GT(klasy.size(), 10u);
  EXPECT_EQ(warstwy, klasy) << lista.substr(0, 2000);

  // Each parcel's area on the server is the area of the program's shape of it.
  const std::string pola = wyjscie(ogr->string() + " -ro -q " + pg +
                                   " -sql 'SELECT gml_id, ST_Area(geom) AS pole FROM \"EGB_DzialkaEwidencyjna\"' 2>&1");
  const auto serwera = pary(pola, "gml_id", "pole");
  auto dzialki = plik.db().fill_prepare("Obj", "Typ=?", {std::string("EGB_DzialkaEwidencyjna")}, "id,gml_id,x,y");
  int ile = 0;
  for (kit::db::record r; dzialki.fill_one(r); ++ile) {
    const std::string id = kit::to_text(r["GML_Id"]);
    const auto ksztalt = obj_to_shp(r);
    ASSERT_TRUE(ksztalt) << id;
    ASSERT_TRUE(serwera.contains(id)) << id << "\n" << pola.substr(0, 2000);
    EXPECT_NEAR(std::stod(serwera.at(id)), ksztalt->area(), 0.01) << id;
  }
  EXPECT_EQ(ile, klasy["EGB_DzialkaEwidencyjna"]);
  EXPECT_EQ(static_cast<int>(serwera.size()), ile);

  // The project file has no PostGIS part: no column, trigger or view of it (the one trigger it
  // has is the stale-edit stamp's, which every project has).
  EXPECT_EQ(plik.tekst("SELECT count(*) FROM pragma_table_info('Obj') WHERE name = 'geom'"), "0");
  EXPECT_EQ(plik.tekst("SELECT count(*) FROM sqlite_master WHERE (type IN ('view', 'trigger') AND name <> 'kit_stamp_Obj') "
                       "OR sql LIKE '%geom%'"),
            "0");
}

// The file's coordinate system goes into the options while the reading pass begins, so the
// geometry column takes it on a table of next to no rows: after that pass the import never
// rewrites the objects' table (its storage stays the same), and the geometries have the system.
TEST(PostgisNaSerwerze, TheImportRewritesNoObjectsToGiveTheirGeometryTheSystem) {
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  kit::db::test::server_schema schemat;
  auto c = schemat.open();
  ASSERT_TRUE(c);
  if (!serwer_ma_postgis(*c)) GTEST_SKIP() << "the test cluster's database has no PostGIS (tools/pg-testowy.sh makes it)";
  ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
  kit::db::store serwer(std::move(c), model_projektu());
  test::temp_dir dir;
  const auto gml = dir / "b.gml";
  test::write_file(gml, test::gml_2021(budynki(30)));
  const auto magazyn = [&serwer] {
    auto r = serwer.execute_list("SELECT pg_relation_filenode('\"Obj\"')::text");
    return r && !r->rows.empty() ? kit::to_text(r->rows[0][0]) : std::string();
  };
  std::string po_odczycie;
  zdarzenia_importu z;
  z.krok = [&](const std::string& t) {
    if (t.starts_with("Kodowanie obiektów")) po_odczycie = magazyn();
  };
  const auto w = czytaj_gml(serwer, gml, {}, z);
  ASSERT_TRUE(w.ok) << w.komunikat;
  ASSERT_FALSE(po_odczycie.empty());
  EXPECT_EQ(magazyn(), po_odczycie);
  const auto ile = serwer.execute_list(
      "SELECT count(*)::text, count(*) FILTER (WHERE public.ST_SRID(geom) = 2178)::text, "
      "sum(public.ST_Area(geom))::text FROM Obj WHERE Typ = 'EGB_Budynek'");
  ASSERT_TRUE(ile && !ile->rows.empty()) << serwer.db().last_error();
  EXPECT_EQ(kit::to_text(ile->rows[0][0]), "30");
  EXPECT_EQ(kit::to_text(ile->rows[0][1]), "30");
  EXPECT_EQ(kit::to_text(ile->rows[0][2]), "3000");
}

// The spatial index of the geometries is kept up to date through the reading pass (dropped, it
// would lock the objects against every other surveyor's reads until the commit), is the same
// index afterwards and answers; a failed import leaves it.
TEST(PostgisNaSerwerze, TheSpatialIndexIsKeptThroughTheImport) {
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  kit::db::test::server_schema schemat;
  auto c = schemat.open();
  ASSERT_TRUE(c);
  if (!serwer_ma_postgis(*c)) GTEST_SKIP() << "the test cluster's database has no PostGIS (tools/pg-testowy.sh makes it)";
  ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
  kit::db::store serwer(std::move(c), model_projektu());
  const auto indeks = [&serwer] {
    auto r = serwer.execute_list(
        "SELECT coalesce(string_agg(pg_get_indexdef(x.indexrelid) || ' ' || x.indisvalid::text, ';'), '') FROM pg_index x "
        "JOIN pg_class ic ON ic.oid = x.indexrelid WHERE x.indrelid = '\"Obj\"'::regclass AND "
        "ic.relam = (SELECT oid FROM pg_am WHERE amname = 'gist')");
    return r && !r->rows.empty() ? kit::to_text(r->rows[0][0]) : std::string("?");
  };
  const std::string przed = indeks();
  ASSERT_NE(przed.find("USING gist (geom) true"), std::string::npos) << przed;
  test::temp_dir dir;
  const auto gml = dir / "b.gml";
  test::write_file(gml, test::gml_2021(budynki(40)));
  // A run stopped after its reading pass takes its rows and gives the index back as it was.
  bool stop = false;
  zdarzenia_importu przerwij;
  przerwij.krok = [&](const std::string& t) { stop = stop || t.starts_with("Powiązania obiektów"); };
  przerwij.przerwij = [&] { return stop; };
  EXPECT_FALSE(czytaj_gml(serwer, gml, {}, przerwij).ok);
  EXPECT_TRUE(stop);
  EXPECT_EQ(indeks(), przed);

  std::string w_odczycie = "?";
  zdarzenia_importu z;
  z.krok = [&](const std::string& t) {
    if (t.starts_with("Powiązania obiektów")) w_odczycie = indeks();
  };
  const auto w = czytaj_gml(serwer, gml, {}, z);
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_EQ(w_odczycie, przed) << "kept row by row through the reading pass";
  EXPECT_EQ(indeks(), przed);
  // The index answers: the buildings meeting a box over the 3rd and 4th.
  const auto w_oknie = serwer.execute_list(
      "SELECT count(*)::text FROM Obj WHERE geom OPERATOR(public.&&) public.ST_MakeEnvelope(45, 2, 65, 8, 2178)");
  ASSERT_TRUE(w_oknie && !w_oknie->rows.empty()) << serwer.db().last_error();
  EXPECT_EQ(kit::to_text(w_oknie->rows[0][0]), "2");
}

// The import sends each object's geometry made on its side, so the server reads no arrays for
// it: with the server's insert trigger off, the county's objects still have their geometries, and
// the server's own reading of their arrays afterwards gives each one byte for byte.
TEST(PostgisNaSerwerze, TheImportsGeometriesAreTheServersReadingOfTheArrays) {
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  kit::db::test::server_schema schemat;
  auto c = schemat.open();
  ASSERT_TRUE(c);
  if (!serwer_ma_postgis(*c)) GTEST_SKIP() << "the test cluster's database has no PostGIS (tools/pg-testowy.sh makes it)";
  ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
  kit::db::store serwer(std::move(c), model_projektu());
  // The row trigger's function made to keep what the row brings, and put back after the import.
  const auto funkcja = serwer.execute_list("SELECT pg_get_functiondef('kit_obj_geom()'::regprocedure)");
  ASSERT_TRUE(funkcja && !funkcja->rows.empty()) << serwer.db().last_error();
  ASSERT_TRUE(serwer.db().exec_server_sql(
      "CREATE OR REPLACE FUNCTION kit_obj_geom() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN RETURN NEW; END $f$"));
  const auto w = czytaj_gml(serwer, test::shared_data("gml/county-2015/poprawiony.gml"), {}, {});
  ASSERT_TRUE(w.ok) << w.komunikat;
  ASSERT_TRUE(serwer.db().exec_server_sql(kit::to_text(funkcja->rows[0][0])));
  // Each object's geometry as the server holds it, with its coordinate system.
  const auto geometrie = [&serwer] {
    std::map<int64_t, std::string> out;
    auto r = serwer.execute_list("SELECT ID, encode(public.ST_AsEWKB(geom), 'hex') FROM Obj WHERE geom IS NOT NULL");
    EXPECT_TRUE(r) << serwer.db().last_error();
    if (r)
      for (const auto& w : r->rows) out[std::get<int64_t>(w[0])] = kit::to_text(w[1]);
    return out;
  };
  const auto z_importu = geometrie();
  ASSERT_TRUE(serwer.db().exec("UPDATE Obj SET X = X")) << serwer.db().last_error();
  const auto serwera = geometrie();
  EXPECT_GT(serwera.size(), 900u);
  EXPECT_GT(z_importu.size(), serwera.size() * 9 / 10) << "nearly all made by the import";
  int rozne = 0;
  for (const auto& [id, g] : z_importu) {
    ASSERT_TRUE(serwera.contains(id)) << id;
    if (serwera.at(id) != g && ++rozne <= 5) ADD_FAILURE() << id << ": " << g << " against the server's " << serwera.at(id);
  }
  EXPECT_EQ(rozne, 0);
  ASSERT_FALSE(z_importu.empty());
  EXPECT_EQ(z_importu.begin()->second.substr(10, 8), "82080000") << "EPSG:2178: " << z_importu.begin()->second;
}

}  // namespace
}  // namespace dira
