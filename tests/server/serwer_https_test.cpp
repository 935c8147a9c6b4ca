// dirak5-server started as a program on 127.0.0.1 with the test certificate, reached by the
// program's HTTPS client.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>

#include "../kit/db/surowy_klient.h"
#include "../kit/net/falszywy_smtp.h"
#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/io/base64.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "server/konfiguracja.h"
#include "server/konta.h"
#include "server/przypomnienie_hasla.h"
#include "serwer_procesu.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace dira {
namespace {

const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

using test::serwer_procesu;

class SerwerHttps : public ::testing::Test {
 protected:
  void SetUp() override { uruchom(""); }

  /// Starts the server; dodatkowe: more sections of its settings file.
  void uruchom(const std::string& dodatkowe) {
    dira::test::write_file(dir / "serwer.ini", "[Serwer]\nadres=127.0.0.1\nport=0\nbaza=konta.db\ncert=" +
                                                  (certs / "test_cert.pem").string() + "\nklucz=" +
                                                  (certs / "test_key.pem").string() + "\n[Konta]\nhaslo_domyslne=" +
                                                  haslo_domyslne + "\n" + dodatkowe);
    serwer = std::make_unique<serwer_procesu>(dir / "serwer.ini");
    ASSERT_GT(serwer->port(), 0);
  }

