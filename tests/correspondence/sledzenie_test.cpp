// Posting numbers and shipment statuses: numbers matched to parties by name and address (words
// in another order, never a word inside another), read from XLSX, XLS and the HTML table form;
// the tracking service on 127.0.0.1 answering with a history, without data, with nothing,
// broken XML, a Fault or too late, and what each does to the rows' histories; the account sent
// over verified https to the service's own host only.
#include "correspondence/sledzenie.h"

#include <gtest/gtest.h>

#include <atomic>

#include "correspondence/wysylka_pp.h"
#include "kit/json/iso8601.h"
#include "kit/net/http.h"
#include "kit/net/local_server.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using kit::mem::ftype;

// An address table in memory with the columns these tests read or write. Each case builds its own,
// so a number or status given in one case cannot change the result of the next.
struct lista {
  kit::mem::table t;
  lista() {
    // dodaj leaves nrl, nr_nadania, status and data_odbioru unset. The tests read an unset
    // nr_nadania or status through as_text as "", and test data_odbioru with is_null.
    t.define({{"id", ftype::int64},           {"nazwa", ftype::memo},         {"ulica", ftype::text, 250},
              {"nra", ftype::text, 250},      {"nrl", ftype::text, 250},      {"kod", ftype::text, 250},
              {"nr_nadania", ftype::text, 250}, {"status", ftype::memo},      {"data_odbioru", ftype::date}});
    t.create();
  }
  // Street and postcode are the same for every party, so only the name and the house number decide
  // which row a case finds.
  void dodaj(int64_t id, const std::string& nazwa, const std::string& nra = "5") {
    t.append();
    t.set("id", id);
    t.set("nazwa", nazwa);
    t.set("ulica", std::string("Polna"));
    t.set("nra", nra);
    t.set("kod", std::string("26-600"));
    t.post();
  }
  // Moves the table's current row to the given id and reads from there. The id must be one added
  // before, because the result of locate is not looked at.
  std::string kol(int64_t id, const char* c) {
    t.locate("id", {id});
    return t.as_text(c);
  }
};

TEST(Sledzenie, NumbersFindThePartyOfTheirNameAndAddress) {
  const struct {
    const char* nazwa;
    const char* nra;
    // The id of the row that must receive the number, or nullopt where no party may match.
    std::optional<int64_t> id;
  } przypadki[] = {
      {"Kowalski Jan", "5", 1},
      {" KOWALSKI\r\nJAN ", "5", 1},  // line break a blank, case ignored
      {"JAN KOWALSKI", "5", 1},       // the other order: the second pass
      {"KOWALSKI JAN", "7", std::nullopt},
      {"JAN NOWAK", "5", std::nullopt},  // JAN is no part of JANINA
      {"MARIA ZIELIŃSKA ANNA", "5", 4},  // the first word, and the two others as written
      {"ANNA MARIA ZIELIŃSKA", "5", std::nullopt},
      {"ZIELIŃSKA", "5", std::nullopt},  // one word never matches in the second pass
  };
  for (const auto& c : przypadki) {
    lista l;
    l.dodaj(1, "KOWALSKI JAN");
    l.dodaj(2, "KOWALSKI JAN");  // the same party again: only the first gets numbers
    l.dodaj(3, "NOWAK JANINA");
    l.dodaj(4, "ZIELIŃSKA ANNA MARIA");
    // The street is asked for as POLNA while the rows hold Polna, so a match here also shows that
    // case does not count in the street.
    EXPECT_EQ(zapisz_nr_nad(l.t, "RR1", c.nazwa, "POLNA", c.nra, "", "26-600"), c.id) << c.nazwa;
    if (c.id) EXPECT_EQ(l.kol(*c.id, "nr_nadania"), "RR1");
    // Row 2 has the same name and address as row 1 and must stay without a number in every case,
    // matched or not.
    EXPECT_EQ(l.kol(2, "nr_nadania"), "");
  }
  // Raw cell and expected number. The first loses its outer blanks and the no-break space (bytes
  // C2 A0) but keeps the blank after RR. Question marks go only as a pair, so "?RR1" stays as it
  // is. The literal is split before 45PL because a hex escape takes in every hex digit that
  // follows it.
  const struct {
    const char* w;
    const char* z;
  } komorki[] = {{"  RR 123\xC2\xA0" "45PL ", "RR 12345PL"}, {"?RR1?", "RR1"}, {"?RR1", "?RR1"}, {"", ""}};
  for (const auto& c : komorki) EXPECT_EQ(komorka_nr(c.w), c.z);
}

