#include <gtest/gtest.h>

#include "kit/db/rest.h"
#include "server_test_util.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

using test::right_write;
using test::server_model;

// A small server: a record read, a blob store and a write that needs a right.
service_registry make_registry() {
  service_registry reg = test::base_registry();
  reg.add("nazwa", http_verb::get, [](request_ctx& ctx, store& s) -> call_result {
    auto r = s.retrieve("Dokument", "nazwa=?", {ctx.query["n"]}, "id");
    if (!r) return {404, error_body(404, "Not Found")};
    return {200, std::to_string(r->id)};
  });
  reg.add(
      "dodaj", http_verb::put,
      [](request_ctx& ctx, store& s) -> call_result {
        record r = s.new_record("Dokument");
        r["Nazwa"] = ctx.body;
        return {200, std::to_string(s.add("Dokument", r))};
      },
      right_write);
  return reg;
}

class RestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = store::open(dir / "srv.db", server_model());
    ASSERT_TRUE(s.has_value());
    ASSERT_NO_FATAL_FAILURE(test::seed(**s, "wzór"));
  }
  dira::test::temp_dir dir;
  service_registry registry = make_registry();
};

TEST_F(RestTest, InProcessCallsRunTheServices) {
  auto client = make_inprocess(dir / "srv.db", server_model(), registry);
  ASSERT_NE(client, nullptr);
  ASSERT_NE(client->local_store(), nullptr);
  EXPECT_TRUE(client->time_sync());

  struct call_case {
    const char* name;
    call_result got;
    int status;
    std::string body_start;
  };
  const call_case cases[] = {
      {"stored blob", client->put("blob", "PDF bytes", "Dokument", 1), 201, ""},
      {"read blob", client->get("blob", {}, "Dokument", 1), 200, "PDF bytes"},
      {"blob of missing row", client->get("blob", {}, "Dokument", 99), 404, R"({"errorCode":404,)"},
      {"query parameter bound", client->get("nazwa", {{"n", "wzór"}}), 200, "1"},
      {"parameter is no SQL", client->get("nazwa", {{"n", "x' or '1'='1"}}), 404, R"({"errorCode":404,)"},
      {"unknown method", client->get("nothing"), 404, R"({"errorCode":404,)"},
      {"unknown table", client->get("blob", {}, "NoTable", 1), 404, R"({"errorCode":404,)"},
      {"verb not served", client->del("nazwa"), 405, R"({"errorCode":405,)"},
      {"method name any case", client->get("NAZWA", {{"n", "wzór"}}), 200, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.status, c.status);
    EXPECT_EQ(c.got.body.substr(0, c.body_start.size()), c.body_start);
  }
}

TEST_F(RestTest, AuthenticationRefusesCallsBeforeSignIn) {
  auto client = make_inprocess(dir / "srv.db", server_model(), registry, true);
  ASSERT_NE(client, nullptr);
  int failures = 0;
  client->on_auth_failed = [&] {
    ++failures;
    return false;
  };
  EXPECT_EQ(client->get("nazwa", {{"n", "wzór"}}).status, 401);
  EXPECT_EQ(failures, 1);

  EXPECT_FALSE(client->sign_in("admin", "wrong"));
  EXPECT_FALSE(client->sign_in("nobody", "admin-haslo"));
  EXPECT_EQ(client->get("nazwa", {{"n", "wzór"}}).status, 401);

  ASSERT_TRUE(client->sign_in("jan", "jan-haslo"));
  EXPECT_EQ(client->user().logon, "jan");
  EXPECT_EQ(client->get("nazwa", {{"n", "wzór"}}).status, 200);
  EXPECT_EQ(client->put("dodaj", "nowy").status, 403);  // no write right
  EXPECT_EQ(failures, 3);

  // The failure handler may sign in again; the call is then repeated once.
  client->on_auth_failed = [&] {
    ++failures;
    return client->sign_in("admin", "admin-haslo");
  };
  const auto added = client->put("dodaj", "nowy");
  EXPECT_EQ(added.status, 200);
  EXPECT_EQ(added.body, "2");
  EXPECT_EQ(failures, 4);
}

TEST(Passwords, HashVerifiesOnlyTheSamePassword) {
  const std::string stored = hash_password("Zażółć gęślą jaźń");
  EXPECT_EQ(stored.rfind("pbkdf2$600000$", 0), 0u);
  EXPECT_TRUE(verify_password("Zażółć gęślą jaźń", stored));
  const std::string quick = hash_password("Zażółć gęślą jaźń", 1000);
  EXPECT_FALSE(verify_password("zażółć gęślą jaźń", quick));
  EXPECT_FALSE(verify_password("", quick));
  EXPECT_TRUE(verify_password("Zażółć gęślą jaźń", quick));
  // A fresh salt every time.
  EXPECT_NE(hash_password("x", 1000), hash_password("x", 1000));
  EXPECT_EQ(hash_password("x", 0), "");

  const char* malformed[] = {"", "plain text", "pbkdf2$0$AAAA$AAAA", "pbkdf2$x$AAAA$AAAA", "md5$1$AAAA$AAAA",
                             "pbkdf2$1$!!$AAAA", "pbkdf2$1$AAAA$AAAA$AAAA"};
  for (const char* m : malformed) {
    SCOPED_TRACE(m);
    EXPECT_FALSE(verify_password("x", m));
  }
}

}  // namespace
}  // namespace kit::db
