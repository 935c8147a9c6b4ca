// dirak5-server started as a program on 127.0.0.1 with the test certificate, reached by the
// program's HTTPS client.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/json/doc.h"
#include "support/test_support.h"

namespace dira {
namespace {

const std::filesystem::path certs = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/server";

/// dirak5-server as a child process; its first output line names the port it bound.
class serwer_procesu {
 public:
  explicit serwer_procesu(const std::filesystem::path& ustawienia) {
    int rura[2];
    if (pipe(rura) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(rura[1], STDOUT_FILENO);
      close(rura[0]);
      execl(DIRAK5_SERVER, DIRAK5_SERVER, ustawienia.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(rura[1]);
    FILE* out = fdopen(rura[0], "r");
    char linia[512] = {};
    if (out && std::fgets(linia, sizeof linia, out)) {
      const std::string l(linia);
      const auto dwukropek = l.rfind(':');
      if (dwukropek != std::string::npos) m_port = std::atoi(l.c_str() + dwukropek + 1);
    }
    if (out) std::fclose(out);
  }
  ~serwer_procesu() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  int port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

class SerwerHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    dira::test::write_file(dir / "serwer.ini", "[Serwer]\nadres=127.0.0.1\nport=0\nbaza=konta.db\ncert=" +
                                                  (certs / "test_cert.pem").string() + "\nklucz=" +
                                                  (certs / "test_key.pem").string() + "\n[Konta]\nhaslo_domyslne=" +
                                                  kit::db::hash_password("poczatek1", 1000) + "\n");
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
  std::unique_ptr<serwer_procesu> serwer;
};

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
  EXPECT_EQ(admin->put("haslo_zmien", R"({"haslo":"krot5"})").status, 400);
  EXPECT_EQ(admin->put("haslo_zmien", R"({"haslo":"nowe-haslo"})").status, 200);
  EXPECT_EQ(pole(admin->get("konto"), "haslo_domyslne"), "false");
  EXPECT_FALSE(klient()->sign_in("Admin", "poczatek1"));
  ASSERT_TRUE(admin->sign_in("Admin", "nowe-haslo"));

  // Per-user options: each account reads its own record.
  EXPECT_EQ(admin->put("opc", R"({"Opc":{"open_last1":0}})", "Dane").status, 200);
  auto user = klient();
  ASSERT_TRUE(user->sign_in("User", "poczatek1"));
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

}  // namespace
}  // namespace dira
