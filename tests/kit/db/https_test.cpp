// The HTTPS client against the HTTPS server on 127.0.0.1 with the test certificate of
// tests/data/server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kit/db/http_server.h"
#include "kit/db/rest_https.h"
#include "server_test_util.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

// Runs the HTTPS client against a live server on the loopback and checks what arrives on each
// side. The fixture opens a seeded store, starts a server on a free port and hands out client
// options that point at it, so each test builds its own clients and sessions. Two added services
// do the probing: one echoes the request as the handler saw it, the other needs a right to be
// called. The later tests cover certificates, plain HTTP and the reason recorded for a failed
// connection.
const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

using test::right_write;

model server_model() { return test::server_model("srv"); }

service_registry make_registry() {
  service_registry reg = test::base_registry();
  // Echoes what reached the handler, so the wire form can be checked.
  reg.add("echo", http_verb::get | http_verb::put, [](request_ctx& ctx, store&) -> call_result {
    // The parts are joined by bars: a get by jan on Dokument 7 with S=x gives
    // "jan|Dokument|7|S=x;|", and a put without table, id or query gives "jan||0||" followed by
    // the body.
    std::string out = ctx.logon + "|" + ctx.table + "|" + std::to_string(ctx.id) + "|";
    for (const auto& [n, v] : ctx.query) out += n + "=" + v + ";";
    return {200, out + "|" + ctx.body};
  });
  // The handler checks nothing itself, so a 403 from this service can only come from the right
  // given at registration.
  reg.add("pisz", http_verb::put, [](request_ctx&, store&) -> call_result { return {200, "ok"}; }, right_write);
  return reg;
}

class HttpsTest : public ::testing::Test {
 protected:
  // An ASSERT inside a helper only leaves that helper, so the seeding is wrapped to stop the setup
  // as well. Port 0 lets the system choose a free port; the number start returns is what options()
  // later passes to the clients.
  void SetUp() override {
    auto s = store::open(dir / "srv.db", server_model());
    ASSERT_TRUE(s.has_value());
    data = std::move(*s);
    ASSERT_NO_FATAL_FAILURE(test::seed(*data, "wzor"));
    server = std::make_unique<http_server>(*data, registry, http_server_options{"srv"});
    port = server->start("127.0.0.1", 0, {certs / "test_cert.pem", certs / "test_key.pem"});
    ASSERT_GT(port, 0);
  }

  // Call it after SetUp, since it copies the port found there. By default the server's own
  // certificate serves as the CA file, which lets the client accept it; tests of refusal pass
  // another one.
  https_options options(std::string ca = (certs / "test_cert.pem").string()) const {
    https_options o;
    o.host = "127.0.0.1";
    o.root = "srv";
    o.port = port;
    o.ca_file = std::move(ca);
    o.connect = o.send = o.receive = std::chrono::milliseconds(5000);
    return o;
  }

  // Members are destroyed in reverse order: the server goes before the registry and the store it
  // was built on, and the directory holding the store's file goes last.
  dira::test::temp_dir dir;
  std::unique_ptr<store> data;
  service_registry registry = make_registry();
  std::unique_ptr<http_server> server;
  int port = 0;
};

TEST_F(HttpsTest, SignedInCallsCarryTableIdQueryAndBody) {
  auto client = make_https(options());
  ASSERT_TRUE(client->time_sync());
  ASSERT_TRUE(client->sign_in("jan", "jan-haslo"));
  EXPECT_EQ(client->user().logon, "jan");
  EXPECT_EQ(client->user().id, 2);

  // The query holds spaces, quotes, "&", "=" and letters outside ASCII. Sent unescaped, the "&" in
  // the second value would end the parameter early, so the echo matches only if both sides agree
  // on the escaping.
  auto r = client->get("echo", {{"S", "(user=1) and (typ=\"a b\")"}, {"Ł", "ż&="}}, "Dokument", 7);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "jan|Dokument|7|S=(user=1) and (typ=\"a b\");Ł=ż&=;|");
  r = client->put("echo", "{\"Nazwa\":\"zażółć\"}");
  EXPECT_EQ(r.body, "jan||0||{\"Nazwa\":\"zażółć\"}");
}

TEST_F(HttpsTest, BlobsTravelByteForByte) {
  auto client = make_https(options());
  ASSERT_TRUE(client->sign_in("jan", "jan-haslo"));
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end. It counts 3 bytes, the 8 of "{binary}" and the closing zero, 12 in all.
  const std::string bytes("\x00\x01\xff{binary}\x00", 12);
  EXPECT_EQ(client->put("blob", bytes, "Dokument", 1).status, 201);
  const auto r = client->get("blob", {}, "Dokument", 1);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, bytes);
}

TEST_F(HttpsTest, RefusesCallsWithoutAValidSession) {
  auto client = make_https(options());
  EXPECT_EQ(client->get("echo").status, 401);
  EXPECT_FALSE(client->sign_in("jan", "zle"));
  EXPECT_FALSE(client->sign_in("nikt", "jan-haslo"));
  // A refused sign-in leaves no session behind, and the user's id stays 0.
  EXPECT_EQ(client->get("echo").status, 401);
  EXPECT_EQ(client->user().id, 0);
}

// Two clients hold separate sessions on one server. After jan's logout the same client gets 401,
// as it has no hook to sign in again, while admin's call still passes.
TEST_F(HttpsTest, SigningOutEndsOnlyThatSession) {
  auto jan = make_https(options());
  auto admin = make_https(options());
  ASSERT_TRUE(jan->sign_in("jan", "jan-haslo"));
  ASSERT_TRUE(admin->sign_in("admin", "admin-haslo"));
  EXPECT_EQ(jan->get("logout").status, 200);
  EXPECT_EQ(jan->get("echo").status, 401);
  EXPECT_EQ(admin->get("echo").status, 200);
}