TEST(Sledzenie, NumberImportsFromTheOperatorsFiles) {
  test::temp_dir dir;
  kit::io::sheet s("Arkusz1");
  // After the heading come a number wrapped in blanks and question marks, a name in the other
  // order, a party that is not on the list, and a row without a number. That last row names
  // KOWALSKI JAN, so it also shows that an empty number does not replace the RR222PL given just
  // before.
  const std::vector<std::vector<std::string>> wiersze = {
      {"Nr nadania", "Nazwa", "", "Ulica", "Nr", "Lok", "Miasto", "Kod"},
      {" ?RR111PL? ", "NOWAK JANINA", "", "Polna", "5", "", "Radom", "26-600"},
      {"RR222PL", "JAN KOWALSKI", "", "Polna", "5", "", "Radom", "26-600"},
      {"RR333PL", "NIKT", "", "Polna", "5", "", "Radom", "26-600"},
      {"", "KOWALSKI JAN", "", "Polna", "5", "", "Radom", "26-600"}};
  // Sheet cells count from 1, hence the + 1. Empty texts are skipped, so those cells do not exist
  // in the sheet at all.
  for (size_t r = 0; r < wiersze.size(); ++r)
    for (size_t c = 0; c < wiersze[r].size(); ++c)
      if (!wiersze[r][c].empty()) s.set_text(static_cast<int>(r + 1), static_cast<int>(c + 1), wiersze[r][c]);
  kit::io::sheet st("Arkusz1");  // the status report: U number, C name, E street ...
  // Column 21 is U. Row 1 is left blank, so this layout has no heading text that could turn up
  // among the unassigned numbers.
  st.set_text(2, 21, "RR444PL");
  st.set_text(2, 3, "KOWALSKI JAN");
  st.set_text(2, 5, "Polna");
  st.set_text(2, 6, "5");
  st.set_text(2, 8, "26-600");
  ASSERT_TRUE(zapisz_arkusz(s, dir / "nr.xlsx"));
  ASSERT_TRUE(zapisz_arkusz(st, dir / "st.xlsx"));
  // The binary .xls copy is made only where the soffice command is found. Without it the loop
  // below passes over that case instead of failing.
  const bool lo = !test::command_output("command -v soffice").empty();
  if (lo) ASSERT_TRUE(zapisz_arkusz(s, dir / "nr.xls"));
  // Each value is written as ="...", and the expected RR222PL shows that this wrapping is taken
  // off on reading. The heading is put in by hand with one cell, so the loop starts from row 1 of
  // wiersze.
  std::string html = "<table><tr><td>=\"Nr\"</td></tr>";
  for (size_t r = 1; r < wiersze.size(); ++r) {
    html += "<tr>";
    for (const auto& c : wiersze[r]) html += "<td>=\"" + c + "\"</td>";
    html += "</tr>";
  }
  test::write_file(dir / "html.xls", html + "</table>");
  const struct {
    const char* plik;
    uklad_numerow u;
    // nadane counts the numbers that found a party, nieprzypisane lists those that did not. In the
    // nadawczy layout the heading is read like any other row, so its text "Nr nadania" is listed
    // as unassigned beside RR333PL. The row with an empty number appears in neither.
    int nadane;
    std::vector<std::string> nieprzypisane;
    const char* nr_janiny;
    const char* nr_jana;
  } przypadki[] = {
      {"nr.xlsx", uklad_numerow::nadawczy, 2, {"Nr nadania", "RR333PL"}, "RR111PL", "RR222PL"},
      {"nr.xls", uklad_numerow::nadawczy, 2, {"Nr nadania", "RR333PL"}, "RR111PL", "RR222PL"},
      // The HTML form: no cell normalisation, its heading row never read.
      {"html.xls", uklad_numerow::nadawczy, 2, {"RR333PL"}, " ?RR111PL? ", "RR222PL"},
      {"st.xlsx", uklad_numerow::statusy, 1, {}, "", "RR444PL"},
  };
  for (const auto& c : przypadki) {
    if (std::string_view(c.plik) == "nr.xls" && !lo) continue;
    SCOPED_TRACE(c.plik);
    lista l;
    l.dodaj(1, "KOWALSKI JAN");
    l.dodaj(3, "NOWAK JANINA");
    const auto w = importuj_numery(l.t, dir / c.plik, c.u);
    EXPECT_TRUE(w.odczytany);
    EXPECT_EQ(w.nadane, c.nadane);
    EXPECT_EQ(w.nieprzypisane, c.nieprzypisane);
    EXPECT_EQ(l.kol(3, "nr_nadania"), c.nr_janiny);
    EXPECT_EQ(l.kol(1, "nr_nadania"), c.nr_jana);
  }
}

