// The working file's commands: "Nowe dane", a copy of another .rcn file taken in, and a copy
// saved under a chosen name - each leaving the transactions in place when it cannot do its work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/katalogi.h"
#include "price_register/plik_rcn.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// One value of the file read through a read-only connection of its own (the working file's
// collations are the program's, so plain SQLite cannot check its indexes).
std::string jedno(const fs::path& plik, const char* sql) {
  auto db = kit::db::store::open_read_only(plik, model_rcn_pliku());
  if (!db) return "?" + db.error().text;
  const auto t = (*db)->execute_list(sql);
  return t && !t->rows.empty() ? kit::to_text(t->rows[0][0]) : "?" + (*db)->db().last_error();
}

class PoleceniaPliku : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(p) << p.error().text;
    plik.emplace(std::move(*p));
    dodaj(*plik, {"A/1", "A/2", "A/3"});
  }
  static void dodaj(plik_rcn& f, const std::vector<std::string>& tid) {
    for (const auto& t : tid) {
      auto r = f.baza().new_record("ObjRCN");
      r["TId"] = t;
      r["GML_id"] = t;
      r["Attr"] = std::string(R"({"d":[],"n":[]})");
      ASSERT_GT(f.baza().add("ObjRCN", r), 0);
    }
  }
  static std::vector<std::string> tid(plik_rcn& f) {
    std::vector<std::string> out;
    if (const auto t = f.baza().execute_list("select TId from ObjRCN order by ID"))
      for (const auto& r : t->rows) out.push_back(kit::to_text(r[0]));
    return out;
  }
  test::temp_dir dir;
  std::optional<plik_rcn> plik;
  const std::vector<std::string> trzy = {"A/1", "A/2", "A/3"};
};

TEST_F(PoleceniaPliku, NewDataEmptiesTheFileAndKeepsItsTableAndIndexes) {
  ASSERT_TRUE(plik->wyczysc());
  EXPECT_TRUE(tid(*plik).empty());
  dodaj(*plik, {"B/1"});
  EXPECT_EQ(tid(*plik), std::vector<std::string>{"B/1"});
  const auto indeksy = plik->baza().execute_list("select count(*) from sqlite_master where type='index' and tbl_name='ObjRCN'");
  EXPECT_EQ(kit::to_text(indeksy->rows[0][0]), "10");
}

TEST_F(PoleceniaPliku, ASavedCopyIsWholeAndTakenBackInAnotherProgramsFile) {
  const auto kopia = dir / "zapis.rcn";
  ASSERT_TRUE(plik->zapisz_kopie(kopia));
  EXPECT_EQ(jedno(kopia, "pragma integrity_check"), "ok");
  EXPECT_EQ(jedno(kopia, "select group_concat(TId) from (select TId from ObjRCN order by ID)"), "A/1,A/2,A/3");
  // Saving over an earlier copy replaces it.
  dodaj(*plik, {"A/4"});
  ASSERT_TRUE(plik->zapisz_kopie(kopia));
  EXPECT_EQ(jedno(kopia, "select count(*) from ObjRCN"), "4");

  auto drugi = plik_rcn::otworz(dir / "db2.rcn");
  ASSERT_TRUE(drugi);
  dodaj(*drugi, {"X/1"});
  ASSERT_TRUE(drugi->wczytaj_kopie(kopia));
  EXPECT_EQ(tid(*drugi), (std::vector<std::string>{"A/1", "A/2", "A/3", "A/4"})) << "the copy's rows replace the file's";
  EXPECT_EQ(jedno(kopia, "select count(*) from ObjRCN"), "4") << "the chosen file is not changed";
}

TEST_F(PoleceniaPliku, AFileThatCannotBeTakenInLeavesTheTransactionsAsTheyWere) {
  auto obcy = plik_rcn::otworz(dir / "obcy.rcn");  // another program's working file
  ASSERT_TRUE(obcy);
  test::write_file(dir / "tekst.rcn", std::string(5000, 'x'));
  struct przypadek {
    fs::path plik;
    std::string komunikat;  // its start; empty: no message, nothing changes
  };
  const std::vector<przypadek> przypadki = {
      {dir / "db1.rcn", ""},  // the working file itself: its content stays
      {dir / "brak.rcn", "Nie można odczytać pliku \"" + (dir / "brak.rcn").string() + "\""},
      {dir / "tekst.rcn", "Plik \"" + (dir / "tekst.rcn").string() + "\" nie jest plikiem z bazą danych RCN."},
      {dir / "obcy.rcn", msg_brak_dostepu_do_pliku(dir / "obcy.rcn")},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.plik.filename().string());
    const auto w = plik->wczytaj_kopie(p.plik);
    if (p.komunikat.empty()) {
      EXPECT_TRUE(w);
    } else {
      ASSERT_FALSE(w);
      EXPECT_TRUE(w.error().text.starts_with(p.komunikat)) << w.error().text;
    }
    EXPECT_EQ(tid(*plik), trzy);
    EXPECT_FALSE(fs::exists(dir / "db1.rcn.nowy"));
  }
  EXPECT_EQ(test::read_file(dir / "tekst.rcn"), std::string(5000, 'x'));
}

TEST_F(PoleceniaPliku, ACopyIsNotSavedOverAFileInUse) {
  auto obcy = plik_rcn::otworz(dir / "obcy.rcn");
  ASSERT_TRUE(obcy);
  dodaj(*obcy, {"O/1"});
  for (const auto& cel : {dir / "obcy.rcn", dir / "db1.rcn"}) {
    const auto w = plik->zapisz_kopie(cel);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().text, msg_brak_dostepu_do_pliku(cel));
  }
  EXPECT_EQ(tid(*obcy), std::vector<std::string>{"O/1"});
  EXPECT_EQ(tid(*plik), trzy);
}

}  // namespace
}  // namespace dira
