// The batch run's rules without a window or a process: the argument checks, which project it
// works in, what it deletes and what it refuses, the import's outcome and the exit code, the
// default password; and the forced password change of the interactive start.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "app/import_gml.h"
#include "app/projekt.h"
#include "app/start.h"
#include "app/wsad.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/io/dbf.h"
#include "kit/io/files.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

const fs::path& dzialki() {
  static const fs::path p = test::shared_data("gml/egib2015-parcels/221101_1.0001.34_6.gml");
  return p;
}

int dzialek(const fs::path& projekt) {
  auto db = kit::db::store::open(projekt, model_projektu());
  if (!db) return -1;
  const auto n = (*db)->execute_list("select count(*) from Obj where Typ='EGB_DzialkaEwidencyjna'");
  return n ? static_cast<int>(std::get<int64_t>(n->rows[0][0])) : -1;
}


TEST(Wsad, TheArgumentsAreCheckedSourceFirst) {
  test::temp_dir dir;
  test::write_file(dir / "a.gml", "<x/>");
  const struct {
    const char* name;
    std::string s, d;
    stan_wsadu stan;
    std::string komunikat;
  } cases[] = {
      {"both there", (dir / "a.gml").string(), dir.path().string(), stan_wsadu::ok, ""},
      {"no source", (dir / "b.gml").string(), dir.path().string(), stan_wsadu::brak_zrodla,
       "Brak pliku źródłowego \"" + (dir / "b.gml").string() + "\" (parametr -s)"},
      {"source is a folder", dir.path().string(), dir.path().string(), stan_wsadu::brak_zrodla, ""},
      {"both missing: the source is named", "", "", stan_wsadu::brak_zrodla, ""},
      {"no folder", (dir / "a.gml").string(), (dir / "x").string(), stan_wsadu::brak_katalogu,
       "Brak katalogu docelowego \"" + (dir / "x").string() + "\" (parametr -d)"},
      {"folder is a file", (dir / "a.gml").string(), (dir / "a.gml").string(), stan_wsadu::brak_katalogu, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    przelaczniki p;
    p.s = c.s;
    p.d = c.d;
    const auto w = sprawdz_argumenty_wsadu(p);
    EXPECT_EQ(w.stan, c.stan);
    EXPECT_EQ(w.kod_wyjscia(), c.stan == stan_wsadu::ok ? 0 : 1);
    if (!c.komunikat.empty()) EXPECT_EQ(komunikat_wsadu(w), c.komunikat);
  }
}

// -exp names what the run does: a value it does not know, or an export of the program's menus
// that a batch run does not do, ends the run before anything is opened, with its reason.
TEST(Wsad, AnExpValueTheBatchRunDoesNotDoIsRefusedWithItsReason) {
  test::temp_dir dir;
  test::write_file(dir / "a.gml", "<x/>");
  const struct {
    const char* exp;
    stan_wsadu stan;
    std::string komunikat;
  } cases[] = {
      {"dbf", stan_wsadu::ok, ""},
      {"Shp2", stan_wsadu::ok, ""},
      {"XLS", stan_wsadu::ok, ""},
      {"GML", stan_wsadu::eksport_poza_wsadem,
       "Eksport GML nie jest dostępny w trybie wsadowym (parametr -exp); dostępne: DBF, XLS, SHP, SHP2. Eksport GML "
       "wykonaj w programie."},
      {"FOO", stan_wsadu::nieznany_eksport,
       "Nieznany rodzaj eksportu \"FOO\" (parametr -exp); dostępne: DBF, XLS, SHP, SHP2."},
      {"xlsx", stan_wsadu::nieznany_eksport,
       "Nieznany rodzaj eksportu \"xlsx\" (parametr -exp); dostępne: DBF, XLS, SHP, SHP2."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exp);
    przelaczniki p;
    p.s = (dir / "a.gml").string();
    p.d = dir.path().string();
    p.exp = c.exp;
    const auto w = sprawdz_argumenty_wsadu(p);
    EXPECT_EQ(w.stan, c.stan);
    EXPECT_EQ(w.kod_wyjscia(), c.stan == stan_wsadu::ok ? 0 : 1);
    EXPECT_EQ(komunikat_wsadu(w), c.komunikat);
  }
}

TEST(Wsad, OnlyTheProgramsOwnNumberedProjectsAreItsTemporaries) {
  test::temp_dir dir, inny;
  const struct {
    const char* name;
    fs::path plik;
    bool wlasny;
  } cases[] = {
      {"batch project", dir / "exp_tmp3.kk5", true},
      {"GML without a project", dir / "beznazwy12.kk5", true},
      {"no number", dir / "exp_tmp.kk5", false},
      {"not a number", dir / "exp_tmp1a.kk5", false},
      {"another extension", dir / "exp_tmp1.kk5.bak", false},
      {"a user's project", dir / "dzialki.kk5", false},
      {"another folder", inny / "exp_tmp1.kk5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wlasny_plik_tymczasowy(c.plik, dir.path()), c.wlasny);
  }
}

TEST(Wsad, TheTemporaryProjectPassesOverOneAnotherRunHoldsAndTakesAnAbandonedOne) {
  test::temp_dir dir;
  EXPECT_EQ(projekt_tymczasowy_wsadu(dir.path()), dir / "exp_tmp1.kk5");
  test::write_file(dir / "exp_tmp1.kk5", "cudzy");
  const auto blokada = kit::io::file_lock::acquire(dir / "exp_tmp1.kk5");
  ASSERT_TRUE(blokada.has_value());
  test::write_file(dir / "exp_tmp2.kk5", "porzucony");  // left by an earlier run
  EXPECT_EQ(projekt_tymczasowy_wsadu(dir.path()), dir / "exp_tmp2.kk5");
  EXPECT_EQ(test::read_file(dir / "exp_tmp1.kk5"), "cudzy");
  EXPECT_FALSE(fs::exists(dir / "exp_tmp2.kk5")) << "the abandoned one is deleted";
}

/// A batch run over a real project object and the real import, as the window lends them.
class Uruchomienie : public ::testing::Test {
 protected:
  void TearDown() override {
    m_projekt.new_ui();
    opcje_sesji().wyczysc();
  }
  wynik_wsadu uruchom(przelaczniki p) {
    if (p.d.empty()) p.d = dir.path().string();
    srodowisko_wsadu s;
    s.dir_user = dir_user;
    s.serwer = serwer;
    s.otworz = [this](const fs::path& plik) {
      otwarte.push_back(plik);
      return m_projekt.db_open(plik);
    };
    s.importuj = [this](const zadanie_importu& z) {
      zadania.push_back(z);
      return wczytaj_gml(m_projekt, z, {});
    };
    s.projekt = [this] { return m_projekt.Database(); };
    s.zamknij = [this] { m_projekt.new_ui(); };
    auto w = uruchom_wsad(p, s);
    m_projekt.new_ui();
    return w;
  }
  static przelaczniki z(const fs::path& zrodlo) {
    przelaczniki p;
    p.s = zrodlo.string();
    return p;
  }
  test::sesja_testowa sesja;
  test::temp_dir dir;
  fs::path dir_user = dir / "uzytkownik";
  kit::db::rest_client* serwer = nullptr;
  std::vector<fs::path> otwarte;
  std::vector<zadanie_importu> zadania;

 private:
  projekt m_projekt;
};

TEST_F(Uruchomienie, AGmlGoesIntoTheTemporaryProjectOrTheOneTNames) {
  // Another run still holds the first temporary project; an earlier one left the second.
  test::write_file(dir_user / "exp_tmp1.kk5", "cudzy");
  const auto blokada = kit::io::file_lock::acquire(dir_user / "exp_tmp1.kk5");
  ASSERT_TRUE(blokada.has_value());
  test::write_file(dir_user / "exp_tmp2.kk5", "porzucony");
  auto w = uruchom(z(dzialki()));
  EXPECT_EQ(w.stan, stan_wsadu::ok) << komunikat_wsadu(w);
  EXPECT_EQ(w.kod_wyjscia(), 0);
  EXPECT_EQ(test::read_file(dir_user / "exp_tmp1.kk5"), "cudzy");
  EXPECT_GT(dzialek(dir_user / "exp_tmp2.kk5"), 0) << "the free one is taken again";

  auto p = z(dzialki());
  p.t = (dir / "wynik.kk5").string();
  p.xy = "1";
  p.rcn = "1";
  w = uruchom(p);
  EXPECT_EQ(w.stan, stan_wsadu::ok) << komunikat_wsadu(w);
  EXPECT_EQ(otwarte.back(), dir / "wynik.kk5");
  ASSERT_EQ(zadania.size(), 2u);
  EXPECT_FALSE(zadania[0].zamien_xy || zadania[0].rcw || zadania[0].wlacz_rcn || zadania[0].roznicowy);
  EXPECT_TRUE(zadania[1].zamien_xy && zadania[1].rcw && zadania[1].wlacz_rcn);
  EXPECT_FALSE(zadania[1].roznicowy);
}

TEST_F(Uruchomienie, DashPRebuildsOnlyTheProgramsOwnIdleProjects) {
  fs::create_directories(dir_user);
  const struct {
    const char* name;
    fs::path plik;
    bool trzymany;
    stan_wsadu stan;
  } cases[] = {
      {"a new file", dir / "nowy.kk5", false, stan_wsadu::ok},
      {"a user's existing project", dir / "cudzy.kk5", false, stan_wsadu::projekt_istnieje},
      {"an abandoned temporary", dir_user / "exp_tmp7.kk5", false, stan_wsadu::ok},
      {"a temporary another run holds", dir_user / "exp_tmp8.kk5", true, stan_wsadu::projekt_istnieje},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool byl = c.plik.filename() != "nowy.kk5";
    if (byl) test::write_file(c.plik, "stary");
    std::optional<kit::io::file_lock> blokada;
    if (c.trzymany) blokada = kit::io::file_lock::acquire(c.plik).value();
    auto p = z(dzialki());
    p.p = c.plik.string();
    p.t = (dir / "t.kk5").string();  // -p wins over -t
    otwarte.clear();
    const auto w = uruchom(p);
    EXPECT_EQ(w.stan, c.stan) << komunikat_wsadu(w);
    if (c.stan == stan_wsadu::ok) {
      EXPECT_EQ(otwarte, std::vector<fs::path>{c.plik});
      EXPECT_GT(dzialek(c.plik), 0);
    } else {
      EXPECT_TRUE(otwarte.empty());
      EXPECT_EQ(test::read_file(c.plik), "stary");
      EXPECT_EQ(komunikat_wsadu(w), "Plik projektu \"" + c.plik.string() + "\" już istnieje (parametr -p)");
    }
  }
}

TEST_F(Uruchomienie, AFailedImportOrOpeningEndsWithItsMessageAndAProjectSourceIsOnlyOpened) {
  fs::create_directories(dir_user);
  const auto projekt = dir / "p.kk5";
  auto p = z(dzialki());
  p.t = projekt.string();
  ASSERT_EQ(uruchom(p).stan, stan_wsadu::ok);
  const int przed = dzialek(projekt);

  // A file cut short inside a feature: the import fails and the project stays as it was.
  const std::string tekst = test::read_file(dzialki());
  test::write_file(dir / "uciety.gml", tekst.substr(0, tekst.size() * 2 / 3));
  p.s = (dir / "uciety.gml").string();
  auto w = uruchom(p);
  EXPECT_EQ(w.stan, stan_wsadu::blad_importu);
  EXPECT_EQ(w.kod_wyjscia(), 1);
  EXPECT_TRUE(komunikat_wsadu(w).starts_with("Nie udało się wczytać pliku GML \"" + p.s + "\": ")) << komunikat_wsadu(w);
  EXPECT_GT(w.szczegoly.size(), 0u);
  EXPECT_EQ(dzialek(projekt), przed);

  // A project the run makes for a file it cannot import goes again: a new -p file, a new -t
  // file, a temporary project.
  for (const bool temp : {false, true}) {
    auto q = z(dir / "uciety.gml");
    if (!temp) q.p = (dir / "nowy_p.kk5").string();
    w = uruchom(q);
    EXPECT_EQ(w.stan, stan_wsadu::blad_importu);
    if (!temp) EXPECT_FALSE(fs::exists(dir / "nowy_p.kk5"));
    if (!temp) EXPECT_FALSE(fs::exists(dir / "nowy_p.kk5-journal"));
  }
  {
    std::vector<std::string> zostaly;
    for (const auto& e : fs::directory_iterator(dir_user)) zostaly.push_back(e.path().filename().string());
    EXPECT_TRUE(zostaly.empty()) << zostaly.front();
  }
  p.t = (dir / "nowy_t.kk5").string();
  EXPECT_EQ(uruchom(p).stan, stan_wsadu::blad_importu);
  EXPECT_FALSE(fs::exists(dir / "nowy_t.kk5"));

  // A project as the source (any case of ".kk5") is opened, nothing imported.
  test::write_file(dir / "zrodlo.KK5", "");
  zadania.clear();
  w = uruchom(z(dir / "zrodlo.KK5"));
  EXPECT_EQ(w.stan, stan_wsadu::ok);
  EXPECT_EQ(otwarte.back(), dir / "zrodlo.KK5");
  EXPECT_TRUE(zadania.empty());

  // A project that cannot be opened names itself.
  test::write_file(dir / "zly.kk5", std::string(4096, 'x'));
  w = uruchom(z(dir / "zly.kk5"));
  EXPECT_EQ(w.stan, stan_wsadu::brak_dostepu);
  EXPECT_EQ(komunikat_wsadu(w), komunikat_otwarcia(wynik_otwarcia::nie_projekt, dir / "zly.kk5"));
}

// The program's own batch run builds no window (this binary has no QApplication: a widget
// would abort it): what the run comes to goes to standard error and becomes the exit code, a
// project that cannot be opened is told by the opening and by the outcome, and a run with
// -rudivi 1 (a served project in the settings) works in its project file as any other, writing
// the parcel layer beside the register tables.
TEST_F(Uruchomienie, TheProgramsBatchRunNeedsNoWindowAndTellsOnStandardError) {
  fs::create_directories(dir_user / "tmp");
  test::write_file(dir_user / "tmp" / "stary.txt", "z poprzedniego uruchomienia");
  struct przypadek {
    const char* nazwa;
    fs::path zrodlo, projekt;
    bool rudivi;
    int kod;
    std::string blad;
    bool caly;  ///< the whole text, else a part of it
  };
  const fs::path zly = dir / "zly.kk5";
  test::write_file(zly, std::string(4096, 'x'));
  const std::string nie_projekt = komunikat_otwarcia(wynik_otwarcia::nie_projekt, zly);
  const przypadek przypadki[] = {
      // The file's references to boundary points it does not hold are the run's notes.
      {"a GML into -t", dzialki(), dir / "w.kk5", false, 0, ": punktGranicyDzialki → ", false},
      {"a project that is none", zly, {}, false, 1, nie_projekt + "\n" + nie_projekt + "\n", true},
      {"with -rudivi 1", dzialki(), dir / "m.kk5", true, 0, ": punktGranicyDzialki → ", false},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    auto p = z(c.zrodlo);
    p.d = dir.path().string();
    p.t = c.projekt.string();
    p.exp = "DBF";
    if (c.rudivi) p.rudivi = "1";
    std::ostringstream err;
    auto* stary = std::cerr.rdbuf(err.rdbuf());
    const int kod = wykonaj_wsad(p, dir_user);
    std::cerr.rdbuf(stary);
    EXPECT_EQ(kod, c.kod);
    if (c.caly) EXPECT_EQ(err.str(), c.blad);
    else EXPECT_NE(err.str().find(c.blad), std::string::npos) << err.str();
  }
  EXPECT_GT(dzialek(dir / "w.kk5"), 0);
  EXPECT_TRUE(fs::exists(dir / "dzialki.dbf")) << "the export ran";
  EXPECT_EQ(dzialek(dir / "m.kk5"), dzialek(dir / "w.kk5"));
  EXPECT_TRUE(fs::exists(dir / "egb_dzialki.shp")) << "the parcel layer of a -rudivi run";
  EXPECT_FALSE(fs::exists(dir_user / "tmp" / "stary.txt")) << "the per-user tmp folder is emptied";
}

// -exp DBF / XLS: the register export into -d with the stored code page, old files replaced
// without a question, the folder stored; a folder whose files another program holds fails.
TEST_F(Uruchomienie, TheRegisterExportWritesIntoTheFolderOrSaysWhyNot) {
  fs::create_directories(dir_user);
  test::write_file(dir_user / "opcje.ini", "[DBF]\nPol_dbf=1\nPath=/stary\n");
  const auto wynik = dir / "wynik";
  fs::create_directories(wynik);
  test::write_file(wynik / "dzialki.dbf", "stary");
  auto p = z(dzialki());
  p.d = wynik.string();
  p.exp = "dbf";
  auto w = uruchom(p);
  EXPECT_EQ(w.stan, stan_wsadu::ok) << komunikat_wsadu(w);
  EXPECT_EQ(w.kod_wyjscia(), 0);
  const std::string dbf = test::read_file(wynik / "dzialki.dbf");
  ASSERT_GT(dbf.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(dbf[29]), 0xC8) << "the stored code page (EEurope-1250)";
  EXPECT_TRUE(fs::exists(wynik / "lokale.dbf"));
  const std::string opcje = test::read_file(dir_user / "opcje.ini");
  EXPECT_NE(opcje.find("Path=" + wynik.string()), std::string::npos);

  p.exp = "XLS";
  w = uruchom(p);
  EXPECT_EQ(w.stan, stan_wsadu::ok) << komunikat_wsadu(w);
  EXPECT_EQ(test::read_file(wynik / "dzialki.xlsx").substr(0, 2), "PK");

  // Held by another program: nothing is replaced and the run says so.
  test::write_file(wynik / ".~lock.dzialki.xlsx#", "x");
  w = uruchom(p);
  EXPECT_EQ(w.stan, stan_wsadu::blad_eksportu);
  EXPECT_EQ(w.kod_wyjscia(), 1);
  EXPECT_TRUE(komunikat_wsadu(w).starts_with("Eksport nie powiódł się: ")) << komunikat_wsadu(w);

  // A value the run does not know opens nothing, writes nothing and ends with its reason.
  for (const char* exp : {"ABC", "GML"}) {
    p.exp = exp;
    p.d = (dir / "pusty").string();
    fs::create_directories(p.d);
    otwarte.clear();
    w = uruchom(p);
    EXPECT_NE(w.stan, stan_wsadu::ok) << exp;
    EXPECT_EQ(w.kod_wyjscia(), 1);
    EXPECT_TRUE(otwarte.empty());
    EXPECT_TRUE(fs::is_empty(p.d));
  }
}

// The county file in a batch run: every building reaches budynki.dbf, and the references the
// import found no object for are told with the run's notes, one line each.
TEST_F(Uruchomienie, TheCountyRunTellsTheReferencesWithoutATarget) {
  fs::create_directories(dir_user);
  const auto wynik = dir / "powiat";
  fs::create_directories(wynik);
  auto p = z(test::shared_data("gml/county-2015/poprawiony.gml"));
  p.d = wynik.string();
  p.exp = "DBF";
  const auto w = uruchom(p);
  ASSERT_EQ(w.stan, stan_wsadu::ok) << komunikat_wsadu(w);
  EXPECT_TRUE(w.uwagi.starts_with("Powiązania bez obiektu docelowego w projekcie: 7\n")) << w.uwagi;
  EXPECT_NE(w.uwagi.find("dzialkaZabudowanaBudynkiem → PL.PZGiK.179.EGiB_9b8dbb4a-aa16-4e4c-88d2-a1b96f19b612"),
            std::string::npos);
  EXPECT_EQ(w.uwagi.find("c67f831f"), std::string::npos) << "parcel 211/5 is found by its identifier";
  const std::string bud = test::read_file(wynik / "budynki.dbf");
  ASSERT_GT(bud.size(), 8u);
  EXPECT_EQ(static_cast<unsigned char>(bud[4]), 15) << "records of budynki.dbf";
}

// The batch example of the documentation, run twice: the second run builds the -p project it
// made again (a user's own project stays refused); a -t project that holds the file already
// ends with the reason.
TEST_F(Uruchomienie, TheDocumentedExampleRunsTwiceAndARepeatedFileSaysWhy) {
  fs::create_directories(dir_user);
  const auto wynik = dir / "wyniki";
  fs::create_directories(wynik);
  auto p = z(dzialki());
  p.exp = "DBF";
  p.d = wynik.string();
  p.p = (wynik / "powiat.kk5").string();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const auto w = uruchom(p);
    EXPECT_EQ(w.stan, stan_wsadu::ok) << komunikat_wsadu(w);
    EXPECT_GT(dzialek(wynik / "powiat.kk5"), 0);
    EXPECT_TRUE(projekt_z_wsadu(wynik / "powiat.kk5"));
  }
  EXPECT_FALSE(projekt_z_wsadu(wynik / "dzialki.dbf"));
  EXPECT_FALSE(projekt_z_wsadu(wynik / "brak.kk5"));
  EXPECT_FALSE(fs::exists(wynik / "brak.kk5"));

  // The same file once more into the project -t names: not imported twice, and said why.
  auto t = z(dzialki());
  t.t = (wynik / "powiat.kk5").string();
  const auto w = uruchom(t);
  EXPECT_EQ(w.stan, stan_wsadu::blad_importu);
  EXPECT_EQ(komunikat_wsadu(w), "Nie udało się wczytać pliku GML \"" + dzialki().string() + "\": " +
                                    msg_plik_juz_wczytany(dzialki().filename().string(), wynik / "powiat.kk5"));

  // A project the user works in (built through -t, not -p) is never rebuilt by -p.
  auto moj = z(dzialki());
  moj.t = (dir / "moj.kk5").string();
  ASSERT_EQ(uruchom(moj).stan, stan_wsadu::ok);
  EXPECT_FALSE(projekt_z_wsadu(dir / "moj.kk5"));
  moj.p = moj.t;
  EXPECT_EQ(uruchom(moj).stan, stan_wsadu::projekt_istnieje);
  EXPECT_GT(dzialek(dir / "moj.kk5"), 0);
}

// -exp SHP2: each layer of -war as an SHP file named after it in -d; names that are no layer,
// or that would lead out of the folder, write nothing outside it; nothing at all is a failure.
TEST_F(Uruchomienie, TheLayerExportWritesEachLayerOfWarIntoTheFolder) {
  fs::create_directories(dir_user);
  test::write_file(dir_user / "opcje.ini", "[opc]\nexp_shp_utf8=1\n");
  const auto wynik = dir / "warstwy";
  fs::create_directories(wynik);
  auto p = z(dzialki());
  p.d = wynik.string();
  p.exp = "shp2";
  p.war = "EGB_DzialkaEwidencyjna; ../../poza ;BrakWarstwy";
  p.grupyrej = "1";
  auto w = uruchom(p);
  EXPECT_EQ(w.stan, stan_wsadu::ok) << komunikat_wsadu(w);
  EXPECT_TRUE(fs::exists(wynik / "EGB_DzialkaEwidencyjna.shp"));
  EXPECT_EQ(test::read_file(wynik / "EGB_DzialkaEwidencyjna.cpg"), "UTF-8");
  EXPECT_TRUE(fs::exists(wynik / "EGB_DzialkaEwidencyjna.prj"));
  EXPECT_NE(test::read_file(wynik / "EGB_DzialkaEwidencyjna.dbf").find("grupa_rej"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "poza.shp"));
  // Without -grupyrej the parcel file loses the group with the other presentation fields.
  p.grupyrej.clear();
  EXPECT_EQ(uruchom(p).stan, stan_wsadu::ok);
  EXPECT_EQ(test::read_file(wynik / "EGB_DzialkaEwidencyjna.dbf").find("grupa_rej"), std::string::npos);

  p.war = "BrakWarstwy";
  w = uruchom(p);
  EXPECT_EQ(w.stan, stan_wsadu::blad_eksportu);
  EXPECT_EQ(w.kod_wyjscia(), 1);
  EXPECT_NE(komunikat_wsadu(w).find("-war"), std::string::npos) << komunikat_wsadu(w);
}

// -exp SHP: the county's parcels with their parties in dzialki_shp.shp (-grupyrej 1 keeps
// the groups it works out first); DBF with -rudivi 1 adds the parcel layer; a project without
// parcels writes nothing and fails.
TEST_F(Uruchomienie, TheParcelShpWithOwnersAndTheRudiviParcelLayer) {
  fs::create_directories(dir_user);
  const auto wynik = dir / "shp";
  fs::create_directories(wynik);
  auto p = z(test::shared_data("gml/county-2015/poprawiony.gml"));
  p.d = wynik.string();
  p.exp = "SHP";
  p.grupyrej = "1";
  auto w = uruchom(p);
  ASSERT_EQ(w.stan, stan_wsadu::ok) << komunikat_wsadu(w);
  EXPECT_EQ(test::read_file(wynik / "dzialki_shp.cpg"), "1250");
  EXPECT_TRUE(fs::exists(wynik / "dzialki_shp.prj"));
  auto t = kit::io::dbf_read(wynik / "dzialki_shp.dbf", kit::io::codepage::cp1250);
  ASSERT_TRUE(t);
  std::vector<std::string> pola;
  for (const auto& f : t->fields) pola.push_back(f.name);
  EXPECT_EQ(pola, (std::vector<std::string>{"OBREB", "IDD", "PEW", "NAZWA", "TYP", "UDZIAL", "RODZ_PR", "grupa_rej"}));
  std::set<std::string> idd, grupy;
  for (const auto& r : t->rows) {
    idd.insert(kit::to_text(r[1]));
    grupy.insert(kit::to_text(r[7]));
  }
  EXPECT_EQ(idd.size(), 27u) << "every parcel, at least as its owner's record";
  EXPECT_GT(t->rows.size(), 27u) << "a record per party";
  EXPECT_FALSE(grupy.count("") && grupy.size() == 1) << "the groups worked out for the file";

  p.grupyrej.clear();
  ASSERT_EQ(uruchom(p).stan, stan_wsadu::ok);
  t = kit::io::dbf_read(wynik / "dzialki_shp.dbf", kit::io::codepage::cp1250);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->fields.size(), 7u) << "no grupa_rej without -grupyrej 1";

  // DBF with -rudivi 1: the parcel layer beside the register tables.
  p.exp = "DBF";
  p.rudivi = "1";
  ASSERT_EQ(uruchom(p).stan, stan_wsadu::ok);
  const auto warstwa = kit::io::dbf_read(wynik / "egb_dzialki.dbf", kit::io::codepage::cp1250);
  ASSERT_TRUE(warstwa);
  EXPECT_EQ(warstwa->rows.size(), 27u);
  EXPECT_TRUE(fs::exists(wynik / "egb_dzialki.shp"));

  // A project without parcels.
  const auto pusty = dir / "pusty.kk5";
  ASSERT_TRUE(kit::db::store::open(pusty, model_projektu()));
  auto q = z(pusty);
  q.d = (dir / "nic").string();
  fs::create_directories(q.d);
  q.exp = "shp";
  w = uruchom(q);
  EXPECT_EQ(w.stan, stan_wsadu::blad_eksportu);
  EXPECT_EQ(w.kod_wyjscia(), 1);
  EXPECT_EQ(komunikat_wsadu(w), "Eksport nie powiódł się: projekt nie ma działek na mapie");
  EXPECT_TRUE(fs::is_empty(q.d));
}

