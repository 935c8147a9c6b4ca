// The download into the working file through the program's client of the price-register
// server (in-process here, the same registry the HTTPS server serves): page by page, a second
// download adding nothing, a stop between pages, and the server's refusals told.
#include "price_register/pobieranie_rcn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/rest.h"
#include "kit/db/rest_https.h"
#include "kit/net/local_server.h"
#include "price_register/plik_rcn.h"
#include "server/konta.h"
#include "server/uslugi_konta.h"
#include "server/uslugi_rcn.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Holds two databases: rcn.db, which the in-process service answers from, and the working file
// db1.rcn, which the download fills. SetUp fills the first and opens the second; klient signs in
// to the service, and wiersze reads back what reached the working file.
class PobieranieRcn : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // The store lives only in this block, so it is closed before klient opens the same file.
      auto s = kit::db::store::open(dir / "rcn.db", model_rcn_serwera());
      ASSERT_TRUE(s) << s.error().text;
      auto& b = **s;
      konta.haslo_domyslne = kit::db::hash_password("poczatek1", 1000);
      // The price-register server's accounts are its own: no letter templates beside them.
      const auto konto = [&](const char* login, const char* prawa) {
        auto g = b.new_record("AuthGroup");
        g["Ident"] = std::string(login);
        g["AccessRights"] = std::string(prawa);
        const auto grupa = b.add("AuthGroup", g);
        auto k = b.new_record("AuthUser");
        k["LogonName"] = std::string(login);
        k["GroupRights"] = grupa;
        k["PasswordHashHexa"] = kit::db::hash_password("Tajne-haslo1", 1000);
        b.add("AuthUser", k);
      };
      konto("rzeczoznawca@biuro.pl", "rejestr_cen");
      konto("jan@biuro.pl", "raporty");
      // The dates are chosen around the filter: from 2023-06-01 on, 1412/1 falls out and three
      // remain. One has a time of day; the bare dates come back with T00:00:00.
      const std::vector<std::pair<std::string, std::string>> t = {{"1412/1", "2023-03-15"},
                                                                  {"1412/2", "2023-12-31T16:30:00"},
                                                                  {"1412/3", "2024-01-01"},
                                                                  {"1412/4", "2024-02-01"}};
      for (const auto& [tid, data] : t) {
        auto r = b.new_record("ObjRCN");
        r["TId"] = tid;
        r["GML_id"] = "G" + tid;
        r["Teryt"] = std::string("141201_1.0001");
        ustaw_jednostki_rcn(r);
        r["Data"] = data;
        r["X"] = 500000.5;
        r["Attr"] = std::string(R"({"d":[],"n":[],"rr":"2"})");
        ASSERT_GT(b.add("ObjRCN", r), 0);
      }
    }
    dodaj_uslugi_serwera(uslugi, konta);
    dodaj_uslugi_rcn(uslugi);
    auto p = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(p);
    plik.emplace(std::move(*p));
  }
  std::unique_ptr<kit::db::rest_client> klient(const char* login) {
    auto k = kit::db::make_inprocess(dir / "rcn.db", model_rcn_serwera(), uslugi, true);
    // EXPECT and not ASSERT, since a fatal assertion can only stand in a function returning void.
    // After a failed sign-in the client is still returned.
    EXPECT_TRUE(k && k->sign_in(login, "Tajne-haslo1")) << login;
    return k;
  }
  // The working file's rows in the order of their ID, columns joined by "|", so a whole download
  // compares as one list. A failed query gives an empty list.
  std::vector<std::string> wiersze() {
    std::vector<std::string> out;
    if (const auto t = plik->baza().execute_list("select TId, Teryt, Gmi, Data, X, Attr from ObjRCN order by ID"))
      for (const auto& r : t->rows) {
        std::string w;
        for (const auto& v : r) w += (w.empty() ? "" : "|") + kit::to_text(v);
        out.push_back(w);
      }
    return out;
  }
  test::temp_dir dir;
  ustawienia_kont konta;
  kit::db::service_registry uslugi;
  std::optional<plik_rcn> plik;
};

