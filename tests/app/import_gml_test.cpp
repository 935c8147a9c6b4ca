// The shell around the GML import: the settings it hands over, what it takes back after an
// import, sharing the project file with the import window's worker, and the program's batch
// run importing a file end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "app/import_gml.h"
#include "app/projekt.h"
#include "app/start.h"
#include "app/ustawienia.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/io/process.h"
#include "model/opcje.h"
#include "model/etykiety_reguly.h"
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

/// The first part of a file, cut inside a feature.
fs::path uciety(const fs::path& plik, const fs::path& folder) {
  const std::string tekst = test::read_file(plik);
  const auto wy = folder / ("uciety_" + plik.filename().string());
  test::write_file(wy, tekst.substr(0, tekst.size() * 2 / 3));
  return wy;
}

std::map<std::string, int> klasy(kit::db::store& db) {
  std::map<std::string, int> out;
  if (auto r = db.execute_list("select Typ, count(*) from Obj group by Typ"))
    for (const auto& row : r->rows) out[kit::to_text(row[0])] = static_cast<int>(std::get<int64_t>(row[1]));
  return out;
}

std::map<std::string, int> klasy(const fs::path& projekt) {
  auto db = kit::db::store::open(projekt, model_projektu());
  if (!db) return {};
  return klasy(**db);
}

/// A row written through a second connection to the project file.
bool zapis_obok(const fs::path& projekt, const std::string& typ) {
  auto drugi = kit::db::store::open(projekt, model_projektu());
  return drugi && (*drugi)->execute("insert into Obj (Typ) values ('" + typ + "')");
}

class ImportWPowloce : public ::testing::Test {
 protected:
  void TearDown() override {
    ustaw_importer_gml({});
    p.new_ui();
    opcje_sesji().wyczysc();
  }
  test::sesja_testowa sesja;
  test::temp_dir dir;
  projekt p;
};

TEST_F(ImportWPowloce, SettingsComeFromTheTaskAndTheProjectOptions) {
  ASSERT_EQ(p.db_open(dir / "u.kk5"), wynik_otwarcia::otwarty);
  session().opcje_usera.wsp_etykiet = 1.4;
  auto u = ustawienia_z_opcji({"a.gml", true, true, false});
  EXPECT_TRUE(u.rcw);
  EXPECT_TRUE(u.roznicowy);
  EXPECT_FALSE(u.zamien_xy);
  EXPECT_DOUBLE_EQ(u.k_etykiet, 1.4);
  EXPECT_EQ(u.wsp_etykiet, "1.15");
  // The project's own switch swaps the coordinates even without -xy.
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "imp_gml_zamien_xy", 1));
  EXPECT_TRUE(ustawienia_z_opcji({"a.gml"}).zamien_xy);
}

TEST(UstawieniaImportu, StartValuesHoldUntilTheUsersOptionsAreRead) {
  // A batch run imports before it reads the user's options: the start values are the ones it
  // works with (a label text the object carries is kept, labels at scale 1.0).
  const kontekst swiezy;
  EXPECT_TRUE(swiezy.gml_etyk);
  EXPECT_DOUBLE_EQ(swiezy.opcje_usera.wsp_etykiet, 1.0);
  EXPECT_TRUE(ustawienia_etykiet_z(swiezy).gml_etyk);
}

TEST(UstawieniaImportu, TheTextCapComesFromTheProgramSettings) {
  test::temp_dir dane;
  EXPECT_EQ(max_tekst_importu(dane / "dirak5.ini"), size_t{64} << 20) << "no dirak5.ini: the default";
  test::write_file(dane / "dirak5.ini", "[Import]\nmax_tekst_mb=5\n");
  EXPECT_EQ(max_tekst_importu(dane / "dirak5.ini"), size_t{5} << 20);
  // The shipped file names the default too.
  EXPECT_EQ(max_tekst_importu(fs::path(DIRA_SOURCE_DIR) / "data" / "dirak5.ini"), size_t{64} << 20);
}

TEST_F(ImportWPowloce, ASuccessfulImportHandsItsOptionsGenerationAndLabelScaleToTheSession) {
  ASSERT_EQ(p.db_open(dir / "i.kk5"), wynik_otwarcia::otwarty);
  session().schemat = &kodek_obj::schemat_2021();
  session().opcje_usera.wsp_etykiet = 3.0;
  const auto w = wczytaj_gml(p, {dzialki()}, {});
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_FALSE(kodek(session()).gml2021()) << "a 2015 file";
  ASSERT_TRUE(w.wsp_etykiet.has_value()) << "the project's first import";
  EXPECT_DOUBLE_EQ(session().opcje_usera.wsp_etykiet, *w.wsp_etykiet);
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "plik_gml", ""), dzialki().filename().string());
  EXPECT_FALSE(opcje_sesji().czytaj_bool(miejsce_opcji::projekt, "RCW", true));
  EXPECT_GT(klasy(*p.Database())["EGB_DzialkaEwidencyjna"], 0);
  EXPECT_FALSE(zapis_obok(dir / "i.kk5", "obcy")) << "the import leaves the project locked as it found it";
}

