// What the project's database keeps for itself: each surveyor's own selection marks (two roles
// of a served project on the test cluster of DIRA_PG_TEST, and a file alike), and a file of an
// older program, which opens with its stamp moved by the database and its redaction links kept.
#include "model/znaczniki.h"

#include <gtest/gtest.h>

#include <random>

#include "kit/db/db_test_util.h"
#include "kit/db/store.h"
#include "kit/io/process.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"
#include "model/zaznaczenia.h"
#include "support/test_support.h"

namespace dira {
namespace {

using kit::db::test::scalar;

std::vector<int64_t> oznaczone(kit::db::store& db) {
  std::vector<int64_t> out;
  const auto t = db.execute_list("select id from obj where " + sql_oznaczone(db) + " order by id");
  EXPECT_TRUE(t) << db.db().last_error();
  if (t)
    for (const auto& r : t->rows) out.push_back(std::get<int64_t>(r[0]));
  return out;
}

/// A local project of three parcels and a boundary point.
std::vector<int64_t> trzy_dzialki(kit::db::store& db) {
  std::vector<int64_t> ids;
  for (const char* typ : {"EGB_DzialkaEwidencyjna", "EGB_DzialkaEwidencyjna", "EGB_DzialkaEwidencyjna", "EGB_PunktGraniczny"}) {
    auto r = db.new_record("Obj");
    r["Typ"] = std::string(typ);
    ids.push_back(db.add("Obj", r));
  }
  return ids;
}

class Znaczniki : public ::testing::Test {
 protected:
  /// Marks the parcels as the parcel list's selection does (clearing the role's marks first).
  static void zaznacz(kit::db::store& db, const std::vector<int64_t>& ids) {
    std::vector<kit::value> wiersze;
    for (const int64_t id : ids) wiersze.emplace_back(id);
    uslugi_programu uslugi;
    uslugi.zaznaczenia.dzialki = [wiersze] { return wiersze; };
    kontekst k;
    k.Database = &db;
    k.uslugi = &uslugi;
    taguj_zaz_dz(k);
  }
  dira::test::temp_dir dir;
};

// One surveyor clearing the marks (update obj set tag=0) cleared everyone's: the marks lived
// in the shared rows. Each role has its own now; marking changes no object's stamp.
TEST_F(Znaczniki, OneSurveyorsMarksDoNotChangeAnothers) {
  const std::string info = kit::db::test::test_server();
  if (info.empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  std::random_device rd;
  const std::string sfx = std::to_string(::getpid()) + "_" + std::to_string(rd() % 100000);
  const std::string projekt = "znaczniki_" + sfx, ra = "geodeta_a_" + sfx, rb = "geodeta_b_" + sfx;
  auto admin = kit::db::connection::open_server(info, {.schema = "public", .create = false}).value_or(nullptr);
  ASSERT_TRUE(admin);
  ASSERT_TRUE(admin->exec("CREATE ROLE " + ra + " LOGIN PASSWORD 'dobre'; CREATE ROLE " + rb + " LOGIN PASSWORD 'dobre'"))
      << admin->last_error();
  struct sprzatanie {
    kit::db::connection& c;
    std::string projekt, ra, rb;
    ~sprzatanie() {
      c.exec("DROP SCHEMA IF EXISTS " + projekt + " CASCADE");
      c.exec("DROP ROLE " + ra);
      c.exec("DROP ROLE " + rb);
    }
  } const po_tescie{*admin, projekt, ra, rb};

  const auto plik = dir / "lokalny.kk5";
  std::vector<int64_t> ids;
  {
    auto s = kit::db::store::open(plik, model_projektu());
    ASSERT_TRUE(s);
    ids = trzy_dzialki(**s);
  }
  const auto w = utworz_projekt_serwera({info, projekt, plik, {ra, rb}});
  ASSERT_TRUE(w.ok) << w.tekst;
  auto jako = [&](const std::string& rola) -> std::unique_ptr<kit::db::store> {
    auto c = kit::db::connection::open_server(info + " user=" + rola + " password=dobre", {.schema = projekt, .create = false});
    EXPECT_TRUE(c.has_value()) << c.error().text;
    if (!c) return nullptr;
    return std::make_unique<kit::db::store>(std::move(*c), model_projektu());
  };
  auto a = jako(ra), b = jako(rb);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(rola_znacznikow(*a), ra);
  const auto czasy = [&] { return a->execute_list("select id, time from obj order by id")->rows; };
  const auto przed = czasy();

  zaznacz(*a, {ids[0], ids[1]});
  zaznacz(*b, {ids[2]});
  EXPECT_EQ(oznaczone(*a), (std::vector<int64_t>{ids[0], ids[1]})) << "B's marking cleared only B's marks";
  EXPECT_EQ(oznaczone(*b), (std::vector<int64_t>{ids[2]}));
  ASSERT_TRUE(ustaw_znacznik(*b, ids[3], 4));
  ASSERT_TRUE(oznacz_gdzie(*b, "typ=?", {std::string("EGB_DzialkaEwidencyjna")}, 2));
  EXPECT_EQ(znacznik(*b, ids[3]), 4);
  EXPECT_EQ(znacznik(*b, ids[0]), 2);
  EXPECT_EQ(znacznik(*a, ids[0]), 1);
  EXPECT_EQ(znacznik(*a, ids[3]), 0);
  ASSERT_TRUE(wyczysc_znaczniki(*b));
  EXPECT_TRUE(oznaczone(*b).empty());
  EXPECT_EQ(oznaczone(*a), (std::vector<int64_t>{ids[0], ids[1]})) << "B cleared its own marks only";
  EXPECT_EQ(czasy(), przed) << "marks are no change of the objects";
}

// The same rules in a local file, whose one surveyor has the role "".
TEST_F(Znaczniki, AFilesMarksFollowTheSameRules) {
  auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(s);
  auto& db = **s;
  const auto ids = trzy_dzialki(db);
  EXPECT_EQ(rola_znacznikow(db), "");
  zaznacz(db, {ids[2], ids[0]});
  EXPECT_EQ(oznaczone(db), (std::vector<int64_t>{ids[0], ids[2]}));
  zaznacz(db, {ids[1]});
  EXPECT_EQ(oznaczone(db), (std::vector<int64_t>{ids[1]})) << "a marking clears the marks before it";
  ASSERT_TRUE(ustaw_znacznik(db, ids[1], 0));
  EXPECT_TRUE(oznaczone(db).empty());
  // The rows, as the sqlite3 program reads them.
  ASSERT_TRUE(ustaw_znacznik(db, ids[3], 3));
  const auto r = kit::io::run("sqlite3", {(dir / "p.kk5").string(), "select IdObj, Rola, Tag from ZnacznikiObj"},
                              std::chrono::seconds(30), true);
  EXPECT_EQ(r.out, std::to_string(ids[3]) + "||3\n");
}

// A project file of an older program (no marks table, no stamp trigger) opens: the database
// takes in what is missing, moves the stamp from then on, and keeps the redaction's links in Tag.
TEST_F(Znaczniki, AnOlderProjectFileOpensAndIsTakenIn) {
  const auto plik = dir / "stary.kk5";
  int64_t id = 0;
  {
    auto stary = model_projektu();
    std::erase_if(stary.tables, [](const kit::db::table_def& t) { return t.name == "ZnacznikiObj"; });
    for (auto& t : stary.tables) t.stamp_in_database = false;
    auto s = kit::db::store::open(plik, stary);
    ASSERT_TRUE(s);
    ASSERT_TRUE((*s)->execute("insert into Obj(Typ, Time, Tag, Kod) values ('RED_Punkt', 5, 17, 'a')"));
    id = (*s)->db().last_insert_id();
  }
  const auto schemat = [&] {
    return kit::io::run("sqlite3", {plik.string(), ".schema"}, std::chrono::seconds(30), true).out;
  };
  ASSERT_EQ(schemat().find("kit_stamp_Obj"), std::string::npos);
  auto s = kit::db::store::open(plik, model_projektu());
  ASSERT_TRUE(s) << s.error().text;
  auto& db = **s;
  EXPECT_TRUE(kit::db::missing_from(db.db(), model_projektu()).empty());
  const std::string po = schemat();
  EXPECT_NE(po.find("\"ZnacznikiObj\" (\"ID\""), std::string::npos) << po;
  EXPECT_NE(po.find("CREATE TRIGGER \"kit_stamp_Obj\" AFTER UPDATE OF"), std::string::npos) << po;
  EXPECT_EQ(std::get<int64_t>(scalar(db.db(), "select Tag from Obj where id=?", {id})), 17) << "the link stays";
  ASSERT_TRUE(db.execute("update obj set Kod='b' where id=?", {id}));
  EXPECT_GT(std::get<int64_t>(scalar(db.db(), "select Time from Obj where id=?", {id})), 5);
  // Opened again, nothing is made anew: the schema's version stays.
  s->reset();
  const auto wersja = [&] {
    return kit::io::run("sqlite3", {plik.string(), "pragma schema_version"}, std::chrono::seconds(30), true).out;
  };
  const std::string przed = wersja();
  auto znow = kit::db::store::open(plik, model_projektu());
  ASSERT_TRUE(znow);
  znow->reset();
  EXPECT_EQ(wersja(), przed);
}

}  // namespace
}  // namespace dira
