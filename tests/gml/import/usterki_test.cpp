// The faults the import must not have: duplicated or reset labels, a differential import that
// empties the project, half-done imports, short EPSG codes, new versions that lose their links.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "import_fixture.h"
#include "support/czekanie.h"
#include "support/odmowa_zapisu.h"
#include "model/import_zapis.h"
#include "model/project_model.h"

extern char** environ;

namespace dira {
namespace {

std::filesystem::path powiat() { return test::shared_data("gml/county-2015/poprawiony.gml"); }

std::string obiekt_2021(const std::string& lokalny, const std::string& wersja, const std::string& srs,
                        const std::string& dodatek = "") {
  return "<gml:featureMember><egb:EGB_Budynek><egb:idIIP><egb:lokalnyId>" + lokalny +
         "</egb:lokalnyId><egb:przestrzenNazw>PL.T</egb:przestrzenNazw><egb:wersjaId>" + wersja +
         "</egb:wersjaId></egb:idIIP><egb:startWersjaObiekt>" + wersja +
         "</egb:startWersjaObiekt>" + dodatek + "<egb:geometria><gml:Point srsName=\"" + srs +
         "\"><gml:pos>100.5 200.25</gml:pos></gml:Point></egb:geometria></egb:EGB_Budynek></gml:featureMember>\n";
}

TEST(UsterkiImportu, PonownyImportNieDublujeEtykietINieCofaEdycji) {
  test::projekt_testowy prj;
  ASSERT_TRUE(prj.importuj(powiat()).ok);
  const int etykiety = prj.ile("Typ='Etykieta'"), odnosniki = prj.ile("Typ='Odnosnik'"), wszystkie = prj.ile();
  ASSERT_GT(etykiety, 0);
  ASSERT_TRUE(prj.db().execute("update Obj set Etykieta='poprawiona' where ID=(select min(ID) from Obj where "
                               "Typ='Etykieta' and Ref<>'')"));
  const auto w = prj.importuj(powiat());
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_EQ(prj.ile("Typ='Etykieta'"), etykiety);
  EXPECT_EQ(prj.ile("Typ='Odnosnik'"), odnosniki);
  EXPECT_EQ(prj.ile("Etykieta='poprawiona'"), 1);
  // Features without an identity of their own are the only ones a second import adds.
  EXPECT_EQ(prj.ile() - wszystkie, prj.ile("GML_Id='' and Typ not in ('Etykieta','Odnosnik')") / 2);
}

TEST(UsterkiImportu, RoznicowyPustegoPlikuNieUsuwaObiektowBezZgody) {
  test::projekt_testowy prj;
  ASSERT_TRUE(prj.importuj(powiat()).ok);
  const int przed = prj.ile();
  const auto pusty = prj.katalog() / "pusty.gml";
  test::write_file(pusty, test::gml_2021(""));
  ustawienia_importu u;
  u.roznicowy = true;

  const auto bez_zgody = prj.importuj(pusty, u);
  EXPECT_FALSE(bez_zgody.ok);
  EXPECT_EQ(bez_zgody.blad, blad_importu::odmowa);
  EXPECT_FALSE(bez_zgody.komunikat.empty());
  EXPECT_EQ(prj.ile(), przed);

  int pytano = 0;
  zdarzenia_importu z;
  z.potwierdz_usuniecie = [&](int ile) {
    pytano = ile;
    return false;
  };
  EXPECT_FALSE(prj.importuj(pusty, u, z).ok);
  EXPECT_GT(pytano, 0);
  EXPECT_EQ(prj.ile(), przed);

  z.potwierdz_usuniecie = [](int) { return true; };
  const auto zgoda = prj.importuj(pusty, u, z);
  ASSERT_TRUE(zgoda.ok) << zgoda.komunikat;
  EXPECT_EQ(prj.ile("GML_Id<>'' and zGML=0"), 0);
  EXPECT_FALSE(zgoda.tdel.empty());
}

TEST(UsterkiImportu, RoznicowyListaStatusow) {
  test::projekt_testowy prj;
  const auto v1 = prj.katalog() / "v1.gml", v2 = prj.katalog() / "v2.gml";
  test::write_file(v1, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00", "EPSG:2178") +
                                      obiekt_2021("B", "2021-01-01T00:00:00", "EPSG:2178") +
                                      obiekt_2021("C", "2021-01-01T00:00:00", "EPSG:2178")));
  test::write_file(v2, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00", "EPSG:2178") +
                                      obiekt_2021("B", "2022-01-01T00:00:00", "EPSG:2178") +
                                      obiekt_2021("D", "2021-01-01T00:00:00", "EPSG:2178")));
  ASSERT_TRUE(prj.importuj(v1).ok);
  ustawienia_importu u;
  u.roznicowy = true;
  const auto w = prj.importuj(v2, u);
  ASSERT_TRUE(w.ok) << w.komunikat;
  std::map<std::string, int> status;
  for (const auto& r : log_importu(w.troz, w.tdel)) status[r.gml_id] = r.status;
  EXPECT_EQ(status, (std::map<std::string, int>{{"PL.T_A", 0}, {"PL.T_B", 2}, {"PL.T_C", 4}, {"PL.T_D", 1}}));
  EXPECT_EQ(prj.ile("GML_Id='PL.T_C'"), 0);
  EXPECT_EQ(prj.ile("GML_Id like 'PL.T_%'"), 3);
}