TEST_F(ImportWPowloce, AFailedImportLeavesProjectAndSessionAsTheyWere) {
  ASSERT_EQ(p.db_open(dir / "f.kk5"), wynik_otwarcia::otwarty);
  ASSERT_TRUE(wczytaj_gml(p, {dzialki()}, {}).ok);
  const auto przed = klasy(*p.Database());
  const std::string pliki = opcje_sesji().czytaj_str(miejsce_opcji::projekt, "plik_gml", "");
  session().schemat = &kodek_obj::schemat_2021();
  session().opcje_usera.wsp_etykiet = 3.0;
  bool po_imporcie = false;
  interfejs_importu ui;
  ui.po_imporcie = [&] { po_imporcie = true; };

  const auto w = wczytaj_gml(p, {uciety(dzialki(), dir.path())}, ui);
  EXPECT_FALSE(w.ok);
  EXPECT_FALSE(w.komunikat.empty());
  EXPECT_FALSE(po_imporcie);
  EXPECT_EQ(klasy(*p.Database()), przed);
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "plik_gml", ""), pliki);
  EXPECT_TRUE(kodek(session()).gml2021());
  EXPECT_DOUBLE_EQ(session().opcje_usera.wsp_etykiet, 3.0);
}

TEST_F(ImportWPowloce, AFileOpenedWithoutAProjectReplacesTheTemporaryProjectOnlyWhenItsImportSucceeded) {
  const fs::path dir_user = dir / "uzytkownik";
  fs::create_directories(dir_user);
  const auto tymczasowe = [&] {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir_user))
      if (e.path().extension() == ".kk5") n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  ASSERT_TRUE(wczytaj_gml_bezposrednio(p, dir_user, {dzialki()}, {}).ok);
  ASSERT_EQ(p.plik(), dir_user / "beznazwy1.kk5");
  const auto przed = klasy(*p.Database());
  ASSERT_GT(przed.count("EGB_DzialkaEwidencyjna"), 0u);

  // A file that cannot be read: the open temporary project and its objects stay, no new file.
  bool po_imporcie = false;
  interfejs_importu ui;
  ui.po_imporcie = [&] { po_imporcie = true; };
  const auto zly = wczytaj_gml_bezposrednio(p, dir_user, {uciety(dzialki(), dir.path())}, ui);
  EXPECT_FALSE(zly.ok);
  EXPECT_NE(zly.tekst_konca.find("Projekt pozostał bez zmian"), std::string::npos) << zly.tekst_konca;
  EXPECT_FALSE(po_imporcie);
  ASSERT_TRUE(p.otwarty());
  EXPECT_EQ(p.plik(), dir_user / "beznazwy1.kk5");
  EXPECT_EQ(klasy(*p.Database()), przed);
  EXPECT_EQ(tymczasowe(), std::vector<std::string>{"beznazwy1.kk5"});

  // A good one: the new project opens and the earlier temporary one goes.
  const auto dobry = wczytaj_gml_bezposrednio(p, dir_user, {dzialki()}, ui);
  ASSERT_TRUE(dobry.ok) << dobry.komunikat;
  EXPECT_TRUE(po_imporcie);
  EXPECT_EQ(p.plik(), dir_user / "beznazwy2.kk5");
  EXPECT_EQ(klasy(*p.Database()), przed);
  EXPECT_EQ(tymczasowe(), std::vector<std::string>{"beznazwy2.kk5"});
}

TEST_F(ImportWPowloce, TheImportWindowsWorkerMayWriteOnlyWhileTheProjectIsShared) {
  ASSERT_EQ(p.db_open(dir / "w.kk5"), wynik_otwarcia::otwarty);
  auto pisz = [&](const char* typ) { return zapis_obok(dir / "w.kk5", typ); };
  EXPECT_FALSE(pisz("przed")) << "an open project is locked for other connections";
  {
    udostepniony_projekt u(*p.Database());
    EXPECT_TRUE(pisz("w_trakcie"));
  }
  EXPECT_EQ(klasy(*p.Database())["w_trakcie"], 1) << "the project connection sees the worker's rows";
  EXPECT_FALSE(pisz("po")) << "the lock is taken back";
}

// --- the program itself ---