// The test certificate (localhost and 127.0.0.1), trusted as the tests' CA, and another.
const fs::path certs = fs::path(DIRA_SOURCE_DIR) / "tests/data/server";

// An empty name leaves ca_file as net_settings has it, and the test certificate is then not
// trusted.
kit::net::net_settings ufaj(const std::string& ca) {
  kit::net::net_settings n;
  if (!ca.empty()) n.ca_file = (certs / ca).string();
  return n;
}

// Plays the tracking service over https. The handler takes the number out of the request, notes it
// in pytane and picks the answer by it, so a test chooses the service's behaviour only through the
// number it asks about.
class SledzenieSerwer : public ::testing::Test {
 protected:
  void SetUp() override {
    // These settings are shared by all calls, not held by the fixture, so TearDown has to put the
    // plain ones back for the tests that follow.
    kit::net::set_defaults(ufaj("test_cert.pem"));
    srv.server().Post("/Sledzenie", [this](const httplib::Request& q, httplib::Response& r) {
      // The 10 is the length of "<ns:numer>". A request without that element gives an empty nr,
      // which falls through to the slow branch at the end.
      const auto a = q.body.find("<ns:numer>"), b = q.body.find("</ns:numer>");
      const std::string nr = a == std::string::npos ? "" : q.body.substr(a + 10, b - a - 10);
      {
        // The handler runs on the server's thread while the test reads pytane on its own. The lock
        // ends with this block: held on into the slow branch, it would block the test's own lock
        // until the handler is released.
        std::lock_guard l(m);
        pytane.push_back(nr);
      }
      // An answer is put together from env, odp and kon, which open the envelope, open the
      // response and close both. Leaving kon out is what makes the broken XML of 444.
      const std::string env = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>";
      const std::string odp = "<ns:sprawdzPrzesylkePlResponse xmlns:ns=\"http://sledzenie.pocztapolska.pl\" "
                              "xmlns:ax=\"http://sledzenie.pocztapolska.pl/xsd\"><ns:return><ax:numer>" + nr + "</ax:numer>";
      const std::string kon = "</ns:return></ns:sprawdzPrzesylkePlResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
      auto zd = [](const char* czas, const char* kod, const char* nazwa) {
        return std::string("<ax:zdarzenie><ax:czas>") + czas + "</ax:czas><ax:kod>" + kod + "</ax:kod><ax:nazwa>" + nazwa +
               "</ax:nazwa></ax:zdarzenie>";
      };
      r.set_header("Content-Type", "text/xml; charset=utf-8");
      // The events go out oldest first, while AnswersAsATable expects the stored history newest
      // first, so the turning round happens on the client's side.
      if (nr == "111") {  // the full history
        r.body = env + odp + "<ax:danePrzesylki><ax:zakonczonoObsluge>true</ax:zakonczonoObsluge><ax:zdarzenia>" +
                 zd("2026-01-02 10:00", "P_NAD", "Nadanie") + zd("2026-01-05 09:00", "P_NDZ", "Nieudane doręczenie") +
                 zd("2026-01-09 12:00", "P_D", "Doręczono") + "</ax:zdarzenia></ax:danePrzesylki><ax:status>0</ax:status>" + kon;
      } else if (nr == "222") {  // data-less
        // A proper envelope without data still counts as an answer: the row is in the result,
        // there is no error, and the old history stays.
        r.body = env + odp + "<ax:danePrzesylki xsi:nil=\"true\"/><ax:status>-1</ax:status>" + kon;
      } else if (nr == "333") {  // empty
        r.body = "";
      } else if (nr == "444") {  // malformed
        r.body = env + odp;
      } else if (nr == "555") {  // fault
        // The Fault comes with HTTP status 500, yet the expected error is the text of faultstring,
        // so the body has to be read on a failed status too.
        r.status = 500;
        r.body = env + "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Awaria</faultstring>"
                       "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
      } else {  // slow: answers once the test has ended, past the call's time-out
        test::czekaj_na([this] { return odpuszczone.load(); });
        r.body = env + odp + kon;
      }
    });
    srv.start();
    u.endpoint = srv.url("/Sledzenie");
    // Must be the host in endpoint. With any other value the call is refused before anything is
    // sent, as the last test here shows.
    u.serwer = "127.0.0.1";
    u.konto = "geodeta";
    u.haslo = "tajne";
    u.czas = std::chrono::seconds(3);  // time enough for the answers that come at once
  }
  void TearDown() override {
    // Lets a handler still waiting on number 666 finish, so that it is not left waiting while srv
    // is being destroyed.
    odpuszczone = true;
    kit::net::set_defaults({});
  }
  std::atomic<bool> odpuszczone{false};
  // Given a certificate and key, this server speaks https; the one made without them in the last
  // test speaks plain http.
  test::local_server srv{(certs / "test_cert.pem").string(), (certs / "test_key.pem").string()};
  std::mutex m;
  std::vector<std::string> pytane;
  ustawienia_sledzenia u;
};

