// The account server's sign-in and account checks called directly: the same work and answer
// for every login, the hashing outside the store's lock, tokens that expire, the password
// change that asks the current password and ends what the old one opened; behind HTTPS, guesses
// at one login spread over many addresses held by the login's own bound.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "../kit/db/surowy_klient.h"
#include "../kit/net/falszywy_smtp.h"
#include "kit/db/http_server.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "server/przypomnienie_hasla.h"
#include "support/test_support.h"

namespace dira {
namespace {

using namespace std::chrono_literals;
using kit::db::call_result;
using kit::db::request_ctx;
using kit::db::test::surowy_klient;

const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

class Logowanie : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "konta.db", model_serwera());
    ASSERT_TRUE(s);
    baza = std::move(*s);
    ustawienia.haslo_domyslne = kit::db::hash_password("poczatek1", 2000);
    ASSERT_TRUE(przygotuj_konta(*baza, ustawienia));
    // Hashes of a cheaper cost than the default one: checking them must cost the same.
    jan = konto("jan@biuro.pl", kit::db::hash_password("haslo-jana", 700), false);
    konto("stary@biuro.pl", kit::db::hash_password("haslo-starego", 2000), true);
    dodaj_uslugi_serwera(uslugi, ustawienia);
  }

  int64_t konto(const std::string& login, const std::string& hash, bool nieaktywne) {
    auto u = baza->new_record("AuthUser");
    u["LogonName"] = login;
    u["PasswordHashHexa"] = hash;
    u["GroupRights"] = int64_t{2};
    u["NieAkt"] = nieaktywne;
    const int64_t id = baza->add("AuthUser", u);
    EXPECT_GT(id, 0);
    return id;
  }

  /// The sign-in's PBKDF2 rounds, and how many of them ran outside the store's lock.
  struct praca {
    uint64_t razem = 0, bez_blokady = 0;
    bool zalogowany = false;
  };
  praca zaloguj(const std::string& login, const std::string& haslo) {
    praca p;
    const uint64_t przed = kit::db::password_rounds_spent();
    auto na_zewnatrz = [&](const std::function<void()>& fn) {
      const uint64_t a = kit::db::password_rounds_spent();
      fn();
      p.bez_blokady += kit::db::password_rounds_spent() - a;
    };
    p.zalogowany = uslugi.sign_in(*baza, login, haslo, na_zewnatrz).has_value();
    p.razem = kit::db::password_rounds_spent() - przed;
    return p;
  }

  call_result wywolaj(std::string_view metoda, request_ctx& ctx) { return uslugi.dispatch(metoda, ctx, *baza); }

  request_ctx jako(int64_t id) {
    request_ctx ctx;
    ctx.user_id = id;
    ctx.rights = prawo_konto;
    ctx.verb = kit::db::http_verb::put;
    return ctx;
  }

  dira::test::temp_dir dir;
  std::unique_ptr<kit::db::store> baza;
  ustawienia_kont ustawienia;
  kit::db::service_registry uslugi;
  int64_t jan = 0;
};

// A wrong password for an existing login took 0.25 s and for an unknown one 0.05 s: anyone
// could tell which accounts exist. The work is compared here rather than the time, which a
// busy machine would blur.
TEST_F(Logowanie, EveryLoginCostsTheSameAndAllOfItOutsideTheLock) {
  const std::string token_ksztalt(64, 'a');
  struct przypadek {
    const char* nazwa;
    std::string login, haslo;
    bool ksztalt_tokenu;
  };
  const przypadek przypadki[] = {
      {"existing, cheaper hash", "jan@biuro.pl", "zle-haslo", false},
      {"existing, default hash", "Admin", "zle-haslo", false},
      {"unknown", "nikt@biuro.pl", "zle-haslo", false},
      {"inactive", "stary@biuro.pl", "haslo-starego", false},
      {"existing, token-shaped", "jan@biuro.pl", token_ksztalt, true},
      {"unknown, token-shaped", "nikt@biuro.pl", token_ksztalt, true},
  };
  uint64_t haslem = 0, tokenem = 0;
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto w = zaloguj(p.login, p.haslo);
    EXPECT_FALSE(w.zalogowany);
    EXPECT_EQ(w.bez_blokady, w.razem) << "no hash under the store's lock";
    uint64_t& wzor = p.ksztalt_tokenu ? tokenem : haslem;
    if (wzor == 0) wzor = w.razem;
    EXPECT_EQ(w.razem, wzor) << "the same work whatever the login";
  }
  EXPECT_EQ(haslem, 2u * 2000) << "the password and the mailed one, at the default cost";
  const auto dobre = zaloguj("jan@biuro.pl", "haslo-jana");
  EXPECT_TRUE(dobre.zalogowany);
  EXPECT_EQ(dobre.razem, haslem) << "a right password costs what a wrong one does";
}