  std::unique_ptr<kit::db::rest_client> klient() const {
    kit::db::https_options o;
    o.host = "127.0.0.1";
    o.port = serwer->port();
    o.root = "dodi_k5";
    o.ca_file = (certs / "test_cert.pem").string();
    o.connect = o.send = o.receive = std::chrono::milliseconds(10'000);
    return kit::db::make_https(o);
  }

  static std::string pole(const kit::db::call_result& r, std::string_view name) {
    auto d = kit::json::doc::parse(r.body);
    if (!d) return "?";
    auto n = d->root().find(name);
    return n ? n->write() : "";
  }

  dira::test::temp_dir dir;
  std::string haslo_domyslne = kit::db::hash_password("poczatek1", 1000);
  std::unique_ptr<serwer_procesu> serwer;
};

/// The server with mail settings, and an account whose login is an address.
class SerwerHttpsPoczta : public SerwerHttps {
 protected:
  void SetUp() override {
    {
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s);
      ASSERT_TRUE(przygotuj_konta(**s, {haslo_domyslne, {}, false, {}}));
      auto u = (*s)->new_record("AuthUser");
      u["LogonName"] = std::string("geodeta@biuro.pl");
      u["PasswordHashHexa"] = kit::db::hash_password("stare-haslo", 1000);
      ASSERT_GT((*s)->add("AuthUser", u), 0);
    }
    dira::test::write_file(dir / "smtp_haslo.txt", "sekret\n");
    uruchom("[Poczta]\nurl=" + smtp.url() + "\nnadawca=dira@biuro.pl\nhaslo_plik=smtp_haslo.txt\npozwol_bez_tls=1\n");
  }
  dira::test::falszywy_smtp smtp;
};

/// The server whose settings name the built-in accounts' first password by a file of its hash,
/// as the package's installation leaves it.
class SerwerHttpsHasloZPliku : public SerwerHttps {
 protected:
  void SetUp() override {
    dira::test::write_file(dir / "haslo_domyslne", haslo_domyslne + "\n");
    haslo_domyslne.clear();
    uruchom("haslo_domyslne_plik=haslo_domyslne\n");
  }
};

TEST_F(SerwerHttpsHasloZPliku, TheBuiltInAccountsSignInWithThePasswordOfTheFile) {
  for (const char* login : {"Admin", "User"}) {
    auto k = klient();
    EXPECT_TRUE(k->sign_in(login, "poczatek1")) << login;
    EXPECT_EQ(pole(k->get("konto"), "haslo_domyslne"), "true") << "the first password must be changed";
  }
}

TEST_F(SerwerHttps, RefusesEveryCallWithoutASession) {
  auto k = klient();
  ASSERT_TRUE(k->time_sync());
  for (const char* metoda : {"konto", "opc", "dokumenty"}) {
    SCOPED_TRACE(metoda);
    EXPECT_EQ(k->get(metoda, {}, std::string_view(metoda) == "konto" ? "" : "Dane").status, 401);
  }
  EXPECT_FALSE(k->sign_in("Admin", "zle-haslo"));
  EXPECT_EQ(k->put("opc", "{\"Opc\":{}}", "Dane").status, 401);
}

TEST_F(SerwerHttps, LoginPasswordChangeOptionsAndDocuments) {
  auto admin = klient();
  ASSERT_TRUE(admin->sign_in("Admin", "poczatek1"));
  EXPECT_EQ(admin->user().id, 1);
  EXPECT_EQ(pole(admin->get("konto"), "haslo_domyslne"), "true");

  // The password change: too short refused, then stored as a salted hash.
  EXPECT_EQ(admin->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"krot5"})").status, 400);
  EXPECT_EQ(admin->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"nowe-haslo"})").status, 200);
  EXPECT_EQ(pole(admin->get("konto"), "haslo_domyslne"), "false");
  EXPECT_FALSE(klient()->sign_in("Admin", "poczatek1"));
  ASSERT_TRUE(admin->sign_in("Admin", "nowe-haslo"));

  // Per-user options: each account reads its own record.
  EXPECT_EQ(admin->put("opc", R"({"Opc":{"open_last1":0}})", "Dane").status, 200);
  auto user = klient();
  ASSERT_TRUE(user->sign_in("User", "poczatek1"));
  EXPECT_EQ(user->put("opc", R"({"Opc":{"open_last2":1}})", "Dane").status, 403) << "first the password";
  EXPECT_EQ(user->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-usera"})").status, 200);
  EXPECT_EQ(user->put("opc", R"({"Opc":{"open_last2":1}})", "Dane").status, 200);
  EXPECT_NE(admin->get("opc", {}, "Dane").body.find("open_last1"), std::string::npos);
  const auto opc_user = user->get("opc", {}, "Dane").body;
  EXPECT_NE(opc_user.find("open_last2"), std::string::npos);
  EXPECT_EQ(opc_user.find("open_last1"), std::string::npos);

  // Documents: the shared account's template is listed for everyone, its content read back.
  const auto id = admin->put("dokument1", R"([{"Nazwa":"Wypis","Typ":"dodi","Grupa":"EGiB"}])", "Dokument");
  ASSERT_EQ(id.status, 200);
  const int64_t doc = std::stoll(id.body);
  EXPECT_EQ(admin->put("blob", std::string("<fr3/>\0x", 8), "Dokument", doc).status, 201);
  const auto lista = user->get("dokumenty", {{"TYP", "dodi"}, {"U", "2"}, {"G", ""}, {"O", "nazwa"}, {"B", ""}}, "Dokument");
  EXPECT_EQ(lista.status, 200);
  EXPECT_NE(lista.body.find("\"Nazwa\":\"Wypis\""), std::string::npos);
  EXPECT_EQ(user->get("blob", {}, "Dokument", doc).body, std::string("<fr3/>\0x", 8));

  // Rights are the server's: the plain account may neither list everyone's nor overwrite.
  EXPECT_EQ(user->get("dokumenty", {{"TYP", "dodi"}, {"U", "4"}, {"G", ""}, {"O", ""}, {"B", ""}}, "Dokument").status,
            403);
  EXPECT_EQ(user->put("blob", "x", "Dokument", doc).status, 403);
  EXPECT_EQ(admin->get("dokumenty", {{"TYP", "dodi"}, {"U", "4"}, {"G", ""}, {"O", ""}, {"B", ""}}, "Dokument").status,
            200);
}