TEST_F(SledzenieSerwer, AnswersAsATable) {
  const struct {
    const char* nr;
    // Whether the number gives a row in the result. For 222 it does although there is no data; for
    // the failures it does not.
    bool odpowiedz;
    const char* status;  // nullptr: the history stays
    // The day expected in data_odbioru. For 111 it is 2026-01-05, the day of the P_NDZ event, and
    // not 2026-01-09, the day of P_D.
    std::optional<std::string> data;
    const char* blad;
  } przypadki[] = {
      {"RR 111-PL", true,
       "2026-01-09 12:00 Doręczono [P_D]\r\n2026-01-05 09:00 Nieudane doręczenie [P_NDZ]\r\n2026-01-02 10:00 Nadanie [P_NAD]\r\n",
       "2026-01-05", ""},
      {"222", true, nullptr, std::nullopt, ""},
      {"333", false, nullptr, std::nullopt, "333: odpowiedź serwera nie jest kopertą SOAP"},
      {"444", false, nullptr, std::nullopt, "444: odpowiedź serwera nie jest kopertą SOAP"},
      {"555", false, nullptr, std::nullopt, "555: SOAP Fault: Awaria"},
      {"666", false, nullptr, std::nullopt, "666: "},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nr);
    lista l;
    l.dodaj(1, "KOWALSKI JAN");
    l.t.locate("id", {int64_t{1}});
    l.t.edit();
    l.t.set("nr_nadania", std::string(c.nr));
    // An older history is put in first, so that a replaced status can be told from one left alone.
    l.t.set("status", std::string("2025-12-30 Nadanie [P_NAD]\r\n"));
    l.t.post();
    // The rows are picked from the table first, then asked about through the callback, which gets
    // only the number. The table itself is not handed to this step; zapisz_statusy below brings
    // the answers into it.
    const auto w = odczytaj_statusy(wiersze_do_statusow(l.t), [&](std::string_view nr) { return sprawdz_przesylke(u, nr); });
    EXPECT_EQ(w.wiersze.size(), c.odpowiedz ? 1u : 0u);
    EXPECT_TRUE(w.blad.starts_with(c.blad)) << w.blad;
    // The error text may be shown to a user, so the account's password must not be in it.
    EXPECT_EQ(w.blad.find("tajne"), std::string::npos);
    zapisz_statusy(l.t, w);
    EXPECT_EQ(l.kol(1, "status"), c.status ? c.status : "2025-12-30 Nadanie [P_NAD]\r\n");
    l.t.locate("id", {int64_t{1}});
    // is_null is asked first because std::get would throw on a value holding no date. The first 10
    // characters of the ISO form are the day, such as 2026-01-05.
    EXPECT_EQ(l.t.is_null("data_odbioru") ? std::string() : kit::json::format_iso8601(std::get<kit::date_time>(l.t.get("data_odbioru"))).substr(0, 10),
              c.data.value_or(""));
  }
  // Needed even after the loop, as the handler for 666 may still be running on the server's
  // thread.
  std::lock_guard l(m);
  EXPECT_EQ(pytane.front(), "111");  // the digits only
}