TEST_F(Logowanie, AccountStateFollowsTheRowOnEveryCall) {
  ASSERT_TRUE(baza->update_field("AuthGroup", 2, "SessionTimeout", int64_t{15}));
  const auto stan = uslugi.account_check(*baza, jan);
  ASSERT_TRUE(stan);
  EXPECT_EQ(stan->idle, std::chrono::minutes(15)) << "the group's SessionTimeout";
  EXPECT_FALSE(stan->password_change_required);
  EXPECT_EQ(stan->rights, prawo_konto);

  const auto admin = uslugi.account_check(*baza, 1);
  ASSERT_TRUE(admin);
  EXPECT_TRUE(admin->password_change_required) << "still the default password";
  EXPECT_EQ(admin->rights, prawo_konto | prawo_admin);

  ASSERT_TRUE(baza->update_field("AuthUser", jan, "NieAkt", true));
  EXPECT_FALSE(uslugi.account_check(*baza, jan)) << "a deactivated account's sessions end";
  EXPECT_FALSE(uslugi.account_check(*baza, 999));
}

TEST_F(Logowanie, APasswordChangeAsksTheCurrentOneAndEndsWhatTheOldOneOpened) {
  auto ctx = jako(jan);
  ctx.body = R"({"haslo":"haslo-jana"})";
  ASSERT_EQ(wywolaj("token", ctx).status, 200);
  auto d = kit::json::doc::parse(wywolaj("token", ctx).body);
  const std::string token = d->root().find("token")->str().value_or("");
  ASSERT_TRUE(zaloguj("jan@biuro.pl", token).zalogowany);
  const std::string stempel = uslugi.account_check(*baza, jan)->stamp;

  struct przypadek {
    const char* nazwa;
    std::string body;
    int status;
    bool zle_haslo;
  };
  const przypadek przypadki[] = {
      {"no current password", R"({"haslo":"nowe-haslo"})", 403, true},
      {"a wrong current password", R"({"stare":"zgadywane","haslo":"nowe-haslo"})", 403, true},
      {"a token for the current password", R"({"stare":")" + token + R"(","haslo":"nowe-haslo"})", 403, true},
      {"too short", R"({"stare":"haslo-jana","haslo":"krot5"})", 400, false},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    auto c = jako(jan);
    c.body = p.body;
    EXPECT_EQ(wywolaj("haslo_zmien", c).status, p.status);
    EXPECT_EQ(c.password_failed, p.zle_haslo) << "counted like a failed sign-in";
    EXPECT_FALSE(c.renew_session);
  }
  EXPECT_EQ(uslugi.account_check(*baza, jan)->stamp, stempel) << "nothing changed";

  auto c = jako(jan);
  c.body = R"({"stare":"haslo-jana","haslo":"nowe-haslo"})";
  EXPECT_EQ(wywolaj("haslo_zmien", c).status, 200);
  EXPECT_TRUE(c.renew_session) << "the session that changed it goes on";
  EXPECT_NE(uslugi.account_check(*baza, jan)->stamp, stempel) << "every other session ends";
  EXPECT_FALSE(zaloguj("jan@biuro.pl", token).zalogowany) << "tokens end with the password";
  EXPECT_FALSE(zaloguj("jan@biuro.pl", "haslo-jana").zalogowany);
  EXPECT_TRUE(zaloguj("jan@biuro.pl", "nowe-haslo").zalogowany);
}

