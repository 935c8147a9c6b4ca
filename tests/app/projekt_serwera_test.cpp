// A project served by the office's PostgreSQL (the test cluster of DIRA_PG_TEST): opened as
// the settings name it, with the messages a surveyor gets when the sign-in goes wrong.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "app/projekt.h"
#include "app/ustawienia.h"
#include "common/session.h"
#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Splits at whitespace and then at the first equals sign, so "host=a port=5" gives two entries.
// Words without an equals sign are dropped. Values must be unquoted and free of blanks.
std::map<std::string, std::string> pola_conninfo(const std::string& info) {
  std::map<std::string, std::string> m;
  std::istringstream in(info);
  for (std::string para; in >> para;)
    if (const size_t rowna = para.find('='); rowna != std::string::npos) m[para.substr(0, rowna)] = para.substr(rowna + 1);
  return m;
}

// Binding to port 0 lets the system pick a free port, which getsockname then reads back. Once the
// socket is closed nothing listens there, so a connection to it is refused.
int wolny_port() {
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

// A project on the server is a schema: the one made for the test gives its name to serwer.projekt,
// and SetUp fills it as the office would.
class ProjektSerwera : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once and the test body does not run, but TearDown still does, so it
    // may rely on nothing set below.
    if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
    // Keeps libpq from finding a password in the developer's own ~/.pgpass, which would let the
    // row without a password sign in.
    setenv("PGPASSFILE", "/nonexistent/pgpass", 1);
    // The at() calls below throw on a missing key, so the test server's string must give host,
    // port, dbname, user and password.
    const auto pola = pola_conninfo(kit::db::test::test_server());
    serwer.adres = pola.at("host");
    serwer.port = pola.at("port");
    serwer.baza = pola.at("dbname");
    serwer.login = pola.at("user");
    serwer.projekt = schemat.name();
    haslo = pola.at("password");
    // The office's project: the model's tables and one parcel in them.
    auto c = kit::db::connection::open_server(kit::db::test::test_server(), {.schema = schemat.name()});
    ASSERT_TRUE(c.has_value()) << c.error().text;
    ASSERT_TRUE(kit::db::ensure_schema(**c, model_projektu())) << (*c)->last_error();
    // The store takes over the connection; c must not be used after this line.
    kit::db::store s(std::move(*c), model_projektu());
    auto r = s.new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    ASSERT_GT(s.add("Obj", r), 0) << s.db().last_error();
  }
  void TearDown() override {
    // The environment variable and the session's options belong to the whole process, so they are
    // reset for the tests that follow.
    unsetenv("PGPASSFILE");
    opcje_sesji().wyczysc();
  }

  kit::db::test::server_schema schemat;
  adres_serwera serwer;
  std::string haslo;
  dira::test::temp_dir dir;
};

TEST_F(ProjektSerwera, OpensAsTheSurveyorsRoleAndIsStampedLikeAFile) {
  projekt p;
  ASSERT_EQ(p.db_open(serwer, haslo), wynik_otwarcia::otwarty);
  ASSERT_TRUE(p.otwarty());
  EXPECT_EQ(session().Database, p.Database());
  EXPECT_FALSE(session().lokalnie);
  EXPECT_TRUE(p.Database()->db().is_server());
  // The condition 1=1 takes any row, which is enough because SetUp stored a single parcel. Reading
  // it back proves that this schema was opened.
  EXPECT_EQ(p.Database()->one_field_value("Obj", "Typ", "1=1", {}), kit::value(std::string("EGB_DzialkaEwidencyjna")));
  // The fallback is 0, so reading 8 shows that opening the project wrote the stamp.
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "ver", 0), 8);
  EXPECT_EQ(tytul_programu(p, "DIRA.k5"), " - DIRA.k5");
  EXPECT_FALSE(std::filesystem::exists(p.plik())) << "no local file made for it";
  p.new_ui();
  // Closing must also clear the session's pointer, or it would refer to a store that is gone.
  EXPECT_EQ(session().Database, nullptr);
}

