// The register analyses run from the template menu of the tab "Raporty" over the county's
// project through their scope dialogs into the preview.
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "../../registers/wypis/projekt_wypisu.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "model/opcje.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_klu_dlg.h"
#include "reports/ui/trap_simple_dlg.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;

/// Answers the next modal window of type D with `f`, a message box by accepting it.
template <class D, class F>
void odpowiedz(F f, int proby = 100) {
  QTimer::singleShot(50, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* d = dynamic_cast<D*>(w)) {
      f(*d);
    } else if (auto* m = dynamic_cast<QMessageBox*>(w)) {
      m->accept();
    } else if (proby > 0) {
      odpowiedz<D>(f, proby - 1);
    }
  });
}

class analizy_ramki : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    projekt = new test::projekt_wypisu({test::shared_data("gml/county-2015/poprawiony.gml")});
  }
  static void TearDownTestSuite() {
    delete projekt;
    projekt = nullptr;
  }
  void SetUp() override {
    session().Database = projekt->db();
    session().db_srv = nullptr;
    stary_dir_user = dir_user;
    stary_dir_dane = dir_dane;
    dir_user = dir.path().string() + "/";
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
    f.init2(projekt->db());
    opc_ustaw_projekt(projekt->db());
  }
  void TearDown() override {
    opc_wyczysc();
    dir_user = stary_dir_user;
    dir_dane = stary_dir_dane;
  }
  /// The program's template of that caption, from the frame's menu.
  QAction* pozycja(const QString& nazwa) {
    Q_EMIT f.menu_szablonow()->aboutToShow();
    for (QAction* a : f.menu_szablonow()->actions())
      if (a->menu())
        for (QAction* b : a->menu()->actions())
          if (b->text() == nazwa) return b;
    return nullptr;
  }
  static inline test::projekt_wypisu* projekt = nullptr;
  test::sesja_testowa sesja;
  test::temp_dir dir;
  std::string stary_dir_user, stary_dir_dane;
  Trap_frame f;
};

TEST_F(analizy_ramki, the_area_analysis_asks_its_scope_and_keeps_it_in_the_project) {
  QAction* a = pozycja("Analiza powierzchni działek");
  ASSERT_NE(a, nullptr);
  // Cancelled: no report.
  odpowiedz<Trap_simple_dlg>([](Trap_simple_dlg& d) { d.findChild<QPushButton*>("BitBtn2")->click(); });
  a->trigger();
  EXPECT_EQ(f.dokument().page_count(), 0);
  // Without a map there is no parcel layer: no report either.
  odpowiedz<Trap_simple_dlg>([](Trap_simple_dlg& d) {
    EXPECT_TRUE(d.rb_all->isChecked());
    d.rb_zaz->setChecked(true);
    d.findChild<QPushButton*>("BitBtn1")->click();
  });
  a->trigger();
  EXPECT_EQ(f.dokument().page_count(), 0);
  odpowiedz<Trap_simple_dlg>([](Trap_simple_dlg& d) {
    EXPECT_TRUE(d.rb_zaz->isChecked()) << "the last choice comes back";
    EXPECT_FALSE(d.rb_all->isChecked());
    d.findChild<QPushButton*>("BitBtn2")->click();
  });
  a->trigger();
}

}  // namespace

namespace {

TEST_F(analizy_ramki, the_list_of_persons_asks_nothing_and_shows_every_party) {
  QAction* a = pozycja("Zestawienie osób");
  ASSERT_NE(a, nullptr);
  a->trigger();
  ASSERT_GE(f.dokument().page_count(), 1);
  const QString teksty = f.dokument().texts().join("|");
  EXPECT_TRUE(teksty.contains("ZESTAWIENIE OSÓB"));
  EXPECT_TRUE(teksty.contains("GMINA LESZNO"));
  EXPECT_EQ(f.stan().trap.record_count(), 31);
}

}  // namespace

namespace {

TEST_F(analizy_ramki, the_land_use_summaries_take_their_scope_from_the_dialog) {
  QAction* a = pozycja("Zestawienie klasoużytków");
  ASSERT_NE(a, nullptr);
  odpowiedz<Trap_klu_dlg>([](Trap_klu_dlg& d) {
    EXPECT_EQ(d.cx_obr->itemText(0), "-wszystkie-");
    EXPECT_EQ(d.cx_uz->count(), 25);
    EXPECT_GT(d.cx_wl->count(), 30) << "every party offered";
    d.cx_uz->item(0)->setCheckState(Qt::Checked);  // R
    d.findChild<QPushButton*>("BitBtn1")->click();
  });
  a->trigger();
  ASSERT_GE(f.dokument().page_count(), 1);
  EXPECT_TRUE(f.dokument().texts().join("|").contains("ZESTAWIENIE KLASOUŻYTKÓW"));
  for (f.stan().trap.first(); !f.stan().trap.eof(); f.stan().trap.next())
    EXPECT_TRUE(f.stan().trap.as_text("ozn").starts_with("R ")) << f.stan().trap.as_text("ozn");
  EXPECT_GT(f.stan().trap.record_count(), 0);

  // The detailed list with the first party as owner counts his parcels only.
  QAction* b = pozycja("Szczegółowe zestawienie klasoużytków");
  ASSERT_NE(b, nullptr);
  odpowiedz<Trap_klu_dlg>([](Trap_klu_dlg& d) {
    d.cx_wl->setCurrentIndex(1);
    d.findChild<QPushButton*>("BitBtn1")->click();
  });
  b->trigger();
  EXPECT_TRUE(f.dokument().texts().join("|").contains("SZCZEGÓŁOWE ZESTAWIENIE"));
  const int z_wlascicielem = f.stan().trap.record_count();
  odpowiedz<Trap_klu_dlg>([](Trap_klu_dlg& d) { d.findChild<QPushButton*>("BitBtn1")->click(); });
  b->trigger();
  EXPECT_EQ(f.stan().trap.record_count(), 48);
  EXPECT_LT(z_wlascicielem, 48);
}

}  // namespace