TEST_F(SerwerHttpsPoczta, TheReminderNeedsNoSessionAndItsPasswordSignsIn) {
  auto k = klient();
  ASSERT_TRUE(k->time_sync());
  const auto r = k->get("haslo", {{"L", "geodeta@biuro.pl"}, {"T", "Dira.k5"}});
  ASSERT_EQ(r.status, 200);
  auto odpowiedz = kit::json::doc::parse(r.body);
  ASSERT_TRUE(odpowiedz && odpowiedz->root().find("tekst"));
  EXPECT_EQ(odpowiedz->root().find("tekst")->str().value_or(""), msg_haslo_wyslane("geodeta@biuro.pl"));
  EXPECT_EQ(k->get("konto").status, 401) << "the reminder opens no session";

  // The mail leaves after the answer, in the background.
  ASSERT_TRUE(test::czekaj_na([&] { return !smtp.listy().empty(); }));
  const auto listy = smtp.listy();
  ASSERT_EQ(listy.size(), 1u);
  EXPECT_EQ(listy[0].do_kogo, std::vector<std::string>{"<geodeta@biuro.pl>"});
  const auto cialo = listy[0].tresc.find("\r\n\r\n");
  ASSERT_NE(cialo, std::string::npos);
  std::string b64;
  for (char c : listy[0].tresc.substr(cialo + 4))
    if (c != '\r' && c != '\n') b64 += c;
  const auto bajty = kit::io::base64_decode(b64);
  ASSERT_TRUE(bajty);
  const std::string tekst(reinterpret_cast<const char*>(bajty->data()), bajty->size());
  const auto wciecie = tekst.find("\n    ");
  ASSERT_NE(wciecie, std::string::npos);
  const std::string nowe = tekst.substr(wciecie + 5, tekst.find('\r', wciecie + 5) - wciecie - 5);

  EXPECT_TRUE(klient()->sign_in("geodeta@biuro.pl", "stare-haslo"));
  ASSERT_TRUE(k->sign_in("geodeta@biuro.pl", nowe));
  EXPECT_EQ(pole(k->get("konto"), "haslo_domyslne"), "true");
  EXPECT_FALSE(klient()->sign_in("geodeta@biuro.pl", "stare-haslo"));
}

/// The account "User" with its own password (the default one serves nothing but its change).
std::unique_ptr<kit::db::rest_client> wlasne_haslo(std::unique_ptr<kit::db::rest_client> k) {
  EXPECT_TRUE(k->sign_in("User", "poczatek1"));
  EXPECT_EQ(k->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-usera"})").status, 200);
  return k;
}

TEST_F(SerwerHttps, ADefaultPasswordServesNothingButItsChange) {
  auto k = klient();
  ASSERT_TRUE(k->sign_in("User", "poczatek1"));
  EXPECT_EQ(pole(k->get("konto"), "haslo_domyslne"), "true");
  struct przypadek {
    const char* nazwa;
    kit::db::call_result r;
  };
  const przypadek przypadki[] = {
      {"options", k->get("opc", {}, "Dane")},
      {"documents listed", k->get("dokumenty", {{"TYP", "dodi"}, {"U", "2"}, {"G", ""}, {"O", ""}, {"B", ""}}, "Dokument")},
      {"a document written", k->put("dokument1", R"([{"Nazwa":"x","Typ":"dodi"}])", "Dokument")},
      {"a content written", k->put("blob", "x", "Dokument", 1)},
      {"a token", k->put("token", "{}")},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(p.r.status, 403);
    EXPECT_EQ(pole(p.r, "errorText"), "\"Password Change Required\"");
  }
  EXPECT_EQ(k->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-usera"})").status, 200);
  EXPECT_EQ(k->get("opc", {}, "Dane").status, 200);
}

