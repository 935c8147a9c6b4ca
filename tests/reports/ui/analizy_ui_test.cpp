// The register analyses run from the template menu of the tab "Raporty" over the county's
// project through their scope dialogs into the preview.
#include <QApplication>
#include <memory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "../../registers/wypis/projekt_wypisu.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "common/konwersje.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "kit/ui/grid_view.h"
#include "reports/ui/baza_frame.h"
#include "reports/ui/trap_frame.h"
#include "common/ui/tgis_war_dlg.h"
#include "reports/ui/trap_ana_kl_dlg.h"
#include "reports/ui/trap_klu_dlg.h"
#include "reports/ui/trap_przec_dlg.h"
#include "reports/ui/trap_simple_dlg.h"
#include "support/czekanie.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;

/// Answers the next modal window of type D with `f`, a message box by accepting it, looking
/// every 50 ms (by default for as long as only a hang keeps a window away); the flag it gives
/// is cleared once it has answered or given up.
template <class D, class F>
std::shared_ptr<bool> odpowiedz(F f, int proby = test::proby_co(50), std::shared_ptr<bool> zyje = std::make_shared<bool>(true)) {
  QTimer::singleShot(50, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* d = dynamic_cast<D*>(w)) {
      *zyje = false;
      f(*d);
    } else if (auto* m = dynamic_cast<QMessageBox*>(w)) {
      *zyje = false;
      m->accept();
    } else if (proby > 0) {
      odpowiedz<D>(f, proby - 1, zyje);
    } else {
      *zyje = false;
    }
  });
  return zyje;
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
    opcje_sesji().ustaw_projekt(projekt->db());
  }
  void TearDown() override {
    opcje_sesji().wyczysc();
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

namespace {

TEST_F(analizy_ramki, the_land_use_analysis_needs_the_parcel_layer_and_keeps_its_options) {
  // No map: no dialog, no report.
  QAction* a = pozycja("Analiza klasoużytków");
  ASSERT_NE(a, nullptr);
  bool dialog = false;
  const auto odpowiada = odpowiedz<Trap_ana_kl_dlg>([&dialog](Trap_ana_kl_dlg& d) {
    dialog = true;
    d.reject();
  }, 5);
  a->trigger();
  // The answerer gives up within the test, so that it answers no later test's window.
  ASSERT_TRUE(test::czekaj_az([&] { return !*odpowiada; }));
  EXPECT_FALSE(dialog);
  EXPECT_EQ(f.dokument().page_count(), 0);

  // The defaults, a layer chosen, the options read back: in a project of its own.
  auto wlasny = kit::db::store::open(dir / "opcje.kk5", model_projektu());
  ASSERT_TRUE(wlasny);
  opcje_sesji().ustaw_projekt(wlasny->get());
  {
    Trap_ana_kl_dlg d({}, {"EGB_KonturUzytkuGruntowego", "Nowe|Uzytki"});
    EXPECT_TRUE(d.rb_1->isChecked());
    EXPECT_TRUE(d.cx_l_kl->isChecked());
    EXPECT_FALSE(d.cx_pow_kl->isChecked());
    EXPECT_EQ(d.cx_pow->value(), 100);
    EXPECT_EQ(d.ed_nowe_uz->text(), "EGB_KonturUzytkuGruntowego");
    EXPECT_EQ(d.ed_nowe_kl->text(), "EGB_KonturKlasyfikacyjny");
    // The chooser offers the sub-layer by its full name.
    QTimer::singleShot(50, [] {
      auto* w = dynamic_cast<Tgis_war_dlg*>(QApplication::activeModalWidget());
      ASSERT_NE(w, nullptr);
      w->lb1->setCurrentRow(1);
      w->findChild<QPushButton*>("btn_ok")->click();
    });
    d.findChild<QToolButton*>("ed_nowe_uz_btn")->click();
    EXPECT_EQ(d.ed_nowe_uz->text(), "Nowe|Uzytki");
    d.rb_2->setChecked(true);
    d.cx_pow_kl->setChecked(true);
    d.cx_pow->setValue(25);
    d.findChild<QPushButton*>("BitBtn1")->click();
    EXPECT_TRUE(d.ok);
    const auto o = d.opcje();
    EXPECT_EQ(o.warstwy.uz, "Nowe|Uzytki");
    EXPECT_EQ(o.prog, 25);
  }
  // The layers stay in the project (the checks are the user's, on the account server).
  Trap_ana_kl_dlg d({}, {});
  EXPECT_EQ(d.ed_nowe_uz->text(), "Nowe|Uzytki");
}

TEST_F(analizy_ramki, the_dictionary_editor_sorts_edits_and_stores_on_ok) {
  std::vector<klasa_slownika> tslo{{"R", "", "IIIa"}, {"B", "R", "IVa"}, {"Ls", "", ""}};
  Trap_slo_uz_dlg d(tslo);
  ASSERT_EQ(d.grid->rowCount(), 3);
  EXPECT_EQ(d.grid->item(0, 0)->text(), "B");
  EXPECT_EQ(d.licznik->text(), "1 z 3");
  d.grid->item(2, 2)->setText("IIIb");
  d.findChild<QToolButton*>("btn_dodaj")->click();
  d.grid->item(3, 0)->setText("dr");
  d.szukaj->setText("Ls");
  EXPECT_TRUE(d.grid->isRowHidden(0));
  EXPECT_FALSE(d.grid->isRowHidden(1));
  std::vector<klasa_slownika> zapisany;
  d.zapisz = [&zapisany](const std::vector<klasa_slownika>& v) {
    zapisany = v;
    return true;
  };
  d.findChild<QPushButton*>("BitBtn1")->click();
  EXPECT_TRUE(d.ok);
  const std::vector<klasa_slownika> oczekiwany{{"B", "R", "IVa"}, {"Ls", "", ""}, {"R", "", "IIIb"}, {"dr", "", ""}};
  EXPECT_EQ(zapisany, oczekiwany);
  EXPECT_EQ(tslo, oczekiwany);
}

}  // namespace

namespace {

TEST_F(analizy_ramki, the_intersection_report_says_what_it_lacks_and_lists_the_selection) {
  QAction* a = pozycja("Raport przecięć");
  ASSERT_NE(a, nullptr);
  QStringList warstwy;
  // The layer list: working and redaction layers left out, "Moje notatki" always there.
  {
    Trap_przec_dlg d({"EGB_Budynek", "red_EGB", "RED_x", "Moje notatki", "select_b"});
    for (int i = 0; i < d.cx_war->count(); ++i) warstwy << d.cx_war->itemText(i);
    EXPECT_EQ(warstwy, (QStringList{"EGB_Budynek", "Moje notatki"}));
    EXPECT_TRUE(d.rb1->isChecked());
  }
  // A layer scope without a layer: the warning and no report.
  auto tekst = std::make_shared<QString>();
  QTimer::singleShot(50, [tekst] {
    auto* d = dynamic_cast<Trap_przec_dlg*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->rb_war->setChecked(true);
    QTimer::singleShot(100, [tekst] {
      if (auto* m = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *tekst = m->text();
        m->accept();
      }
    });
    d->findChild<QPushButton*>("BitBtn1")->click();
  });
  a->trigger();
  EXPECT_EQ(*tekst, "Brak wybranej warstwy!");
  EXPECT_EQ(f.dokument().page_count(), 0);
  // The selected object scope without a selected object.
  *tekst = "";
  QTimer::singleShot(50, [tekst] {
    auto* d = dynamic_cast<Trap_przec_dlg*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    QTimer::singleShot(100, [tekst] {
      if (auto* m = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *tekst = m->text();
        m->accept();
      }
    });
    d->findChild<QPushButton*>("BitBtn1")->click();
  });
  a->trigger();
  EXPECT_TRUE(tekst->startsWith("Przed uruchomieniem tej opcji zaznacz obiekt")) << tekst->toStdString();
  EXPECT_EQ(f.dokument().page_count(), 0);
}

}  // namespace

namespace {

TEST_F(analizy_ramki, the_object_browser_loads_shows_and_edits_the_current_object) {
  Tbaza_frame b;
  std::vector<std::pair<int64_t, bool>> pokazane;
  std::vector<int64_t> edytowane;
  b.pokaz_na_mapie = [](int64_t) { return false; };
  b.pokazany = [&](int64_t id, bool na_mapie) { pokazane.emplace_back(id, na_mapie); };
  b.edytor_gml = [&](QWidget*, int64_t id) { edytowane.push_back(id); };
  // Before "Wczytaj" the grid is empty and the commands do nothing.
  b.init(projekt->db());
  b.mnu_pokazClick();
  b.mnu_editClick();
  EXPECT_TRUE(pokazane.empty());
  EXPECT_TRUE(edytowane.empty());
  // Loaded by the first account: the window's title stays the program's, with no load time.
  b.setWindowTitle("DIRA.k5");
  const int konto = session().akt_user_id;
  session().akt_user_id = 1;
  b.findChild<QAction*>("mnu_zaladuj")->trigger();
  session().akt_user_id = konto;
  EXPECT_EQ(b.windowTitle(), "DIRA.k5");
  const auto n = projekt->db()->execute_list("select count(*) from obj where typ not in ('Etykieta','Odnosnik')");
  EXPECT_EQ(b.tbaza().record_count(), var_int(n->rows.at(0).at(0)));
  EXPECT_EQ(b.view_baza()->model()->headerData(0, Qt::Horizontal).toString(), "Obiekt");
  const int64_t id = b.view_baza()->focused_key();
  ASSERT_GT(id, 0);
  b.findChild<QAction*>("mnu_pokaz")->trigger();
  b.findChild<QAction*>("mnu_edit")->trigger();
  EXPECT_EQ(pokazane, (std::vector<std::pair<int64_t, bool>>{{id, false}}));
  EXPECT_EQ(edytowane, std::vector<int64_t>{id});
}

}  // namespace