TEST_F(ProjektSerwera, AFailedSignInTellsWhyAndLeavesTheOpenProjectAsItWas) {
  struct przypadek {
    const char* co;
    adres_serwera serwer;
    std::string haslo;
    wynik_otwarcia wynik;
    std::string komunikat;
  };
  // The address in zle is the correct one; its rows fail only through the password they give.
  auto zle = serwer;
  auto brak = serwer;
  brak.projekt = "nie_ma_" + serwer.projekt;
  auto zatrzymany = serwer;
  zatrzymany.port = std::to_string(wolny_port());
  const przypadek przypadki[] = {
      {"a wrong password", zle, "zle-haslo", wynik_otwarcia::bledne_haslo, "Wystąpił problem z logowaniem do mapy."},
      {"no password and none in ~/.pgpass", zle, "", wynik_otwarcia::potrzebne_haslo, "Wystąpił problem z logowaniem do mapy."},
      {"a missing project", brak, haslo, wynik_otwarcia::brak_projektu,
       "Na serwerze " + serwer.adres + " nie ma projektu \"" + brak.projekt + "\" w bazie danych \"" + serwer.baza + "\"."},
      {"a stopped server", zatrzymany, haslo, wynik_otwarcia::brak_polaczenia, "Nie mogę połączyć się z serwerem!"},
  };
  projekt p;
  // A local project is opened first so that each failed sign-in has something it could damage. The
  // checks in the loop then show the same file still open and the session still pointing at it.
  ASSERT_EQ(p.db_open(dir / "lokalny.kk5"), wynik_otwarcia::otwarty);
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.co);
    EXPECT_EQ(p.db_open(c.serwer, c.haslo), c.wynik);
    EXPECT_EQ(komunikat_otwarcia(c.wynik, c.serwer), c.komunikat);
    ASSERT_TRUE(p.otwarty());
    EXPECT_EQ(p.plik(), dir / "lokalny.kk5");
    EXPECT_EQ(session().Database, p.Database());
  }
}

// The map server of serwer.ini beside the program (-rudivi 1) comes before the per-user
// location; its TLS is verified whenever SSL or a CA is set, and the conninfo keeps the
// values whole whatever they hold.
TEST_F(ProjektSerwera, TheSettingsNameTheServerAndItsTls) {
  // The two files differ in section as well as place: [Serwer_dodi] is read with the switch on,
  // [Serwer] in the per-user folder with it off.
  test::write_file(dir / "serwer.ini",
                   "[Serwer_dodi]\nAdres=mapy.biuro.pl\nPort=5433\nSSL=1\nBaza=egib\nProjekt=gmina_x\nLogin=jan\nCA=ca.pem\n");
  test::write_file(dir / "uzytkownik" / "serwer.ini", "[Serwer]\nAdres=10.0.0.5\nPort=5432\nLokalnie=0\nProjekt=inny\n");
  const auto u = czytaj_ustawienia(dir.path(), dir / "uzytkownik", true);
  const auto s = serwer_projektu(u);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->projekt, "gmina_x");
  // The relative ca.pem becomes a path beside the program's serwer.ini, and an empty password is
  // still written out.
  EXPECT_EQ(conninfo_projektu(*s, ""), "host='mapy.biuro.pl' port='5433' dbname='egib' user='jan' password='' sslmode=verify-full "
                                       "sslrootcert='" + (dir / "ca.pem").string() + "'");
  // Without -rudivi the per-user location names it; "lokalnie" is no address.
  const auto bez = serwer_projektu(czytaj_ustawienia(dir.path(), dir / "uzytkownik", false));
  ASSERT_TRUE(bez);
  EXPECT_EQ(bez->adres, "10.0.0.5");
  EXPECT_EQ(bez->projekt, "inny");
  // Quotes and backslashes in a value get a backslash in front, so a'b\c becomes a\'b\\c. With no
  // Login the user key is left out, with no Baza the database is dirak5, and without SSL or CA no
  // sslmode is added.
  EXPECT_EQ(conninfo_projektu(*bez, "a'b\\c"), "host='10.0.0.5' port='5432' dbname='dirak5' password='a\\'b\\\\c'");
  // The folder "nikt" has no settings, and with the switch off the file beside the program does
  // not stand in for them.
  EXPECT_FALSE(serwer_projektu(czytaj_ustawienia(dir.path(), dir / "nikt", false)));
}

}  // namespace
}  // namespace dira
