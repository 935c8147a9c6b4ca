// The county file imported into a served project (a schema of the test cluster of
// DIRA_PG_TEST) by a surveyor holds what the same import holds in a project file: every object
// with its class, identifier, attributes, links and coordinates; an import killed in its middle
// leaves the served project as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "gml/import_gml.h"
#include "import_fixture.h"
#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// Every object as one text line, in the order of their identifiers.
std::vector<std::string> obiekty(kit::db::store& db) {
  std::vector<std::string> out;
  const auto t = db.execute_list(
      "SELECT GML_Id, Typ, Attr, Links, X, Y, Kod, Layer, Etykieta, Size, Kolor FROM Obj ORDER BY GML_Id COLLATE BINARY, Typ COLLATE BINARY, ID");
  EXPECT_TRUE(t) << db.db().last_error();
  if (!t) return out;
  for (const auto& r : t->rows) {
    std::string linia;
    for (const auto& v : r) linia += kit::to_text(v) + " | ";
    out.push_back(std::move(linia));
  }
  return out;
}

// Imported by a surveyor's role, which owns none of the tables, as in an office. While the
// import runs, another surveyor reads the objects (as they were before it) without waiting for
// it: a lock of the import would hold the read until the import's commit, which cannot come
// while the import waits in its own progress report, so the read's lock wait is bounded by 1 s.
TEST(ImportNaSerwer, EachFileGivesTheSameProjectAsInAFile) {
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  test::temp_dir dir;
  // The county's 2015 data, and a generated 2021 file whose labels the import redacts.
  const auto wygenerowany = test::generuj_gml(dir.path(), "egib2021", 20, 2178, "--labels");
  if (wygenerowany.empty()) GTEST_SKIP() << "python3 or gen_gml.py is missing";
  for (const auto& gml : {test::shared_data("gml/county-2015/poprawiony.gml"), wygenerowany}) {
    SCOPED_TRACE(gml.filename().string());
    test::projekt_testowy plik;
    const auto w_pliku = plik.importuj(gml);
    ASSERT_TRUE(w_pliku.ok) << w_pliku.komunikat;

    kit::db::test::server_schema schemat;
    {
      auto wlasciciel = schemat.open();
      ASSERT_TRUE(wlasciciel);
      ASSERT_TRUE(kit::db::ensure_schema(*wlasciciel, model_projektu())) << wlasciciel->last_error();
      ASSERT_TRUE(nadaj_prawa_geodety(*wlasciciel, schemat.name(), kit::db::test::surveyor_role))
          << wlasciciel->last_error();
    }
    kit::db::store serwer(schemat.open_as_surveyor(), model_projektu());
    auto czytelnik = schemat.open_as_surveyor();
    ASSERT_TRUE(czytelnik && czytelnik->exec("SET lock_timeout = '1s'"));
    std::vector<std::string> odczyty;
    zdarzenia_importu z;
    z.postep = [&](int pozycja, int maks) {
      if (pozycja < maks / 2 || !odczyty.empty()) return;
      const auto ile = kit::db::test::scalar(*czytelnik, "select count(*) from \"Obj\"");
      odczyty.push_back(kit::to_text(ile) + " " + czytelnik->last_error());
    };
    const auto w_serwera = czytaj_gml(serwer, gml, {}, z);
    ASSERT_TRUE(w_serwera.ok) << w_serwera.komunikat;
    EXPECT_EQ(odczyty, std::vector<std::string>{"0 "}) << "read during the import";
    EXPECT_EQ(w_serwera.linki_nierozwiazane.size(), w_pliku.linki_nierozwiazane.size());

    const auto a = obiekty(plik.db()), b = obiekty(serwer);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(a.size(), 100u);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "object " << i;
  }
}

}  // namespace
// --- an import into a served project killed in its middle ---

constexpr const char* k_plik_dziecka = "DIRA_IMPORT_SERWER_ZABIJ";
constexpr const char* k_schemat_dziecka = "DIRA_IMPORT_SERWER_SCHEMAT";
constexpr const char* k_potok_dziecka = "DIRA_IMPORT_SERWER_FD";

