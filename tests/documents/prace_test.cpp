// The survey works' register between the program and the account server: dirak5-server started
// on 127.0.0.1 over HTTPS with two accounts (each sees only its own works, the numbering, the
// fields the program does not know carried through an edit), and recorded answers of a stand-in
// server (refused, empty, malformed, late).
#include "documents/prace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "../server/serwer_procesu.h"
#include "documents/opcje_wpisy.h"
#include "kit/civil.h"
#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/net/local_server.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
// The one certificate serves both ends: the server presents it and the clients take it as their
// authority file, so HTTPS works without the system's own list.
const fs::path certs = fs::path(DIRA_SOURCE_DIR) / "tests/data/server";

class PraceHttps : public ::testing::Test {
 protected:
  // The accounts are written and the store is closed before the server process starts on the same
  // database. The clients come last, because they need the port the running server reports.
  void SetUp() override {
    {
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s);
      const std::string domyslne = kit::db::hash_password("poczatek1", 1000);
      ASSERT_TRUE(przygotuj_konta(**s, {domyslne, {}, false, {}}));
      for (const char* login : {"jan", "ewa"}) {
        auto u = (*s)->new_record("AuthUser");
        u["LogonName"] = std::string(login);
        u["PasswordHashHexa"] = kit::db::hash_password("Haslo-konta1", 1000);
        ASSERT_GT((*s)->add("AuthUser", u), 0);
      }
    }
    // Port 0 lets the system choose a free port, so test runs side by side do not collide; the
    // chosen one is read back from the process.
    test::write_file(dir / "serwer.ini", "[Serwer]\nadres=127.0.0.1\nport=0\nbaza=konta.db\ncert=" +
                                             (certs / "test_cert.pem").string() + "\nklucz=" +
                                             (certs / "test_key.pem").string() + "\n[Konta]\nhaslo_domyslne=" +
                                             kit::db::hash_password("poczatek1", 1000) + "\n");
    serwer = std::make_unique<test::serwer_procesu>(dir / "serwer.ini");
    ASSERT_GT(serwer->port(), 0);
    jan = klient("jan");
    ewa = klient("ewa");
  }

  std::unique_ptr<kit::db::rest_client> klient(const char* login) const {
    kit::db::https_options o;
    o.host = "127.0.0.1";
    o.port = serwer->port();
    o.root = "dodi_k5";
    o.ca_file = (certs / "test_cert.pem").string();
    o.connect = o.send = o.receive = std::chrono::milliseconds(30'000);
    auto k = kit::db::make_https(o);
    // Not an ASSERT, because those return without a value and this function has to return the
    // client. The login in the message tells which account failed.
    EXPECT_TRUE(k->sign_in(login, "Haslo-konta1")) << login;
    return k;
  }

  /// A new work of the account with the number typed.
  int64_t nowa(kit::db::rest_client& k, const std::string& numer, std::string* dany = nullptr) {
    // Starts from the program's blank record and writes the typed fields over it, as the editor's
    // path does. Returns 0 when the server refuses; dany receives the number from the server's
    // answer, which is empty when the account does not number its works.
    auto r = nowy_rekord_pracy();
    praca p;
    p.numer = numer;
    p.gmina = "Łomianki";
    praca_do_rekordu(p, r.root());
    const auto w = dodaj_prace(&k, r);
    EXPECT_TRUE(w) << numer;
    if (!w) return 0;
    if (dany) *dany = w->numer;
    return w->id;
  }

  static std::vector<std::string> numery(kit::db::rest_client& k) {
    kit::mem::table t;
    EXPECT_TRUE(zaladuj_prace(&k, t));
    std::vector<std::string> out;
    // Number and commune joined, for example "J-1/Łomianki", in the order the list was loaded; one
    // comparison thus covers content, order and count.
    for (t.first(); !t.eof(); t.next()) out.push_back(t.as_text("numerroboty") + "/" + t.as_text("gmina"));
    return out;
  }

  // Declared before the server and the clients, so it is destroyed after them: the clients go
  // first, then the process, then the folder with its database.
  test::temp_dir dir;
  std::unique_ptr<test::serwer_procesu> serwer;
  std::unique_ptr<kit::db::rest_client> jan, ewa;
};

