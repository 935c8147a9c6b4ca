// "Protokół badania KW" of the program's templates run from the tab "Raporty" over the county's
// project with a section I-O page stored for its KW: the scope dialog first (cancelled: no
// report), then the protocol with the KW and its parcels set against the register.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "../../registers/wypis/projekt_wypisu.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "kit/report/export.h"
#include "model/opcje.h"
#include "reports/ui/protokol_kw_ui.h"
#include "reports/ui/trap_frame.h"
#include "support/czekanie.h"
#include "support/pliki_pdf.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;

// Posts a poll that looks for a dialog of type D and hands it to `f`. A message box met instead is
// accepted without calling `f`, so that it does not block the run; with neither on top the poll is
// posted again until `proby` runs out. `f` is captured by copy because the timer fires after this
// function has returned.
template <class D, class F>
void odpowiedz(F f, int proby = test::proby_co(50)) {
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

TEST(ProtokolKwUi, TheScopeDialogThenTheProtocolOfTheStoredKw) {
  test::projekt_wypisu projekt({test::shared_data("gml/county-2015/poprawiony.gml")});
  // The stored page lists one parcel, 212/2, with its identifier and area. The register also has
  // 212/3, which gives the protocol a difference to show at the end of the test.
  ASSERT_TRUE(projekt.db()->execute(
      "insert into dok (typ,nazwa,opis,tag,sort) values (3,'WA1G/00000001/1','DZIAŁ I-O - OZNACZENIE NIERUCHOMOŚCI',?,1)",
      {std::string("<body><table><tr><td>Działki ewidencyjne</td></tr><tr><td>Numer działki</td><td>212/2</td></tr>"
                   "<tr><td>Identyfikator działki</td><td>143204_2.0033.212/2</td></tr><tr><td>Przyłączenie "
                   "<i>(obszar)</i></td><td>0,0967 HA</td></tr></table></body>")}));
  test::sesja_testowa sesja;
  session().Database = projekt.db();
  session().db_srv = nullptr;
  test::temp_dir dir;
  const std::string stary_user = dir_user, stare_dane = dir_dane;
  dir_user = dir.path().string() + "/";
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  Trap_frame f;
  f.init2(projekt.db());
  opcje_sesji().ustaw_projekt(projekt.db());
  QAction* a = nullptr;
  // The menu is never opened on screen, so the signal it would send is emitted by hand before its
  // entries are read.
  Q_EMIT f.menu_szablonow()->aboutToShow();
  // The templates sit one level down, in submenus. `a` stays null when no entry has the name,
  // which the assertion after the loop catches.
  for (QAction* m : f.menu_szablonow()->actions())
    if (m->menu())
      for (QAction* b : m->menu()->actions())
        if (b->text() == QString::fromUtf8("Protokół badania KW")) a = b;
  ASSERT_NE(a, nullptr);

  // The answer is queued before trigger(), which does not return until the modal dialog is closed.
  // The same order holds for the second run below.
  odpowiedz<Trap_bad_kw_dlg>([](Trap_bad_kw_dlg& d) {
    EXPECT_EQ(d.windowTitle(), "Raport badania KW");
    EXPECT_TRUE(d.rb_kw->isChecked());
    EXPECT_FALSE(d.cb_obr->isChecked());
    EXPECT_EQ(d.cx_obr->itemText(0), "-wszystkie-");
    EXPECT_GT(d.cx_obr->count(), 1) << "the project's precincts";
    d.findChild<QPushButton*>("BitBtn2")->click();
  });
  a->trigger();
  EXPECT_EQ(f.dokument().page_count(), 0) << "cancelled: no report";

  odpowiedz<Trap_bad_kw_dlg>([](Trap_bad_kw_dlg& d) { d.findChild<QPushButton*>("BitBtn1")->click(); });
  a->trigger();
  ASSERT_GT(f.dokument().page_count(), 0);
  const auto pdf = dir / "kw.pdf";
  // The text is read back from the exported PDF, so the checks cover the export as well as the
  // report.
  ASSERT_TRUE(kit::report::export_pdf(f.dokument(), pdf, {}));
  const std::string tekst = dira::test::page_text(pdf, 1);
  EXPECT_NE(tekst.find("PROTOKÓŁ BADANIA KSIĄG WIECZYSTYCH"), std::string::npos) << tekst;
  EXPECT_NE(tekst.find("WA1G/00000001/1"), std::string::npos);
  EXPECT_NE(tekst.find("143204_2.0033.212/2"), std::string::npos);
  // The stored page writes the area with a comma, 0,0967 HA; the protocol is searched for it with
  // a point.
  EXPECT_NE(tekst.find("0.0967"), std::string::npos);
  EXPECT_NE(tekst.find("143204_2.0033.212/3"), std::string::npos) << "a register parcel the page does not list";
  // There is no fixture here, so the test itself clears the session's options and puts the global
  // directories back.
  opcje_sesji().wyczysc();
  dir_user = stary_user;
  dir_dane = stare_dane;
}

}  // namespace
