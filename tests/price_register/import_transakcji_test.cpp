// An RCN file of our own (valid under the 2021 RCN schema) read by the GML import into a project
// and its transactions turned into rows of the working file.
#include "price_register/import_transakcji.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "price_register/plik_rcn.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

const fs::path fixture = fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_2021.gml";
const fs::path fixture_2015 = fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_2015.gml";

// What the fixture's two transactions with a property found must give; the third names a
// property the file lacks and gives no row.
const std::string attr_t1 =
    R"({"d":[{"oz":"Rep. A 123/2023","tw":"Notariusz Jan Kowalski","da":"2023-03-15"}],)"
    R"("n":[{"ro":"2","rp":"1","ud":"1/1","pp":1234,"op":"Dom z ogrodem","ce":"450000","va":"",)"
    R"("d":[{"id":"141201_1.0001.123/4","pz":"MN, U","pp":"1234.0000","su":"2","ce":"150000","va":"","di":"",)"
    R"("ad":"Warszawska 12; Mińsk Mazowiecki"}],)"
    R"("b":[{"id":"141201_1.0001.123/4.1_BUD","rb":"110","pp":"182.50","ce":"300000","va":"",)"
    R"("di":"Budynek z 1998 r.","ad":"Warszawska 12; Mińsk Mazowiecki","pz":"100"}],)"
    R"("l":[{"id":"141201_1.0001.123/4.1_BUD.1_LOK","fu":"1","li":"4","nk":"1","pp":"95.25","pn":"12","ce":"",)"
    R"("va":"","di":"","ad":"Warszawska 12/1; Mińsk Mazowiecki"}]}],)"
    R"("rt":"1","rr":"2","ss":"1","sk":"2","ce":"450000","va":"0"})";
const std::string attr_t2 =
    R"({"d":[{"oz":"Rep. A 77/2024","tw":"Notariusz Anna Nowak","da":"2024-01-05"}],)"
    R"("n":[{"ro":"1","rp":"2","ud":"1/2","pp":5000,"op":"","ce":"","va":"",)"
    R"("d":[{"id":"141200_1.0003.7","pz":"","pp":"3000.0000","su":"1","ce":"","va":"","di":"","ad":""},)"
    R"({"id":"141205_2.0004.8","pz":"","pp":"2000.0000","su":"1","ce":"","va":"","di":"Dojazd drogą gruntową","ad":""}],)"
    R"("b":[],"l":[]}],)"
    R"("rt":"2","rr":"","ss":"3","sk":"1","ce":"80000.5","va":""})";

using wiersz = std::vector<std::string>;
// TId, GML_id, Teryt, Woj, Pow, Gmi, Data, X, Y, Attr
const std::vector<wiersz> oczekiwane = {
    {"1412/2023/1", "T1", "141201_1.0001", "14", "1412", "141201", "2023-03-15", "500014", "600014", attr_t1},
    {"1412/2023/2", "T2", "141205_2.0004", "14", "1412", "141205", "2024-01-05", "510010", "610025", attr_t2},
};

bool narzedzia_xpath() {
  return std::system("python3 --version > /dev/null 2>&1 && xmllint --version > /dev/null 2>&1 && "
                     "sqlite3 --version > /dev/null 2>&1") == 0;
}

/// The script's exit code and what it printed: the differences between the working file and the
/// table it reads from the GML by XPath.
std::pair<int, std::string> tabela_xpath(const fs::path& gml, const fs::path& rcn) {
  const auto skrypt = fs::path(DIRA_SOURCE_DIR) / "tests/price_register/tabela_rcn.py";
  const std::string polecenie = "python3 '" + skrypt.string() + "' '" + gml.string() + "' '" + rcn.string() + "' 2>&1";
  std::string wyjscie;
  int kod = -1;
  if (FILE* f = popen(polecenie.c_str(), "r")) {
    char buf[4096];
    while (fgets(buf, sizeof buf, f)) wyjscie += buf;
    kod = pclose(f);
  }
  return {kod, wyjscie};
}