TEST_F(SerwerHttps, DeepJsonAndTextsThatAreNoUtf8AreRefusedAndTheServerLivesOn) {
  auto k = wlasne_haslo(klient());
  EXPECT_EQ(k->put("opc", std::string(300'000, '['), "Dane").status, 400);
  EXPECT_EQ(k->put("opc", "{\"Opc\":{\"a\":\"\xC5\"}}", "Dane").status, 400);
  EXPECT_EQ(k->put("dokument1", "[{\"Nazwa\":\"\xFF\",\"Typ\":\"dodi\"}]", "Dokument").status, 400);
  EXPECT_EQ(k->put("opc", R"({"Opc":{"a":"Łódź"}})", "Dane").status, 200);
  EXPECT_NE(k->get("opc", {}, "Dane").body.find("Łódź"), std::string::npos);
}

TEST_F(SerwerHttps, SessionsEndWithAPasswordChangeElsewhereAndWithDeactivation) {
  auto a = wlasne_haslo(klient());
  auto b = klient();
  ASSERT_TRUE(b->sign_in("User", "haslo-usera"));
  EXPECT_EQ(b->get("opc", {}, "Dane").status, 200);
  EXPECT_EQ(a->put("haslo_zmien", R"({"stare":"haslo-usera","haslo":"jeszcze-inne"})").status, 200);
  EXPECT_EQ(a->get("opc", {}, "Dane").status, 200) << "the session that changed it goes on";
  EXPECT_EQ(b->get("opc", {}, "Dane").status, 401) << "another one ends";

  // Deactivated while the server runs: the next call of its session is refused.
  {
    auto s = kit::db::store::open(dir / "konta.db", model_serwera());
    ASSERT_TRUE(s);
    ASSERT_TRUE((*s)->update_field("AuthUser", 2, "NieAkt", true));
  }
  EXPECT_EQ(a->get("opc", {}, "Dane").status, 401);
  EXPECT_FALSE(klient()->sign_in("User", "jeszcze-inne"));
}

/// The server with a limit of 8 MB per account and one large upload per account at once.
class SerwerHttpsLimity : public SerwerHttps {
 protected:
  void SetUp() override { uruchom("limit_mb=8\n[Serwer]\nwysylki_konta=1\n"); }
};

// Uploads of one account were held whole in memory (4 parallel ones of 255 MB took 2.2 GB),
// with no limit on what an account stores nor on how many it sends at once.
TEST_F(SerwerHttpsLimity, LargeContentsTravelThroughDiskWithinTheAccountsLimitAndUploadSlots) {
  auto k = wlasne_haslo(klient());
  const auto id = k->put("dokument1", R"([{"Nazwa":"Mapa","Typ":"dodi"}])", "Dokument");
  ASSERT_EQ(id.status, 200);
  const int64_t doc = std::stoll(id.body);
  auto tresc = [](char ziarno, size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 7919 + static_cast<size_t>(ziarno)) % 251);
    return out;
  };
  const std::string a = tresc('a', 3 << 20), b = tresc('b', 3 << 20);
  ASSERT_EQ(k->put("blob", a, "Dokument", doc).status, 201);
  EXPECT_EQ(k->get("blob", {}, "Dokument", doc).body, a);
  ASSERT_EQ(k->put("blob", b, "Dokument", doc).status, 201);
  EXPECT_EQ(k->get("blob", {}, "Dokument", doc).body, b);
  auto wersje = kit::json::doc::parse(k->get("wersje", {}, "Dokument", doc).body);
  ASSERT_TRUE(wersje && wersje->root().size() == 1);
  EXPECT_EQ(wersje->root().at(0).find("Rozmiar")->as_int(), std::optional<int64_t>(3 << 20));
  EXPECT_EQ(k->get("wersja", {}, "Dokument", *wersje->root().at(0).find("ID")->as_int()).body, a)
      << "the replaced content kept whole";

  // 6 MB taken: 3 MB more would pass the 8 MB of the account.
  const auto ponad = k->put("blob", tresc('c', 3 << 20), "Dokument", doc);
  EXPECT_EQ(ponad.status, 413);
  EXPECT_NE(ponad.body.find("limit miejsca"), std::string::npos) << ponad.body;
  EXPECT_EQ(k->get("blob", {}, "Dokument", doc).body, b) << "nothing changed";

  // One upload at a time: a second one of the account waits for the first to end.
  std::string token;
  {
    kit::db::test::surowy_klient s(serwer->port());
    ASSERT_TRUE(s.uzgodnij());
    const std::string body = R"({"login":"User","password":"haslo-usera"})";
    s.wyslij("POST /dodi_k5/auth HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
             body);
    const std::string odp = s.czytaj();
    auto d = kit::json::doc::parse(odp.substr(odp.find("\r\n\r\n") + 4));
    ASSERT_TRUE(d && d->root().find("token"));
    token = d->root().find("token")->str().value_or("");
  }
  const std::string c = tresc('c', 1 << 20);
  kit::db::test::surowy_klient wolny(serwer->port());
  ASSERT_TRUE(wolny.uzgodnij());
  ASSERT_TRUE(wolny.wyslij("PUT /dodi_k5/Dokument/" + std::to_string(doc) + "/blob HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                           token + "\r\nContent-Length: " + std::to_string(c.size()) + "\r\n\r\n" + c.substr(0, 65536)));
  // While the first one is being read, a second upload is refused; until the server has begun
  // reading it, a second one goes through (and the first then replaces it).
  ASSERT_TRUE(test::czekaj_na([&] { return k->put("blob", "x", "Dokument", doc).status == 429; }));
  ASSERT_TRUE(wolny.wyslij(c.substr(65536)));
  EXPECT_EQ(kit::db::test::surowy_klient::status(wolny.czytaj()), 201);
  EXPECT_EQ(k->get("blob", {}, "Dokument", doc).body, c);
  EXPECT_EQ(k->put("blob", "x", "Dokument", doc).status, 201) << "the slot was given back";
}

TEST_F(SerwerHttps, AWrongPasswordAndAnUnknownLoginAreAnsweredAlike) {
  std::vector<std::pair<int, std::string>> odpowiedzi;
  for (const char* login : {"User", "Nikt"}) {
    auto k = klient();
    EXPECT_FALSE(k->sign_in(login, "zle-haslo"));
    odpowiedzi.emplace_back(k->sign_in_status(), k->get("konto").body);
  }
  EXPECT_EQ(odpowiedzi[0], odpowiedzi[1]);
  EXPECT_EQ(odpowiedzi[0].first, 401);
}

/// A server whose hashes cost what the program's own do (600,000 rounds).
class SerwerHttpsPrawdziwyKoszt : public SerwerHttps {
 protected:
  void SetUp() override {
    haslo = kit::db::hash_password("poczatek1");
    haslo_domyslne = haslo;
    uruchom("");
  }
  std::string haslo;
};

// One lock covered every call, so 8 parallel guessers made every user wait 2 s.
TEST_F(SerwerHttpsPrawdziwyKoszt, ParallelWrongLoginsDoNotHoldUpOtherUsers) {
  auto user = wlasne_haslo(klient());
  std::atomic<bool> koniec{false};
  std::atomic<int> zgadniete{0};
  std::atomic<int64_t> zgadywanie_us{0};
  std::vector<std::thread> zgadujacy;
  for (int i = 0; i < 8; ++i)
    zgadujacy.emplace_back([&, i] {
      auto k = klient();
      for (int n = 0; !koniec; ++n) {
        const auto t0 = std::chrono::steady_clock::now();
        k->sign_in("Admin" + std::to_string(i * 1000 + n), "zgadywane");
        zgadywanie_us += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
        ++zgadniete;
      }
    });
  // Each call of the signed-in user while the guessers hash, a guess ending between two calls.
  std::chrono::microseconds najdluzej{0};
  for (int i = 0; i < 10; ++i) {
    const int przed = zgadniete;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(user->get("opc", {}, "Dane").status, 200);
    najdluzej = std::max(najdluzej, std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - t0));
    ASSERT_TRUE(test::czekaj_na([&] { return zgadniete > przed; }));
  }
  koniec = true;
  for (auto& t : zgadujacy) t.join();
  // Behind the old lock a call waited for several hashes in turn; here it waits for none. The
  // bound is one guess's time on the same machine at the same moment, so load moves both.
  EXPECT_LT(najdluzej.count(), zgadywanie_us / zgadniete) << zgadniete << " guesses";
}

// --help tells the command line on standard output and succeeds; an unknown switch is no
// settings file: the same text on the error output and exit code 2.
TEST(SerwerWierszPolecen, HelpAndAnUnknownSwitch) {
  const struct {
    const char* argumenty;
    int kod;
    bool na_wyjsciu;
  } przypadki[] = {{"--help", 0, true}, {"-h", 0, true}, {"--nieznany", 2, false}, {"", 2, false}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.argumenty);
    const std::string polecenie =
        std::string(DIRAK5_SERVER) + " " + p.argumenty + (p.na_wyjsciu ? " 2>/dev/null" : " 2>&1 >/dev/null");
    FILE* out = popen(polecenie.c_str(), "r");
    ASSERT_TRUE(out);
    std::string tekst;
    for (char bufor[256]; std::fgets(bufor, sizeof bufor, out);) tekst += bufor;
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), p.kod);
    for (const char* forma : {"dirak5-server USTAWIENIA.ini", "dirak5-server --hash",
                              "dirak5-server --nowy-projekt CONNINFO", "dirak5-server --help"})
      EXPECT_NE(tekst.find(forma), std::string::npos) << forma;
  }
}

