// A served project made on the test cluster (DIRA_PG_TEST) from a local project or empty:
// the same rows with the same IDs, new rows numbered after them, the surveyors' roles able to
// work in it, and nothing left behind by a creation that failed.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <random>

#include "kit/db/db_test_util.h"
#include "kit/db/store.h"
#include "model/geometria_obj.h"
#include "model/obj_geometry.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"
#include "support/test_support.h"

namespace dira {
namespace {

using kit::db::test::scalar;

// Gives a test its own project name and login role on the shared cluster and removes both
// afterwards. The admin connection stays open for the whole test, since the clean-up runs through
// it.
class ProjektNaSerwerze : public ::testing::Test {
 protected:
  void SetUp() override {
    info = kit::db::test::test_server();
    // Skipping here leaves admin null. GoogleTest still calls TearDown after a skipped SetUp, and
    // the null check there ends it early.
    if (info.empty()) GTEST_SKIP() << kit::db::test::no_server_message;
    std::random_device rd;
    // Roles belong to the whole cluster and not to one database, so the process number and a
    // random part keep parallel runs from colliding.
    sfx = std::to_string(::getpid()) + "_" + std::to_string(rd() % 100000);
    projekt = "nowy_" + sfx;
    rola = "geodeta_" + sfx;
    // A failed open becomes a null pointer, which the assertion below turns into a fatal failure
    // before the test body can run.
    admin = kit::db::connection::open_server(info, {.schema = "public", .create = false}).value_or(nullptr);
    ASSERT_TRUE(admin);
    ASSERT_TRUE(admin->exec("CREATE ROLE " + rola + " LOGIN PASSWORD 'dobre'")) << admin->last_error();
  }
  void TearDown() override {
    if (!admin) return;
    // Schemas go first: PostgreSQL refuses to drop a role while rights granted to it remain.
    // "inny_" is the name that the refused creations try to use.
    for (const auto& s : {projekt, "inny_" + sfx})
      admin->exec("DROP SCHEMA IF EXISTS " + s + " CASCADE");
    EXPECT_TRUE(admin->exec("DROP ROLE " + rola)) << admin->last_error();
  }
  // count(*) is a bigint in PostgreSQL, hence int64_t; std::get throws if the value holds another
  // type. The table name is pasted into the SQL as it stands.
  int64_t liczba(kit::db::connection& db, const std::string& tabela) {
    return std::get<int64_t>(scalar(db, "SELECT count(*) FROM " + tabela));
  }