TEST_F(PobieranieRcn, PagesComeIntoTheWorkingFileOnceWithTheirColumns) {
  auto k = klient("rzeczoznawca@biuro.pl");
  std::vector<std::pair<int64_t, int64_t>> postep;
  // Pages of two for three matching transactions: the first call of the callback reports 2 of 3,
  // the second 3 of 3, and returning true lets the download go on.
  const auto w = pobierz_transakcje(*k, {.woj = "14", .data_od = "2023-06-01"}, plik->baza(),
                                    [&](int64_t a, int64_t b) {
                                      postep.emplace_back(a, b);
                                      return true;
                                    },
                                    2);
  ASSERT_TRUE(w) << w.error().text;
  EXPECT_EQ(w->pobrane, 3);
  EXPECT_EQ(w->dodane, 3);
  EXPECT_EQ(postep, (std::vector<std::pair<int64_t, int64_t>>{{2, 3}, {3, 3}}));
  EXPECT_EQ(wiersze(), (std::vector<std::string>{
                           "1412/2|141201_1.0001|141201|2023-12-31T16:30:00|500000.5|{\"d\":[],\"n\":[],\"rr\":\"2\"}",
                           "1412/3|141201_1.0001|141201|2024-01-01T00:00:00|500000.5|{\"d\":[],\"n\":[],\"rr\":\"2\"}",
                           "1412/4|141201_1.0001|141201|2024-02-01T00:00:00|500000.5|{\"d\":[],\"n\":[],\"rr\":\"2\"}"}));
  // Without the lower date all four match and are fetched again, but only 1412/1 is new to the
  // file. The empty callback means no progress is reported.
  const auto znowu = pobierz_transakcje(*k, {.woj = "14"}, plik->baza(), {}, 2);
  ASSERT_TRUE(znowu);
  EXPECT_EQ(znowu->pobrane, 4);
  EXPECT_EQ(znowu->dodane, 1) << "the transactions held already are not added again";
}

TEST_F(PobieranieRcn, AStopBetweenPagesKeepsWhatCameAndRefusalsAreTold) {
  auto k = klient("rzeczoznawca@biuro.pl");
  // The callback refuses after the first page of three, with one transaction still to come. A stop
  // is a successful result with przerwane set, not an error.
  const auto w = pobierz_transakcje(*k, {.woj = "14"}, plik->baza(), [](int64_t, int64_t) { return false; }, 3);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->przerwane);
  EXPECT_EQ(wiersze().size(), 3u);

  // A county without its voivodeship is refused, even though 1412 begins with the voivodeship's
  // 14.
  const auto zly = pobierz_transakcje(*k, {.pow = "1412"}, plik->baza());
  ASSERT_FALSE(zly);
  EXPECT_EQ(zly.error().text, msg_brak_wojewodztwa);

  auto bez_prawa = klient("jan@biuro.pl");
  // This account signs in, but its group lacks the right rejestr_cen; the refusal is told with the
  // same message as a failed sign-in.
  const auto odmowa = liczba_na_serwerze(*bez_prawa, {.woj = "14"});
  ASSERT_FALSE(odmowa);
  EXPECT_EQ(odmowa.error().text, msg_blad_logowania_rcn);
  EXPECT_EQ(wiersze().size(), 3u);
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

/// A server whose answers the test gives, one per call, in order.
class serwer_odpowiedzi : public kit::db::rest_client {
 public:
  // Operation names and arguments are ignored, so the order of the answers must match the order in
  // which the download asks: first the count, then the pages.
  explicit serwer_odpowiedzi(std::vector<kit::db::call_result> o) : m_o(std::move(o)) {}
  kit::db::call_result get(std::string_view, const kit::db::query_list&, std::string_view, int64_t) override { return nastepna(); }
  kit::db::call_result put(std::string_view, std::string_view, std::string_view, int64_t) override { return nastepna(); }
  kit::db::call_result del(std::string_view, std::string_view, int64_t) override { return nastepna(); }
  bool time_sync() override { return true; }
  bool sign_in(std::string_view, std::string_view) override { return true; }
  const kit::db::session_user& user() const override { return m_u; }
  size_t wywolania = 0;