TEST_F(HttpsTest, RightsAreCheckedOnTheServer) {
  auto jan = make_https(options());
  ASSERT_TRUE(jan->sign_in("jan", "jan-haslo"));
  // 403 and not 401: the session is valid, but the user lacks the right.
  EXPECT_EQ(jan->put("pisz", "x").status, 403);
  auto admin = make_https(options());
  ASSERT_TRUE(admin->sign_in("admin", "admin-haslo"));
  EXPECT_EQ(admin->put("pisz", "x").status, 200);
}

TEST_F(HttpsTest, AuthFailureHookSignsInAndRepeatsTheCall) {
  auto client = make_https(options());
  int calls = 0;
  // The hook calls back into the client whose get is still under way. The 401 runs it, its true
  // result makes the client repeat the call, and the caller sees only the final 200. The counter
  // shows that one sign-in was enough.
  client->on_auth_failed = [&] {
    ++calls;
    return client->sign_in("jan", "jan-haslo");
  };
  EXPECT_EQ(client->get("echo").status, 200);
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpsTest, UntrustedCertificateIsRefused) {
  struct {
    const char* name;
    std::string ca;
  } cases[] = {{"another self-signed CA", (certs / "other_cert.pem").string()}, {"system store only", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = make_https(options(c.ca));
    EXPECT_FALSE(client->time_sync());
    // The sign-in has the right password, so it fails because of the certificate alone.
    EXPECT_FALSE(client->sign_in("jan", "jan-haslo"));
  }
}

TEST_F(HttpsTest, PlainHttpServerNeedsExplicitPermission) {
  http_server plain(*data, registry, http_server_options{"srv"});
  // Without certificate files start returns 0 unless the third option is set, as it is for the
  // next server.
  EXPECT_EQ(plain.start("127.0.0.1", 0, {}), 0);
  http_server allowed(*data, registry, http_server_options{"srv", std::chrono::minutes(1), true});
  const int p = allowed.start("127.0.0.1", 0, {});
  ASSERT_GT(p, 0);
  auto o = options();
  o.tls = false;
  o.port = p;
  auto client = make_https(o);
  EXPECT_TRUE(client->sign_in("jan", "jan-haslo"));
  EXPECT_EQ(client->get("echo").status, 200);
}

TEST_F(HttpsTest, AFailedConnectionSaysWhatFailed) {
  auto good = make_https(options());
  ASSERT_TRUE(good->time_sync());
  EXPECT_EQ(good->last_failure(), connection_failure::none);

  // A listener that never answers: the handshake waits in vain.
  const int cichy = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one and getsockname writes it back into the same
  // structure.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(cichy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The system completes TCP connections for a listening socket even if accept is never called.
  // The client therefore connects and then gets no reply, which ends in a timeout and not in a
  // refusal.
  ASSERT_EQ(::listen(cichy, 4), 0);
  socklen_t n = sizeof a;
  ::getsockname(cichy, reinterpret_cast<sockaddr*>(&a), &n);
  const int cichy_port = ntohs(a.sin_port);
  // The same server on every address: 127.0.0.2 is not a name its certificate carries.
  http_server wszedzie(*data, registry, http_server_options{"srv"});
  const int wszedzie_port = wszedzie.start("0.0.0.0", 0, {certs / "test_cert.pem", certs / "test_key.pem"});
  ASSERT_GT(wszedzie_port, 0);

  struct {
    const char* name;
    https_options o;
    connection_failure expected;
  } cases[] = {
      {"untrusted certificate", options((certs / "other_cert.pem").string()), connection_failure::certificate},
      {"unreadable CA file", options((dir / "brak.pem").string()), connection_failure::certificate},
      {"certificate of another name", options(), connection_failure::certificate_name},
      {"unknown host", options(), connection_failure::host_not_found},
      {"nobody listening", options(), connection_failure::refused},
      {"no answer", options(), connection_failure::timeout},
  };
  // The CA file is still the right one here, so only the comparison of names can fail.
  cases[2].o.host = "127.0.0.2";
  cases[2].o.port = wszedzie_port;
  // The .invalid domain is reserved and never resolves.
  cases[3].o.host = "serwer-dirak5.invalid";
  cases[4].o.port = cichy_port + 0;  // replaced below by a port nobody listens on
  cases[5].o.port = cichy_port;
  // Short limits keep this case from waiting out the five seconds set in options().
  cases[5].o.connect = cases[5].o.send = cases[5].o.receive = std::chrono::milliseconds(300);
  {
    // A port just freed: nobody listens there.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&b), sizeof b);
    socklen_t m = sizeof b;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&b), &m);
    cases[4].o.port = ntohs(b.sin_port);
    ::close(s);
  }
  // Each case gets a fresh client, so the failure it reports cannot be left over from the case
  // before. The silent listener must stay open until the loop ends, because the last case connects
  // to it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = make_https(c.o);
    EXPECT_FALSE(client->time_sync());
    EXPECT_EQ(client->last_failure(), c.expected);
  }
  ::close(cichy);
}

TEST_F(HttpsTest, UnreachableServerGivesStatusZero) {
  server->stop();
  auto client = make_https(options());
  EXPECT_FALSE(client->time_sync());
  // Status 0 means no HTTP answer came at all, unlike 401 or 403, which the server sends.
  EXPECT_EQ(client->get("echo").status, 0);
}

}  // namespace
}  // namespace kit::db