/// The in-process account server with an account signed in on its first (default) password.
class Konto : public ::testing::Test {
 protected:
  void SetUp() override {
    ustawienia_programu u;
    u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
    m_polaczenie = polacz_z_serwerem(u, dir.path());
    ASSERT_TRUE(m_polaczenie.klient);
    ASSERT_TRUE(m_polaczenie.klient->sign_in("Admin", "pierwsze"));
  }
  kit::db::rest_client& klient() { return *m_polaczenie.klient; }
  test::temp_dir dir;

 private:
  polaczenie_serwera m_polaczenie;
};

TEST_F(Konto, ABatchRunSignsInOnlyWithARememberedLoginAndSaysHowToRememberOne) {
  test::temp_dir uzytkownik;
  // Nothing remembered.
  auto w = zaloguj_wsad(klient(), uzytkownik.path());
  EXPECT_EQ(w.stan, logowanie_wsadu::brak_zapamietanego);
  // A remembered token signs in (issued once the default password is gone).
  ASSERT_EQ(zmien_haslo(klient(), "pierwsze", "haslo-nowe-1"), zmiana_hasla::zmienione);
  const std::string token = pobierz_token(klient(), "haslo-nowe-1");
  ASSERT_FALSE(token.empty());
  ASSERT_TRUE(zapisz_zapamietane(uzytkownik.path(), {true, "Admin", token}));
  w = zaloguj_wsad(klient(), uzytkownik.path());
  EXPECT_EQ(w.stan, logowanie_wsadu::zalogowano);
  EXPECT_EQ(w.dane.login, "Admin");
  // A token the server does not know.
  ASSERT_TRUE(zapisz_zapamietane(uzytkownik.path(), {true, "Admin", "nieznany-token"}));
  EXPECT_EQ(zaloguj_wsad(klient(), uzytkownik.path()).stan, logowanie_wsadu::odrzucone);

  for (const auto stan : {logowanie_wsadu::brak_zapamietanego, logowanie_wsadu::odrzucone}) {
    const auto t = komunikat_logowania_wsadu(stan);
    EXPECT_TRUE(t.starts_with(msg_blad_logowania_wsad)) << t;
    EXPECT_NE(t.find("\"zapamiętaj mnie\""), std::string::npos) << t;
    EXPECT_NE(t.find("uruchom program"), std::string::npos) << t;
  }
  EXPECT_NE(komunikat_logowania_wsadu(logowanie_wsadu::brak_zapamietanego),
            komunikat_logowania_wsadu(logowanie_wsadu::odrzucone));
  EXPECT_EQ(komunikat_logowania_wsadu(logowanie_wsadu::zalogowano), "");
}