 private:
  // Past the last answer it gives status 0 with an empty body, the same as the case of no
  // connection, rather than reading beyond the vector.
  kit::db::call_result nastepna() { return wywolania < m_o.size() ? m_o[wywolania++] : kit::db::call_result{0, ""}; }
  std::vector<kit::db::call_result> m_o;
  kit::db::session_user m_u;
};

TEST(PobieranieRcnOdpowiedzi, RefusedEmptyAndMalformedAnswersStopTheDownloadWithItsPagesKept) {
  test::temp_dir dir;
  auto p = plik_rcn::otworz(dir / "db1.rcn");
  ASSERT_TRUE(p);
  // One row and koniec false, so the download has to ask for another page.
  const std::string strona = R"({"wiersze":[{"ID":7,"TId":"A/1","Teryt":"141201_1.0001","GML_id":"A1"}],"koniec":false})";
  struct przypadek {
    const char* opis;
    std::vector<kit::db::call_result> odpowiedzi;
    std::string komunikat;
    int64_t w_pliku;
  };
  // The first answer is to the count, the later ones to pages. In "a page cut off" the count is 2,
  // row 7 comes in, and the broken JSON after it leaves one row in the file. In "a page going
  // back" the ID 7 comes twice, which must end the download instead of repeating it without end.
  // 100001 is refused at the count, before a page is asked for.
  const std::vector<przypadek> przypadki = {
      {"401", {{401, ""}}, msg_blad_logowania_rcn, 0},
      {"no connection", {{0, ""}}, msg_blad_polaczenia_rcn, 0},
      {"an empty count", {{200, ""}}, msg_blad_polaczenia_rcn, 0},
      {"a count that is no number", {{200, R"({"liczba":"dużo"})"}}, msg_blad_polaczenia_rcn, 0},
      {"over the limit", {{200, R"({"liczba":100001})"}}, msg_za_duzo_danych(100'001), 0},
      {"a page cut off", {{200, R"({"liczba":2})"}, {200, strona}, {200, R"({"wiersze":[{"ID":8)"}}, msg_blad_polaczenia_rcn, 1},
      {"a page going back", {{200, R"({"liczba":2})"}, {200, strona}, {200, strona}}, msg_blad_polaczenia_rcn, 1},
      {"a page of no rows", {{200, R"({"liczba":2})"}, {200, R"({"wiersze":"nic","koniec":true})"}}, msg_blad_polaczenia_rcn, 0},
      {"a dropped connection", {{200, R"({"liczba":2})"}, {200, strona}, {0, ""}}, msg_blad_polaczenia_rcn, 1},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    // The cases share one working file; emptying it makes w_pliku count this case's rows alone.
    ASSERT_TRUE(p->wyczysc());
    serwer_odpowiedzi s(c.odpowiedzi);
    // The page size of 1 agrees with strona, which carries a single row.
    const auto w = pobierz_transakcje(s, {.woj = "14"}, p->baza(), {}, 1);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().text, c.komunikat);
    EXPECT_EQ(kit::to_text(p->baza().execute_list("select count(*) from ObjRCN")->rows[0][0]), std::to_string(c.w_pliku));
    EXPECT_EQ(s.wywolania, c.odpowiedzi.size()) << "nothing asked after the bad answer";
  }
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

// A server on 127.0.0.1 that answers one of its operations past the client's time-out: the
// download stops with the connection message, keeping the pages that came, and asks nothing more.
TEST(PobieranieRcnPowolnySerwer, AnAnswerPastTheTimeOutStopsTheDownloadCleanly) {
  struct przypadek {
    const char* powolna;  ///< the operation answered too late
    int64_t w_pliku;
    // Requests the server should see, the slow one included: for rcn_transakcje the count, the
    // first page and the late second page make 3.
    int zapytan;
  };
  // The first element names its type, which lets the list's type be deduced; the others can then
  // be bare braces.
  for (const auto& c : {przypadek{"rcn_liczba", 0, 1}, {"rcn_transakcje", 1, 3}, {"rcn_powiaty", 0, 1}}) {
    SCOPED_TRACE(c.powolna);
    test::temp_dir dir;
    auto p = plik_rcn::otworz(dir / "db1.rcn");
    ASSERT_TRUE(p);
    test::local_server s;
    // Atomic, because the handler runs on the server's threads while the test reads and sets them
    // on its own.
    std::atomic<int> zapytan{0}, strony{0};
    std::atomic<bool> odpuszczono{false};  // the client gave up: the late answer may go
    const auto odpowiedz = [&](const httplib::Request& req, httplib::Response& res) {
      ++zapytan;
      // The operation is the last part of the path: "/rcn/rcn_liczba" gives "rcn_liczba".
      const auto operacja = req.path.substr(req.path.rfind('/') + 1);
      // The pages' second comes late, every other slow operation at once.
      const bool pozno = operacja == c.powolna && (operacja != "rcn_transakcje" || ++strony == 2);
      // Waits for the client to give up rather than for a fixed time, so the answer is late on a
      // fast or a slow machine alike. Pages are counted in strony only when they are the slow
      // operation, so the first goes out at once and the second is held.
      if (pozno) test::czekaj_na([&] { return odpuszczono.load(); });
      std::string tresc = R"({"powiaty":[]})";
      if (operacja == "rcn_liczba") tresc = R"({"liczba":2})";
      if (operacja == "rcn_transakcje")
        tresc = strony <= 1 ? R"({"wiersze":[{"ID":7,"TId":"A/1","Teryt":"141201_1.0001","GML_id":"A1"}],"koniec":false})"
                            : R"({"wiersze":[{"ID":8,"TId":"A/2","Teryt":"141201_1.0001","GML_id":"A2"}],"koniec":true})";
      res.status = 200;
      res.set_content(tresc, "application/json");
    };
    // One handler serves both methods, so the test does not depend on which of them an operation
    // uses.
    s.server().Get(R"(/rcn/.*)", odpowiedz);
    s.server().Put(R"(/rcn/.*)", odpowiedz);
    s.start();
    kit::db::https_options o{.host = "127.0.0.1", .root = "rcn", .port = s.port(), .tls = false};
    // Time enough for the answers that come at once, however loaded the machine.
    o.connect = o.send = o.receive = std::chrono::seconds(2);
    auto klient = kit::db::make_https(o);
    // The list of counties is asked for by a function of its own, not by the download, so this
    // case expects one request and an untouched working file.
    if (std::string_view(c.powolna) == "rcn_powiaty") {
      const auto w = powiaty_z_serwera(*klient);
      // Released before the assertions: a failed ASSERT leaves the test at once, and the handler
      // would still be waiting.
      odpuszczono = true;
      ASSERT_FALSE(w);
      EXPECT_EQ(w.error().text, msg_blad_polaczenia_rcn);
    } else {
      // With pages of one row, the announced two transactions take two page requests, and the row
      // with ID 7 is in the file before the second is held.
      const auto w = pobierz_transakcje(*klient, {.woj = "14"}, p->baza(), {}, 1);
      odpuszczono = true;
      ASSERT_FALSE(w);
      EXPECT_EQ(w.error().text, msg_blad_polaczenia_rcn);
    }
    EXPECT_EQ(kit::to_text(p->baza().execute_list("select count(*) from ObjRCN")->rows[0][0]), std::to_string(c.w_pliku));
    // Stopped before the requests are compared, so that the number is read after the serving has
    // ended.
    s.stop();
    EXPECT_EQ(zapytan.load(), c.zapytan) << "nothing asked after the late answer";
  }
}

}  // namespace
}  // namespace dira