// A session alone minted 30-day tokens, and an old token signed in again once its account was
// deactivated and reactivated.
TEST_F(Logowanie, ATokenIsGivenForThePasswordOnlyAndDeactivationEndsIt) {
  auto token = [&](const std::string& body, bool* zle = nullptr) {
    auto ctx = jako(jan);
    ctx.body = body;
    const auto r = wywolaj("token", ctx);
    if (zle) *zle = ctx.password_failed;
    auto d = kit::json::doc::parse(r.body);
    return r.status == 200 && d && d->root().find("token") ? d->root().find("token")->str().value_or("") : "";
  };
  struct przypadek {
    const char* nazwa;
    std::string body;
  };
  const przypadek przypadki[] = {
      {"nothing but the session", "{}"},
      {"no body", ""},
      {"a wrong password", R"({"haslo":"zgadywane"})"},
      {"a token-shaped guess", R"({"haslo":")" + std::string(64, 'a') + R"("})"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    bool zle = false;
    EXPECT_EQ(token(p.body, &zle), "");
    EXPECT_TRUE(zle) << "counted like a failed sign-in";
  }
  EXPECT_FALSE(inne_konta(*baza, jan).root().find("tokeny")) << "nothing was kept";

  const std::string pierwszy = token(R"({"haslo":"haslo-jana"})");
  ASSERT_EQ(pierwszy.size(), 64u);
  const std::string drugi = token(R"({"haslo":")" + pierwszy + R"("})");
  ASSERT_EQ(drugi.size(), 64u) << "a remembered login renews its token";
  ASSERT_TRUE(zaloguj("jan@biuro.pl", drugi).zalogowany);
  ASSERT_TRUE(baza->update_field("AuthUser", jan, "HasloNowe", kit::db::hash_password("z-listu", 700)));

  ASSERT_TRUE(baza->update_field("AuthUser", jan, "NieAkt", true));
  ASSERT_TRUE(baza->update_field("AuthUser", jan, "NieAkt", false));
  for (const std::string& t : {pierwszy, drugi, std::string("z-listu")}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(zaloguj("jan@biuro.pl", t).zalogowany) << "reactivation brings back no remembered login";
  }
  EXPECT_TRUE(zaloguj("jan@biuro.pl", "haslo-jana").zalogowany) << "the password itself stays";
}

TEST_F(Logowanie, TokensExpireAndOldUndatedOnesNoLongerSignIn) {
  auto ctx = jako(jan);
  ctx.body = R"({"haslo":"haslo-jana"})";
  auto d = kit::json::doc::parse(wywolaj("token", ctx).body);
  const std::string token = d->root().find("token")->str().value_or("");
  ASSERT_TRUE(zaloguj("jan@biuro.pl", token).zalogowany);

  auto inne = inne_konta(*baza, jan);
  auto wpis = inne.root().find("tokeny")->at(0);
  const int64_t do_kiedy = *wpis.find("do")->as_int();
  EXPECT_NEAR(static_cast<double>(do_kiedy - std::time(nullptr)), 30.0 * 86400, 60) << "30 days";
  const std::string hash = wpis.find("h")->str().value_or("");
  struct przypadek {
    const char* nazwa;
    std::string tokeny;
  };
  const przypadek przypadki[] = {
      {"expired", R"([{"h":")" + hash + R"(","do":)" + std::to_string(std::time(nullptr) - 1) + "}]"},
      {"of the older form without an expiry", R"([")" + hash + R"("])"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    ASSERT_TRUE(baza->update_field("AuthUser", jan, "Inne", R"({"tokeny":)" + p.tokeny + "}"));
    EXPECT_FALSE(zaloguj("jan@biuro.pl", token).zalogowany);
  }
}

// A batch run signed in with its remembered token through two PBKDF2 checks of the password's
// cost, a third of its start. A token is 256 random bits: its SHA-256 is all that is kept and
// checked, and a token one digit off is refused at the password's full cost.
TEST_F(Logowanie, ATokenSignsInWithoutThePasswordHashAndOnlyItsDigestIsKept) {
  auto ctx = jako(jan);
  ctx.body = R"({"haslo":"haslo-jana"})";
  auto d = kit::json::doc::parse(wywolaj("token", ctx).body);
  const std::string token = d->root().find("token")->str().value_or("");
  ASSERT_EQ(token.size(), 64u);
  const std::string hash = inne_konta(*baza, jan).root().find("tokeny")->at(0).find("h")->str().value_or("");
  EXPECT_TRUE(hash.starts_with("sha256$")) << hash;
  EXPECT_EQ(hash.find(token), std::string::npos) << "the token itself is not kept";

  const auto tokenem = zaloguj("jan@biuro.pl", token);
  EXPECT_TRUE(tokenem.zalogowany);
  EXPECT_EQ(tokenem.razem, 0u) << "no PBKDF2 for a token that signs in";

  std::string obok = token;
  obok[10] = obok[10] == 'a' ? 'b' : 'a';
  const auto zly = zaloguj("jan@biuro.pl", obok);
  EXPECT_FALSE(zly.zalogowany);
  EXPECT_EQ(zly.razem, 2u * 2000) << "a token no one issued costs what a wrong password does";
  EXPECT_FALSE(zaloguj("Admin", token).zalogowany) << "another account's token";

  const uint64_t przed = kit::db::password_rounds_spent();
  ctx.body = R"({"haslo":")" + token + R"("})";
  EXPECT_EQ(wywolaj("token", ctx).status, 200);
  EXPECT_EQ(kit::db::password_rounds_spent(), przed) << "a token renews itself without the password's hash";
}

// The reminder answered 503 for an account whose mail failed and 200 for an unknown address.
TEST_F(Logowanie, TheReminderAnswersAlikeAndDoesItsWorkAfterTheAnswer) {
  dira::test::falszywy_smtp smtp(true);  // refuses every recipient
  ustawienia.poczta = kit::net::mail_settings{};
  ustawienia.poczta->url = smtp.url();
  ustawienia.poczta->sender = "dira@biuro.pl";
  ustawienia.poczta->allow_plain = true;
  kit::db::service_registry z_poczta;
  dodaj_uslugi_serwera(z_poczta, ustawienia);
  std::vector<call_result> odpowiedzi;
  for (const char* adres : {"jan@biuro.pl", "nikt@biuro.pl"}) {
    SCOPED_TRACE(adres);
    request_ctx ctx;
    ctx.query = {{"L", adres}};
    const uint64_t przed = kit::db::password_rounds_spent();
    auto r = z_poczta.dispatch("haslo", ctx, *baza);
    EXPECT_EQ(kit::db::password_rounds_spent(), przed) << "no hash before the answer";
    odpowiedzi.push_back(r);
    if (ctx.after) ctx.after(*baza, {});  // what the server does once the answer is out
  }
  EXPECT_EQ(odpowiedzi[0].status, odpowiedzi[1].status);
  EXPECT_EQ(kit::json::doc::parse(odpowiedzi[0].body)->root().find("tekst")->str(),
            std::optional<std::string>(msg_haslo_wyslane("jan@biuro.pl")));
  EXPECT_EQ(kit::to_text(*baza->one_field_value("AuthUser", "HasloNowe", "id=?", {jan})), "")
      << "a mail that failed keeps nothing";
}

/// The same accounts behind the HTTPS server in this process, so that its waits can be shortened;
/// every password the server checks is counted, whatever login it names. Client addresses are
/// 127.0.0.x (the loopback takes all of 127/8 on Linux).
class LogowanieHttps : public Logowanie {
 protected:
  struct odpowiedz {
    int status = 0;
    int czekaj_s = -1;  ///< Retry-After, -1 without one
    std::string cialo;
  };

  void SetUp() override {
    Logowanie::SetUp();
    uslugi.sign_in = [this, wzor = uslugi.sign_in](kit::db::store& st, std::string_view login, std::string_view haslo,
                                                   const kit::db::unlocked_runner& u) {
      ++sprawdzone;
      return wzor(st, login, haslo, u);
    };
  }

  void uruchom(kit::db::http_server_options o) {
    o.root = "dodi_k5";
    serwer = std::make_unique<kit::db::http_server>(*baza, uslugi, o);
    port = serwer->start("127.0.0.1", 0, {certs / "test_cert.pem", certs / "test_key.pem"});
    ASSERT_GT(port, 0);
  }

  /// A remembered sign-in of jan's, asked with his password (the program's "remember me").
  std::string token_jana() {
    auto ctx = jako(jan);
    ctx.body = R"({"haslo":"haslo-jana"})";
    auto d = kit::json::doc::parse(wywolaj("token", ctx).body);
    return d && d->root().find("token") ? d->root().find("token")->str().value_or("") : "";
  }

  odpowiedz proba(const std::string& adres, const std::string& login, const std::string& haslo) const {
    surowy_klient k(port, surowy_klient::opcje{adres});
    if (!k.uzgodnij()) return {};
    const std::string body = R"({"login":")" + login + R"(","password":")" + haslo + "\"}";
    k.wyslij("POST /dodi_k5/auth HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string t = k.czytaj();
    odpowiedz o{surowy_klient::status(t), -1, t.substr(std::min(t.size(), t.find("\r\n\r\n") + 4))};
    if (const auto r = t.find("Retry-After: "); r != std::string::npos) o.czekaj_s = std::atoi(t.c_str() + r + 13);
    return o;
  }

  std::unique_ptr<kit::db::http_server> serwer;
  int port = 0;
  std::atomic<int> sprawdzone{0};
};

// 32 addresses guessing at one login for 20 s got 247 passwords checked: the bound was per
// login and address only. The login's own bound checks its free guesses and then one per
// wait, doubling from the first: within a window W of guesses at once, at most
// free + 1 + floor(log2(W / first_delay + 1)) of them. Here W = 20 first waits: 5 + 1 + 4 = 10
// (checked at 0 s: six, then after 1, 3, 7 and 15 waits), the same for an existing and an
// unknown login. The waits are the real ones shrunk tenfold (100 ms, the window 2 s).
TEST_F(LogowanieHttps, ThirtyTwoAddressesGetTheLoginsBoundWhileItsOwnerSignsIn) {
  kit::db::http_server_options o;
  o.free_failures_per_account = 5;
  o.first_delay = 100ms;
  o.max_delay = 3s;
  ASSERT_NO_FATAL_FAILURE(uruchom(o));
  const std::string token = token_jana();
  ASSERT_EQ(token.size(), 64u);
  constexpr int adresy = 32;
  constexpr auto okno = 2s;
  constexpr int granica = 10;

  int adres_wlasciciela = 200;
  for (const std::string login : {"jan@biuro.pl", "nikt@biuro.pl"}) {
    SCOPED_TRACE(login);
    sprawdzone = 0;
    std::atomic<bool> koniec{false};
    std::atomic<int> inne_odpowiedzi{0}, odmowy{0};
    std::vector<std::thread> zgadujacy;
    for (int i = 0; i < adresy; ++i)
      zgadujacy.emplace_back([&, i] {
        const std::string adres = "127.0.0." + std::to_string(10 + i);
        for (int n = 0; !koniec; ++n) {
          const int s = proba(adres, login, "zgadywane-" + std::to_string(n)).status;
          if (s == 429) ++odmowy;
          else if (s != 401) ++inne_odpowiedzi;
        }
      });
    const auto start = std::chrono::steady_clock::now();
    // Once the login waits, the owner's device signs in with its token at once, from an
    // address nobody guessed from.
    const auto do_kiedy = start + 60s;
    while (odmowy == 0 && std::chrono::steady_clock::now() < do_kiedy) std::this_thread::yield();
    ASSERT_GT(odmowy.load(), 0) << "the login never waited";
    // A guess from a fresh address waits too (one that falls between two waits is checked,
    // and counted in the bound).
    int swiezy = 0;
    for (int i = 0; i < 5 && swiezy != 429; ++i)
      swiezy = proba("127.0.0." + std::to_string(adres_wlasciciela++), login, "jeszcze-inne").status;
    EXPECT_EQ(swiezy, 429) << "the wait holds for every address";
    if (login == "jan@biuro.pl") {
      const std::string adres = "127.0.0." + std::to_string(adres_wlasciciela++);
      const auto t = proba(adres, login, token);
      EXPECT_EQ(t.status, 200) << "the remembered device signs in during the guesses";
      EXPECT_NE(t.cialo.find("\"token\""), std::string::npos);
    }
    std::this_thread::sleep_until(start + okno);  // the length of the attack, not a wait for a result
    koniec = true;
    for (auto& t : zgadujacy) t.join();
    EXPECT_LE(sprawdzone.load(), granica);
    EXPECT_GE(sprawdzone.load(), 6) << "the free ones and the first past them were checked";
    EXPECT_EQ(inne_odpowiedzi.load(), 0) << "only 401 and 429";

    // After the attack nobody waits longer than max_delay: the owner's password signs in from
    // anywhere once the Retry-After he is told has passed (asking meanwhile adds nothing).
    const std::string adres = "127.0.0." + std::to_string(adres_wlasciciela++);
    const std::string haslo = login == "jan@biuro.pl" ? "haslo-jana" : "zle";
    const int oczekiwany = login == "jan@biuro.pl" ? 200 : 401;
    odpowiedz r;
    const auto do_wpuszczenia = std::chrono::steady_clock::now() + 30s;
    while ((r = proba(adres, login, haslo)).status == 429 && std::chrono::steady_clock::now() < do_wpuszczenia) {
      EXPECT_GE(r.czekaj_s, 1);
      EXPECT_LE(r.czekaj_s, 3) << "told to wait no longer than max_delay";
      std::this_thread::sleep_for(50ms);  // polls the condition, bounded by do_wpuszczenia
    }
    EXPECT_EQ(r.status, oczekiwany);
  }
}

}  // namespace
}  // namespace dira