TEST(UsterkiImportu, UcietyPlikOdrzuconyProjektBezZmian) {
  test::projekt_testowy prj;
  const auto v1 = prj.katalog() / "v1.gml";
  test::write_file(v1, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00", "EPSG:2178")));
  ASSERT_TRUE(prj.importuj(v1).ok);
  const int przed = prj.ile();
  const std::string opcje = prj.tekst("select Opc from Opcje where Nazwa='opc'");

  const std::string caly = test::read_file(powiat());
  const auto uciety = prj.katalog() / "uciety.gml";
  test::write_file(uciety, caly.substr(0, caly.size() / 2));
  const auto w = prj.importuj(uciety);
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.blad, blad_importu::brak);
  EXPECT_FALSE(w.komunikat.empty());
  EXPECT_EQ(w.tekst_konca.find("zakończony"), std::string::npos);
  EXPECT_EQ(prj.ile(), przed);
  EXPECT_EQ(prj.tekst("select count(*) from ObjKarto"), "0");
  EXPECT_EQ(prj.tekst("select Opc from Opcje where Nazwa='opc'"), opcje);
}

TEST(UsterkiImportu, EpsgPieciocyfrowy) {
  test::projekt_testowy prj;
  const auto plik = prj.katalog() / "e.gml";
  test::write_file(plik, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00",
                                                    "http://www.opengis.net/def/crs/EPSG/0/10675")));
  const auto w = prj.importuj(plik);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.epsg, "10675");
  EXPECT_EQ(prj.tekst("select jsonget(Opc,'EPSG') from Opcje where Nazwa='opc'"), "10675");
}