  std::string info, sfx, projekt, rola;
  std::unique_ptr<kit::db::connection> admin;
  dira::test::temp_dir dir;
};

TEST_F(ProjektNaSerwerze, ALocalProjectIsCopiedWholeAndItsRolesWorkInIt) {
  const auto plik = dir / "lokalny.kk5";
  {
    // The inner block closes the local store before the copy reads its file.
    auto s = kit::db::store::open(plik, model_projektu());
    ASSERT_TRUE(s.has_value());
    auto& db = **s;
    // IDs with gaps, as a project has them after deletions.
    ASSERT_TRUE(db.execute("INSERT INTO Obj(ID, Typ, GML_Id) VALUES (5, 'EGB_DzialkaEwidencyjna', 'PL.1'), "
                           "(9, 'EGB_Budynek', 'PL.2'); INSERT INTO Obj_box(ID, minX, maxX, minY, maxY) VALUES (5, 1, 2, 3, 4)"));
    auto d = db.new_record("Dok");
    // A zero byte, a byte that is not valid UTF-8 and a quote: contents that a copy made through
    // plain text would cut short or spoil.
    const kit::blob tresc{std::byte{0}, std::byte{0xFF}, std::byte{'\''}};
    d["Dok"] = tresc;
    ASSERT_GT(db.add("Dok", d), 0);
  }
  const auto w = utworz_projekt_serwera({info, projekt, plik, {rola}});
  ASSERT_TRUE(w.ok) << w.tekst;
  // Two objects, one Obj_box row and one document make the four.
  EXPECT_EQ(w.wiersze, 4);
  EXPECT_NE(w.tekst.find("(4 wierszy)"), std::string::npos) << w.tekst;

  // The surveyor's role signs in and works in it as in the file.
  const std::string jako = info + " user=" + rola + " password=dobre";
  // The user and password are appended after info, so they take the place of any given there, and
  // the checks below run with the role's rights rather than the administrator's.
  auto c = kit::db::connection::open_server(jako, {.schema = projekt, .create = false});
  ASSERT_TRUE(c.has_value()) << c.error().text;
  kit::db::store s(std::move(*c), model_projektu());
  EXPECT_EQ(s.one_field_value("Obj", "GML_Id", "ID=?", {int64_t{9}}), kit::value(std::string("PL.2")));
  EXPECT_EQ(s.retrieve_blob("Dok", 1, "Dok"), (kit::blob{std::byte{0}, std::byte{0xFF}, std::byte{'\''}}));
  EXPECT_EQ(liczba(s.db(), "Obj_box"), 1);
  auto r = s.new_record("Obj");
  r["Typ"] = std::string("EGB_Budynek");
  // The highest copied ID is 9, so 10 comes next. A counter left at its start would give 1 and
  // later run into the copied 5.
  EXPECT_EQ(s.add("Obj", r), 10) << "a new row is numbered after the copied ones: " << s.db().last_error();
  // Rows the surveyor writes with their own IDs (the undo's restored ones) move the counter too.
  ASSERT_TRUE(s.db().exec("INSERT INTO Obj(ID, Typ) VALUES (20, 'EGB_Budynek')")) << s.db().last_error();
  // An ordinary PostgreSQL sequence does not notice IDs given explicitly: it would go on with 11
  // here and collide on reaching 20.
  EXPECT_EQ(s.add("Obj", r), 21) << s.db().last_error();
}

TEST_F(ProjektNaSerwerze, ARefusedCreationLeavesNothingMade) {
  // Makes the project that the first case below collides with. The path is left empty, so no local
  // file is copied.
  ASSERT_TRUE(utworz_projekt_serwera({info, projekt, {}, {rola}}).ok);
  struct przypadek {
    const char* co;
    nowy_projekt_serwera p;
    std::string poczatek;
  };
  const przypadek przypadki[] = {
      {"a project already there", {info, projekt, {}, {}}, "Projekt \"" + projekt + "\" już jest na serwerze."},
      {"a name that needs quoting", {info, "Zły; drop", {}, {}}, "Nazwa projektu \"Zły; drop\""},
      {"a role that does not exist", {info, "inny_" + sfx, {}, {"nikt_" + sfx}}, "Nie udało się założyć projektu"},
      {"a file that is no project", {info, "inny_" + sfx, dir / "brak.kk5", {}}, "Nie mogę otworzyć projektu"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.co);
    const auto w = utworz_projekt_serwera(c.p);
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.tekst.starts_with(c.poczatek)) << w.tekst;
  }
  // Two of the cases use this name, one failing on the role and the other on the file. A count of
  // zero shows that neither left its schema behind.
  EXPECT_EQ(std::get<int64_t>(scalar(*admin, "SELECT count(*) FROM pg_namespace WHERE nspname = ?", {"inny_" + sfx})), 0);
  // The project there before is as it was: its tables still hold the model.
  auto c = kit::db::connection::open_server(info, {.schema = projekt, .create = false});
  ASSERT_TRUE(c.has_value());
  // The count works only while the table exists, so it also shows that the refused creation under
  // the same name did not drop the project that was there.
  EXPECT_EQ(liczba(**c, "Obj"), 0);
}

TEST_F(ProjektNaSerwerze, ASurveyorsFirstObjectOfAClassGetsAViewTheOfficesGisReads) {
  const auto plik = dir / "lokalny.kk5";
  {
    auto s = kit::db::store::open(plik, model_projektu());
    ASSERT_TRUE(s.has_value());
    // Only a parcel is copied. The building class has no object when the project is made, so its
    // view has to appear through the surveyor's own insert.
    ASSERT_TRUE((*s)->execute("INSERT INTO Obj(ID, Typ, GML_Id) VALUES (5, 'EGB_DzialkaEwidencyjna', 'PL.1')"));
  }
  ASSERT_TRUE(utworz_projekt_serwera({info, projekt, plik, {rola}}).ok);
  const std::string jako = info + " user=" + rola + " password=dobre";
  {
    auto c = kit::db::connection::open_server(jako, {.schema = projekt, .create = false});
    ASSERT_TRUE(c.has_value()) << c.error().text;
    kit::db::store s(std::move(*c), model_projektu());
    auto r = s.new_record("Obj");
    r["Typ"] = std::string("EGB_Budynek");
    // After two leading values come five points that close a ring: (0,0), (0,10), (10,10), (10,0),
    // (0,0). That is a 10 by 10 square, hence the area of 100 below.
    ustaw_tablice_obj(r, "X", {geom_marker, 1, 0, 0, 10, 10, 0});
    ustaw_tablice_obj(r, "Y", {geom_marker, 1, 0, 10, 10, 0, 0});
    ASSERT_GT(s.add("Obj", r), 0) << s.db().last_error();
  }
  // The surveyor's own GIS tool: the new class's view, with the building's area.
  PGconn* gis = PQconnectdb((jako + " options='-c search_path=" + projekt + ",public'").c_str());
  // This connection uses libpq directly, past the store. Its search_path finds the view in the
  // project's schema and the PostGIS functions in public.
  ASSERT_EQ(PQstatus(gis), CONNECTION_OK) << PQerrorMessage(gis);
  // The view's name is quoted because PostgreSQL folds unquoted names to lower case.
  PGresult* w = PQexec(gis, "SELECT count(*), sum(ST_Area(geom)) FROM \"EGB_Budynek\"");
  // EXPECT and not ASSERT, so that a failure still reaches PQclear and PQfinish, which free the
  // result and the connection.
  EXPECT_EQ(PQresultStatus(w), PGRES_TUPLES_OK) << PQerrorMessage(gis);
  if (PQresultStatus(w) == PGRES_TUPLES_OK) {
    EXPECT_STREQ(PQgetvalue(w, 0, 0), "1");
    EXPECT_STREQ(PQgetvalue(w, 0, 1), "100");
  }
  PQclear(w);
  // Read only, the copied project's classes too: a geometry written there would not be the object's.
  for (const char* widok : {"EGB_Budynek", "EGB_DzialkaEwidencyjna"}) {
    // No transaction is open, so the error from the first view does not carry over to the second
    // statement.
    w = PQexec(gis, (std::string("UPDATE \"") + widok + "\" SET geom = NULL").c_str());
    EXPECT_EQ(PQresultStatus(w), PGRES_FATAL_ERROR) << widok;
    PQclear(w);
  }
  PQfinish(gis);
}

TEST_F(ProjektNaSerwerze, ACopiedProjectsObjectsHaveItsCoordinateSystem) {
  // The options row comes after the objects in the copy: the objects take the system then.
  const auto plik = dir / "lokalny.kk5";
  {
    auto s = kit::db::store::open(plik, model_projektu());
    ASSERT_TRUE(s.has_value());
    auto r = (*s)->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    // Again a 10 by 10 square, now at coordinates in the millions. Its area must come out as
    // exactly 100, so the copy may not lose the last digits.
    ustaw_tablice_obj(r, "X", {geom_marker, 1, 5500000, 5500000, 5500010, 5500010, 5500000});
    ustaw_tablice_obj(r, "Y", {geom_marker, 1, 7500000, 7500010, 7500010, 7500000, 7500000});
    ASSERT_GT((*s)->add("Obj", r), 0);
    auto o = (*s)->new_record("Opcje");
    o["Nazwa"] = std::string("opc");
    o["Opc"] = std::string(R"({"ver":8,"EPSG":"2178"})");
    ASSERT_GT((*s)->add("Opcje", o), 0);
  }
  const auto w = utworz_projekt_serwera({info, projekt, plik, {rola}});
  ASSERT_TRUE(w.ok) << w.tekst;
  PGconn* gis = PQconnectdb((info + " options='-c search_path=" + projekt + ",public'").c_str());
  ASSERT_EQ(PQstatus(gis), CONNECTION_OK) << PQerrorMessage(gis);
  // Reads the system twice, from the geometry itself and from geometry_columns, where PostGIS
  // lists what the view's column declares. GIS programs may rely on either, so both must say 2178.
  PGresult* r = PQexec(gis, "SELECT ST_SRID(geom), ST_Area(geom), (SELECT srid FROM geometry_columns WHERE "
                            "f_table_schema = current_schema() AND f_table_name = 'EGB_DzialkaEwidencyjna') "
                            "FROM \"EGB_DzialkaEwidencyjna\"");
  EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(gis);
  // The row count is checked first because PQgetvalue returns a null pointer for a row that is not
  // there.
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "2178");
    EXPECT_STREQ(PQgetvalue(r, 0, 1), "100");
    EXPECT_STREQ(PQgetvalue(r, 0, 2), "2178");
  } else {
    ADD_FAILURE() << "no parcel in the class view";
  }
  PQclear(r);
  PQfinish(gis);
}

