// The price-register server's operations through the registry that serves them in-process and
// over HTTPS: structured filters only (a quoted identifier stays a value), the download limit,
// pages, the counties' state, outlines, and the right that opens them.
#include "server/uslugi_rcn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/db/array_codec.h"
#include "kit/json/doc.h"
#include "price_register/filtr_rcn.h"
#include "price_register/plik_rcn.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Each test starts from a fresh store with two groups, two accounts and five transactions, and
// calls the operations by name through a service registry, with no network between. Calls go
// through wolaj, which builds the request context; liczba and tid turn an answer into a count or a
// list of identifiers. Since gtest builds the fixture anew for each test, rows added in one do not
// disturb the counts expected in another.
class UslugiRcn : public ::testing::Test {
 protected:
  void SetUp() override {
    // m is a copy that can be extended before the store is opened; the outline test stores its
    // parcel in the DzRCN table added to it.
    auto m = model_rcn_serwera();
    for (const auto& t : model_dzrcn().tables)
      if (t.name == "DzRCN") m.tables.push_back(t);
    auto s = kit::db::store::open(dir / "rcn.db", m);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a null baza.
    ASSERT_TRUE(s) << s.error().text;
    baza = std::move(*s);
    auto g = baza->new_record("AuthGroup");
    g["Ident"] = std::string("Rzeczoznawcy");
    g["AccessRights"] = std::string("raporty rejestr_cen");
    const auto grupa = baza->add("AuthGroup", g);
    auto g2 = baza->new_record("AuthGroup");
    g2["Ident"] = std::string("Biuro");
    // This word begins like the right of the first group but is longer, so bez_prawa must be
    // refused: a search for part of the text would let it in.
    g2["AccessRights"] = std::string("rejestr_cen_stary");
    const auto inna = baza->add("AuthGroup", g2);
    const auto konto = [&](const char* login, int64_t gr) {
      auto k = baza->new_record("AuthUser");
      k["LogonName"] = std::string(login);
      k["GroupRights"] = gr;
      return baza->add("AuthUser", k);
    };
    z_prawem = konto("rzeczoznawca@biuro.pl", grupa);
    bez_prawa = konto("jan@biuro.pl", inna);
    dodaj_uslugi_rcn(uslugi);
    // Transactions of two communes and a precinct's worth of codes.
    dodaj("1412/1", "141201_1.0001", "2023-03-15", R"({"rr":"2","rt":"1","ss":"1","sk":"3"})");
    // Compared as text, "2023-12-31T16:30:00" is greater than "2023-12-31", so a plain comparison
    // with the end date would lose this row.
    dodaj("1412/2", "141201_1.0002", "2023-12-31T16:30:00", R"({"rr":"1","rt":"1","ss":"3","sk":"3"})");
    dodaj("1412/3", "141205_2.0004", "2024-01-01", R"({"rr":"2","rt":"2","ss":"3","sk":"4"})");
    // With rr alone in Attr, this row counts for the filter by rr (3 rows of woj 14) but not for
    // the one that also names rt, sk and ss, which only 1412/3 meets.
    dodaj("O'Brien\" or 1=1 --", "141205_2.0004", "2024-02-01", R"({"rr":"2"})");
    dodaj("1001/1", "100101_1.0001", "2024-02-01", R"({"rr":"2"})");
  }
  // It returns void because ASSERT_GT needs that; a failed assertion leaves only this method and
  // the caller goes on, with the failure recorded.
  void dodaj(const std::string& tid, const std::string& teryt, const std::string& data, const std::string& attr) {
    auto r = baza->new_record("ObjRCN");
    r["TId"] = tid;
    r["Teryt"] = teryt;
    // The record is the only input here, so Teryt has to be set before this call.
    ustaw_jednostki_rcn(r);
    r["Data"] = data;
    r["Attr"] = attr;
    ASSERT_GT(baza->add("ObjRCN", r), 0);
  }
  kit::db::call_result wolaj(const char* metoda, kit::db::http_verb v, const std::string& body, int64_t user = -1,
                             std::map<std::string, std::string> query = {}) {
    kit::db::request_ctx ctx;
    // A negative user stands for the account that has the right; refusals are tested by passing
    // bez_prawa.
    ctx.user_id = user < 0 ? z_prawem : user;
    // Both accounts get the same session right, so a 403 can come only from the difference between
    // their groups.
    ctx.rights = prawo_konto;
    ctx.verb = v;
    ctx.body = body;
    ctx.query = std::move(query);
    return uslugi.dispatch(metoda, ctx, *baza);
  }
  int64_t liczba(const filtr_rcn& f) {
    const auto w = wolaj("rcn_liczba", kit::db::http_verb::put, filtr_do_json(f));
    // A refused call comes back as its negated status, for example -400, so it cannot be mistaken
    // for a count and the failure message shows the status.
    if (w.status != 200) return -w.status;
    return kit::json::doc::parse(w.body)->root().find("liczba")->as_int().value_or(-1);
  }
  std::vector<std::string> tid(const kit::db::call_result& w) {
    std::vector<std::string> out;
    auto d = kit::json::doc::parse(w.body);
    // A body that does not parse gives an empty list; one that does must hold "wiersze" with a TId
    // in each row.
    if (!d) return out;
    auto a = *d->root().find("wiersze");
    for (size_t i = 0; i < a.size(); ++i) out.push_back(*a.at(i).find("TId")->str());
    return out;
  }
  // Declared before baza, so it is destroyed after it: the store is gone before its folder object
  // is.
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> baza;
  kit::db::service_registry uslugi;
  int64_t z_prawem = 0, bez_prawa = 0;
};