TEST_F(PraceHttps, EachAccountSeesAndChangesOnlyItsOwnWorks) {
  const int64_t j1 = nowa(*jan, "J-1"), j2 = nowa(*jan, "J-2"), e1 = nowa(*ewa, "E-1");
  ASSERT_GT(j1, 0);
  ASSERT_GT(j2, 0);
  ASSERT_GT(e1, 0);
  EXPECT_EQ(numery(*jan), (std::vector<std::string>{"J-1/Łomianki", "J-2/Łomianki"}));
  EXPECT_EQ(numery(*ewa), (std::vector<std::string>{"E-1/Łomianki"}));

  // Another account's work is not there: not read, not changed, not deleted, no files added.
  const auto cudza = pobierz_prace(ewa.get(), j1);
  ASSERT_FALSE(cudza);
  // A work of another account is reported with the same words as a failed connection, so the user
  // is not told that it exists.
  EXPECT_EQ(komunikat(cudza.error()), "Błąd połączenia z serwerem (org_robota-get)");
  auto r = nowy_rekord_pracy();
  r.root().set_text("NumerRoboty", "przejęta");
  EXPECT_FALSE(zapisz_prace(ewa.get(), r, j1));
  EXPECT_FALSE(usun_prace(ewa.get(), j1));
  dodawanie_pliku d{.srv = ewa.get(), .robota = j1};
  // With copying switched off, the refused record is what makes this call fail, and not something
  // in the folders.
  d.folder.dir_copy_doc = false;
  test::write_file(dir / "szkic.pdf", "%PDF-1.4\n");
  const auto dodany = dodaj_plik_pracy(d, dir / "szkic.pdf");
  EXPECT_EQ(dodany.id, 0);
  EXPECT_TRUE(dodany.blad);
  kit::mem::table pliki;
  // Listing the files of another account's work is no error: the call succeeds and gives an empty
  // table. That also shows the refused file left no record behind.
  EXPECT_TRUE(zaladuj_pliki_pracy(ewa.get(), pliki, j1));
  EXPECT_EQ(pliki.record_count(), 0);
  EXPECT_EQ(numery(*jan), (std::vector<std::string>{"J-1/Łomianki", "J-2/Łomianki"}));

  // The owner's own delete goes through.
  EXPECT_TRUE(usun_prace(jan.get(), j2));
  EXPECT_FALSE(usun_prace(jan.get(), j2)) << "a second delete finds nothing";
  EXPECT_EQ(numery(*jan), (std::vector<std::string>{"J-1/Łomianki"}));
}

