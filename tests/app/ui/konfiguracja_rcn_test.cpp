// The main window in the price-register configuration and with a map server named, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

#include "app/ui/tmainfrm.h"
#include "common/session.h"
#include "map_service/podklady.h"
#include "model/opcje.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {
namespace {

std::vector<std::string> widoczne_zakladki(const QTabWidget& pg1) {
  std::vector<std::string> out;
  for (int i = 0; i < pg1.count(); ++i)
    if (pg1.isTabVisible(i)) out.push_back(pg1.widget(i)->objectName().toStdString());
  return out;
}

bool menu_widoczne(Tmainfrm& okno, const char* nazwa) {
  auto* m = okno.menuBar()->findChild<QMenu*>(nazwa);
  return m && m->menuAction()->isVisible();
}

class KonfiguracjaRcn : public ::testing::Test {
 protected:
  konfiguracja_okna konf() const {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    return k;
  }
  // The tab's map asks its tile service at start-up: none here, so no test reaches the network.
  void SetUp() override {
    adresy = osm_adresy;
    osm_adresy.clear();
  }
  void TearDown() override {
    osm_adresy = adresy;
    opcje_sesji().wyczysc();
  }
  std::vector<std::string> adresy;
  test::sesja_testowa sesja;
  test::temp_dir dir;
};

TEST_F(KonfiguracjaRcn, ThePriceRegisterTabStandsAloneAndTheTitleStays) {
  session().wersja_rcn = true;
  const std::string opcje = "[Wyglad]\nlegenda_fs=11\n[Opc]\nlast_db_name=/x/stary.kk5\n";
  test::write_file(dir / "opcje.ini", opcje);
  {
    Tmainfrm okno(konf());
    EXPECT_EQ(okno.windowTitle(), "DIRA.k5 wersja RCN");
    EXPECT_EQ(widoczne_zakladki(*okno.pg1()), std::vector<std::string>{"tab_rcw_new"});
    EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "tab_rcw_new");
    EXPECT_EQ(okno.pg1()->tabText(okno.pg1()->currentIndex()), "Rejestr Cen Nieruchomości");
    EXPECT_FALSE(menu_widoczne(okno, "mnu_plik"));
    EXPECT_FALSE(menu_widoczne(okno, "mnu_widok"));
    EXPECT_EQ(okno.fgis(), nullptr) << "no frame of the full program";
    ASSERT_TRUE(okno.db_open(dir / "rejestr.kk5", false));
    EXPECT_EQ(okno.windowTitle(), "DIRA.k5 wersja RCN");
    okno.close();
  }
  EXPECT_EQ(test::read_file(dir / "opcje.ini"), opcje) << "the close leaves opcje.ini as it was";
  EXPECT_TRUE(std::filesystem::exists(dir / "layout.ini"));
}

TEST_F(KonfiguracjaRcn, TheFullProgramHasNoPriceRegisterTabAndTheMakersAccountKeepsItsTitle) {
  Tmainfrm okno(konf());
  const auto tabs = widoczne_zakladki(*okno.pg1());
  EXPECT_EQ(std::count(tabs.begin(), tabs.end(), "tab_rcw_new"), 0);
  EXPECT_GT(tabs.size(), 5u);
  EXPECT_TRUE(menu_widoczne(okno, "mnu_plik"));
  EXPECT_NE(okno.fgis(), nullptr);
  session().akt_user_id = 1;
  ASSERT_TRUE(okno.db_open(dir / "a.kk5", false));
  EXPECT_EQ(okno.windowTitle(), "DIRA.k5");
}

TEST_F(KonfiguracjaRcn, TheReducedConfigurationHasNoDocumentsWhateverTheSavedLayoutShows) {
  {
    Tmainfrm pelna(konf());
    pelna.panel("pnl_dokumenty")->show();
    pelna.close();
  }
  auto k = konf();
  k.ustawienia.wersja_mini = true;
  Tmainfrm okno(k);
  EXPECT_EQ(okno.windowTitle(), "DIRA.k5 wersja mini");
  EXPECT_TRUE(okno.panel("pnl_dokumenty")->isHidden());
  const auto tabs = widoczne_zakladki(*okno.pg1());
  for (const char* brak : {"dock_atlas", "dock_rap", "tab_pkt", "dock_rcw", "tab_wfs", "dock_baza", "tab_operat"})
    EXPECT_EQ(std::count(tabs.begin(), tabs.end(), brak), 0) << brak;
}

TEST_F(KonfiguracjaRcn, TabModesPlaceTheTabsAndGiveSideTabsTheirLength) {
  Tmainfrm okno(konf());
  okno.show();
  struct przypadek {
    int tryb;
    QTabWidget::TabPosition polozenie;
    bool boczne;
  };
  for (const auto& c : {przypadek{0, QTabWidget::West, true}, przypadek{1, QTabWidget::North, false},
                        przypadek{2, QTabWidget::South, false}, przypadek{3, QTabWidget::East, true},
                        przypadek{7, QTabWidget::East, true}}) {
    SCOPED_TRACE(c.tryb);
    // A stored number that names no place leaves the tabs where they are.
    if (const auto z = zakladki_z_opcji(c.tryb)) okno.ustaw_zakladki(*z);
    QApplication::processEvents();
    EXPECT_EQ(okno.pg1()->tabPosition(), c.polozenie);
    const QRect r = okno.pg1()->tabBar()->tabRect(0);
    if (c.boczne) EXPECT_EQ(r.height(), 80);
    else EXPECT_LT(r.height(), 80);
  }
}

TEST_F(KonfiguracjaRcn, AProjectOfAMapServerIsNotOpenedAsALocalFile) {
  auto k = konf();
  k.ustawienia.serwer_dodi = adres_serwera{"mapy.example.pl", "443", true};
  Tmainfrm okno(k);
  EXPECT_FALSE(okno.db_open(dir / "zdalny.kk5", false));
  EXPECT_FALSE(okno.proj().otwarty());
  EXPECT_FALSE(std::filesystem::exists(dir / "zdalny.kk5")) << "no local file made in its place";
}

}  // namespace
}  // namespace dira