/// An environment of its own for the program: data and documents folders in a temporary
/// folder, no display, and a remembered login of an account whose password was changed.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "QT_QPA_PLATFORM"}) {
      const char* v = std::getenv(n);
      m_env.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("XDG_DATA_HOME", (dir / "dane").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (dir / "dokumenty").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "konfiguracja").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path dir_user = dir / "dane" / "DODI_k5";
    fs::create_directories(dir_user);
    fs::create_directories(dir / "dokumenty");

    const auto ust = czytaj_ustawienia(fs::path(DIRAK5_EXE).parent_path(), dir_user, false);
    auto polaczenie = polacz_z_serwerem(ust, dir_user);
    ASSERT_TRUE(polaczenie.klient);
    // The built-in account's first password (docs/app.md); a batch run refuses a default one.
    ASSERT_TRUE(polaczenie.klient->sign_in("Admin", "dirak5"));
    ASSERT_EQ(zmien_haslo(*polaczenie.klient, "dirak5", "haslo-testowe"), zmiana_hasla::zmienione);
    token = pobierz_token(*polaczenie.klient, "haslo-testowe");
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(zapisz_zapamietane(dir_user, {true, "Admin", token}));
  }
  void TearDown() override {
    for (const auto& [n, v] : m_env) {
      if (v) setenv(n.c_str(), v->c_str(), 1);
      else unsetenv(n.c_str());
    }
  }
  /// A batch run that imports into the project and writes the register tables into a folder
  /// of their own.
  kit::io::run_result importuj(const fs::path& gml, const fs::path& projekt) {
    const fs::path tabele = projekt.parent_path() / "tabele";
    fs::create_directories(tabele);
    return kit::io::run(DIRAK5_EXE, {"-exp", "DBF", "-s", gml.string(), "-d", tabele.string(), "-t", projekt.string()},
                        std::chrono::minutes(2), true);
  }
  test::temp_dir dir;
  std::string token;  ///< the remembered sign-in of the account

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_env;
};

// The one test that starts the program: the batch run's rules themselves are tested without a
// process in wsad_test.cpp; this checks that the program wires them (sign-in, import, exit
// codes and messages on stderr, the window never needed).
TEST_F(Program, BatchRunImportsTheFileAndFailsLoudlyOnACutShortOne) {
  const fs::path wyniki = dir / "wyniki";
  fs::create_directories(wyniki);
  const fs::path plik_projektu = wyniki / "projekt.kk5";

  // Without a remembered sign-in the run says how to remember one and writes nothing.
  const fs::path dir_user = dir / "dane" / "DODI_k5";
  ASSERT_TRUE(zapisz_zapamietane(dir_user, {false, "", ""}));
  const auto bez_logowania = importuj(dzialki(), plik_projektu);
  ASSERT_TRUE(bez_logowania.started);
  EXPECT_EQ(bez_logowania.exit_code, 1);
  EXPECT_NE(bez_logowania.err.find(msg_blad_logowania_wsad), std::string::npos) << bez_logowania.err;
  EXPECT_NE(bez_logowania.err.find("zapamiętaj mnie"), std::string::npos) << bez_logowania.err;
  EXPECT_FALSE(fs::exists(plik_projektu));
  ASSERT_TRUE(zapisz_zapamietane(dir_user, {true, "Admin", token}));

  const auto r = importuj(dzialki(), plik_projektu);
  ASSERT_TRUE(r.started);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto zaimportowane = klasy(plik_projektu);
  {
    // The same file imported here gives the same objects.
    projekt wzor;
    ASSERT_EQ(wzor.db_open(dir / "wzor.kk5"), wynik_otwarcia::otwarty);
    ASSERT_TRUE(wczytaj_gml(wzor, {dzialki()}, {}).ok);
    EXPECT_EQ(zaimportowane, klasy(*wzor.Database()));
    wzor.new_ui();
    opcje_sesji().wyczysc();
  }
  EXPECT_GT(zaimportowane.count("EGB_DzialkaEwidencyjna") ? zaimportowane.at("EGB_DzialkaEwidencyjna") : 0, 0);
  {
    // A batch run saves nothing of its own at the end: no map layer options in the project.
    auto s = kit::db::store::open(plik_projektu, model_projektu());
    ASSERT_TRUE(s.has_value());
    const auto opc = (*s)->one_field_value("Opcje", "Opc", "nazwa=?", {kit::value(std::string("opc"))});
    ASSERT_TRUE(opc.has_value());
    EXPECT_EQ(kit::to_text(*opc).find("EGB_DzialkaEwidencyjna_active"), std::string::npos) << kit::to_text(*opc);
  }

  const auto zle = importuj(uciety(dzialki(), dir.path()), plik_projektu);
  ASSERT_TRUE(zle.started);
  EXPECT_NE(zle.exit_code, 0);
  EXPECT_NE(zle.err.find("Nie udało się wczytać pliku GML"), std::string::npos) << zle.err;
  EXPECT_EQ(klasy(plik_projektu), zaimportowane) << "the project is left as it was";
}

}  // namespace
}  // namespace dira