TEST_F(SledzenieSerwer, AFailureStopsTheRunAndTheRowsBeforeKeepTheirs) {
  lista l;
  l.dodaj(1, "A");
  l.dodaj(2, "B");
  l.dodaj(3, "C");
  l.dodaj(4, "D");
  // The numbers for ids 1 to 4. Row 3 has one that the service would answer, so its empty status
  // at the end can only come from the run having stopped at row 2.
  const char* numery[] = {"111", "555", "111", ""};
  for (int i = 0; i < 4; ++i) {
    l.t.locate("id", {int64_t{i + 1}});
    l.t.edit();
    l.t.set("nr_nadania", std::string(numery[i]));
    l.t.post();
  }
  const auto wiersze = wiersze_do_statusow(l.t);
  ASSERT_EQ(wiersze.size(), 3u);  // the row without a number is not asked
  const auto w = odczytaj_statusy(wiersze, [&](std::string_view nr) { return sprawdz_przesylke(u, nr); });
  EXPECT_EQ(w.wiersze.size(), 1u);
  EXPECT_EQ(w.blad, "555: SOAP Fault: Awaria");
  // An error in w does not hold back the rows read before it: row 1 is written, row 3 has nothing
  // to write.
  zapisz_statusy(l.t, w);
  EXPECT_NE(l.kol(1, "status"), "");
  EXPECT_EQ(l.kol(3, "status"), "");
  // The caller may stop it between rows.
  const auto s = odczytaj_statusy(wiersze, [&](std::string_view nr) { return sprawdz_przesylke(u, nr); },
                                  [](int i, int) { return i < 1; });
  // The callback turns false at i = 1, so the run ends with the first row's answer kept and
  // przerwany set.
  EXPECT_TRUE(s.przerwany);
  EXPECT_EQ(s.wiersze.size(), 1u);
}

