// "Pobierz numery adresowe, nazwy ulic, placów, osiedli": the kind list each choice of the
// dialog hands to the download with the visible part of the map, and opcje.ini [EMUiA] written
// on "OK" only, as Python's configparser reads it.
#include "map/ui/emuia_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>

#include "common/katalogi.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

/// [EMUiA] of the file as configparser reads it: "key=value" lines, "" without the section.
std::string sekcja_ini(const fs::path& ini) {
  QProcess p;
  // configparser lower-cases keys by default; optionxform=str keeps them as written. Without
  // interpolation a percent sign is plain text. The pairs come out in file order, so the expected
  // strings depend on the order the dialog writes them in.
  p.start("python3", {"-c",
                      "import configparser,sys\n"
                      "c=configparser.ConfigParser(interpolation=None)\n"
                      "c.optionxform=str\n"
                      "c.read(sys.argv[1],encoding='utf-8')\n"
                      "print(';'.join(k+'='+v for k,v in c.items('EMUiA')) if c.has_section('EMUiA') else '')\n",
                      QString::fromStdString(ini.string())});
  // Also taken when python3 cannot be started. The word matches no expected section, so the test
  // fails instead of passing on an empty answer.
  if (!p.waitForFinished(60000)) return "timeout";
  return p.readAllStandardOutput().trimmed().toStdString();
}

// A map frame over a small project whose address download is replaced by a callback that only
// records its arguments. The user folder is a temporary one, so the opcje.ini written by the
// dialog can be read back and never touches the real one.
class MenuAdresow : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    stary_dir_user = dir_user;
    dir_user = folder.path().string() + "/";
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // The points lie 1000 apart one way and 2000 the other, far more than the 100 x 100 window set
    // below. A download of the whole map would thus show a different extent.
    for (auto [x, y] : {std::pair{5000.0, 1000.0}, {6000.0, 3000.0}})
      m_db->update_field("Obj", punkt("Punkty", x, y), "Visible", true);
    f.resize(800, 600);
    f.show();
    QApplication::processEvents();
    f.init(m_db.get(), tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    f.widgety().GIS->set_visible_extent({1400, 5400, 1500, 5500});
    f.pobieranie_adresow().zarejestruj(&f, [this](usluga_mapy&, const std::string& wybor, const std::string& teryt,
                                                  const kit::gis::extent& e) { wywolania.push_back({wybor, teryt, e}); });
  }
  void TearDown() override {
    opcje_sesji().wyczysc();
    dir_user = stary_dir_user;
    maly_projekt::TearDown();
  }
  struct wywolanie {
    std::string wybor, teryt;
    kit::gis::extent zakres;
  };
  std::vector<wywolanie> wywolania;
  test::temp_dir folder;
  std::string stary_dir_user;
  // Declared last and so destroyed first, before the vector that its registered callback writes
  // to.
  Tgis_frame f;
};

// Plays the menu item once for each row of the table and checks the recorded call and the file
// together. All rows share one opcje.ini, so each OK has to replace every key of the row before.
TEST_F(MenuAdresow, each_choice_hands_its_kind_list_and_keeps_it_on_ok) {
  opcje_sesji().ustaw_str(miejsce_opcji::projekt, "teryt", "0201011");
  auto* a = f.findChild<QAction*>("mnu_layer_add_emuia");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(), "Pobierz numery adresowe, nazwy ulic, placów, osiedli");
  struct przypadek {
    bool nra, ulc, plc, wszystkie;
    const char* rodzaje;
    const char* ini;
  };
  // Each ticked kind adds its name and a bar, in a fixed order. "bud|" is added only when
  // wszystkie is false: the third row, nra with all points, gives "nra|", while the fourth gives
  // "ulc|plc|bud|". With nothing ticked and all points the list is empty.
  const przypadek przypadki[] = {
      {true, true, true, false, "nra|ulc|plc|bud|", "nra=1;ulc=1;plc=1;nra_all=0"},
      {false, false, false, true, "", "nra=0;ulc=0;plc=0;nra_all=1"},
      {true, false, false, true, "nra|", "nra=1;ulc=0;plc=0;nra_all=1"},
      {false, true, true, false, "ulc|plc|bud|", "nra=0;ulc=1;plc=1;nra_all=0"},
  };
  const fs::path ini = folder / "opcje.ini";
  const kit::gis::extent widoczna = f.widgety().GIS->visible_extent();
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.rodzaje);
    wywolania.clear();
    // The callback takes the user's place at the dialog; its result tells whether the dialog was
    // accepted.
    const auto k = mnu_layer_add_emuiaClick(f, [&](Temuia_dlg& d) {
      d.cx_nra->setChecked(c.nra);
      d.cx_ulc->setChecked(c.ulc);
      d.cx_plc->setChecked(c.plc);
      (c.wszystkie ? d.rb_1 : d.rb_2)->setChecked(true);
      d.BitBtn1Click();
      return true;
    });
    EXPECT_EQ(k, krok_emuia::pobrano);
    ASSERT_EQ(wywolania.size(), 1u);
    EXPECT_EQ(wywolania[0].wybor, c.rodzaje);
    EXPECT_EQ(wywolania[0].teryt, "0201011");
    EXPECT_EQ(wywolania[0].zakres, widoczna);  // the window's part, not the whole map
    EXPECT_EQ(sekcja_ini(ini), c.ini);
  }
  // The dialog opens with what was kept.
  Temuia_dlg d(ini);
  // These are the values of the table's last row, the latest written.
  EXPECT_FALSE(d.cx_nra->isChecked());
  EXPECT_TRUE(d.cx_ulc->isChecked());
  EXPECT_TRUE(d.rb_2->isChecked());
}

TEST_F(MenuAdresow, cancel_and_no_project_write_and_fetch_nothing) {
  const fs::path ini = folder / "opcje.ini";
  // Defaults of a fresh file: every kind, only the buildings' address points.
  {
    Temuia_dlg d(ini);
    EXPECT_TRUE(d.cx_nra->isChecked() && d.cx_ulc->isChecked() && d.cx_plc->isChecked());
    EXPECT_TRUE(d.rb_2->isChecked());
    EXPECT_FALSE(d.ok);
  }
  // A box is changed before cancelling, so a dialog that stored its state early would leave a file
  // behind.
  const auto k = mnu_layer_add_emuiaClick(f, [](Temuia_dlg& d) {
    d.cx_nra->setChecked(false);
    return false;  // "Anuluj"
  });
  EXPECT_EQ(k, krok_emuia::anulowano);
  EXPECT_TRUE(wywolania.empty());
  EXPECT_FALSE(fs::exists(ini));

  // This frame never gets init, so it has no project.
  Tgis_frame bez;
  int komunikaty = 0;
  powloka_mapy pw;
  pw.brak_projektu = [&komunikaty] { ++komunikaty; };
  bez.zarejestruj(pw);
  bool pokazany = false;
  // The callback would accept the dialog if it were shown, so only the project check can stop the
  // download here.
  EXPECT_EQ(mnu_layer_add_emuiaClick(bez, [&](Temuia_dlg&) { return pokazany = true; }), krok_emuia::brak_projektu);
  EXPECT_EQ(komunikaty, 1);
  EXPECT_FALSE(pokazany);
}

}  // namespace
