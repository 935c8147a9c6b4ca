// "Pobierz punkty osnowy" of the map's "Podkład": the six entries, the kind and the area each
// passes on, and the TERYT question of a project without the code.
#include "map/ui/osnowa_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "map/ui/podklady_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

using namespace dira;

// Fixture with a project of two distant points and a map view much smaller than the whole map, so
// that the two areas cannot be mistaken for each other. The download is replaced by a recorder:
// the tests trigger menu entries and compare what lands in wywolania.
class MenuOsnowy : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    // Two points far apart make the whole map; the view shows a small part of it.
    for (auto [x, y] : {std::pair{5000.0, 1000.0}, {6000.0, 3000.0}})
      m_db->update_field("Obj", punkt("Punkty", x, y), "Visible", true);
    f.resize(800, 600);
    f.show();
    QApplication::processEvents();
    f.init(m_db.get(), tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    // The view is 100 by 100 units, while the points span 2000 by 1000; the first axis is the
    // objects' Y.
    f.widgety().GIS->set_visible_extent({1400, 5400, 1500, 5500});
    // Takes the place of the real download, so no entry reaches the network.
    f.pobieranie_osnowy().zarejestruj(&f, [this](usluga_mapy&, int rodzaj, const std::string& teryt,
                                                 const kit::gis::extent& e) { wywolania.push_back({rodzaj, teryt, e}); });
  }
  void TearDown() override {
    opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  // The arguments are kept by value, because they are compared after the handler has returned.
  struct wywolanie {
    int rodzaj;
    std::string teryt;
    kit::gis::extent zakres;
  };
  std::vector<wywolanie> wywolania;
  Tgis_frame f;
};

TEST_F(MenuOsnowy, six_entries_under_two_headings) {
  auto* m = f.findChild<QMenu*>("mnu_osn");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->title(), "Pobierz punkty osnowy");
  QStringList teksty;
  // Headings are disabled actions and get a "-" in front, so one list checks the order, the texts
  // and which entries can be clicked. Separators are skipped.
  for (QAction* a : m->actions())
    if (!a->isSeparator()) teksty << (a->isEnabled() ? "" : "-") + a->text();
  EXPECT_EQ(teksty, (QStringList{"-Pobierz w zakresie całej mapy:", "pobierz osnowę poziomą i wysokościową",
                                 "pobierz osnowę poziomą", "pobierz osnowę wysokościową",
                                 "-Pobierz w zakresie widocznego obszaru okna mapy:    ",
                                 "pobierz osnowę poziomą i wysokościową", "pobierz osnowę poziomą",
                                 "pobierz osnowę wysokościową"}));
}

TEST_F(MenuOsnowy, each_entry_passes_its_kind_and_area) {
  opcje_sesji().ustaw_str(miejsce_opcji::projekt, "teryt", "0201052");
  const kit::gis::extent cala = f.widgety().GIS->full_extent(), widoczna = f.widgety().GIS->visible_extent();
  ASSERT_GT(widoczna.width(), 0);
  // Guards the test itself: with nearly equal extents the area check in the loop would prove
  // nothing.
  ASSERT_LT(widoczna.width(), cala.width() / 2);
  // Tag of the entry, then the kind it must pass on. Entries for the visible area have the kind
  // plus 10: tag 13 passes 3 and tag 3 passes 3 as well.
  const std::pair<int, int> wpisy[] = {{3, 3}, {1, 1}, {2, 2}, {13, 3}, {11, 1}, {12, 2}};
  for (auto [tag, rodzaj] : wpisy) {
    SCOPED_TRACE(tag);
    auto* a = f.findChild<QAction*>(QStringLiteral("mnu_osn_%1").arg(tag));
    ASSERT_NE(a, nullptr);
    wywolania.clear();
    a->trigger();
    ASSERT_EQ(wywolania.size(), 1u);
    EXPECT_EQ(wywolania[0].rodzaj, rodzaj);
    EXPECT_EQ(wywolania[0].teryt, "0201052");
    EXPECT_EQ(wywolania[0].zakres, tag < 11 ? cala : widoczna);
  }
}

TEST_F(MenuOsnowy, without_a_teryt_code_the_question_and_no_download) {
  int informacje = 0;
  otworz_informacje_projektu = [&informacje](QWidget*) { ++informacje; };
  QString zadane;
  for (bool tak : {false, true}) {
    // The result is brak_teryt for both answers: even after a yes the download is not resumed.
    EXPECT_EQ(mnu_osn_poz_wyzClick(f, 12, [&](const QString& t) {
                zadane = t;
                return tak;
              }),
              krok_osnowy::brak_teryt);
  }
  // The hook is global and refers to a local counter, so it must not outlive this test.
  otworz_informacje_projektu = nullptr;
  EXPECT_EQ(informacje, 1);  // only the yes opens "Informacje"
  EXPECT_EQ(zadane,
            "W bieżącym projekcie brak ustawionego numeru TERYT.\n"
            "Jest on konieczny do odszukania właściwego serwisu powiatowego do pobrania punktów osnowy\n"
            "Czy chcesz teraz wprowadzić numer TERYT?");
  EXPECT_TRUE(wywolania.empty());

  // Without a project: the no-project message only.
  int brak = 0;
  // A frame without init: the missing project is reported before the TERYT code is looked at.
  Tgis_frame bez;
  bez.zarejestruj({.brak_projektu = [&brak] { ++brak; }});
  EXPECT_EQ(mnu_osn_poz_wyzClick(bez, 3), krok_osnowy::brak_projektu);
  EXPECT_EQ(brak, 1);
  EXPECT_TRUE(wywolania.empty());
}

}  // namespace