TEST(UsterkiImportu, NowaWersjaZachowujePowiazania) {
  test::projekt_testowy prj;
  const auto v1 = prj.katalog() / "v1.gml", v2 = prj.katalog() / "v2.gml";
  test::write_file(v1, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00", "EPSG:2178")));
  test::write_file(v2, test::gml_2021(obiekt_2021("A", "2022-05-01T00:00:00", "EPSG:2178")));
  ASSERT_TRUE(prj.importuj(v1).ok);
  const std::string stary = prj.tekst("select ID from Obj where GML_Id='PL.T_A'");
  ASSERT_TRUE(prj.db().execute("update Obj set Redakcja=0 where ID=" + stary));
  ASSERT_TRUE(prj.db().execute("insert into Obj (Typ, Redakcja, GML_Id, Ref) values ('RED_EGBU', " + stary + ", '', '')"));
  ASSERT_TRUE(prj.db().execute("insert into Obj (Typ, Ref, GML_Id, zGML) values ('Etykieta', 'PL.T_A', '', 0)"));
  ASSERT_TRUE(prj.db().execute("insert into Dok (Nazwa, Typ, Idd) values ('skan', 1, " + stary + ")"));

  const auto w = prj.importuj(v2);
  ASSERT_TRUE(w.ok) << w.komunikat;
  const std::string nowy = prj.tekst("select ID from Obj where GML_Id='PL.T_A'");
  EXPECT_NE(nowy, stary);
  EXPECT_EQ(prj.tekst("select jsonget(Attr,'wersjaId') from Obj where ID=" + nowy), "2022-05-01T00:00:00");
  EXPECT_EQ(prj.tekst("select Redakcja from Obj where Typ='RED_EGBU'"), nowy);
  EXPECT_EQ(prj.tekst("select Redakcja from Obj where ID=" + nowy), "0");
  EXPECT_EQ(prj.tekst("select Idd from Dok"), nowy);
  EXPECT_EQ(prj.ile("Typ='Etykieta' and Ref='PL.T_A'"), 1);
  EXPECT_EQ(prj.tekst("select count(*) from ArchObj where GML_Id='PL.T_A' and zGML=2"), "1");
  // The copy is the replaced row itself.
  EXPECT_EQ(prj.tekst("select jsonget(Attr,'wersjaId') from ArchObj where GML_Id='PL.T_A'"), "2021-01-01T00:00:00");
  EXPECT_EQ(prj.tekst("select Redakcja from ArchObj where GML_Id='PL.T_A'"), "0");
}

// An archive copy that cannot be written stops the import, and nothing of it stays.
TEST(UsterkiImportu, NieudaneArchiwumZatrzymujeImport) {
  test::projekt_testowy prj;
  const auto v1 = prj.katalog() / "v1.gml", v2 = prj.katalog() / "v2.gml";
  test::write_file(v1, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00", "EPSG:2178")));
  test::write_file(v2, test::gml_2021(obiekt_2021("A", "2022-05-01T00:00:00", "EPSG:2178")));
  ASSERT_TRUE(prj.importuj(v1).ok);
  const std::string stary = prj.tekst("select ID from Obj where GML_Id='PL.T_A'");
  ASSERT_TRUE(test::odmow_zapisu(prj.db().db(), {"pelny", "insert", "ArchObj", "pelny"})) << prj.db().db().last_error();

  const auto w = prj.importuj(v2);
  EXPECT_FALSE(w.ok);
  // A server takes the archive's row in a batch, told by the next write: the stage named may be
  // a later one, the reason is the same.
  if (!test::baza_testow_na_serwerze()) EXPECT_NE(w.komunikat.find("Błąd archiwum"), std::string::npos) << w.komunikat;
  EXPECT_NE(w.komunikat.find("pelny"), std::string::npos) << w.komunikat;
  EXPECT_EQ(prj.tekst("select ID from Obj where GML_Id='PL.T_A'"), stary);
  EXPECT_EQ(prj.tekst("select jsonget(Attr,'wersjaId') from Obj where ID=" + stary), "2021-01-01T00:00:00");
}

// --- the reading and the writes overlap ---

/// A project holding one building "A", and beside it a file of `ile` buildings B0..B(ile-1): far
/// more blocks of the reading (64 KiB each) than it may hold ahead of the writes.
struct projekt_i_duzy_plik {
  test::projekt_testowy prj;
  std::filesystem::path plik = prj.katalog() / "duzy.gml";
  int przed = 0;
  std::string opcje;
  explicit projekt_i_duzy_plik(int ile) {
    const auto v1 = prj.katalog() / "v1.gml";
    test::write_file(v1, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00", "EPSG:2178")));
    EXPECT_TRUE(prj.importuj(v1).ok);
    przed = prj.ile();
    opcje = prj.tekst("select Opc from Opcje where Nazwa='opc'");
    std::string s;
    for (int i = 0; i < ile; ++i) s += obiekt_2021("B" + std::to_string(i), "2021-01-01T00:00:00", "EPSG:2178");
    test::write_file(plik, test::gml_2021(s));
  }
  void bez_zmian() {
    EXPECT_EQ(prj.ile(), przed);
    EXPECT_EQ(prj.ile("GML_Id like 'PL.T_B%'"), 0);
    EXPECT_EQ(prj.tekst("select GML_Id from Obj where Typ='EGB_Budynek'"), "PL.T_A");
    EXPECT_EQ(prj.tekst("select Opc from Opcje where Nazwa='opc'"), opcje);
  }
};

// A row the project refuses half way through the file stops the reading (which runs ahead of
// the writes) there, with the refusal's reason, and nothing of the import stays.
TEST(UsterkiImportu, OdmowaZapisuWPolowiePlikuZatrzymujeOdczytProjektBezZmian) {
  projekt_i_duzy_plik p(4000);
  ASSERT_GT(std::filesystem::file_size(p.plik), 20u * 64 * 1024);
  ASSERT_TRUE(test::odmow_zapisu(p.prj.db().db(), {"pelny", "insert", "Obj", "dysk pelny", "GML_Id", "PL.T_B2000"}))
      << p.prj.db().db().last_error();
  int ostatni_postep = 0;
  zdarzenia_importu z;
  z.postep = [&](int promile, int) { ostatni_postep = promile; };
  const auto w = p.prj.importuj(p.plik, {}, z);
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.komunikat.find("dysk pelny"), std::string::npos) << w.komunikat;
  EXPECT_NE(w.tekst_konca.find("Projekt pozostał bez zmian."), std::string::npos) << w.tekst_konca;
  if (!test::baza_testow_na_serwerze()) {
    // Rows go in several to a statement: the refusal comes with the statement of B2000.
    EXPECT_EQ(w.blad, blad_importu::odczyt);
    EXPECT_GE(w.ile, 2001);
    EXPECT_LE(w.ile, 2001 + zapis_importu::k_wiersze_na_insert);
    EXPECT_LT(ostatni_postep, 1000);
  }
  p.bez_zmian();
}

// A cancel asked while the file is read ends the reading at once: no progress after it, the
// import's message, the project as it was.
TEST(UsterkiImportu, PrzerwanieOdczytuKonczyGoOdRazuProjektBezZmian) {
  projekt_i_duzy_plik p(4000);
  bool stop = false;
  int po_przerwaniu = 0;
  zdarzenia_importu z;
  z.postep = [&](int promile, int) {
    if (stop) ++po_przerwaniu;
    if (promile >= 300) stop = true;
  };
  z.przerwij = [&] { return stop; };
  const auto w = p.prj.importuj(p.plik, {}, z);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.blad, blad_importu::przerwano);
  EXPECT_EQ(w.tekst_konca, "Import przerwany. Projekt pozostał bez zmian.");
  EXPECT_TRUE(stop);
  EXPECT_EQ(po_przerwaniu, 0);
  EXPECT_LT(w.ile, 4000);
  p.bez_zmian();
}

// With synchronous=OFF a power loss during an import could leave the project's pages half
// written with no journal on the disk. The run is one transaction, so the synced journal
// costs a few syncs per import; the connection gets its own mode back afterwards.
TEST(UsterkiImportu, DziennikZapisywanyNaDyskPodczasImportu) {
  if (test::baza_testow_na_serwerze()) GTEST_SKIP() << "the journal mode is SQLite's";
  test::projekt_testowy prj;
  const auto plik = prj.katalog() / "a.gml";
  test::write_file(plik, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00", "EPSG:2178")));
  auto tryb = [&] {
    auto s = prj.db().db().prepare("PRAGMA synchronous");
    return s.valid() && s.step() == kit::db::step_result::row ? kit::to_text(s.column(0)) : std::string("?");
  };
  prj.db().db().set_synchronous(kit::db::sync_mode::normal);
  std::vector<std::string> podczas;
  zdarzenia_importu z;
  z.postep = [&](int, int) { podczas.push_back(tryb()); };
  ASSERT_TRUE(prj.importuj(plik, {}, z).ok);
  ASSERT_FALSE(podczas.empty());
  for (const auto& t : podczas) EXPECT_EQ(t, "2") << "FULL during the reading pass";
  EXPECT_EQ(tryb(), "1") << "the connection's own mode afterwards";
}

// --- a killed import ---

constexpr const char* k_zmienna_dziecka = "DIRA_IMPORT_ZABIJ";
constexpr const char* k_zmienna_potoku = "DIRA_IMPORT_ZABIJ_FD";

// Runs only inside the child started by the test below: imports the file named by the
// variable into the project beside it; when half the file's objects are written inside the
// import's transaction it tells the parent through the pipe and waits there to be killed.
TEST(ZabiciePodczasImportu, Dziecko) {
  const char* plik = std::getenv(k_zmienna_dziecka);
  const char* potok = std::getenv(k_zmienna_potoku);
  if (!plik || !potok) GTEST_SKIP() << "child side of ZabiciePodczasImportu.ProjektCalyAlboNic";
  const std::filesystem::path gml(plik);
  const int fd = std::atoi(potok);
  zdarzenia_importu z;
  z.postep = [&](int pozycja, int maks) {
    if (pozycja <= 0 || pozycja < maks / 2) return;
    const char znak = 'p';
    if (write(fd, &znak, 1) != 1) return;
    close(fd);
    test::czekaj_na_zabicie();  // the parent kills this process now
  };
  import_gml_do_projektu(gml, gml.parent_path(), "projekt", {}, z);
}

TEST(ZabiciePodczasImportu, ProjektCalyAlboNic) {
  test::temp_dir dir;
  const auto gml = test::generuj_gml(dir.path(), "egib2021", 400);
  if (gml.empty()) GTEST_SKIP() << "gen_gml.py not available";
  const auto maly = dir / "maly.gml";
  test::write_file(maly, test::gml_2021(obiekt_2021("A", "2021-01-01T00:00:00", "EPSG:2178")));
  ASSERT_TRUE(import_gml_do_projektu(maly, dir.path(), "projekt").ok);

  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filtr = "--gtest_filter=ZabiciePodczasImportu.Dziecko";
  // The child writes one byte into the pipe when it stands inside the reading pass.
  int potok[2] = {-1, -1};
  ASSERT_EQ(pipe2(potok, O_CLOEXEC), 0);
  const std::string env = std::string(k_zmienna_dziecka) + "=" + gml.string();
  const std::string env_fd = std::string(k_zmienna_potoku) + "=" + std::to_string(potok[1]);
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>(filtr.c_str()), nullptr};
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(const_cast<char*>(env.c_str()));
  envp.push_back(const_cast<char*>(env_fd.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t akcje;
  posix_spawn_file_actions_init(&akcje);
  // The write end stays open in the child (dup2 onto itself clears close-on-exec).
  posix_spawn_file_actions_adddup2(&akcje, potok[1], potok[1]);
  pid_t pid = 0;
  const int uruchomiono = posix_spawn(&pid, exe.c_str(), &akcje, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&akcje);
  close(potok[1]);
  ASSERT_EQ(uruchomiono, 0);
  // Waits for the byte; the child's end of the pipe closing without it (it ended) is an answer too.
  pollfd p{potok[0], POLLIN, 0};
  char znak = 0;
  const bool dotarl = poll(&p, 1, 120000) == 1 && read(potok[0], &znak, 1) == 1;
  close(potok[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(dotarl) << "the child never reached the middle of the reading pass";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it could be killed";

  // The project opens and holds the first import only.
  auto db = kit::db::store::open(dir / "projekt.kk5", model_projektu());
  ASSERT_TRUE(db.has_value());
  auto n = (*db)->execute_list("select count(*), sum(GML_Id='PL.T_A') from Obj");
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->rows[0][0], kit::value(int64_t{1}));
  EXPECT_EQ(n->rows[0][1], kit::value(int64_t{1}));
  auto opc = (*db)->execute_list("select jsonget(Opc,'plik_gml') from Opcje where Nazwa='opc'");
  ASSERT_TRUE(opc.has_value());
  EXPECT_EQ(kit::to_text(opc->rows[0][0]), "maly.gml");
}

}  // namespace
}  // namespace dira