TEST_F(PraceHttps, TheServerNumbersNewWorksByTheAccountsTemplate) {
  magazyn_sesji opcje;
  // The settings are saved through jan's client and so belong to that account, which is why ewa's
  // work further down keeps its typed number.
  opcje.ustaw_serwer(jan.get());
  ASSERT_TRUE(opcje.razem(miejsce_opcji::serwer, [&] {
                     opcje.ustaw(opc::org_wl, true);
                     opcje.ustaw(opc::org_szablon, "PG/#/2026");
                     opcje.ustaw(opc::org_zero, true);
                   }).zapisane);
  std::string n1, n2, n3;
  // The number typed is dropped once the server numbers: "typed" becomes PG/001/2026, and an empty
  // number gets the next in turn.
  nowa(*jan, "typed", &n1);
  nowa(*jan, "", &n2);
  EXPECT_EQ(n1, "PG/001/2026");
  EXPECT_EQ(n2, "PG/002/2026");
  // Without zeros the count goes on; another template counts from 1.
  ASSERT_TRUE(opcje.ustaw(opc::org_zero, false).zapisane);
  nowa(*jan, "", &n3);
  EXPECT_EQ(n3, "PG/3/2026");
  ASSERT_TRUE(opcje.ustaw(opc::org_szablon, "#-GK").zapisane);
  nowa(*jan, "", &n3);
  // No earlier work fits the new template, so its count starts at 1, although three works are
  // already numbered under the old one.
  EXPECT_EQ(n3, "1-GK");
  EXPECT_EQ(numery(*jan),
            (std::vector<std::string>{"PG/001/2026/Łomianki", "PG/002/2026/Łomianki", "PG/3/2026/Łomianki", "1-GK/Łomianki"}));

  // The other account numbers nothing: its work keeps the number typed, the answer "<id>|".
  std::string e;
  nowa(*ewa, "E/5", &e);
  // Empty because nowa passes on only what the server's answer says; the number E/5 itself is
  // found in the list below.
  EXPECT_EQ(e, "");
  EXPECT_EQ(numery(*ewa), (std::vector<std::string>{"E/5/Łomianki"}));
}

TEST_F(PraceHttps, AnEditCarriesEveryFieldTheEditorDoesNotShowByteForByte) {
  // A work as another tool of the office stored it, with the members this program never shows.
  const std::string zapisany =
      R"([{"ID":0,"NumerRoboty":"PG/5/2016","IdWykonawcy":12,"IdZleceniodawcy":-3,"OpiekunRoboty":"Anna Nowak",)"
      R"("Zakonczona":true,"IdOsrodek":7,"DokMiejsc":"szafa 2","UserData":{"a":[1,2.5,"x"],"b":null},)"
      R"("Miejsc":"Dąbrowa","Ulica":"Polna 3","Koszty":[{"poz":"mapa","kwota":1250.5}],"Opcje":{"druk":false},)"
      R"("CenaUzgodniona":1234.56,"Obmiar":[],"Kosztorys":"K/1/2016","KosztorysTab":{"w":[[1,2],[3,4]]},)"
      R"("LastStatus":"2016-04-01T10:15:00","DataStatus":{"zlecona":"2016-03-01"},"czynnosci":["pomiar","mapa"],)"
      R"("czas":12.75,"Weryfikacja":2,"Etapy":[{"n":1}],"Akt_etap":"pomiar","Akt_etap_p":"2016-03-02T08:00:00",)"
      R"("Akt_etap_k":null,"Akt_etap_nr":1,"Etap_ilosc":3,"IdKierownik":44,"Kolor":255,)"
      R"("DataRozpoczecia":"2016-03-01T00:00:00"}])";
  const auto nowy = jan->put("org_robota", zapisany, "Dokument");
  ASSERT_EQ(nowy.status, 200);
  const int64_t id = odpowiedz_nowej_pracy(nowy.body).id;
  ASSERT_GT(id, 0);
  // The comparison starts from the record as the server returns it, not from the text sent, so
  // members the server adds or fills in do not count as changes of the edit.
  auto przed = pobierz_prace(jan.get(), id);
  ASSERT_TRUE(przed);

  // The edit works on a copy, so that przed stays as it was read and can be compared at the end.
  auto rekord = przed->clone();
  auto p = praca_z_rekordu(rekord.root());
  EXPECT_EQ(p.numer, "PG/5/2016");
  EXPECT_EQ(p.miejsc, "Dąbrowa");
  EXPECT_EQ(p.kolor, 255);
  p.opis = "Podział działki 12/3";
  // Writes the fields the program knows back into the whole record. The others travel along
  // untouched; sending a record built from p alone would lose them.
  praca_do_rekordu(p, rekord.root());
  ASSERT_TRUE(zapisz_prace(jan.get(), rekord, id));

  auto po = pobierz_prace(jan.get(), id);
  ASSERT_TRUE(po);
  auto a = przed->root(), b = po->root();
  ASSERT_EQ(a.size(), b.size());
  // Members are taken by position from the first record and by name from the second, so their
  // order may differ. With the sizes equal, a lost member cannot hide behind an added one. The
  // written text is compared, which also catches a number or null stored in another form.
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string nazwa(a.name(i));
    SCOPED_TRACE(nazwa);
    if (nazwa == "Time") continue;  // the server's stamp of the write
    if (nazwa == "OpisRoboty") {
      EXPECT_EQ(kit::json::text_of(b.find(nazwa)), "Podział działki 12/3");
      continue;
    }
    EXPECT_EQ(b.find(nazwa)->write(), a.value(i).write());
  }
  // And they are the values that were stored, not only equal to each other.
  EXPECT_EQ(b.find("UserData")->write(), R"({"a":[1,2.5,"x"],"b":null})");
  EXPECT_EQ(b.find("KosztorysTab")->write(), R"({"w":[[1,2],[3,4]]})");
  EXPECT_EQ(b.find("CenaUzgodniona")->write(), "1234.56");
  EXPECT_EQ(b.find("Akt_etap_p")->write(), R"("2016-03-02T08:00:00")");
  EXPECT_EQ(b.find("Zakonczona")->write(), "true");
  EXPECT_EQ(b.find("IdZleceniodawcy")->write(), "-3");
}

