/*
 * Checks the working file that keeps transactions in one ObjRCN table: its schema when new,
 * reopened or upgraded, how its text compares, the unit numbers taken from Teryt, the table
 * models, and the locking that gives each holder a file of its own. Tests write through the store
 * that otworz or zajmij returns, then mostly inspect the result through zapytaj, a separate SQLite
 * connection. A held file shuts that connection out, so the holder must be gone before zapytaj can
 * see rows; hence the inner blocks.
 */
#include "price_register/plik_rcn.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace dira {
namespace {

using rows = std::vector<std::vector<std::string>>;

// The file as SQLite itself shows it, read-only and apart from the store that wrote it;
// an empty list when it cannot be read.
rows zapytaj(const std::filesystem::path& plik, const char* sql) {
  rows out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(plik.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // The result code is dropped: a locked file or one that is no database fails here, and callers
    // see that as an empty list. The lambda captures nothing, so it can serve as a C callback, and
    // the list reaches it through the void pointer.
    sqlite3_exec(
        db, sql,
        [](void* o, int n, char** v, char**) {
          auto& r = static_cast<rows*>(o)->emplace_back();
          // SQL NULL arrives as a null pointer, from which no std::string may be built.
          for (int i = 0; i < n; ++i) r.emplace_back(v[i] ? v[i] : "NULL");
          return 0;
        },
        &out, nullptr);
  }
  // SQLite may hand out a connection even when opening fails, so it is closed on both paths;
  // closing a null one does nothing.
  sqlite3_close(db);
  return out;
}

// Ordering by name makes two snapshots comparable, and the sql text shows any change to a column
// or an index.
const char* const schemat = "select type, name, tbl_name, sql from sqlite_master order by name";

// Gives one row per indexed column, {index name, column}, so an index over two columns would show
// twice. Unique indexes are left out.
rows indeksy_transakcji(const std::filesystem::path& plik) {
  return zapytaj(plik,
                 "select il.name, ii.name from pragma_index_list('ObjRCN') il, pragma_index_info(il.name) ii "
                 "where il.\"unique\" = 0 order by il.seq desc");
}

TEST(PlikRcn, AFreshFileHoldsTheTransactionTableWithItsTenIndexes) {
  test::temp_dir dir;
  { ASSERT_TRUE(plik_rcn::otworz(dir / "db1.rcn")); }
  // name, declared type, collation told by behaviour below
  const rows kolumny = {{"ID", "INTEGER"},    {"TId", "TEXT"},     {"Teryt", "TEXT"}, {"Data", "TEXT"},
                        {"Attr", "TEXT"},     {"X", "FLOAT"},      {"Y", "FLOAT"},    {"Tag", "INTEGER"},
                        {"DataImp", "TEXT"},  {"GML_id", "TEXT"},  {"Woj", "INTEGER"}, {"Pow", "INTEGER"},
                        {"Gmi", "INTEGER"}};
  EXPECT_EQ(zapytaj(dir / "db1.rcn", "select name, type from pragma_table_info('ObjRCN') order by cid"), kolumny);
  // SQLite's own tables, such as the sqlite_sequence that autoincrement brings, are filtered out.
  EXPECT_EQ(zapytaj(dir / "db1.rcn", "select name from sqlite_master where type = 'table' and name not like 'sqlite%'"),
            (rows{{"ObjRCN"}}));
  rows oczekiwane;
  for (const char* k : {"TId", "Teryt", "GML_id", "Woj", "Pow", "Gmi", "Data", "X", "Y", "Tag"})
    oczekiwane.push_back({std::string("IndexObjRCN") + k, k});
  auto indeksy = indeksy_transakcji(dir / "db1.rcn");
  // Both lists are sorted, so creation order does not count, but a missing or an extra index still
  // fails.
  std::ranges::sort(indeksy);
  std::ranges::sort(oczekiwane);
  EXPECT_EQ(indeksy, oczekiwane);
}

TEST(PlikRcn, IdentifiersCompareWithoutCaseAndTheAttributesByteForByte) {
  test::temp_dir dir;
  auto plik = plik_rcn::otworz(dir / "db1.rcn");
  ASSERT_TRUE(plik);
  auto& baza = plik->baza();
  auto r = baza.new_record("ObjRCN");
  r["TId"] = std::string("141201_1.0001/2023");
  r["GML_id"] = std::string("PL.PZGiK.RCN_abc");
  r["Attr"] = std::string(R"({"rt":"a"})");
  r["Data"] = kit::value{std::string("2023-05-04")};
  ASSERT_NE(baza.add("ObjRCN", r), 0);
  // Returns -1 when the query fails, so that an error cannot pass for the count of 0 expected of
  // Attr.
  const auto ile = [&](const char* where, const std::string& v) {
    const auto t = baza.execute_list(std::string("select count(*) from ObjRCN where ") + where, {v});
    return t && !t->rows.empty() ? std::get<int64_t>(t->rows[0][0]) : -1;
  };
  EXPECT_EQ(ile("TId = ?", "141201_1.0001/2023"), 1);
  EXPECT_EQ(ile("GML_id = ?", "pl.pzgik.rcn_ABC"), 1);
  EXPECT_EQ(ile("Attr = ?", R"({"RT":"A"})"), 0);
  // Dates are stored as year-month-day text, so comparing them as text follows the calendar.
  EXPECT_EQ(ile("Data < ?", "2023-05-05"), 1);
}

TEST(PlikRcn, AReopenedFileKeepsItsRowsAndChangesNothing) {
  test::temp_dir dir;
  {
    auto plik = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(plik);
    auto r = plik->baza().new_record("ObjRCN");
    r["TId"] = std::string("t1");
    ASSERT_NE(plik->baza().add("ObjRCN", r), 0);
  }
  const auto przed = zapytaj(dir / "db1.rcn", schemat);
  // Without this, two failed reads would both give an empty list and compare equal below.
  ASSERT_FALSE(przed.empty());
  {
    auto plik = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(plik);
  }
  EXPECT_EQ(zapytaj(dir / "db1.rcn", schemat), przed);
  EXPECT_EQ(zapytaj(dir / "db1.rcn", "select TId from ObjRCN"), (rows{{"t1"}}));
}

// A file written before a column existed gains the column, and an index only for an indexed one.
TEST(PlikRcn, AnOlderTableGainsItsMissingColumnsAndOnlyTheirIndexes) {
  test::temp_dir dir;
  const auto plik = dir / "stary.rcn";
  {
    // The table is made with plain SQLite, with 11 columns, no Tag or DataImp and no index;
    // opening it must bring the count to 13.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(plik.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "create table ObjRCN (ID integer primary key autoincrement, TId text, Teryt text, "
                           "Data text, Attr text, X float, Y float, GML_id text, Woj integer, Pow integer, "
                           "Gmi integer); insert into ObjRCN (TId) values ('t1');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  { ASSERT_TRUE(plik_rcn::otworz(plik)); }
  EXPECT_EQ(zapytaj(plik, "select count(*) from pragma_table_info('ObjRCN')"), (rows{{"13"}}));
  // Only Tag gets an index: DataImp is added without one, and old columns such as TId stay without
  // theirs.
  EXPECT_EQ(indeksy_transakcji(plik), (rows{{"IndexObjRCNTag", "Tag"}}));
  EXPECT_EQ(zapytaj(plik, "select TId, Tag, DataImp from ObjRCN"), (rows{{"t1", "NULL", "NULL"}}));
}

TEST(PlikRcn, UnitsOfATransactionComeFromTheLeadingDigitsOfItsPrecinct) {
  struct przypadek {
    kit::value teryt;
    kit::value woj, pow, gmi;
  };
  // Zero stands for "no unit". Being a number and not text, it also serves as the Teryt of the
  // last case.
  const kit::value brak{int64_t{0}};
  // The units are the first 2, 4 and 6 characters read as numbers, so 020101 gives 2, 201 and
  // 20101, without the leading zeros. A prefix that is too short or holds a non-digit gives 0:
  // 14x201 keeps only Woj 14.
  const std::vector<przypadek> przypadki = {
      {std::string("020101_1.0001"), int64_t{2}, int64_t{201}, int64_t{20101}},
      {std::string("141201_1.0001"), int64_t{14}, int64_t{1412}, int64_t{141201}},
      {std::string("1412"), int64_t{14}, int64_t{1412}, brak},
      {std::string("14x201_1.0001"), int64_t{14}, brak, brak},
      {std::string(""), brak, brak, brak},
      {brak, brak, brak, brak},
  };
  // Each record below points into this model, so it has to outlive them.
  const auto model = model_rcn_pliku();
  for (const auto& p : przypadki) {
    kit::db::record r{0, std::vector<kit::value>(model.tables[0].columns.size()), &model.tables[0]};
    r["Woj"] = int64_t{99};  // a value left from before must not stay
    r["Teryt"] = p.teryt;
    ustaw_jednostki_rcn(r);
    const auto opis = std::holds_alternative<std::string>(p.teryt) ? std::get<std::string>(p.teryt) : "NULL";
    EXPECT_EQ(r["Woj"], p.woj) << opis;
    EXPECT_EQ(r["Pow"], p.pow) << opis;
    EXPECT_EQ(r["Gmi"], p.gmi) << opis;
  }
}

TEST(PlikRcn, ModelsHaveTheirRootsAndTables) {
  // The root comes first and the tables follow in the model's order, so a reordered table fails
  // too.
  const auto nazwy = [](const kit::db::model& m) {
    std::vector<std::string> out{m.root};
    for (const auto& t : m.tables) out.push_back(t.name);
    return out;
  };
  using v = std::vector<std::string>;
  EXPECT_EQ(nazwy(model_rcn_pliku()), (v{"root", "ObjRCN"}));
  EXPECT_EQ(nazwy(model_rcn_pliku("rcw")), (v{"rcw", "ObjRCN"}));
  // Unlike the working file's model, this one does not take its root from the argument: "inny"
  // still gives "rcn".
  EXPECT_EQ(nazwy(model_rcn_serwera("inny")),
            (v{"rcn", "AuthGroup", "AuthUser", "PowiatRCN", "ObjRCN", "DaneRCN", "DokumentRCN"}));
  EXPECT_EQ(nazwy(model_dzrcn("inny")), (v{"dzrcn", "AuthGroup", "AuthUser", "DzRCN"}));
  // Kept in a variable because find returns a pointer used across several statements.
  const auto serwer = model_rcn_serwera();
  EXPECT_EQ(serwer.find("ObjRCN")->columns.size(), 12u);
  EXPECT_EQ(serwer.find("DaneRCN")->indexed, (v{"Typ", "User"}));
  EXPECT_EQ(serwer.find("DokumentRCN")->indexed, (v{"User", "Typ", "minVer"}));
  EXPECT_TRUE(serwer.find("PowiatRCN")->indexed.empty());
  EXPECT_EQ(model_dzrcn().find("DzRCN")->indexed, (v{"Idd"}));
}

// Each running program takes its own working file: a second holder skips the first one's.
TEST(PlikRcn, EachHolderTakesTheFirstFreeFileAndFindsTheLastRunsRows) {
  test::temp_dir dir;
  {
    auto pierwszy = plik_rcn::zajmij(dir.path());
    ASSERT_TRUE(pierwszy);
    EXPECT_EQ(pierwszy->sciezka(), dir / "db1.rcn");
    auto r = pierwszy->baza().new_record("ObjRCN");
    r["TId"] = std::string("z poprzedniej pracy");
    ASSERT_NE(pierwszy->baza().add("ObjRCN", r), 0);
    auto drugi = plik_rcn::zajmij(dir.path());
    ASSERT_TRUE(drugi);
    EXPECT_EQ(drugi->sciezka(), dir / "db2.rcn");
    // otworz is given one path and refuses it when held, while zajmij moves on to the next number.
    EXPECT_FALSE(plik_rcn::otworz(dir / "db1.rcn")) << "a held file is refused";
  }
  // Both holders are gone, so the search starts again at db1, and taking the file does not clear
  // its rows.
  auto znowu = plik_rcn::zajmij(dir.path());
  ASSERT_TRUE(znowu);
  EXPECT_EQ(znowu->sciezka(), dir / "db1.rcn");
  const auto t = znowu->baza().execute_list("select TId from ObjRCN");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->rows.size(), 1u);
  EXPECT_EQ(t->rows[0][0], kit::value{std::string("z poprzedniej pracy")});
}

TEST(PlikRcn, TwoProgramsTakeTwoFilesAndTheSecondCannotReadTheFirsts) {
  test::temp_dir dir;
  // The child reports on gotowy that it has tried to take its file; the parent tells it on koniec
  // to finish.
  int gotowy[2], koniec[2];
  ASSERT_EQ(pipe(gotowy), 0);
  ASSERT_EQ(pipe(koniec), 0);
  const pid_t dziecko = fork();
  ASSERT_GE(dziecko, 0);
  if (dziecko == 0) {
    auto plik = plik_rcn::zajmij(dir.path());
    const char c = plik && plik->sciezka() == dir / "db1.rcn" ? '1' : 'x';
    (void)!write(gotowy[1], &c, 1);
    char z = 0;
    (void)!read(koniec[0], &z, 1);
    // Leaves without running destructors or the remaining tests, which belong to the parent.
    _exit(0);
  }
  char c = 0;
  // Waiting for the byte fixes the order: the child takes db1 before the parent asks for a file.
  ASSERT_EQ(read(gotowy[0], &c, 1), 1);
  EXPECT_EQ(c, '1');
  {
    auto drugi = plik_rcn::zajmij(dir.path());
    ASSERT_TRUE(drugi);
    EXPECT_EQ(drugi->sciezka(), dir / "db2.rcn");
  }
  // A readable file would give one row even for a count of 0, so an empty list means the read
  // failed.
  EXPECT_TRUE(zapytaj(dir / "db1.rcn", "select count(*) from ObjRCN").empty()) << "exclusive locking keeps readers out";
  (void)!write(koniec[1], "k", 1);
  int stan = 0;
  // The lock goes with the child's process, so the file is read only after its end.
  waitpid(dziecko, &stan, 0);
  EXPECT_EQ(zapytaj(dir / "db1.rcn", "select count(*) from ObjRCN"), (rows{{"0"}}));
  for (int fd : {gotowy[0], gotowy[1], koniec[0], koniec[1]}) close(fd);
}

// A file that is not a database is told, not skipped for the next number nor replaced.
TEST(PlikRcn, AnUnreadableWorkingFileIsToldNotSkipped) {
  test::temp_dir dir;
  test::write_file(dir / "db1.rcn", std::string(4096, 'x'));
  const auto plik = plik_rcn::zajmij(dir.path());
  ASSERT_FALSE(plik);
  EXPECT_NE(plik.error().text.find("db1.rcn"), std::string::npos) << plik.error().text;
  // Only a held file sends the search on to the next number.
  EXPECT_FALSE(std::filesystem::exists(dir / "db2.rcn"));
  EXPECT_EQ(test::read_file(dir / "db1.rcn"), std::string(4096, 'x'));
}

}  // namespace
}  // namespace dira
