// Two surveyors' programs, two processes, edit one served project (the test cluster of
// DIRA_PG_TEST) at once: an object both edit is stored as the first saved it and the second
// save is refused with its message, its edit kept; another object the second one edits is
// stored beside the first one's change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "editor/zapis_obiektu.h"
#include "editor_fixture.h"
#include "kit/json/doc.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"

namespace dira {
namespace {

constexpr const char* k_schemat = "DIRA_EDYCJA_SCHEMAT";
constexpr const char* k_obiekty = "DIRA_EDYCJA_OBIEKTY";  // "parcel,building"
constexpr const char* k_potoki = "DIRA_EDYCJA_FD";        // "to parent,from parent"

kontekst_edycji kontekst(kit::db::store& db) {
  kontekst_edycji k{db, test::txsd_oficjalne()};
  k.opcje = &opcje_sesji();
  k.schemat = &kodek_obj::schemat_2021();
  k.epsg = "2178";
  k.znacznik = [] { return std::string("2024-05-06T07:08:09"); };
  return k;
}

bool ustaw(stan_edytora& s, const std::string& nazwa, const std::string& v) {
  for (auto& w : s.wiersze)
    if (w.nazwa == nazwa) {
      w.wartosc = v;
      return true;
    }
  return false;
}

std::string wartosc(const stan_edytora& s, const std::string& nazwa) {
  for (const auto& w : s.wiersze)
    if (w.nazwa == nazwa) return w.wartosc;
  return "<brak>";
}

std::unique_ptr<kit::db::store> otworz(const std::string& schemat) {
  auto c = kit::db::connection::open_server(kit::db::test::surveyor_server(), {.schema = schemat, .create = false});
  if (!c) return nullptr;
  return std::make_unique<kit::db::store>(std::move(*c), model_projektu());
}

// The second surveyor's program, run only inside the child the test below starts: it opens
// the parcel, says so, waits until the first one has saved it, saves its own edit of it, then
// edits the building; it answers with one byte: bit 0 the parcel's save refused as changed
// meanwhile with the edit kept, bit 1 the building stored.
TEST(DwaProgramy, Dziecko) {
  const char* schemat = std::getenv(k_schemat);
  const char* obiekty = std::getenv(k_obiekty);
  const char* potoki = std::getenv(k_potoki);
  if (!schemat || !obiekty || !potoki) GTEST_SKIP() << "child side of DwaProgramy.JedenProjektNaSerwerze";
  const std::string o = obiekty, f = potoki;
  const int64_t dzialka = std::stoll(o), budynek = std::stoll(o.substr(o.find(',') + 1));
  const int do_rodzica = std::stoi(f), od_rodzica = std::stoi(f.substr(f.find(',') + 1));
  auto db = otworz(schemat);
  ASSERT_TRUE(db);
  const auto k = kontekst(*db);
  auto s = otworz_obiekt(k, dzialka);
  ASSERT_TRUE(ustaw(s, "dodatkoweInformacje", "od geodety B"));
  char znak = 'r';
  ASSERT_EQ(write(do_rodzica, &znak, 1), 1);
  ASSERT_EQ(read(od_rodzica, &znak, 1), 1);  // the first one saved
  const auto w = zapisz_ob(k, s, {});
  char wynik = 0;
  if (!w.ok && w.blad == blad_zapisu::zmieniony && wartosc(s, "dodatkoweInformacje") == "od geodety B") wynik |= 1;
  auto s2 = otworz_obiekt(k, budynek);
  if (ustaw(s2, "dodatkoweInformacje", "budynek od B") && zapisz_ob(k, s2, {}).ok) wynik |= 2;
  ASSERT_EQ(write(do_rodzica, &wynik, 1), 1);
}

TEST(DwaProgramy, JedenProjektNaSerwerze) {
  if (kit::db::test::test_server().empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  test::projekt_edycji p;
  if (!p.gotowy()) GTEST_SKIP() << "gen_gml.py or python3 not available";
  kit::db::test::server_schema schemat;
  const auto utworzony =
      utworz_projekt_serwera({kit::db::test::test_server(), schemat.name(), p.plik(), {kit::db::test::surveyor_role}});
  ASSERT_TRUE(utworzony.ok) << utworzony.tekst;
  const int64_t dzialka = p.pierwszy("EGB_DzialkaEwidencyjna"), budynek = p.pierwszy("EGB_Budynek");
  ASSERT_GT(dzialka, 0);
  ASSERT_GT(budynek, 0);

  int do_rodzica[2], od_rodzica[2];
  ASSERT_EQ(pipe2(do_rodzica, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(od_rodzica, O_CLOEXEC), 0);
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filtr = "--gtest_filter=DwaProgramy.Dziecko";
  const std::string e1 = std::string(k_schemat) + "=" + schemat.name();
  const std::string e2 = std::string(k_obiekty) + "=" + std::to_string(dzialka) + "," + std::to_string(budynek);
  const std::string e3 = std::string(k_potoki) + "=" + std::to_string(do_rodzica[1]) + "," + std::to_string(od_rodzica[0]);
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>(filtr.c_str()), nullptr};
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const std::string* e : {&e1, &e2, &e3}) envp.push_back(const_cast<char*>(e->c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t akcje;
  posix_spawn_file_actions_init(&akcje);
  posix_spawn_file_actions_adddup2(&akcje, do_rodzica[1], do_rodzica[1]);  // kept open in the child
  posix_spawn_file_actions_adddup2(&akcje, od_rodzica[0], od_rodzica[0]);
  pid_t pid = 0;
  const int uruchomiono = posix_spawn(&pid, exe.c_str(), &akcje, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&akcje);
  close(do_rodzica[1]);
  close(od_rodzica[0]);
  ASSERT_EQ(uruchomiono, 0);
  const auto czekaj = [&](char& znak) {
    pollfd f{do_rodzica[0], POLLIN, 0};
    return poll(&f, 1, 120000) == 1 && read(do_rodzica[0], &znak, 1) == 1;
  };

  char znak = 0;
  const bool otworzyl = czekaj(znak);
  // The first surveyor opens the same parcel after the second did, and saves first.
  bool zapisal = false;
  if (otworzyl) {
    auto db = otworz(schemat.name());
    if (db) {
      const auto k = kontekst(*db);
      auto s = otworz_obiekt(k, dzialka);
      zapisal = ustaw(s, "dodatkoweInformacje", "od geodety A") && zapisz_ob(k, s, {}).ok;
    }
  }
  znak = 'z';
  EXPECT_EQ(write(od_rodzica[1], &znak, 1), 1);
  char wynik = 0;
  const bool odpowiedzial = otworzyl && czekaj(wynik);
  close(do_rodzica[0]);
  close(od_rodzica[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(otworzyl) << "the second program never opened the parcel";
  ASSERT_TRUE(zapisal) << "the first save failed";
  ASSERT_TRUE(odpowiedzial) << "the second program gave no answer";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(wynik & 1) << "the second save over the first one's change is refused, its edit kept";
  EXPECT_TRUE(wynik & 2) << "another object edited by the second one is stored";

  auto db = otworz(schemat.name());
  ASSERT_TRUE(db);
  const auto attr = [&](int64_t id) {
    const auto r = db->retrieve("Obj", "id=?", {id}, "id,attr");
    if (!r) return std::string("<brak>");
    auto d = kit::json::doc::parse(var_txt((*r)["Attr"]));
    return json_txt("dodatkoweInformacje", d ? &*d : nullptr);
  };
  EXPECT_EQ(attr(dzialka), "od geodety A") << "the first save is kept";
  EXPECT_EQ(attr(budynek), "budynek od B");
}

}  // namespace
}  // namespace dira