TEST_F(UslugiRcn, FiltersArriveAsValuesTheMostPreciseLocationWins) {
  struct przypadek {
    filtr_rcn f;
    int64_t liczba;
  };
  // The dates part the four rows of woj 14: the range from June to the end of December 2023 leaves
  // only 1412/2, as 1412/1 is from March and the other two are from 2024.
  const std::vector<przypadek> przypadki = {
      {{.woj = "14"}, 4},
      {{.woj = "14", .pow = "1412"}, 4},
      {{.woj = "14", .pow = "1412", .gmi = "141201"}, 2},
      // the precinct over its commune
      {{.woj = "14", .pow = "1412", .gmi = "141201", .obreb = "141201_1.0002"}, 1},
      // the last day whole, a time of day included
      {{.woj = "14", .data_od = "2023-06-01", .data_do = "2023-12-31"}, 1},
      {{.woj = "14", .data_od = "2024-01-01"}, 2},
      {{.woj = "14", .rr = "2"}, 3},
      {{.woj = "14", .rr = "2", .rt = "2", .sk = "4", .ss = "3"}, 1},
      {{.woj = "14", .tid = "O'Brien\" or 1=1 --"}, 1},
      {{.woj = "14", .tid = "' or ''='"}, 0},
      {{.woj = "10"}, 1},
  };
  for (const auto& p : przypadki) EXPECT_EQ(liczba(p.f), p.liczba) << filtr_do_json(p.f);

  // SQL text is no filter: what is not one is refused before anything is read.
  const std::vector<std::string> zle = {"(woj=14) or 1=1",   R"({"woj":"14 or 1=1"})", R"({"woj":14})",
                                        R"({"pow":"1412"})", R"({"woj":"14","pow":"1012"})",
                                        R"({"woj":"14","data_od":"2023-02-30"})", R"({"woj":"14","rr":"2' or '1"})",
                                        R"({"woj":"14","obreb":"141201_1.0002"})"};
  for (const auto& b : zle) EXPECT_EQ(wolaj("rcn_liczba", kit::db::http_verb::put, b).status, 400) << b;
  const auto w = wolaj("rcn_liczba", kit::db::http_verb::put, R"({"pow":"1412"})");
  EXPECT_NE(w.body.find("Brak wybranego województwa."), std::string::npos) << w.body;
}

TEST_F(UslugiRcn, PagesGiveEveryChosenRowOnceWithTheWhitelistedColumns) {
  std::vector<std::string> wszystkie;
  int64_t po = 0;
  // At three rows a page the four rows take two pages; the bound of five ends the loop if "koniec"
  // never comes.
  for (int strona = 0; strona < 5; ++strona) {
    const auto w = wolaj("rcn_transakcje", kit::db::http_verb::put,
                         R"({"filtr":{"woj":"14"},"ile":3,"po_id":)" + std::to_string(po) + "}");
    ASSERT_EQ(w.status, 200) << w.body;
    auto d = kit::json::doc::parse(w.body);
    auto a = *d->root().find("wiersze");
    // An empty page fails the test, so "koniec" has to come with the last rows and not on an extra
    // page after them; the index of the last row below relies on this too.
    ASSERT_GT(a.size(), 0u);
    EXPECT_EQ(a.at(0).size(), 13u) << "ID and the twelve columns";
    for (auto t : tid(w)) wszystkie.push_back(t);
    // The last ID of a page is where the next one starts, so rows must come by rising ID or some
    // would be skipped or repeated.
    po = *a.at(a.size() - 1).find("ID")->as_int();
    if (d->root().find("koniec")->write() == "true") break;
  }
  EXPECT_EQ(wszystkie, (std::vector<std::string>{"1412/1", "1412/2", "1412/3", "O'Brien\" or 1=1 --"}));
  for (const auto* b : {R"({"filtr":{"woj":"14"},"ile":5001})", R"({"filtr":{"woj":"14"},"ile":0})",
                        R"({"filtr":{"woj":"14"},"po_id":-1})", "select * from ObjRCN"})
    EXPECT_EQ(wolaj("rcn_transakcje", kit::db::http_verb::put, b).status, 400) << b;
}