// The account travels in the request's header: an endpoint that is not https, or not the
// service's own host, is asked nothing; an https server is believed only with a certificate
// the CA trusts.
TEST_F(SledzenieSerwer, TheAccountGoesOnlyToTheServiceOverVerifiedTls) {
  test::local_server jawny;  // the same service over plain http
  jawny.server().Post("/Sledzenie", [this](const httplib::Request&, httplib::Response& r) {
    std::lock_guard l(m);
    // Notes the request in the same list as the https server, so the count below also catches an
    // account sent over plain http.
    pytane.push_back("http");
    r.status = 500;
  });
  jawny.start();
  const std::string port = std::to_string(srv.port());
  const std::string nie_https =
      "Adres usługi śledzenia przesyłek musi zaczynać się od https:// - konto nie zostało wysłane.";
  const struct {
    const char* opis;
    std::string endpoint, serwer, ca;
    bool zapytany;
    std::string blad;  // the beginning of the error; "" : answered
  } przypadki[] = {
      {"trusted", srv.url("/Sledzenie"), "127.0.0.1", "test_cert.pem", true, ""},
      {"host in capitals", "HTTPS://127.0.0.1:" + port + "/Sledzenie", "127.0.0.1", "test_cert.pem", true, ""},
      {"self-signed, not trusted", srv.url("/Sledzenie"), "127.0.0.1", "", false, ""},
      {"another CA", srv.url("/Sledzenie"), "127.0.0.1", "other_cert.pem", false, ""},
      {"plain http", jawny.url("/Sledzenie"), "127.0.0.1", "test_cert.pem", false, nie_https},
      {"no scheme", "127.0.0.1:" + port + "/Sledzenie", "127.0.0.1", "test_cert.pem", false, nie_https},
      {"another host", srv.url("/Sledzenie", "localhost"), "127.0.0.1", "test_cert.pem", false,
       "Adres usługi śledzenia przesyłek wskazuje serwer localhost, a nie serwer usługi 127.0.0.1 - konto nie "
       "zostało wysłane."},
      {"the host as a user name", "https://127.0.0.1@localhost:" + port + "/Sledzenie", "127.0.0.1", "test_cert.pem",
       false, "Adres usługi śledzenia przesyłek wskazuje serwer localhost"},
      {"no service host", srv.url("/Sledzenie"), "", "test_cert.pem", false,
       "Adres usługi śledzenia przesyłek wskazuje serwer 127.0.0.1, a nie serwer usługi (brak)"},
      {"the operator's host by default", srv.url("/Sledzenie"), std::string(serwer_sledzenia), "test_cert.pem", false,
       "Adres usługi śledzenia przesyłek wskazuje serwer 127.0.0.1, a nie serwer usługi tt.poczta-polska.pl"},
  };
  EXPECT_EQ(ustawienia_sledzenia{}.serwer, "tt.poczta-polska.pl");
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    kit::net::set_defaults(ufaj(c.ca));
    {
      std::lock_guard l(m);
      // Emptied for each case, so the count at the end belongs to this one call.
      pytane.clear();
    }
    ustawienia_sledzenia v = u;
    v.endpoint = c.endpoint;
    v.serwer = c.serwer;
    v.czas = std::chrono::milliseconds(3000);
    const auto o = sprawdz_przesylke(v, "111");
    EXPECT_EQ(o.p.has_value(), c.zapytany) << o.blad;
    if (!c.blad.empty()) EXPECT_TRUE(o.blad.starts_with(c.blad)) << o.blad;
    // The two certificate cases name no wording to compare, so there an unanswered call has only
    // to give some error.
    if (!c.zapytany) EXPECT_FALSE(o.blad.empty());
    EXPECT_EQ(o.blad.find("tajne"), std::string::npos);
    std::lock_guard l(m);
    // The handler runs only after the TLS handshake, so a certificate the client turns down leaves
    // this list empty too.
    EXPECT_EQ(pytane.size(), c.zapytany ? 1u : 0u);
  }
}

}  // namespace
}  // namespace dira