TEST(UstawieniaSerwera, TheFirstPasswordsStoredFormIsReadFromItsFile) {
  dira::test::temp_dir dir;
  const std::string serwer = "[Serwer]\nbaza=k.db\ncert=c.pem\nklucz=k.pem\n[Konta]\n";
  const std::string hash = kit::db::hash_password("pierwsze1", 1000);
  dira::test::write_file(dir / "haslo_domyslne", hash + "\r\n");
  const struct {
    const char* nazwa;
    std::string konta;
    std::optional<std::string> haslo_domyslne;  ///< none: the settings are refused
  } przypadki[] = {
      {"beside the settings", "haslo_domyslne_plik=haslo_domyslne\n", hash},
      {"an absolute path", "haslo_domyslne_plik=" + (dir / "haslo_domyslne").string() + "\n", hash},
      {"the setting itself goes first", "haslo_domyslne=pbkdf2$1000$AA==$AA==\nhaslo_domyslne_plik=haslo_domyslne\n",
       "pbkdf2$1000$AA==$AA=="},
      {"a file that cannot be read", "haslo_domyslne_plik=brak\n", std::nullopt},
      {"neither", "", ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    dira::test::write_file(dir / "s.ini", serwer + p.konta);
    const auto u = czytaj_ustawienia_serwera(dir / "s.ini");
    ASSERT_EQ(u.has_value(), p.haslo_domyslne.has_value());
    if (u) EXPECT_EQ(u->konta.haslo_domyslne, *p.haslo_domyslne);
  }
}

TEST(UstawieniaSerwera, ThePostSectionReadsTheSmtpPasswordFromItsFile) {
  dira::test::temp_dir dir;
  const std::string serwer = "[Serwer]\nbaza=k.db\ncert=c.pem\nklucz=k.pem\n";
  dira::test::write_file(dir / "haslo.txt", "tajne\n");
  dira::test::write_file(dir / "a.ini", serwer + "[Poczta]\nurl=smtps://poczta.biuro.pl:465\nnadawca=dira@biuro.pl\n"
                                                 "login=dira\nhaslo_plik=haslo.txt\n");
  const auto a = czytaj_ustawienia_serwera(dir / "a.ini");
  ASSERT_TRUE(a && a->konta.poczta);
  EXPECT_EQ(a->konta.poczta->url, "smtps://poczta.biuro.pl:465");
  EXPECT_EQ(a->konta.poczta->user, "dira");
  EXPECT_EQ(a->konta.poczta->password, "tajne");
  EXPECT_FALSE(a->konta.poczta->allow_plain);

  dira::test::write_file(dir / "b.ini", serwer);
  const auto b = czytaj_ustawienia_serwera(dir / "b.ini");
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->konta.poczta) << "no url: no reminder by mail";

  for (const char* zle : {"[Poczta]\nurl=smtps://p.pl\nnadawca=dira@biuro.pl\nhaslo_plik=brak.txt\n",
                          "[Poczta]\nurl=smtps://p.pl\n"}) {
    SCOPED_TRACE(zle);
    dira::test::write_file(dir / "c.ini", serwer + zle);
    EXPECT_FALSE(czytaj_ustawienia_serwera(dir / "c.ini"));
  }
}

}  // namespace
}  // namespace dira
