// The tests' comparison of two project files: each change made to a copy of a small file is
// told, in the table's key order, and nothing is told of a copy left alone.
#include "support/porownanie_plikow.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/test_support.h"

namespace {

// Checks the textual report of differences between two SQLite project files. Each case builds a
// small database, copies it, runs SQL on the copy alone and compares the whole report with the
// expected text. That fixes the wording and the order of the lines as well as the finding itself.
// A second test covers files that cannot be read as databases.
void wykonaj(const std::filesystem::path& plik, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(plik.c_str(), &db), SQLITE_OK);
  // The program's collation, which the comparison's process does not have.
  sqlite3_create_collation(db, "SYSTEMNOCASE", SQLITE_UTF8, nullptr,
                           [](void*, int n1, const void* a, int n2, const void* b) {
                             // Plain byte order is enough here: SQLite only needs some collation
                             // under this name to fill the column's index, and without one the
                             // inserts would fail.
                             return std::string_view(static_cast<const char*>(a), static_cast<size_t>(n1))
                                 .compare(std::string_view(static_cast<const char*>(b), static_cast<size_t>(n2)));
                           });
  char* blad = nullptr;
  // The SQL may hold several statements or none; the empty text of the untouched case also returns
  // SQLITE_OK. The error text is allocated by SQLite, hence sqlite3_free, which accepts null.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &blad), SQLITE_OK) << (blad ? blad : "");
  sqlite3_free(blad);
  sqlite3_close(db);
}

// The column types matter to the expected texts. x is real, so the 7 is stored as 7.0, while attr
// has no type and keeps '1' as text, distinct from the number 1. Autoincrement leaves the counter
// at 3 after three rows, and the next row gets 4 even if an earlier one was deleted. Opcje has no
// rowid, so its rows are told by primary key.
constexpr const char* poczatek = R"(
create table Obj (id integer primary key autoincrement, typ text collate SYSTEMNOCASE, attr, x real);
create index obj_typ on Obj(typ);
create table Opcje (nazwa text primary key, wartosc) without rowid;
insert into Obj (typ, attr, x) values ('EGB_DzialkaEwidencyjna', '{"idDzialki":"1"}', 5.5),
  ('EGB_PunktGraniczny', '1', 7), ('EGB_Budynek', x'00ff', null);
insert into Opcje values ('autonr_pkt', 3), ('autonr_dz', 1);
)";

TEST(PorownaniePlikow, EachChangeToACopyIsToldAndAnUntouchedCopyIsTheSame) {
  const struct {
    const char* zmiana;
    const char* roznice;  ///< with A and B for the two files' paths
    // Left empty, the comparison covers the whole file, the schema and sqlite_sequence included.
    // The case that passes "obj" for the table Obj shows that names match without regard to case.
    std::vector<std::string> tabele = {};
  } przypadki[] = {
      {"", ""},
      {"update Obj set attr='{\"idDzialki\":\"2\"}' where id=1",
       "Obj rowid 1: attr '{\"idDzialki\":\"1\"}' / '{\"idDzialki\":\"2\"}'\n"},
      {"update Obj set x=5.25 where id=1; update Obj set x=null where id=2",
       "Obj rowid 1: x 5.5 / 5.25\nObj rowid 2: x 7.0 / NULL\n"},
      // The same number as a text is another value.
      {"update Obj set attr=1 where id=2", "Obj rowid 2: attr '1' / 1\n"},
      {"update Obj set attr=x'00fe' where id=3", "Obj rowid 3: attr x'00ff' / x'00fe'\n"},
      {"insert into Obj (typ) values ('Punkty')",
       "Obj rowid 4: only in B\nsqlite_sequence rowid 1: seq 3 / 4\n"},
      // A row gone and given again under a new id: both told, and the counter.
      {"delete from Obj where id=2; insert into Obj (typ, attr, x) values ('EGB_PunktGraniczny', '1', 7)",
       "Obj rowid 2: only in A\nObj rowid 4: only in B\nsqlite_sequence rowid 1: seq 3 / 4\n"},
      {"update sqlite_sequence set seq=9", "sqlite_sequence rowid 1: seq 3 / 9\n"},
      {"update Opcje set wartosc=4 where nazwa='autonr_pkt'; insert into Opcje values ('autonr_bud', 1)",
       "Opcje key ('autonr_bud'): only in B\nOpcje key ('autonr_pkt'): wartosc 3 / 4\n"},
      {"alter table Obj add column y real",
       "schema: table Obj: CREATE TABLE Obj (id integer primary key autoincrement, typ text collate SYSTEMNOCASE, "
       "attr, x real) / CREATE TABLE Obj (id integer primary key autoincrement, typ text collate SYSTEMNOCASE, "
       "attr, x real, y real)\n"},
      {"drop index obj_typ; create index obj_attr on Obj(attr)",
       "schema: index obj_typ only in A\nschema: index obj_attr only in B\n"},
      {"create table Nowa (a)", "schema: table Nowa only in B\n"},
      // Only the tables asked for.
      {"update Opcje set wartosc=9; update Obj set x=1 where id=3", "Obj rowid 3: x NULL / 1.0\n", {"obj"}},
      {"update Opcje set wartosc=9", "", {"Obj"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.zmiana);
    dira::test::temp_dir dir;
    const auto a = dir / "a.kk5", b = dir / "b.kk5";
    wykonaj(a, poczatek);
    // The copy is taken after wykonaj has closed the database, so both files start out the same
    // and every reported difference comes from the case's SQL.
    std::filesystem::copy_file(a, b);
    wykonaj(b, p.zmiana);
    std::string oczekiwane = p.roznice;
    // The expected texts name the files by letter, as the temporary paths are known only now. In
    // "only in A" the letter stands at offset 8, so that one character is replaced by the path.
    // The phrase is then gone and the search moves on to the next one, until none is left.
    for (const auto& [litera, plik] : {std::pair{"only in A", a}, std::pair{"only in B", b}})
      for (size_t i; (i = oczekiwane.find(litera)) != std::string::npos;)
        oczekiwane.replace(i + 8, 1, plik.string());
    EXPECT_EQ(dira::test::roznice_plikow(a, b, p.tabele), oczekiwane);
  }
}

TEST(PorownaniePlikow, AFileThatCannotBeReadIsADifference) {
  dira::test::temp_dir dir;
  wykonaj(dir / "a.kk5", poczatek);
  dira::test::write_file(dir / "b.kk5", "not a database, but long enough to be read as its header..........");
  // Only a non-empty report is required, whatever its wording: an unreadable file must not pass
  // for an equal one. The next check does the same with a path where no file was created.
  EXPECT_NE(dira::test::roznice_plikow(dir / "a.kk5", dir / "b.kk5"), "");
  EXPECT_NE(dira::test::roznice_plikow(dir / "a.kk5", dir / "brak.kk5"), "");
}

}  // namespace
