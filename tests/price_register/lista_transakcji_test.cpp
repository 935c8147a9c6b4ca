// The transaction list: the working file's rows oldest first, the codes and the price out of
// their attributes, and the names of their precincts from the TERYT base.
#include "price_register/lista_transakcji.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "model/registers/teryt_dat.h"
#include "model/teryt.h"
#include "price_register/plik_rcn.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Each test gets a temporary directory holding a small TERYT base of two precincts and an empty
// working file, and the global dir_common points there while it runs. Tests add rows through
// dodaj, then compare what lista_transakcji reads from the same open database. The directory
// setting and the name cache outlive a test, so SetUp and TearDown both change the first before
// clearing the second.
class ListaTransakcji : public ::testing::Test {
 protected:
  void SetUp() override {
    zapisany = dir_common;
    dir_common = dir.path().string() + "/";
    auto obreby = test::z_listy_krajowej({"141201_1.0001", "141205_2.0004"});
    obreby[0].nazwa_gmi = "Mińsk Mazowiecki";
    obreby[1].nazwa_gmi = "Latowicz";
    for (auto& o : obreby) o.nazwa_pow = "miński";
    test::zapisz_teryt_dat(dir / "teryt.dat", obreby);
    // Names cached by an earlier test would otherwise hide the base just written.
    czysc_cache_nazw_wszystkie();
    auto p = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(p) << p.error().text;
    plik.emplace(std::move(*p));
  }
  void TearDown() override {
    dir_common = zapisany;
    // Cleared after the path is restored, so later tests don't see this base's names.
    czysc_cache_nazw_wszystkie();
  }
  // An empty date leaves Data unset instead of storing an empty text. Y is derived from x, so a
  // test picks one number for both coordinates.
  void dodaj(const std::string& tid, const std::string& teryt, const std::string& data, double x, const std::string& attr) {
    auto r = plik->baza().new_record("ObjRCN");
    r["TId"] = tid;
    r["Teryt"] = teryt;
    if (!data.empty()) r["Data"] = txt_data_iso(data);
    r["X"] = x;
    r["Y"] = x + 100000;
    r["Attr"] = attr;
    ASSERT_GT(plik->baza().add("ObjRCN", r), 0);
  }
  // Declared before plik, so it is destroyed after it: the working file is let go before its
  // directory.
  test::temp_dir dir;
  std::string zapisany;
  std::optional<plik_rcn> plik;
};

TEST_F(ListaTransakcji, RowsOldestFirstWithTheirCodesParcelsAndNames) {
  // Three parcels spread over two properties, to show that the list joins them across properties
  // in their order.
  const std::string trzy_dzialki =
      R"({"d":[],"n":[{"d":[{"id":"141201_1.0001.1"},{"id":"141201_1.0001.2"}]},{"d":[{"id":"141201_1.0001.3"}]}],)"
      R"("rt":"1","rr":"2","ss":"3","sk":"4","ce":"1500.5","va":"10"})";
  // Twelve ids of 17 characters with two-character separators make 12*17 + 11*2 = 226, well past
  // the width of 100.
  const std::string dlugie = R"({"n":[{"d":[)" + [] {
    std::string s;
    for (int i = 0; i < 12; ++i) s += std::string(i ? "," : "") + R"({"id":"141205_2.0004.)" + std::to_string(100 + i) + "\"}";
    return s;
  }() + "]}]}";
  // Added as C, A, B, D, so neither insertion order nor TId order can pass for date order.
  dodaj("C", "141205_2.0004", "2024-02-01", 0, dlugie);
  dodaj("A", "141201_1.0001", "2023-03-15", 500000, trzy_dzialki);
  dodaj("B", "999999_9.9999", "2023-06-01", 100, R"({"n":[{"d":[{"id":"999999_9.9999.1"}]}]})");
  dodaj("D", "", "", 0, "to nie JSON");

  const auto l = lista_transakcji(plik->baza());
  ASSERT_TRUE(l) << l.error().text;
  ASSERT_EQ(l->size(), 4u);
  std::vector<std::string> kolejnosc;
  for (const auto& w : *l) kolejnosc.push_back(w.idt);
  EXPECT_EQ(kolejnosc, (std::vector<std::string>{"D", "A", "B", "C"})) << "no date first, then the oldest";

  const auto& a = (*l)[1];
  EXPECT_EQ(a.idd, "141201_1.0001.1, 141201_1.0001.2, 141201_1.0001.3");
  // The attribute's ss comes out as sp; four different digits reveal any swapped codes.
  EXPECT_EQ(a.rt + a.rr + a.sp + a.sk, "1234");
  EXPECT_EQ(a.cena, 1500.5);
  EXPECT_EQ(a.vatk, "10");
  EXPECT_EQ(a.obreb + "|" + a.gmina + "|" + a.powiat, "MIŃSK MAZOWIECKI|Mińsk Mazowiecki|miński");
  EXPECT_TRUE(a.ma_polozenie());

  const auto& b = (*l)[2];
  EXPECT_EQ(b.obreb + b.gmina + b.powiat, "") << "a precinct the base does not know";
  EXPECT_EQ(b.idd, "999999_9.9999.1");
  EXPECT_FALSE(b.cena) << "no price attribute: no price";
  EXPECT_EQ(b.rr, "");
  EXPECT_FALSE(b.ma_polozenie()) << "100 is no location";

  const auto& c = (*l)[3];
  EXPECT_EQ(c.idd.size(), 100u) << "cut to the column's width";
  EXPECT_TRUE(c.idd.starts_with("141205_2.0004.100, 141205_2.0004.101"));
  EXPECT_EQ(c.obreb, "CEZARÓW");

  const auto& d = (*l)[0];
  EXPECT_EQ(d.idd + d.rr + d.rt, "") << "an attribute text that is no JSON";
}

TEST_F(ListaTransakcji, AnEmptyFileListsNothingAndAnUnreadableOneIsTold) {
  const auto l = lista_transakcji(plik->baza());
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->empty());
  // Without its table the query fails, which must give an error and not an empty list.
  ASSERT_TRUE(plik->baza().execute("drop table ObjRCN"));
  const auto z = lista_transakcji(plik->baza());
  ASSERT_FALSE(z);
  EXPECT_TRUE(z.error().text.starts_with("Wystąpił błąd połączenia z bazą danych!")) << z.error().text;
}

}  // namespace
}  // namespace dira
