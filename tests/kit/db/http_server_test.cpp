// The HTTPS server against clients that misbehave: bodies it must not read, connections that
// trickle, logins that guess, sessions that should have ended, TLS that should not be spoken.
// Servers run on 127.0.0.1; a second client address is 127.0.0.2 (the loopback takes all of
// 127/8 on Linux).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "kit/db/http_server.h"
#include "kit/db/rest_https.h"
#include "kit/json/doc.h"
#include "server_test_util.h"
#include "support/czekanie.h"
#include "support/test_support.h"
#include "surowy_klient.h"

namespace kit::db {
namespace {

using namespace std::chrono_literals;
using test::surowy_klient;

const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

/// A clock of milliseconds that stands still until the test moves it (shared, so that the
/// server may outlive the test's own copy).
std::shared_ptr<std::atomic<int64_t>> zegar_testu() { return std::make_shared<std::atomic<int64_t>>(int64_t{1} << 40); }

/// What the account check of the fixture answers, per user id; a test changes it to end or
/// restrict sessions.
struct stan_kont {
  std::mutex lock;
  std::map<int64_t, std::optional<account_state>> konta;
};

class HttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = store::open(dir / "srv.db", test::server_model("srv"));
    ASSERT_TRUE(s.has_value());
    data = std::move(*s);
    ASSERT_NO_FATAL_FAILURE(test::seed(*data, "wzor"));
    registry.add("echo", http_verb::get | http_verb::put, [](request_ctx& ctx, store&) -> call_result {
      return {200, ctx.body};
    });
    registry.add("json", http_verb::put, [](request_ctx& ctx, store&) -> call_result {
      return json::doc::parse(ctx.body) ? call_result{200, "{}"} : call_result{400, error_body(400, "Bad Request")};
    });
    registry.add("pisz", http_verb::put, [](request_ctx&, store&) -> call_result { return {200, "ok"}; },
                 test::right_write);
    method_options przed_zmiana;
    przed_zmiana.before_password_change = true;
    registry.add("zmien", http_verb::put, [this](request_ctx& ctx, store&) -> call_result {
      std::lock_guard g(stan->lock);
      stan->konta[ctx.user_id]->stamp += "'";
      stan->konta[ctx.user_id]->password_change_required = false;
      ctx.renew_session = true;
      return {200, "1"};
    }, przed_zmiana);
    for (int64_t id : {1, 2}) stan->konta[id] = account_state{id == 1 ? test::right_write : 0u, "s", {}, false};
    registry.account_check = [k = stan](store&, int64_t id) -> std::optional<account_state> {
      std::lock_guard g(k->lock);
      return k->konta[id];
    };
  }

  void uruchom(http_server_options o = {}, const std::string& cert = "test") {
    o.root = "srv";
    server = std::make_unique<http_server>(*data, registry, o);
    port = server->start("127.0.0.1", 0, {certs / (cert + "_cert.pem"), certs / (cert + "_key.pem")});
    ASSERT_GT(port, 0);
  }

  std::unique_ptr<rest_client> klient() const {
    https_options o;
    o.host = "127.0.0.1";
    o.root = "srv";
    o.port = port;
    o.ca_file = (certs / "test_cert.pem").string();
    o.connect = o.send = o.receive = 5000ms;
    return make_https(o);
  }