class ImportTransakcji : public ::testing::Test {
 protected:
  void SetUp() override {
    ustawienia_importu u;
    u.rcw = true;
    const auto w = import_gml_do_projektu(fixture, dir.path(), "rcn", u);
    ASSERT_TRUE(w.ok) << w.komunikat;
    auto p = kit::db::store::open(dir / "rcn.kk5", model_projektu());
    ASSERT_TRUE(p) << p.error().text;
    projekt = std::move(*p);
    k.Database = projekt.get();
    k.schemat = &kodek_obj::schemat_2021();
    auto f = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(f) << f.error().text;
    plik.emplace(std::move(*f));
  }
  std::vector<wiersz> wiersze() {
    const auto t = plik->baza().execute_list(
        "select TId, GML_id, Teryt, Woj, Pow, Gmi, substr(Data,1,10), X, Y, Attr from ObjRCN order by ID");
    std::vector<wiersz> out;
    if (t)
      for (const auto& r : t->rows) {
        wiersz w;
        for (const auto& v : r) w.push_back(kit::to_text(v));
        out.push_back(w);
      }
    return out;
  }
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> projekt;
  kontekst k;
  std::optional<plik_rcn> plik;
};

// The fixtures stand for a county's files only while their schemas take them. The 2015 price
// register's schema includes parts of the 2015 EGiB schema kept in its own folder: both are
// linked into one folder for the check.
TEST(ImportTransakcjiPlik, TheFixturesAreValidUnderTheirSchemas) {
  if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed";
  test::temp_dir dir;
  const auto xsd = test::shared_dir() / "data/xsd";
  for (const char* folder : {"2015/EGiB", "2015/RCiWN"})
    for (const auto& e : fs::directory_iterator(xsd / folder)) {
      std::error_code ec;
      fs::remove(dir / e.path().filename().string(), ec);
      fs::create_symlink(e.path(), dir / e.path().filename().string());
    }
  for (const auto& [plik, schemat] : {std::pair{fixture, xsd / "2021/RCN/RCN_1.4.xsd"}, {fixture_2015, dir / "RCW_RCiWN.xsd"}}) {
    const std::string polecenie = "XML_CATALOG_FILES='" + (xsd / "ogc/catalog.xml").string() +
                                  "' xmllint --nonet --noout --schema '" + schemat.string() + "' '" + plik.string() +
                                  "' 2>&1";
    std::string wyjscie;
    if (FILE* f = popen(polecenie.c_str(), "r")) {
      char buf[512];
      while (fgets(buf, sizeof buf, f)) wyjscie += buf;
      EXPECT_EQ(pclose(f), 0) << wyjscie;
    }
    EXPECT_NE(wyjscie.find("validates"), std::string::npos) << wyjscie;
  }
}

TEST_F(ImportTransakcji, TheFixturesTransactionsBecomeRowsAreasInSquareMetresUnderEitherSetting) {
  for (const bool metry : {false, true}) {
    SCOPED_TRACE(metry ? "areas set to m2" : "areas set to ha");
    ASSERT_TRUE(plik->baza().execute("delete from ObjRCN"));
    k.opcje_usera.metry = metry;
    std::vector<std::pair<int64_t, int64_t>> postep;
    const auto n = importuj_transakcje(k, plik->baza(), [&](int64_t a, int64_t b) { postep.emplace_back(a, b); });
    ASSERT_TRUE(n) << n.error().text;
    EXPECT_EQ(*n, 2);
    EXPECT_EQ(wiersze(), oczekiwane);
    // Three transactions: no hundred walked, the bar set to nothing once.
    EXPECT_EQ(postep, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}}));
  }
}

// The rows checked apart from the import's own code: a script reads the fixture by xmllint's XPath
// alone, builds the table the working file must hold (areas in square metres, the units from the
// precinct) and compares it with what SQLite's shell shows, with the table's 13 columns and 10 indexes.
TEST_F(ImportTransakcji, TheStoredRowsEqualATableReadFromTheFixtureByXPath) {
  if (!narzedzia_xpath()) GTEST_SKIP() << "python3, xmllint or sqlite3 not installed";
  for (const bool metry : {false, true}) {
    SCOPED_TRACE(metry ? "areas set to m2" : "areas set to ha");
    ASSERT_TRUE(plik->baza().execute("delete from ObjRCN"));
    k.opcje_usera.metry = metry;
    ASSERT_EQ(importuj_transakcje(k, plik->baza()).value_or(-1), 2);
    plik.reset();  // the program holds its working file alone
    const auto [kod, wyjscie] = tabela_xpath(fixture, dir / "db1.rcn");
    EXPECT_EQ(kod, 0) << wyjscie;
    EXPECT_EQ(wyjscie, "\n");
    auto f = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(f) << f.error().text;
    plik.emplace(std::move(*f));
  }
}