// Runs only inside the child started by the test below: another surveyor's program importing
// the file into the served project; past half the reading pass (rows sent, inside the
// import's transaction) it tells the parent through the pipe and waits there to be killed.
TEST(ZabiciePodczasImportuNaSerwer, Dziecko) {
  const char* plik = std::getenv(k_plik_dziecka);
  const char* schemat = std::getenv(k_schemat_dziecka);
  const char* potok = std::getenv(k_potok_dziecka);
  if (!plik || !schemat || !potok) GTEST_SKIP() << "child side of ZabiciePodczasImportuNaSerwer.ProjektCalyAlboNic";
  auto c = kit::db::connection::open_server(kit::db::test::test_server(), {.schema = schemat, .create = false});
  ASSERT_TRUE(c.has_value()) << c.error().text;
  kit::db::store db(std::move(*c), model_projektu());
  const int fd = std::atoi(potok);
  zdarzenia_importu z;
  z.postep = [&](int pozycja, int maks) {
    if (pozycja <= 0 || pozycja < maks / 2) return;
    const char znak = 'p';
    if (write(fd, &znak, 1) != 1) return;
    close(fd);
    test::czekaj_na_zabicie();  // the parent kills this process now
  };
  czytaj_gml(db, plik, {}, z);
}

TEST(ZabiciePodczasImportuNaSerwer, ProjektCalyAlboNic) {
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  test::temp_dir dir;
  const auto gml = test::generuj_gml(dir.path(), "egib2021", 200);
  if (gml.empty()) GTEST_SKIP() << "gen_gml.py not available";
  const auto maly = test::generuj_gml(dir.path(), "egib2021", 4);
  kit::db::test::server_schema schemat;
  std::unique_ptr<kit::db::store> db;
  {
    auto c = schemat.open();
    ASSERT_TRUE(c);
    ASSERT_TRUE(kit::db::ensure_schema(*c, model_projektu())) << c->last_error();
    db = std::make_unique<kit::db::store>(std::move(c), model_projektu());
  }
  ASSERT_TRUE(czytaj_gml(*db, maly, {}, {}).ok);
  const auto stan = [&] {
    const auto r = db->execute_list("select count(*), max(ID), sum(length(X)) from Obj");
    EXPECT_TRUE(r) << db->db().last_error();
    std::string s;
    if (r)
      for (const auto& v : r->rows[0]) s += kit::to_text(v) + " ";
    return s;
  };
  const std::string przed = stan();

  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filtr = "--gtest_filter=ZabiciePodczasImportuNaSerwer.Dziecko";
  int potok[2] = {-1, -1};
  ASSERT_EQ(pipe2(potok, O_CLOEXEC), 0);
  const std::string env_plik = std::string(k_plik_dziecka) + "=" + gml.string();
  const std::string env_schemat = std::string(k_schemat_dziecka) + "=" + schemat.name();
  const std::string env_fd = std::string(k_potok_dziecka) + "=" + std::to_string(potok[1]);
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>(filtr.c_str()), nullptr};
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const std::string* e : {&env_plik, &env_schemat, &env_fd}) envp.push_back(const_cast<char*>(e->c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t akcje;
  posix_spawn_file_actions_init(&akcje);
  posix_spawn_file_actions_adddup2(&akcje, potok[1], potok[1]);  // clears close-on-exec in the child
  pid_t pid = 0;
  const int uruchomiono = posix_spawn(&pid, exe.c_str(), &akcje, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&akcje);
  close(potok[1]);
  ASSERT_EQ(uruchomiono, 0);
  pollfd p{potok[0], POLLIN, 0};
  char znak = 0;
  const bool dotarl = poll(&p, 1, 120000) == 1 && read(potok[0], &znak, 1) == 1;
  close(potok[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(dotarl) << "the child never reached the middle of the reading pass";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it could be killed";

  // The project holds the first import only, and takes the next one whole: the dead
  // program's transaction holds no row of it.
  EXPECT_EQ(stan(), przed);
  const auto w = czytaj_gml(*db, gml, {}, {});
  ASSERT_TRUE(w.ok) << w.komunikat;
  const auto r = db->execute_list("select count(*) from Obj");
  ASSERT_TRUE(r);
  EXPECT_GT(std::get<int64_t>(r->rows[0][0]), std::stoll(przed) + 1000);
}

}  // namespace dira