// The answer to a new work, as the server may give it.
TEST(PraceOdpowiedzi, TheAnswerToANewWorkGivesItsIdAndTheServersNumber) {
  struct przypadek {
    const char* odpowiedz;
    int64_t id;
    const char* numer;
  };
  // The first bar separates the id from the number, so "17|PG|5" gives 17 and "PG|5". Spaces and
  // line ends around both parts are dropped. An id that is not a number becomes 0, while the text
  // after the bar is still returned.
  for (const auto& c : {przypadek{"17|PG/5/2016", 17, "PG/5/2016"},
                        {"17|", 17, ""},
                        {"17", 17, ""},
                        {" 17 | PG/001/2026 \r\n", 17, "PG/001/2026"},
                        {"17|PG|5", 17, "PG|5"},
                        {"", 0, ""},
                        {"x|PG/5", 0, "PG/5"},
                        {"-|", 0, ""}}) {
    SCOPED_TRACE(c.odpowiedz);
    const auto n = odpowiedz_nowej_pracy(c.odpowiedz);
    EXPECT_EQ(n.id, c.id);
    EXPECT_EQ(n.numer, c.numer);
  }
}

// A stand-in server on 127.0.0.1 (HTTPS, the tests' certificate) answering as it is told: the
// list keeps its rows and the call is named for the toast whatever goes wrong.
TEST(PraceZlySerwer, RefusedEmptyMalformedAndLateAnswersAreTheToastsAndTheListStays) {
  struct przypadek {
    const char* nazwa;
    int status;
    const char* tresc;
    bool pozno;
  };
  const przypadek przypadki[] = {
      {"refused", 500, R"({"errorCode":500,"errorText":"x"})", false},
      {"not found", 404, "", false},
      {"empty", 200, "", false},
      {"malformed", 200, R"([{"id":1,"numerroboty":)", false},
      {"no list", 200, R"({"id":1})", false},
      {"late", 200, R"([{"id":9,"numerroboty":"X"}])", true},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    test::local_server s((certs / "test_cert.pem").string(), (certs / "test_key.pem").string());
    // Holds back the late answers until the client has given up; dodanie counts the additions that
    // reached the server.
    std::atomic<bool> odpuszczono{false};
    std::atomic<int> dodanie{0};
    s.server().Get(R"(/dodi_k5/.*)", [&](const httplib::Request& req, httplib::Response& res) {
      // Only the list request with the expected columns gets the answer of the case; another read
      // gets 400.
      const bool lista = req.path.ends_with("/org_roboty") && req.get_param_value("F").starts_with("id,kolor,");
      if (c.pozno) test::czekaj_na([&] { return odpuszczono.load(); });
      res.status = lista ? c.status : 400;
      res.set_content(c.tresc, "application/json");
    });
    s.server().Put(R"(/dodi_k5/Dokument/org_robota)", [&](const httplib::Request&, httplib::Response& res) {
      // Counted on arrival, before the wait, so an addition that timed out on the client's side is
      // counted as well.
      ++dodanie;
      if (c.pozno) test::czekaj_na([&] { return odpuszczono.load(); });
      res.status = c.status;
      // A 200 without an id stored nothing the program can show.
      res.set_content(c.status == 200 ? "" : c.tresc, "text/plain");
    });
    s.server().set_keep_alive_max_count(1);  // no connection held open past its answer
    s.start();
    kit::db::https_options o{.host = "127.0.0.1", .root = "dodi_k5", .port = s.port()};
    o.ca_file = (certs / "test_cert.pem").string();
    // Time enough for the answers that come at once, however loaded the machine.
    o.connect = o.send = o.receive = std::chrono::seconds(c.pozno ? 2 : 30);
    auto k = kit::db::make_https(o);

    // The rows of an earlier load.
    kit::mem::table t;
    t.define({{"id", kit::mem::ftype::int64, 0}, {"numerroboty", kit::mem::ftype::text, 50}});
    t.create();
    t.append();
    t.set("id", kit::value(int64_t{3}));
    t.set("numerroboty", kit::value(std::string("PG/1/2026")));
    t.post();
    // The load must fail without touching the table. In the late case the answer is a correct list
    // with id 9, and it must not replace the row either.
    const auto w = zaladuj_prace(k.get(), t);
    ASSERT_FALSE(w);
    EXPECT_EQ(komunikat(w.error()), "Błąd połączenia z serwerem (prace_list)");
    ASSERT_EQ(t.record_count(), 1);
    t.first();
    EXPECT_EQ(t.as_text("numerroboty"), "PG/1/2026");

    // For the three cases with status 200 the handler gives an empty body or answers too late, so
    // there is no id and the addition must count as failed.
    const auto n = dodaj_prace(k.get(), nowy_rekord_pracy());
    ASSERT_FALSE(n);
    EXPECT_EQ(komunikat(n.error()), "Błąd połączenia z serwerem (org_robota -add)");
    // Released before stopping, so that a handler still waiting can finish and does not hold up
    // the shutdown.
    odpuszczono = true;
    s.stop();
    // Read after the server has stopped, when the count is final. A silent second try after a
    // timeout could store the same work twice, so exactly one put is allowed.
    EXPECT_EQ(dodanie.load(), 1) << "sent once";
  }
}

TEST(PraceZlySerwer, AnEmptyListEmptiesTheTableWithoutAWord) {
  test::local_server s((certs / "test_cert.pem").string(), (certs / "test_key.pem").string());
  s.server().Get(R"(/dodi_k5/org_roboty)", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("[]", "application/json");
  });
  s.start();
  kit::db::https_options o{.host = "127.0.0.1", .root = "dodi_k5", .port = s.port()};
  o.ca_file = (certs / "test_cert.pem").string();
  auto k = kit::db::make_https(o);
  kit::mem::table t;
  t.define({{"id", kit::mem::ftype::int64, 0}});
  t.create();
  // One row is put in first, so that the empty table afterwards is the work of the load.
  t.append();
  t.post();
  EXPECT_TRUE(zaladuj_prace(k.get(), t));
  EXPECT_EQ(t.record_count(), 0);
  // The table was defined with id alone. Finding this column shows that a successful load lays out
  // the list's own columns even when no rows come.
  EXPECT_GE(t.find_field("dataplanzakonczenia"), 0) << "the list's columns";
}

}  // namespace
}  // namespace dira
