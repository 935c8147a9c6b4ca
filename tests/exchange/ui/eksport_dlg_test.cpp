/*
 * Drives the DBF, parcel-text and point-text export dialogs against a private copy of the county
 * project and checks the files, stored options and dialog state they leave. The DBF and parcel
 * dialogs start a run that ends later, so their tests pump the Qt event loop until it is over; the
 * point dialog returns its result directly. An ini file in the copy's folder carries the choices
 * from one dialog to the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>

#include "exchange/projekt_powiatu.h"
#include "exchange/ui/eksport_dbf_dlg.h"
#include "exchange/ui/eksport_dz_txt_dlg.h"
#include "exchange/ui/eksport_pkt_txt_dlg.h"
#include "kit/io/dbf.h"
#include "model/project_model.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// The dialog learns of its worker's end through the event loop, so waiting has to keep processing
// events. The wait is given up after 60 s; the condition is then evaluated once more, so a timeout
// reaches the caller's assertion as false.
template <class F>
bool czekaj(F&& gotowe) {
  QElapsedTimer t;
  t.start();
  while (!gotowe() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return gotowe();
}

/// Closes each message box the dialog opens and keeps its text.
struct odpowiedzi {
  QStringList teksty;
  QTimer zegar;
  odpowiedzi() {
    QObject::connect(&zegar, &QTimer::timeout, [this] {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        teksty << m->text();
        // The timer keeps firing inside the box's own modal loop, and accept() ends that loop;
        // without it the dialog would stay blocked on the box.
        m->accept();
      }
    });
    zegar.start(20);
  }
};

// The county project copied, so that the dialog's worker opens its own connection to it.
struct kopia_powiatu {
  // Declared before db, so the store is closed before the folder object is destroyed.
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  kopia_powiatu() {
    auto* src = test::projekt_powiatu();
    // Without a source project db stays null, which the tests assert on before they use it.
    if (!src) return;
    const auto f = dir / "p.kk5";
    src->execute("vacuum into '" + f.string() + "'");
    auto s = kit::db::store::open(f, model_projektu());
    if (s) db = std::move(*s);
  }
};

TEST(eksport_dbf_dlg, worker_writes_the_tables_and_the_dialog_keeps_its_choices) {
  kopia_powiatu k;
  ASSERT_TRUE(k.db);
  test::sesja_projektu s(k.db.get(), false);
  const auto out = k.dir / "wynik";
  fs::create_directory(out);
  const auto opcje = k.dir / "opcje.ini";
  {
    Texp_dbf_dlg dlg(*k.db, opcje);
    dlg.dir->setText(QString::fromStdString(out.string()));
    dlg.cb1->setCurrentIndex(1);
    dlg.show();
    odpowiedzi o;
    dlg.SpeedButton4Click();
    // The test has pumped no events yet: the button is already off when the slot returns.
    EXPECT_FALSE(dlg.BitBtn1->isEnabled());
    // Waits for the dialog's closing work as well as the worker: the run counts as over once the
    // button is back on and the result is Accepted.
    ASSERT_TRUE(czekaj([&] { return !dlg.trwa() && dlg.BitBtn1->isEnabled() && dlg.result() == QDialog::Accepted; }));
    EXPECT_TRUE(dlg.wynik().ok());
    // The county's longest document signatures do not fit their field: the run says so.
    ASSERT_EQ(o.teksty.size(), 1);
    EXPECT_TRUE(o.teksty[0].contains("dokumenty.dbf, pole syg")) << o.teksty[0].toStdString();
  }
  const auto t = kit::io::dbf_read(out / "dzialki.dbf", kit::io::codepage::cp1250);
  ASSERT_TRUE(t);
  // With entry 1 of cb1 chosen the header carries 0xC8, and the rows are read back as cp1250.
  EXPECT_EQ(t->language_driver, 0xC8);
  EXPECT_EQ(t->rows.size(), 27u);
  const auto o = czytaj_opcje_dbf(opcje);
  EXPECT_EQ(o.path, out.string());
  EXPECT_EQ(o.pol_dbf, 1);

  // Anuluj during the run stops it; the dialog stays open with OK enabled, nothing is left.
  const auto out2 = k.dir / "wynik2";
  fs::create_directory(out2);
  Texp_dbf_dlg dlg(*k.db, opcje);
  EXPECT_EQ(dlg.cb1->currentIndex(), 1) << "the stored code page";
  dlg.dir->setText(QString::fromStdString(out2.string()));
  dlg.rb_xls->setChecked(true);
  dlg.show();
  dlg.SpeedButton4Click();
  dlg.SpeedButton2Click();
  ASSERT_TRUE(czekaj([&] { return !dlg.trwa(); }));
  // One more pass delivers what the end of the worker left queued, so the checks below see the
  // dialog after it has handled the stop.
  QApplication::processEvents();
  EXPECT_EQ(dlg.wynik().blad, blad_eksportu::przerwany);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(dlg.BitBtn1->isEnabled());
  EXPECT_TRUE(fs::is_empty(out2));
}

TEST(eksport_txt_dlg, parcel_and_point_files) {
  kopia_powiatu k;
  ASSERT_TRUE(k.db);
  test::sesja_projektu s(k.db.get(), false);
  const auto opcje = k.dir / "opcje.ini";
  {
    Texp_dz_txt_dlg dlg(*k.db, opcje);
    dlg.dir->setText(QString::fromStdString((k.dir / "dzialki.txt").string()));
    dlg.cx_sti->setChecked(false);
    dlg.show();
    dlg.SpeedButton4Click();
    ASSERT_TRUE(czekaj([&] { return dlg.ok && !dlg.isVisible(); }));
    EXPECT_EQ(dlg.wynik().wiersze, 27);
  }
  EXPECT_FALSE(czytaj_opcje_dzialek_txt(opcje).sti);
  EXPECT_TRUE(fs::exists(k.dir / "dzialki.txt"));
  {
    // A path typed into the field is taken, the extension added as the button adds it.
    Texp_dz_txt_dlg dlg(*k.db, opcje);
    dlg.show();
    dlg.dir->setFocus();
    for (const QChar c : QString::fromStdString((k.dir / "wpisany").string())) {
      // Key code 0 is enough because QLineEdit inserts the event's text; sendEvent delivers at
      // once, so the characters arrive in order.
      QKeyEvent klawisz(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(dlg.dir, &klawisz);
    }
    EXPECT_EQ(dlg.dir->text().toStdString(), (k.dir / "wpisany").string());
    dlg.SpeedButton4Click();
    ASSERT_TRUE(czekaj([&] { return dlg.ok && !dlg.isVisible(); }));
    EXPECT_TRUE(fs::exists(k.dir / "wpisany.txt"));
  }

  Texport_txt_dlg pkt(*k.db);
  EXPECT_TRUE(pkt.cb1->isChecked() && pkt.cb2->isChecked() && pkt.cb3->isChecked() && !pkt.cb4->isChecked());
  EXPECT_TRUE(pkt.rb1->isChecked() && pkt.rb_all->isChecked() && pkt.rb_nr1->isChecked());
  pkt.rb_nr3->setChecked(true);
  ASSERT_TRUE(pkt.eksportuj(k.dir / "punkty.txt"));
  const auto tekst = test::read_file(k.dir / "punkty.txt");
  // Each CRLF holds one '\n', so the count is the number of lines.
  EXPECT_EQ(std::count(tekst.begin(), tekst.end(), '\n'), 166);
  EXPECT_TRUE(tekst.starts_with("1128\t5792277.36\t7478614.73\r\n"));
}

}  // namespace