TEST_F(ImportTransakcji, ReadingTheProjectAgainAddsNothing) {
  ASSERT_EQ(importuj_transakcje(k, plik->baza()).value_or(-1), 2);
  EXPECT_EQ(importuj_transakcje(k, plik->baza()).value_or(-1), 0);
  EXPECT_EQ(wiersze(), oczekiwane);
}

TEST_F(ImportTransakcji, AProjectThatCannotBeReadIsToldAndAddsNothing) {
  ASSERT_TRUE(projekt->execute("drop table Obj"));
  const auto n = importuj_transakcje(k, plik->baza());
  ASSERT_FALSE(n);
  EXPECT_TRUE(n.error().text.starts_with("Błąd odczytu transakcji z projektu: ")) << n.error().text;
  EXPECT_TRUE(wiersze().empty());
  k.Database = nullptr;
  EXPECT_FALSE(importuj_transakcje(k, plik->baza()));
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

TEST(ImportTransakcji2015, AFileOfThe2015SchemaGivesItsTransactionUnderTheSameKeys) {
  test::temp_dir dir;
  ustawienia_importu u;
  u.rcw = true;
  const auto w = import_gml_do_projektu(fixture_2015, dir.path(), "rcw", u);
  ASSERT_TRUE(w.ok) << w.komunikat;
  ASSERT_FALSE(w.naglowek.schemat->gml2021());
  auto p = kit::db::store::open(dir / "rcw.kk5", model_projektu());
  ASSERT_TRUE(p);
  kontekst k;
  k.Database = p->get();
  k.schemat = &kodek_obj::schemat_2015();
  auto f = plik_rcn::otworz(dir / "db1.rcn");
  ASSERT_TRUE(f);
  ASSERT_EQ(importuj_transakcje(k, f->baza()).value_or(-1), 1);
  const auto t = f->baza().execute_list("select TId, GML_id, Teryt, Woj, Pow, Gmi, substr(Data,1,10), X, Attr from ObjRCN");
  ASSERT_EQ(t->rows.size(), 1u);
  std::vector<std::string> w1;
  for (const auto& v : t->rows[0]) w1.push_back(kit::to_text(v));
  // The property's 15 a and the parcel's 0.1500 ha both in square metres.
  EXPECT_EQ(w1, (std::vector<std::string>{
                    "1412/2015/7", "T15", "141201_1.0001", "14", "1412", "141201", "2015-04-20", "0",
                    R"({"d":[{"oz":"Rep. A 555/2015","tw":"Notariusz Ewa Lis","da":"2015-04-20"}],)"
                    R"("n":[{"ro":"1","rp":"","ud":"","pp":1500,"op":"Działka budowlana","ce":"120000","va":"",)"
                    R"("d":[{"id":"141201_1.0001.88","pz":"MN","pp":"1500.0000","su":"","ce":"120000","va":"","di":"","ad":""}],)"
                    R"("b":[],"l":[]}],"rt":"1","rr":"2","ss":"3","sk":"3","ce":"120000","va":""})"}));
}

// The 2015 file's members under their own names (the title, the area in ares and hectares, the
// numbered links) read by XPath apart from the import give the same table.
TEST(ImportTransakcji2015, TheStoredRowsEqualATableReadFromTheFixtureByXPath) {
  if (!narzedzia_xpath()) GTEST_SKIP() << "python3, xmllint or sqlite3 not installed";
  test::temp_dir dir;
  ustawienia_importu u;
  u.rcw = true;
  ASSERT_TRUE(import_gml_do_projektu(fixture_2015, dir.path(), "rcw", u).ok);
  auto p = kit::db::store::open(dir / "rcw.kk5", model_projektu());
  ASSERT_TRUE(p);
  kontekst k;
  k.Database = p->get();
  k.schemat = &kodek_obj::schemat_2015();
  for (const bool metry : {false, true}) {
    SCOPED_TRACE(metry ? "areas set to m2" : "areas set to ha");
    k.opcje_usera.metry = metry;
    {
      auto f = plik_rcn::otworz(dir / "db1.rcn");
      ASSERT_TRUE(f);
      ASSERT_TRUE(f->baza().execute("delete from ObjRCN"));
      ASSERT_EQ(importuj_transakcje(k, f->baza()).value_or(-1), 1);
    }
    const auto [kod, wyjscie] = tabela_xpath(fixture_2015, dir / "db1.rcn");
    EXPECT_EQ(kod, 0) << wyjscie;
    EXPECT_EQ(wyjscie, "\n");
  }
}

}  // namespace
}  // namespace dira