  /// A session token got through the wire form itself.
  std::string token(const std::string& login) {
    surowy_klient k(port);
    EXPECT_TRUE(k.uzgodnij());
    const std::string body = R"({"login":")" + login + R"(","password":")" + login + R"(-haslo"})";
    k.wyslij("POST /srv/auth HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string odp = k.czytaj();
    auto d = json::doc::parse(odp.substr(odp.find("\r\n\r\n") + 4));
    return d && d->root().find("token") ? d->root().find("token")->str().value_or("") : "";
  }

  dira::test::temp_dir dir;
  std::unique_ptr<store> data;
  service_registry registry = test::base_registry();
  std::shared_ptr<stan_kont> stan = std::make_shared<stan_kont>();
  std::unique_ptr<http_server> server;
  int port = 0;
};

// A body of 300,000 "[" once crashed the server before any sign-in; the authenticated calls
// used the same reader.
TEST_F(HttpServer, DeepJsonIsRefusedWith400) {
  uruchom();
  const std::string gleboki(10'000, '[');  // what fits under the sign-in's body limit
  auto k = klient();
  surowy_klient s(port);
  ASSERT_TRUE(s.uzgodnij());
  s.wyslij("POST /srv/auth HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(gleboki.size()) + "\r\n\r\n" +
           gleboki);
  EXPECT_EQ(surowy_klient::status(s.czytaj()), 400);
  ASSERT_TRUE(k->sign_in("jan", "jan-haslo"));
  EXPECT_EQ(k->put("json", std::string(300'000, '[')).status, 400);
  EXPECT_EQ(k->put("json", "[[[]]]").status, 200) << "the server lives on";
}

// The whole body used to be read (up to 512 MB, chunked without a limit) before anyone looked
// at the session.
TEST_F(HttpServer, TheSessionIsCheckedBeforeTheBodyAndBodiesAreCapped) {
  uruchom();
  struct przypadek {
    const char* nazwa;
    std::string naglowki;
    int status;
  };
  const std::string jan = token("jan");
  ASSERT_FALSE(jan.empty());
  const przypadek przypadki[] = {
      {"no session, a body announced and never sent", "PUT /srv/echo HTTP/1.1\r\nContent-Length: 100000\r\n", 401},
      {"no session, chunked", "PUT /srv/echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n", 401},
      {"a session, a length past the method's limit",
       "PUT /srv/echo HTTP/1.1\r\nContent-Length: 2000000\r\nAuthorization: Bearer " + jan + "\r\n", 413},
      {"the sign-in, a length past its limit", "POST /srv/auth HTTP/1.1\r\nContent-Length: 100000\r\n", 413},
      {"a waiting client asks first", "PUT /srv/echo HTTP/1.1\r\nContent-Length: 100000\r\nExpect: 100-continue\r\n", 401},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    surowy_klient k(port);
    ASSERT_TRUE(k.uzgodnij());
    ASSERT_TRUE(k.wyslij(p.naglowki + "Host: x\r\n\r\n"));
    // Answered before a byte of the body: nothing of it was waited for.
    EXPECT_EQ(surowy_klient::status(k.czytaj()), p.status);
    EXPECT_TRUE(k.zamkniety(::dira::test::do_zawieszenia)) << "the unread body ends the connection";
  }
}

// The program's own client announces large bodies and waits for the server's word first.
TEST_F(HttpServer, LargeBodiesWithinTheirMethodsLimitTravelAndOthersAreRefusedUnsent) {
  uruchom();
  auto k = klient();
  ASSERT_TRUE(k->sign_in("admin", "admin-haslo"));
  std::string duzy(3 << 20, '\0');
  for (size_t i = 0; i < duzy.size(); ++i) duzy[i] = static_cast<char>(i * 7919 % 251);
  EXPECT_EQ(k->put("blob", duzy, "Dokument", 1).status, 201);
  EXPECT_EQ(k->get("blob", {}, "Dokument", 1).body, duzy);
  EXPECT_EQ(k->put("echo", std::string(3 << 20, 'x')).status, 413) << "past the 1 MB of a JSON method";
  EXPECT_EQ(k->put("echo", "{}").status, 200) << "the client goes on";
}

TEST_F(HttpServer, AChunkedBodyIsCountedAsItComesAndRefusedPastTheLimit) {
  uruchom();
  const std::string jan = token("jan");
  struct przypadek {
    const char* nazwa;
    std::string naglowek;
  };
  const przypadek przypadki[] = {
      {"a signed-in method", "PUT /srv/echo HTTP/1.1\r\nAuthorization: Bearer " + jan + "\r\n"},
      {"the sign-in", "POST /srv/auth HTTP/1.1\r\n"},
  };
  const std::string kawalek = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    surowy_klient k(port);
    ASSERT_TRUE(k.uzgodnij());
    ASSERT_TRUE(k.wyslij(p.naglowek + "Host: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // Up to 64 MiB, until the server answers: once all of it was read into memory.
    size_t wyslane = 0;
    while (wyslane < (size_t{64} << 20) && !k.odpowiada() && k.wyslij(kawalek)) wyslane += 0x10000;
    EXPECT_EQ(surowy_klient::status(k.czytaj()), 413);
    EXPECT_LT(wyslane, size_t{16} << 20) << "stopped near the limit (socket buffers aside)";
  }
}

// 31 connections sending a byte every 4 s once held every worker of the server.
TEST_F(HttpServer, SlowConnectionsAreCutAndLimitedPerAddress) {
  http_server_options o;
  o.header_deadline = 1000ms;
  o.max_per_address = 4;
  uruchom(o);
  std::vector<std::unique_ptr<surowy_klient>> wolni;
  for (int i = 0; i < 40; ++i) {
    wolni.push_back(std::make_unique<surowy_klient>(port, surowy_klient::opcje{"127.0.0.2"}));
    ASSERT_TRUE(wolni.back()->polaczony());
  }
  // Meanwhile another address is served as usual.
  auto k = klient();
  ASSERT_TRUE(k->sign_in("jan", "jan-haslo"));
  // Until every one is cut, each sends a byte now and then (that kept them alive), and the
  // other address is served in between.
  std::vector<bool> zamkniety(wolni.size(), false);
  int wywolania = 0;
  const bool wszystkie = ::dira::test::czekaj_na([&] {
    for (size_t i = 0; i < wolni.size(); ++i)
      if (!zamkniety[i]) zamkniety[i] = !wolni[i]->wyslij("\x16") || wolni[i]->zamkniety(1ms);
    const bool otwarte = std::count(zamkniety.begin(), zamkniety.end(), false) > 0;
    EXPECT_EQ(k->get("echo").status, 200);
    wywolania += otwarte;
    return !otwarte;
  });
  EXPECT_TRUE(wszystkie) << "past the header deadline every one is cut";
  EXPECT_GE(wywolania, 1) << "served while the slow ones were there";
}

// 32 slow connections from each of 8 addresses (the global cap) left a client from a ninth
// address 4 of 27 calls; a TCP connection that never started TLS held its slot too.
TEST_F(HttpServer, ConnectionsThatOnlyHoldASlotMakeRoomForAWorkingClient) {
  http_server_options o;
  o.max_connections = 16;
  o.max_per_address = 4;
  o.header_deadline = 30s;  // no deadline frees a slot here: only making room does
  o.tls_deadline = 30s;
  uruchom(o);
  std::vector<std::unique_ptr<surowy_klient>> wolni;
  for (int a = 2; a <= 5; ++a)
    for (int i = 0; i < 4; ++i) {
      auto k = std::make_unique<surowy_klient>(port, surowy_klient::opcje{"127.0.0." + std::to_string(a)});
      ASSERT_TRUE(k->polaczony());
      // Half never start TLS, half stop inside their headers.
      if (i % 2 == 1) {
        ASSERT_TRUE(k->uzgodnij());
        ASSERT_TRUE(k->wyslij("GET /srv/echo HTTP/1.1\r\nHost: x\r\n"));
      }
      wolni.push_back(std::move(k));
    }
  // The last one's handshake is done, so the server has accepted every one before it (in
  // turn): the cap is full.
  auto k = klient();
  ASSERT_TRUE(k->sign_in("jan", "jan-haslo"));
  int udane = 0;
  for (int i = 0; i < 10; ++i) {
    // The slow ones come back at once, from the same addresses.
    auto nowy = std::make_unique<surowy_klient>(port, surowy_klient::opcje{"127.0.0." + std::to_string(2 + i % 4)});
    wolni.push_back(std::move(nowy));
    udane += k->get("echo").status == 200;
  }
  EXPECT_EQ(udane, 10);
  int zamkniete = 0;
  for (auto& w : wolni) zamkniete += w->zamkniety(1ms);
  EXPECT_GE(zamkniete, 10) << "slots were taken back from the slow ones";
}

// One lock covered every call, the 600,000-round hash of a sign-in included.
TEST_F(HttpServer, AnotherUsersCallIsServedWhileASignInHashes) {
  std::promise<void> w_hashu, puszczony;
  auto puszczenie = puszczony.get_future().share();
  registry.sign_in = [&, puszczenie](store& s, std::string_view login, std::string_view password,
                                     const unlocked_runner& unlocked) -> std::optional<signed_in> {
    auto u = s.retrieve("AuthUser", "LogonName=?", {std::string(login)});
    if (!u) return std::nullopt;
    if (password == "wolne") {
      run_unlocked(unlocked, [&] {
        w_hashu.set_value();
        puszczenie.wait_for(20s);
      });
      return std::nullopt;
    }
    return signed_in{{u->id, std::string(login), std::string(login)}, 0};
  };
  uruchom();
  auto jan = klient();
  ASSERT_TRUE(jan->sign_in("jan", "jan-haslo"));
  auto zgadujacy = std::async(std::launch::async, [&] { return klient()->sign_in("admin", "wolne"); });
  w_hashu.get_future().wait();
  const auto r = jan->get("echo");  // within the client's 5 s, or status 0
  puszczony.set_value();
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(zgadujacy.get());
}

TEST_F(HttpServer, FailedSignInsWaitLongerEachTimePerLoginAndPerAddress) {
  http_server_options o;
  o.free_failures_per_login = 2;
  o.free_failures_per_address = 100;
  // The waits on a clock of the test's own, which moves only when told: however slow the
  // calls, they take no time of it.
  const auto zegar = zegar_testu();
  o.clock = [zegar] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(zegar->load())); };
  o.first_delay = 1500ms;
  uruchom(o);
  auto k = klient();
  auto proba = [&](const char* login, const char* haslo) {
    k->sign_in(login, haslo);
    return k->sign_in_status();
  };
  // An existing and an unknown login are answered alike.
  for (const char* login : {"jan", "nikt"}) {
    SCOPED_TRACE(login);
    EXPECT_EQ(proba(login, "zle"), 401);
    EXPECT_EQ(proba(login, "zle"), 401);
    EXPECT_EQ(proba(login, "zle"), 401) << "the first failure past the free ones is still checked";
    EXPECT_EQ(proba(login, "jan-haslo"), 429) << "then even the right password waits";
  }
  *zegar += 1800;
  EXPECT_EQ(proba("jan", "zle"), 401);
  *zegar += 1800;
  EXPECT_EQ(proba("jan", "jan-haslo"), 429) << "the wait doubled to 3 s";
  *zegar += 1500;
  EXPECT_EQ(proba("jan", "jan-haslo"), 200);
  EXPECT_EQ(proba("jan", "zle"), 401) << "a sign-in forgives the login's failures";
  EXPECT_EQ(proba("admin", "admin-haslo"), 200) << "another login is not held up";
}

TEST_F(HttpServer, FailedSignInsFromOneAddressHoldUpEveryLoginFromIt) {
  http_server_options o;
  o.free_failures_per_address = 4;
  const auto zegar = zegar_testu();  // the 5 s never pass, however slow the calls
  o.clock = [zegar] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(zegar->load())); };
  o.first_delay = 5000ms;
  uruchom(o);
  auto k = klient();
  for (const char* login : {"a1", "a2", "a3", "a4", "a5"}) {
    k->sign_in(login, "zle");
    EXPECT_EQ(k->sign_in_status(), 401) << login;
  }
  EXPECT_FALSE(k->sign_in("jan", "jan-haslo"));
  EXPECT_EQ(k->sign_in_status(), 429);
}

// The password reminder held the connection while its mail went out (0.7-1.5 s, only for an
// existing account): the work after an answer kept the connection's thread.
TEST_F(HttpServer, WorkAfterTheAnswerHoldsNoConnection) {
  std::promise<void> puszczony;
  auto puszczenie = puszczony.get_future().share();
  std::atomic<bool> zrobione{false};
  registry.add_public("pozniej", http_verb::get, [&, puszczenie](request_ctx& ctx, store&) -> call_result {
    ctx.after = [&, puszczenie](store&, const unlocked_runner& u) {
      run_unlocked(u, [&] { puszczenie.wait_for(20s); });
      zrobione = true;
    };
    return {200, "{}"};
  });
  uruchom();
  surowy_klient k(port);
  ASSERT_TRUE(k.uzgodnij());
  ASSERT_TRUE(k.wyslij("GET /srv/pozniej HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(surowy_klient::status(k.czytaj()), 200);
  // The same connection is served again while the work goes on; one the client ends closes.
  ASSERT_TRUE(k.wyslij("GET /srv/timestamp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(surowy_klient::status(k.czytaj()), 200);
  EXPECT_TRUE(k.zamkniety(::dira::test::do_zawieszenia));
  EXPECT_FALSE(zrobione);
  puszczony.set_value();
  server.reset();  // stopping waits for the work
  EXPECT_TRUE(zrobione) << "the work is done, not dropped";
}

// 32 simultaneous guesses at one login were all checked although 3 were free.
TEST_F(HttpServer, SimultaneousGuessesAreCountedBeforeTheyAreChecked) {
  std::atomic<int> sprawdzone{0}, odpowiedziane{0};
  registry.sign_in = [&, wzor = registry.sign_in](store& s, std::string_view login, std::string_view password,
                                                  const unlocked_runner& unlocked) {
    ++sprawdzone;
    // A check goes on once the other attempts have had their answers, so that all of them
    // overlap however the machine runs them.
    run_unlocked(unlocked, [&] { ::dira::test::czekaj_na([&] { return odpowiedziane >= 28; }); });
    return wzor(s, login, password, unlocked);
  };
  http_server_options o;
  o.free_failures_per_login = 3;
  o.first_delay = 60'000ms;
  uruchom(o);
  std::vector<std::future<int>> proby;
  for (int i = 0; i < 32; ++i)
    proby.push_back(std::async(std::launch::async, [&] {
      auto k = klient();
      k->sign_in("jan", "zgadywane");
      const int status = k->sign_in_status();
      ++odpowiedziane;
      return status;
    }));
  int odmowy = 0;
  for (auto& p : proby) odmowy += p.get() == 429;
  EXPECT_EQ(sprawdzone.load(), 4) << "the free ones and the first past them";
  EXPECT_EQ(odmowy, 28);
}

// Nine wrong passwords from a stranger locked the owner out for up to 15 minutes.
TEST_F(HttpServer, AStrangersGuessesSlowOnlyHimself) {
  http_server_options o;
  o.free_failures_per_login = 3;
  o.first_delay = 60'000ms;
  uruchom(o);
  auto proba = [&](const char* adres, const char* haslo) {
    surowy_klient k(port, surowy_klient::opcje{adres});
    if (!k.uzgodnij()) return 0;
    const std::string body = std::string(R"({"login":"jan","password":")") + haslo + "\"}";
    k.wyslij("POST /srv/auth HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return surowy_klient::status(k.czytaj());
  };
  int odmowy = 0;
  for (int i = 0; i < 9; ++i) odmowy += proba("127.0.0.2", "zgadywane") == 429;
  EXPECT_EQ(odmowy, 5) << "the stranger waits";
  EXPECT_EQ(proba("127.0.0.2", "jan-haslo"), 429) << "even with the right password";
  EXPECT_EQ(proba("127.0.0.1", "jan-haslo"), 200) << "the owner from his own address signs in";
}

TEST_F(HttpServer, SessionsEndWithTheirAccountAndTheirTime) {
  uruchom();
  auto a = klient(), b = klient(), c = klient();
  ASSERT_TRUE(a->sign_in("jan", "jan-haslo"));
  ASSERT_TRUE(b->sign_in("jan", "jan-haslo"));
  ASSERT_TRUE(c->sign_in("admin", "admin-haslo"));
  // A changed password: the session that changed it goes on, the other one ends.
  EXPECT_EQ(a->put("zmien", "{}").status, 200);
  EXPECT_EQ(a->get("echo").status, 200);
  EXPECT_EQ(b->get("echo").status, 401);
  // Rights are read again on each call.
  EXPECT_EQ(c->put("pisz", "x").status, 200);
  {
    std::lock_guard g(stan->lock);
    stan->konta[1]->rights = 0;
  }
  EXPECT_EQ(c->put("pisz", "x").status, 403);
  // A deactivated account's sessions end.
  {
    std::lock_guard g(stan->lock);
    stan->konta[2].reset();
  }
  EXPECT_EQ(a->get("echo").status, 401);
  EXPECT_FALSE(a->sign_in("jan", "jan-haslo"));

  for (auto [nazwa, opcje] : {std::pair{"lifetime", http_server_options{{}, std::chrono::minutes(240), false, 0min}},
                              std::pair{"idle", http_server_options{{}, 0min}}}) {
    SCOPED_TRACE(nazwa);
    uruchom(opcje);
    auto d = klient();
    ASSERT_TRUE(d->sign_in("admin", "admin-haslo"));
    EXPECT_EQ(d->get("echo").status, 401);
  }
}

TEST_F(HttpServer, AnAccountThatMustChangeItsPasswordMayDoNothingElse) {
  {
    std::lock_guard g(stan->lock);
    stan->konta[2]->password_change_required = true;
  }
  uruchom();
  auto jan = klient();
  int ponowne = 0;
  jan->on_auth_failed = [&] { return ++ponowne, false; };
  ASSERT_TRUE(jan->sign_in("jan", "jan-haslo"));
  const auto r = jan->get("echo");
  EXPECT_EQ(r.status, 403);
  EXPECT_NE(r.body.find(password_change_required_text), std::string::npos);
  EXPECT_EQ(ponowne, 0) << "signing in again would change nothing";
  EXPECT_EQ(jan->put("zmien", "{}").status, 200);
  EXPECT_EQ(jan->get("echo").status, 200);
}

// Bytes that are no UTF-8 were stored and came back inside JSON that was no longer UTF-8.
TEST_F(HttpServer, TextsThatAreNoUtf8AreRefusedButBlobsAreBytes) {
  uruchom();
  auto k = klient();
  ASSERT_TRUE(k->sign_in("admin", "admin-haslo"));
  struct przypadek {
    const char* nazwa;
    call_result r;
    int status;
  };
  const przypadek przypadki[] = {
      {"body", k->put("echo", "{\"Nazwa\":\"\xC5\"}"), 400},
      {"overlong slash", k->put("echo", "\xC0\xAF"), 400},
      {"query value", k->get("echo", {{"n", "\xB9"}}), 400},
      {"Polish letters", k->put("echo", "{\"Nazwa\":\"Łódź\"}"), 200},
      {"a blob's bytes", k->put("blob", std::string("\xFF\xFE\x00", 3), "Dokument", 1), 201},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(p.r.status, p.status);
  }
}

// TLS came from the system's defaults, which take RSA key exchange (no forward secrecy).
TEST_F(HttpServer, TlsIsTwelveOrLaterWithForwardSecretSuitesOnly) {
  uruchom({}, "rsa");
  struct przypadek {
    const char* nazwa;
    surowy_klient::opcje opcje;
    bool uzgodniony;
  };
  const przypadek przypadki[] = {
      {"ECDHE with AES-GCM", {{}, true, TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256"}, true},
      {"TLS 1.3", {{}, true, 0, ""}, true},
      {"RSA key exchange", {{}, true, TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-SHA256:AES128-SHA"}, false},
      {"ECDHE with CBC", {{}, true, TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA"}, false},
      {"TLS 1.1", {{}, true, TLS1_1_VERSION, "ALL"}, false},
      {"TLS 1.0", {{}, true, TLS1_VERSION, "ALL"}, false},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    surowy_klient k(port, p.opcje);
    ASSERT_TRUE(k.polaczony());
    EXPECT_EQ(k.uzgodnij(), p.uzgodniony);
  }
}

}  // namespace
}  // namespace kit::db