TEST_F(ProjektNaSerwerze, WithoutPostgisTheProjectIsMadeAndWorksAndSaysSo) {
  const std::string bez = info + " dbname=dira_test_bez_postgis";
  auto inna = kit::db::connection::open_server(bez, {.schema = "public", .create = false});
  if (!inna) GTEST_SKIP() << "the test cluster has no database without PostGIS (tools/pg-testowy.sh makes it)";
  // The schema and the rights it gives go before the role does.
  struct sprzatanie {
    // TearDown works in a different database and cannot reach this schema, yet the role is common
    // to both, and rights left here would block its removal. The destructor also runs when an
    // ASSERT leaves the test early. It is declared after inna, so it is destroyed while that
    // connection is still open.
    kit::db::connection& c;
    std::string schemat;
    ~sprzatanie() { c.exec("DROP SCHEMA IF EXISTS " + schemat + " CASCADE"); }
  } po{**inna, projekt};
  const auto w = utworz_projekt_serwera({bez, projekt, {}, {rola}});
  ASSERT_TRUE(w.ok) << w.tekst;
  // The missing extension does not fail the creation; it is reported at the end of the success
  // text.
  EXPECT_TRUE(w.tekst.ends_with(msg_brak_postgis)) << w.tekst;
  auto c = kit::db::connection::open_server(bez + " user=" + rola + " password=dobre", {.schema = projekt, .create = false});
  ASSERT_TRUE(c.has_value()) << c.error().text;
  kit::db::store s(std::move(*c), model_projektu());
  auto r = s.new_record("Obj");
  r["Typ"] = std::string("EGB_Budynek");
  ustaw_tablice_obj(r, "X", {geom_marker, 1, 0, 0, 10, 10, 0});
  ustaw_tablice_obj(r, "Y", {geom_marker, 1, 0, 10, 10, 0, 0});
  const int64_t id = s.add("Obj", r);
  ASSERT_GT(id, 0) << s.db().last_error();
  // The coordinate array must come back unchanged, leading values included, although no geometry
  // can be made from it here.
  EXPECT_EQ(tablica_obj(*s.retrieve("Obj", id), "X"), (std::vector<double>{geom_marker, 1, 0, 0, 10, 10, 0}));
  EXPECT_EQ(liczba(s.db(), "Obj"), 1);
}

}  // namespace
}  // namespace dira
