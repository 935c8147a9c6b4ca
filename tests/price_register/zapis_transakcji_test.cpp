/*
 * Checks how a transaction gets its TERYT code from the identifiers offered to it, and how
 * transactions are written to a register file. The first part feeds identifiers in order to
 * teryt_transakcji and reads the result. The second opens a new file for each test, writes batches
 * with zapisz_transakcje and queries the table, so that the returned count and the stored rows are
 * checked against each other.
 */
#include "price_register/zapis_transakcji.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "price_register/plik_rcn.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(TerytTransakcji, TheFirstIdentifierNamingCommuneAndPrecinctFixesIt) {
  struct przypadek {
    std::vector<std::string> oferowane;  // premises, buildings, parcels in that order
    std::string teryt;
  };
  // The code is the first 13 characters, as 141201_1.0001 out of 141201_1.0001.123/4. In the
  // seventh case 141201_1.0000 is a candidate, 12/3 is too short to count, and 141205_2.0000
  // replaces the candidate although it lacks a precinct number too.
  const std::vector<przypadek> przypadki = {
      {{"141201_1.0001.123/4"}, "141201_1.0001"},
      {{"141201_1.0001"}, "141201_1.0001"},
      {{"141201_1.000"}, ""},  // 12 characters never give it
      {{}, ""},
      {{"141201_1.0003.1_BUD", "141201_1.0002.5"}, "141201_1.0003"},
      // no commune or no precinct number: a candidate the next long identifier replaces
      {{"141200_1.0001.1", "141201_1.0002.5"}, "141201_1.0002"},
      {{"141201_1.0000.1", "12/3", "141205_2.0000.7"}, "141205_2.0000"},
      {{"141201_1.0000.1", "12/3"}, "141201_1.0000"},
  };
  for (const auto& p : przypadki) {
    teryt_transakcji t;
    std::string opis;
    for (const auto& id : p.oferowane) {
      t.zaproponuj(id);
      opis += id + " ";
    }
    EXPECT_EQ(t.teryt(), p.teryt) << opis;
  }
}

class ZapisTransakcji : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(p) << p.error().text;
    plik.emplace(std::move(*p));
  }
  // An empty gml_id leaves the field unset, which is how a row without an identifier of its own is
  // offered.
  kit::db::record transakcja(const std::string& tid, const std::string& gml_id, const std::string& teryt) {
    auto r = plik->baza().new_record("ObjRCN");
    r["TId"] = tid;
    if (!gml_id.empty()) r["GML_id"] = gml_id;
    r["Teryt"] = teryt;
    r["Attr"] = std::string(R"({"d":[],"n":[]})");
    return r;
  }
  // Ordering by ID gives the order of writing; a failed query gives no rows, so the comparison
  // fails without touching an empty result.
  std::vector<std::vector<kit::value>> wiersze() {
    const auto t = plik->baza().execute_list("select TId, GML_id, Teryt, Woj, Pow, Gmi from ObjRCN order by ID");
    return t ? t->rows : std::vector<std::vector<kit::value>>{};
  }
  test::temp_dir dir;
  // Declared after dir and so destroyed before it, while the directory is still there.
  std::optional<plik_rcn> plik;
};

TEST_F(ZapisTransakcji, RowsGainTheirUnitsAndAReadAgainAddsNothing) {
  const auto paczka = [&] {
    return std::vector{transakcja("T/1", "RCN_T1", "141201_1.0001"), transakcja("T/2", "", "020101_1.0002"),
                       transakcja("T/1 znowu", "RCN_T1", "141201_1.0001"), transakcja("T/3", "RCN_T3", "")};
  };
  auto pierwsza = paczka();
  const auto dodane = zapisz_transakcje(plik->baza(), pierwsza);
  ASSERT_TRUE(dodane) << dodane.error().text;
  // Four are offered and three added: the third has the GML_id of the first, and the first is kept
  // although the TId differs.
  EXPECT_EQ(*dodane, 3);
  using v = kit::value;
  // T/2 takes its TId as GML_id. The units are numbers cut from the code, so 020101 gives 2, 201
  // and 20101 without the leading zero, and an empty code gives zeros.
  const auto oczekiwane = std::vector<std::vector<v>>{
      {v{std::string("T/1")}, v{std::string("RCN_T1")}, v{std::string("141201_1.0001")}, v{int64_t{14}},
       v{int64_t{1412}}, v{int64_t{141201}}},
      {v{std::string("T/2")}, v{std::string("T/2")}, v{std::string("020101_1.0002")}, v{int64_t{2}}, v{int64_t{201}},
       v{int64_t{20101}}},
      {v{std::string("T/3")}, v{std::string("RCN_T3")}, v{std::string("")}, v{int64_t{0}}, v{int64_t{0}},
       v{int64_t{0}}},
  };
  EXPECT_EQ(wiersze(), oczekiwane);
  auto druga = paczka();
  const auto znowu = zapisz_transakcje(plik->baza(), druga);
  ASSERT_TRUE(znowu);
  EXPECT_EQ(*znowu, 0);
  EXPECT_EQ(wiersze(), oczekiwane);
}

// Past one transaction's worth of rows a transaction read earlier in the same file is still left out.
TEST_F(ZapisTransakcji, ALargeReadCountsEachTransactionOnceAcrossCommits) {
  // There are 16394 rows but 16389 different identifiers: rows 16389 to 16393 repeat T/0 to T/4,
  // beyond the first 16384.
  constexpr int n = 16384 + 10;
  std::vector<kit::db::record> rows;
  for (int i = 0; i < n; ++i) rows.push_back(transakcja("T/" + std::to_string(i % (n - 5)), "", "141201_1.0001"));
  auto kopia = rows;
  const auto dodane = zapisz_transakcje(plik->baza(), rows);
  ASSERT_TRUE(dodane);
  EXPECT_EQ(*dodane, n - 5);
  const auto znowu = zapisz_transakcje(plik->baza(), kopia);
  ASSERT_TRUE(znowu);
  EXPECT_EQ(*znowu, 0);
  const auto ile = plik->baza().execute_list("select count(*), count(distinct GML_id) from ObjRCN");
  ASSERT_TRUE(ile);
  EXPECT_EQ(ile->rows[0], (std::vector<kit::value>{int64_t{n - 5}, int64_t{n - 5}}));
}

}  // namespace
}  // namespace dira
