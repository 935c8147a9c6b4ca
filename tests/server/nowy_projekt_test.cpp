// dirak5-server --nowy-projekt on the test cluster (DIRA_PG_TEST): the administrator's password
// comes from ~/.pgpass (PGPASSFILE) or the prompt, and one written into the command line, which
// every user of the machine sees in the process list, is refused before anything is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "../kit/db/db_test_util.h"
#include "kit/db/connection.h"
#include "kit/io/process.h"
#include "support/test_support.h"

namespace dira {
namespace {

using namespace std::chrono_literals;

// Starts each test from a live cluster. SetUp splits the conninfo into parts, so that a test can
// rebuild it with or without the password; uruchom runs the program and notes the project name;
// jest_schemat asks the cluster whether a schema of that name exists; TearDown drops the schemas
// noted.
class NowyProjekt : public ::testing::Test {
 protected:
  void SetUp() override {
    info = kit::db::test::test_server();
    if (info.empty()) GTEST_SKIP() << kit::db::test::no_server_message;
    // The cluster's conninfo is "key=value ..." with its password (tools/pg-testowy.sh).
    std::istringstream in(info);
    // Pairs are split at white space and at the first '=': "host=h password=p port=5" leaves "p"
    // in haslo and "host=h port=5" in bez_hasla. A value must therefore hold no spaces.
    for (std::string para; in >> para;) {
      const auto eq = para.find('=');
      const std::string k = para.substr(0, eq), v = para.substr(eq + 1);
      if (k == "password") haslo = v;
      else bez_hasla += (bez_hasla.empty() ? "" : " ") + para;
      if (k == "host") host = v;
      if (k == "port") port = v;
      if (k == "dbname") baza = v;
      if (k == "user") rola = v;
    }
    ASSERT_FALSE(haslo.empty()) << info;
    std::random_device rd;
    // The process id and a random number keep runs sharing one cluster from meeting in the same
    // schema names.
    sfx = std::to_string(::getpid()) + "_" + std::to_string(rd() % 100000);
    admin = kit::db::connection::open_server(info, {.schema = "public", .create = false}).value_or(nullptr);
    ASSERT_TRUE(admin);
  }
  void TearDown() override {
    unsetenv("PGPASSFILE");
    unsetenv("DIRA_TEST_WEJSCIE");
    // TearDown runs after a skipped or failed SetUp too, and then admin is null.
    if (admin)
      for (const auto& s : utworzone) EXPECT_TRUE(admin->exec("DROP SCHEMA IF EXISTS " + s + " CASCADE")) << admin->last_error();
  }
  bool jest_schemat(const std::string& s) {
    return std::get<int64_t>(kit::db::test::scalar(
               *admin, "SELECT count(*) FROM information_schema.schemata WHERE schema_name = ?", {s})) == 1;
  }
  /// The program with conninfo and a project name, given wejscie on its standard input.
  kit::io::run_result uruchom(const std::string& conninfo, const std::string& projekt, const std::string& wejscie) {
    // Noted before the run, so that a schema made by a case that should have been refused is
    // dropped as well; IF EXISTS covers those never made.
    utworzone.push_back(projekt);
    setenv("DIRA_TEST_WEJSCIE", wejscie.c_str(), 1);
    // The shell script is constant: the values come in as $0, $1, $2 and an environment variable,
    // so no quoting in them matters. The exit code of a pipe is that of its last command, here the
    // program's.
    return kit::io::run("sh", {"-c", "printf '%s' \"$DIRA_TEST_WEJSCIE\" | \"$0\" --nowy-projekt \"$1\" \"$2\"",
                               DIRAK5_SERVER, conninfo, projekt},
                        120s, true);
  }

  std::string info, bez_hasla, haslo, host, port, baza, rola, sfx;
  std::vector<std::string> utworzone;
  std::unique_ptr<kit::db::connection> admin;
  dira::test::temp_dir dir;
};

TEST_F(NowyProjekt, ThePasswordComesFromPgpassOrThePromptAndNeverFromTheCommandLine) {
  const auto pgpass = dir / "pgpass";
  dira::test::write_file(pgpass, host + ":" + port + ":" + baza + ":" + rola + ":" + haslo + "\n");
  // libpq ignores a password file that the group or others can read.
  std::filesystem::permissions(pgpass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct przypadek {
    const char* co;
    std::string conninfo, pgpassfile, wejscie;
    int kod;
    bool utworzony;
    const char* tekst;
  };
  const std::string uri = "postgresql://" + rola + ":" + haslo + "@" + host + ":" + port + "/" + baza;
  // The refused cases are given a valid password file as well, so only the password in the
  // conninfo can be the cause. The prompt cases name a file that does not exist, which keeps the
  // user's own ~/.pgpass out.
  const przypadek cases[] = {
      {"the password in the conninfo", info, pgpass.string(), "", 2, false, "Hasło w CONNINFO"},
      {"the password in a URI", uri, pgpass.string(), "", 2, false, "Hasło w CONNINFO"},
      {"the password from PGPASSFILE", bez_hasla, pgpass.string(), "", 0, true, "Założono projekt"},
      {"the password at the prompt", bez_hasla, "/nonexistent/pgpass", haslo + "\n", 0, true, "Założono projekt"},
      {"a wrong password at the prompt", bez_hasla, "/nonexistent/pgpass", "zle-haslo\n", 1, false, "Nie mogę"},
      {"no password at all", bez_hasla, "/nonexistent/pgpass", "", 1, false, "Nie mogę połączyć się z serwerem"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.co);
    setenv("PGPASSFILE", c.pgpassfile.c_str(), 1);
    const std::string projekt = "haslo_" + sfx + "_" + std::to_string(n++);
    const auto r = uruchom(c.conninfo, projekt, c.wejscie);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, c.kod) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.tekst), std::string::npos) << r.out << r.err;
    // Asked of the cluster itself, so a refusal that left a schema behind fails here whatever the
    // program printed.
    EXPECT_EQ(jest_schemat(projekt), c.utworzony);
    EXPECT_EQ((r.out + r.err).find(haslo), std::string::npos) << "the password is never echoed";
  }
}

}  // namespace
}  // namespace dira
