// The import window: what it tells the user at the end of a run.

#include "gml/ui/tgml_read_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

/// Shows the window and waits for its run to end, with a bound only a hang reaches.
bool przebieg(dira::Tgml_read_dlg& dlg) {
  dlg.show();
  QElapsedTimer zegar;
  zegar.start();
  while (!dlg.zakonczony() && zegar.elapsed() < 60'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return dlg.zakonczony();
}

TEST(OknoImportu, AFileThatCannotBeReadIsReportedOnceInPolishWithItsLine) {
  dira::test::temp_dir dir;
  const auto projekt = dir / "p.kk5";
  ASSERT_TRUE(kit::db::store::open(projekt, dira::model_projektu()).has_value());
  const std::string tekst = dira::test::read_file(dira::test::shared_data("gml/egib2015-parcels/221101_1.0001.733.gml"));
  const auto plik = dir / "uciety.gml";
  dira::test::write_file(plik, tekst.substr(0, tekst.size() / 2));

  // Message boxes the window might show are recorded and closed.
  std::vector<QString> okienka;
  QTimer straz;
  QObject::connect(&straz, &QTimer::timeout, [&] {
    if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      okienka.push_back(m->text());
      m->close();
    }
  });
  straz.start(20);

  dira::Tgml_read_dlg dlg(nullptr, 0);
  dlg.file_name = plik;
  dlg.projekt = projekt;
  ASSERT_TRUE(przebieg(dlg));
  dira::test::zdarzenia_biezace();

  EXPECT_FALSE(dlg.wynik().ok);
  EXPECT_TRUE(okienka.empty()) << okienka.front().toStdString();
  const std::string pokazany = dlg.tekst().toStdString();
  EXPECT_EQ(pokazany, dlg.wynik().tekst_konca);
  // Polish, with the line, once.
  const auto wiersz = pokazany.find("wiersz ");
  ASSERT_NE(wiersz, std::string::npos) << pokazany;
  EXPECT_EQ(pokazany.find("wiersz ", wiersz + 1), std::string::npos) << pokazany;
  for (const char* angielski : {"line", "no element", "unclosed", "token"})
    EXPECT_EQ(pokazany.find(angielski), std::string::npos) << pokazany;
  EXPECT_TRUE(dlg.isVisible()) << "the window waits for Zamknij";
}

// One file of several imported in one go: its window closes at the end whatever happened (the
// outcomes of all are shown once after the last), so a series does not wait for a "Zamknij"
// per file; the file's own window, alone, waits as above.
TEST(OknoImportu, AWindowOfASeriesClosesByItselfEvenForAFailedFileOrTheAdmin) {
  dira::test::temp_dir dir;
  const auto projekt = dir / "p.kk5";
  ASSERT_TRUE(kit::db::store::open(projekt, dira::model_projektu()).has_value());
  const std::string tekst = dira::test::read_file(dira::test::shared_data("gml/egib2015-parcels/221101_1.0001.733.gml"));
  dira::test::write_file(dir / "uciety.gml", tekst.substr(0, tekst.size() / 2));
  dira::test::write_file(dir / "caly.gml", tekst);
  for (const char* plik : {"uciety.gml", "caly.gml"}) {
    SCOPED_TRACE(plik);
    dira::Tgml_read_dlg dlg(nullptr, 0);
    dlg.file_name = dir / plik;
    dlg.projekt = projekt;
    dlg.admin = true;
    dlg.w_serii = true;
    ASSERT_TRUE(przebieg(dlg));
    QElapsedTimer zegar;
    zegar.start();
    while (dlg.isVisible() && zegar.elapsed() < 60'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.wynik().ok, std::string(plik) == "caly.gml");
    EXPECT_FALSE(dlg.tekst().isEmpty());
  }
}

// The admin's count and time of the labelling of a 2021 file come in the import window, which
// waits for them at the end: the main window's title stays the program's.
TEST(OknoImportu, TheAdminReadsTheLabellingTimeInTheWindowNotInTheMainTitle) {
  dira::test::temp_dir dir;
  const auto projekt = dir / "p.kk5";
  ASSERT_TRUE(kit::db::store::open(projekt, dira::model_projektu()).has_value());
  const auto gml = dir / "egib.gml";
  const auto tool = dira::test::shared_dir() / "tools" / "gen_gml.py";
  const std::string cmd = "python3 '" + tool.string() + "' --quiet --model egib2021 --parcels 4 --seed 5 --epsg 2178 --out '" +
                          gml.string() + "'";
  if (!fs::exists(tool) || std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no generator";
  QWidget glowne;
  glowne.setWindowTitle("DIRA.k5");
  dira::Tgml_read_dlg dlg(&glowne, 0);
  dlg.file_name = gml;
  dlg.projekt = projekt;
  dlg.admin = true;
  // Narrow, as the window stands with a larger font: the end text wraps into several lines.
  dlg.resize(240, dlg.height());
  ASSERT_TRUE(przebieg(dlg));
  dira::test::zdarzenia_biezace();
  ASSERT_TRUE(dlg.wynik().ok) << dlg.wynik().tekst_konca;
  EXPECT_EQ(glowne.windowTitle(), "DIRA.k5");
  EXPECT_TRUE(dlg.isVisible()) << "the admin's window waits for Zamknij";
  const QString t = dlg.tekst();
  EXPECT_TRUE(t.startsWith(QString::fromStdString(dlg.wynik().tekst_konca))) << t.toStdString();
  EXPECT_TRUE(t.contains("\nCzas etykiet - ile: ")) << t.toStdString();
  // The end text is read whole: the window is tall enough for every line it wraps into.
  auto* napis = dlg.findChild<QLabel*>();
  ASSERT_NE(napis, nullptr);
  dira::test::zdarzenia_biezace();
  EXPECT_GE(napis->height(), napis->heightForWidth(napis->width())) << dlg.height();
}

// The window grows to list the references that found no object; standing near the right edge
// of the screen, it stays within the screen (as a 1680-pixel one) whole.
TEST(OknoImportu, AWindowGrownForItsListStaysOnTheScreen) {
  dira::test::temp_dir dir;
  const auto projekt = dir / "p.kk5";
  ASSERT_TRUE(kit::db::store::open(projekt, dira::model_projektu()).has_value());
  dira::Tgml_read_dlg dlg(nullptr, 0);
  dlg.file_name = dira::test::shared_data("gml/egib2015-parcels/221101_1.0001.733.gml");
  dlg.projekt = projekt;
  ASSERT_NE(dlg.screen(), nullptr);
  const QRect ekran = dlg.screen()->availableGeometry();
  dlg.move(ekran.right() - 450, ekran.top() + 40);
  ASSERT_TRUE(przebieg(dlg));
  ASSERT_TRUE(dlg.wynik().ok) << dlg.wynik().komunikat;
  ASSERT_FALSE(dlg.linki().isEmpty()) << "the file's references to boundary points it lacks";
  EXPECT_TRUE(ekran.contains(dlg.frameGeometry())) << dlg.frameGeometry().x() << "+" << dlg.frameGeometry().width()
                                                   << " on " << ekran.width();
  EXPECT_GT(dlg.width(), 419);
}

}  // namespace