TEST_F(Konto, TheDefaultPasswordIsAskedForUntilAChangeWentThroughAndRefusedInABatch) {
  // A batch run: refused at once, no question.
  EXPECT_TRUE(wymus_zmiane_hasla(klient(), {}).odmowa);

  // Interactive: declined twice, then changed.
  int pytania = 0;
  const auto w = wymus_zmiane_hasla(klient(), [&] {
    return ++pytania == 3 && zmien_haslo(klient(), "pierwsze", "nowe-haslo") == zmiana_hasla::zmienione;
  });
  EXPECT_EQ(pytania, 3);
  EXPECT_FALSE(w.odmowa);
  ASSERT_TRUE(w.konto.has_value());
  EXPECT_FALSE(w.konto->haslo_domyslne);
  EXPECT_EQ(konto_glowne(konto_info{.id = 5}, 5), 5) << "a main account owns its own records";
  EXPECT_EQ(konto_glowne(konto_info{.id = 5, .main_user = 3}, 5), 3) << "a sub-account's are its main account's";
  EXPECT_EQ(konto_glowne(std::nullopt, 7), 7);

  // Changed already: nobody is asked, a batch run goes on.
  EXPECT_FALSE(wymus_zmiane_hasla(klient(), [&] { return ++pytania > 0; }).odmowa);
  EXPECT_EQ(pytania, 3);
  EXPECT_FALSE(wymus_zmiane_hasla(klient(), {}).odmowa);
}

TEST_F(Konto, ABatchRunOnADefaultPasswordStopsBeforeItOpensAnything) {
  test::temp_dir robocze;
  opcje_sesji().ustaw_serwer(&klient());
  srodowisko_wsadu s;
  s.dir_user = robocze.path();
  s.serwer = &klient();
  bool otwarto = false;
  s.otworz = [&](const fs::path&) {
    otwarto = true;
    return wynik_otwarcia::otwarty;
  };
  przelaczniki p;
  p.s = dzialki().string();
  p.d = robocze.path().string();
  const auto w = uruchom_wsad(p, s);
  opcje_sesji().wyczysc();
  EXPECT_EQ(w.stan, stan_wsadu::haslo_domyslne);
  EXPECT_EQ(komunikat_wsadu(w), "Hasło konta wymaga zmiany: uruchom program i zmień hasło.");
  EXPECT_FALSE(otwarto);
}

}  // namespace
}  // namespace dira