TEST_F(UslugiRcn, AHundredThousandAreDownloadedOneMoreIsRefused) {
  // The recursion yields 1 to 99996, which with the four rows of woj 14 from SetUp makes exactly
  // 100,000. The rows bypass dodaj, so Woj, Pow and Gmi are written here by hand.
  ASSERT_TRUE(baza->execute(
      "with recursive n(i) as (select 1 union all select i+1 from n where i<99996) "
      "insert into ObjRCN(TId, Teryt, Woj, Pow, Gmi) select 'M'||i, '146501_8.0001', 14, 1465, 146501 from n"));
  const auto pobierz = [&] {
    // Only ten rows are asked for, yet the limit is held against all the rows the filter chooses,
    // so even this small page is refused once there are 100,001.
    return wolaj("rcn_transakcje", kit::db::http_verb::put, R"({"filtr":{"woj":"14"},"ile":10})");
  };
  ASSERT_EQ(liczba({.woj = "14"}), 100'000);
  EXPECT_EQ(pobierz().status, 200);
  dodaj("M/ostatnia", "146501_8.0001", "2024-05-05", "{}");
  const auto w = pobierz();
  EXPECT_EQ(w.status, 413);
  EXPECT_NE(w.body.find(msg_za_duzo_danych(100'001)), std::string::npos) << w.body;
}

TEST_F(UslugiRcn, CountiesAndOutlinesForTheRightAlone) {
  auto p = baza->new_record("PowiatRCN");
  p["Teryt"] = std::string("1412");
  p["Woj"] = std::string("mazowieckie");
  p["Nazwa"] = std::string("miński");
  p["LTrans"] = int64_t{4};
  ASSERT_GT(baza->add("PowiatRCN", p), 0);
  auto o = baza->new_record("DzRCN");
  o["Idd"] = std::string("141201_1.0001.123/4");
  const std::vector<double> x{1e20, 1, 500000.5, 500010, 500000.5}, y{1e20, 1, 600000, 600010.25, 600000};
  o["X"] = kit::db::encode(x);
  o["Y"] = kit::db::encode(y);
  ASSERT_GT(baza->add("DzRCN", o), 0);

  const auto powiaty = wolaj("rcn_powiaty", kit::db::http_verb::get, "");
  ASSERT_EQ(powiaty.status, 200);
  EXPECT_NE(powiaty.body.find(R"("Teryt":"1412","Woj":"mazowieckie","Nazwa":"miński","LTrans":4)"), std::string::npos)
      << powiaty.body;
  const auto obrys = wolaj("rcn_obrys", kit::db::http_verb::get, "", -1, {{"idd", "141201_1.0001.123/4"}});
  ASSERT_EQ(obrys.status, 200);
  // The whole body is compared, so the form of the numbers counts too: 1e20 is written as 1e+20
  // and 500010 without a decimal point.
  EXPECT_EQ(obrys.body, R"({"X":[1e+20,1,500000.5,500010,500000.5],"Y":[1e+20,1,600000,600010.25,600000]})");
  // An identifier long enough for a parcel but not stored gives 404, while the one below, which
  // stops at the precinct, gives 400.
  EXPECT_EQ(wolaj("rcn_obrys", kit::db::http_verb::get, "", -1, {{"idd", "141201_1.0001.9"}}).status, 404);
  EXPECT_EQ(wolaj("rcn_obrys", kit::db::http_verb::get, "", -1, {{"idd", "141201_1.0001"}}).status, 400)
      << "13 characters name no parcel";

  // Without the right on the group every operation is refused.
  for (const auto* m : {"rcn_liczba", "rcn_transakcje"})
    EXPECT_EQ(wolaj(m, kit::db::http_verb::put, R"({"woj":"14"})", bez_prawa).status, 403) << m;
  // The parcel asked for exists, so the refusal cannot be a missing outline.
  for (const auto* m : {"rcn_powiaty", "rcn_obrys"})
    EXPECT_EQ(wolaj(m, kit::db::http_verb::get, "", bez_prawa, {{"idd", "141201_1.0001.123/4"}}).status, 403) << m;
}

}  // namespace
}  // namespace dira
