// Why a served project could not be opened, as open_server tells it: each way a sign-in goes
// wrong on the test cluster (DIRA_PG_TEST) gives its own refusal, whatever language the
// server's texts are in, and the password never shows in what is told.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "db_test_util.h"
#include "kit/db/connection.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

/// A port of 127.0.0.1 that nothing listens on.
int closed_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

/// Roles and a project schema of their own on the cluster, made for one test and dropped after.
class ServerRefusals : public ::testing::Test {
 protected:
  void SetUp() override {
    info = test::test_server();
    if (info.empty()) GTEST_SKIP() << test::no_server_message;
    // No ~/.pgpass of whoever runs the tests may answer for the roles below.
    setenv("PGPASSFILE", "/nonexistent/pgpass", 1);
    sfx = project.name();
    admin = project.open();
    ASSERT_TRUE(admin);
    ASSERT_TRUE(admin->exec("CREATE TABLE obj(id INTEGER PRIMARY KEY, typ TEXT); CREATE TABLE dok(id INTEGER PRIMARY KEY)"))
        << admin->last_error();
    const std::string& s = project.name();
    ASSERT_TRUE(admin->exec("CREATE ROLE geodeta_" + sfx + " LOGIN PASSWORD 'dobre'; CREATE ROLE obcy_" + sfx +
                            " LOGIN PASSWORD 'dobre'; CREATE ROLE czesc_" + sfx + " LOGIN PASSWORD 'dobre'; GRANT USAGE ON SCHEMA " +
                            s + " TO geodeta_" + sfx + ", czesc_" + sfx + "; GRANT SELECT ON ALL TABLES IN SCHEMA " + s +
                            " TO geodeta_" + sfx + "; GRANT SELECT ON " + s + ".obj TO czesc_" + sfx))
        << admin->last_error();
  }
  void TearDown() override {
    unsetenv("PGPASSFILE");
    if (!admin) return;
    const std::string& s = project.name();
    for (const char* r : {"geodeta_", "obcy_", "czesc_"})
      EXPECT_TRUE(admin->exec("REVOKE ALL ON ALL TABLES IN SCHEMA " + s + " FROM " + r + sfx + "; REVOKE ALL ON SCHEMA " + s +
                              " FROM " + r + sfx + "; DROP ROLE " + r + sfx))
          << admin->last_error();
  }
  result<std::unique_ptr<connection>> open_as(const std::string& extra, const std::string& schema) {
    return connection::open_server(info + " " + extra, {.schema = schema, .create = false});
  }

  std::string info, sfx;
  test::server_schema project;
  std::unique_ptr<connection> admin;
};

TEST_F(ServerRefusals, EachFailedSignInIsToldForWhatItIs) {
  struct przypadek {
    const char* co;
    std::string extra, schema;
    server_refusal why;
  };
  const std::string p = project.name();
  const przypadek cases[] = {
      {"a wrong password", "user=geodeta_" + sfx + " password=zle_haslo_42", p, server_refusal::login},
      {"a role that does not exist", "user=nikt_" + sfx + " password=zle_haslo_42", p, server_refusal::login},
      {"no password and no ~/.pgpass", "user=geodeta_" + sfx + " password=''", p, server_refusal::password_needed},
      {"a database that does not exist", "user=geodeta_" + sfx + " password=dobre dbname=brak_" + sfx, p,
       server_refusal::no_database},
      {"a project that does not exist", "user=geodeta_" + sfx + " password=dobre", "brak_" + sfx, server_refusal::no_schema},
      {"a role without grants", "user=obcy_" + sfx + " password=dobre", p, server_refusal::no_rights},
      {"a role that may read only some tables", "user=czesc_" + sfx + " password=dobre", p, server_refusal::no_rights},
      {"a stopped server", "port=" + std::to_string(closed_port()), p, server_refusal::unreachable},
      {"a certificate that cannot be checked", "sslmode=verify-full sslrootcert=/nonexistent/ca.pem", p,
       server_refusal::unreachable},
  };
  for (const auto& c : cases) {
    const auto r = open_as(c.extra, c.schema);
    ASSERT_FALSE(r.has_value()) << c.co;
    EXPECT_EQ(refusal_of(r.error()), c.why) << c.co << ": " << r.error().text;
    EXPECT_EQ(r.error().text.find("zle_haslo_42"), std::string::npos) << c.co << ": " << r.error().text;
    // The code the refusal was told by stays out of the text passed on.
    EXPECT_EQ(r.error().text.find("28P01"), std::string::npos) << r.error().text;
  }
  // The role with its grants signs in and reads the project.
  auto ok = open_as("user=geodeta_" + sfx + " password=dobre", p);
  ASSERT_TRUE(ok.has_value()) << ok.error().text;
  EXPECT_TRUE((*ok)->exec("SELECT count(*) FROM obj")) << (*ok)->last_error();
}

// The password of ~/.pgpass (PGPASSFILE) is taken when the program gives none.
TEST_F(ServerRefusals, ThePasswordComesFromPgpass) {
  dira::test::temp_dir dir;
  const auto plik = dir / "pgpass";
  dira::test::write_file(plik, "*:*:*:geodeta_" + sfx + ":dobre\n");
  std::filesystem::permissions(plik, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  setenv("PGPASSFILE", plik.c_str(), 1);
  auto ok = open_as("user=geodeta_" + sfx + " password=''", project.name());
  EXPECT_TRUE(ok.has_value()) << ok.error().text;
}

}  // namespace
}  // namespace kit::db
