// The HTTPS client against the HTTPS server on 127.0.0.1 with the test certificate of
// tests/data/server.
#include <gtest/gtest.h>

#include "kit/db/http_server.h"
#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

model server_model() {
  model m;
  m.root = "srv";
  m.tables.push_back({"AuthUser", {{"LogonName", col_type::text}, {"PasswordHash", col_type::text}}, {"LogonName"}});
  m.tables.push_back({"Dokument", {{"Nazwa", col_type::text}, {"Dok", col_type::blob}}, {}});
  return m;
}

constexpr uint32_t right_write = 2;

service_registry make_registry() {
  service_registry reg;
  // Echoes what reached the handler, so the wire form can be checked.
  reg.add("echo", http_verb::get | http_verb::put, [](request_ctx& ctx, store&) -> call_result {
    std::string out = ctx.logon + "|" + ctx.table + "|" + std::to_string(ctx.id) + "|";
    for (const auto& [n, v] : ctx.query) out += n + "=" + v + ";";
    return {200, out + "|" + ctx.body};
  });
  reg.add("blob", http_verb::get | http_verb::put, [](request_ctx& ctx, store& s) -> call_result {
    if (ctx.verb == http_verb::put) {
      const auto* p = reinterpret_cast<const std::byte*>(ctx.body.data());
      return s.update_blob(ctx.table, ctx.id, "Dok", std::span(p, ctx.body.size())) ? call_result{201, {}}
                                                                                     : call_result{404, error_body(404, "Not Found")};
    }
    const auto b = s.retrieve_blob(ctx.table, ctx.id, "Dok");
    if (!b) return {404, error_body(404, "Not Found")};
    return {200, std::string(reinterpret_cast<const char*>(b->data()), b->size())};
  });
  reg.add("pisz", http_verb::put, [](request_ctx&, store&) -> call_result { return {200, "ok"}; }, right_write);
  reg.sign_in = [](store& s, std::string_view login, std::string_view password) -> std::optional<signed_in> {
    auto u = s.retrieve("AuthUser", "LogonName=?", {std::string(login)});
    if (!u || !verify_password(password, kit::to_text((*u)["PasswordHash"]))) return std::nullopt;
    return signed_in{{u->id, std::string(login), std::string(login)}, login == "admin" ? right_write : 0u};
  };
  return reg;
}

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = store::open(dir / "srv.db", server_model());
    ASSERT_TRUE(s.has_value());
    data = std::move(*s);
    for (const char* login : {"admin", "jan"}) {
      record u = data->new_record("AuthUser");
      u["LogonName"] = std::string(login);
      u["PasswordHash"] = hash_password(std::string(login) + "-haslo", 1000);
      ASSERT_GT(data->add("AuthUser", u), 0);
    }
    record d = data->new_record("Dokument");
    d["Nazwa"] = std::string("wzor");
    ASSERT_EQ(data->add("Dokument", d), 1);
    server = std::make_unique<http_server>(*data, registry, http_server_options{"srv"});
    port = server->start("127.0.0.1", 0, {certs / "test_cert.pem", certs / "test_key.pem"});
    ASSERT_GT(port, 0);
  }

  https_options options(std::string ca = (certs / "test_cert.pem").string()) const {
    https_options o;
    o.host = "127.0.0.1";
    o.root = "srv";
    o.port = port;
    o.ca_file = std::move(ca);
    o.connect = o.send = o.receive = std::chrono::milliseconds(5000);
    return o;
  }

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

  auto r = client->get("echo", {{"S", "(user=1) and (typ=\"a b\")"}, {"Ł", "ż&="}}, "Dokument", 7);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "jan|Dokument|7|S=(user=1) and (typ=\"a b\");Ł=ż&=;|");
  r = client->put("echo", "{\"Nazwa\":\"zażółć\"}");
  EXPECT_EQ(r.body, "jan||0||{\"Nazwa\":\"zażółć\"}");
}

TEST_F(HttpsTest, BlobsTravelByteForByte) {
  auto client = make_https(options());
  ASSERT_TRUE(client->sign_in("jan", "jan-haslo"));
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
  EXPECT_EQ(client->get("echo").status, 401);
  EXPECT_EQ(client->user().id, 0);
}

TEST_F(HttpsTest, RightsAreCheckedOnTheServer) {
  auto jan = make_https(options());
  ASSERT_TRUE(jan->sign_in("jan", "jan-haslo"));
  EXPECT_EQ(jan->put("pisz", "x").status, 403);
  auto admin = make_https(options());
  ASSERT_TRUE(admin->sign_in("admin", "admin-haslo"));
  EXPECT_EQ(admin->put("pisz", "x").status, 200);
}

TEST_F(HttpsTest, AuthFailureHookSignsInAndRepeatsTheCall) {
  auto client = make_https(options());
  int calls = 0;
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
    EXPECT_FALSE(client->sign_in("jan", "jan-haslo"));
  }
}

TEST_F(HttpsTest, PlainHttpServerNeedsExplicitPermission) {
  http_server plain(*data, registry, http_server_options{"srv"});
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

TEST_F(HttpsTest, UnreachableServerGivesStatusZero) {
  server->stop();
  auto client = make_https(options());
  EXPECT_FALSE(client->time_sync());
  EXPECT_EQ(client->get("echo").status, 0);
}

}  // namespace
}  // namespace kit::db
