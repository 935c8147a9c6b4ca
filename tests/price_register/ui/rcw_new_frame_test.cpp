// The tab "Rejestr Cen Nieruchomości" offscreen: an RCN file imported, listed and mapped, a
// map click choosing its transaction, and the working file's commands answered by the test.
#include "price_register/ui/rcw_new_frame.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>

#include <deque>

#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

const fs::path fixture = fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_2021.gml";

struct rozmowa_testu {
  std::deque<bool> odpowiedzi;
  std::deque<QString> pliki;
  QStringList pytania, informacje, toasty;
  rozmowa r() {
    rozmowa x;
    x.pytanie = [this](const QString& p) {
      pytania << p;
      const bool o = !odpowiedzi.empty() && odpowiedzi.front();
      if (!odpowiedzi.empty()) odpowiedzi.pop_front();
      return o;
    };
    x.informacja = [this](const QString& t) { informacje << t; };
    x.toast = [this](const QString& t) { toasty << t; };
    auto plik = [this](const QString&, const QString&) {
      if (pliki.empty()) return QString();
      auto p = pliki.front();
      pliki.pop_front();
      return p;
    };
    x.plik_odczytu = plik;
    x.plik_zapisu = plik;
    return x;
  }
};

QStringList wiersz(const QTableView& g, int r) {
  QStringList out;
  for (int c = 0; c < g.model()->columnCount(); ++c) out << g.model()->index(r, c).data().toString();
  return out;
}

int punkty(Trcw_new_frame& f) {
  auto* l = dynamic_cast<kit::gis::vector_layer*>(f.gis()->scene().get(u"Transakcje"));
  if (!l) return -1;
  int n = 0;
  l->for_each([&](const kit::gis::shape&) { ++n; });
  return n;
}

TEST(RcwNewFrame, AnImportedFileIsListedMappedAndChosenOnTheMap) {
  test::temp_dir dir;
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  f.resize(1200, 800);
  ASSERT_NE(f.plik(), nullptr);
  EXPECT_EQ(f.plik()->sciezka(), dir / "db1.rcn");
  EXPECT_EQ(f.grid()->model()->rowCount(), 0);
  EXPECT_EQ(punkty(f), 0);

  t.pliki = {QString::fromStdString(fixture.string())};
  f.mnu_wczytaj_gmlClick();
  EXPECT_TRUE(t.informacje.isEmpty()) << t.informacje.join("\n").toStdString();
  EXPECT_EQ(t.toasty, QStringList{"Dodano transakcji: 2"});
  ASSERT_EQ(f.grid()->model()->rowCount(), 2);
  EXPECT_EQ(wiersz(*f.grid(), 0),
            (QStringList{"1412/2023/1", "2023-03-15", "wtórny", "wolny rynek", "jednostka Samorządu Terytorialnego",
                         "Skarb Państwa", "0,00", QString("450") + QChar(0xA0) + "000,00", "141201_1.0001.123/4", "", "", "", "141201_1.0001"}));
  EXPECT_EQ(wiersz(*f.grid(), 1)[0], "1412/2023/2");
  EXPECT_EQ(wiersz(*f.grid(), 1)[3], "sprzedaż bezprzetargowa");
  EXPECT_EQ(punkty(f), 2);
  EXPECT_FALSE(fs::exists(dir / "tmp/rcn_import.kk5")) << "the reading's project is let go";

  // T2 lies at northing 510010, easting 610025: map X is the easting.
  ASSERT_TRUE(f.wybierz_na_mapie(610025, 510010));
  EXPECT_EQ(f.biezacy_id(), f.wiersze()[1].id);
  EXPECT_FALSE(f.wybierz_na_mapie(0, 0));
  EXPECT_EQ(f.biezacy_id(), f.wiersze()[1].id) << "a click on nothing leaves the focus";

  // The find box keeps the rows with the text in any column, 300 ms after the last keystroke.
  auto* szukaj = f.findChild<QLineEdit*>("szukaj");
  ASSERT_NE(szukaj, nullptr);
  szukaj->setText("bezprzetargowa");
  EXPECT_EQ(f.grid()->model()->rowCount(), 2) << "not before the pause";
  QElapsedTimer zegar;
  zegar.start();
  while (zegar.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(f.grid()->model()->rowCount(), 1);
  EXPECT_EQ(wiersz(*f.grid(), 0)[0], "1412/2023/2");
  szukaj->clear();
  zegar.restart();
  while (zegar.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(f.grid()->model()->rowCount(), 2);

  // The same file again adds nothing.
  t.pliki = {QString::fromStdString(fixture.string())};
  f.mnu_wczytaj_gmlClick();
  EXPECT_EQ(t.toasty.back(), "Dodano transakcji: 0");
  EXPECT_EQ(f.grid()->model()->rowCount(), 2);

  t.pliki = {QString::fromStdString((dir / "brak.gml").string())};
  f.mnu_wczytaj_gmlClick();
  EXPECT_EQ(t.toasty.back(), "BRAK pliku: brak.gml");
}

TEST(RcwNewFrame, TheFilesCommandsAskAndKeepTheTransactionsWhenTheyCannotWork) {
  test::temp_dir dir;
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  t.pliki = {QString::fromStdString(fixture.string()), QString::fromStdString((dir / "kopia.rcn").string())};
  f.mnu_wczytaj_gmlClick();
  f.mnu_saveClick();
  ASSERT_TRUE(fs::exists(dir / "kopia.rcn"));

  t.odpowiedzi = {false};
  f.mnu_newClick();
  EXPECT_EQ(t.pytania, QStringList{"Na pewno chcesz usunąć dane?"});
  EXPECT_EQ(f.grid()->model()->rowCount(), 2) << "No changes nothing";
  t.odpowiedzi = {true};
  f.mnu_newClick();
  EXPECT_EQ(f.grid()->model()->rowCount(), 0);
  EXPECT_EQ(punkty(f), 0);

  t.pliki = {QString::fromStdString((dir / "kopia.rcn").string())};
  f.mnu_open_rcnClick();
  EXPECT_EQ(f.grid()->model()->rowCount(), 2) << "the saved copy taken back";
  // The working file itself chosen: its transactions stay.
  t.pliki = {QString::fromStdString((dir / "db1.rcn").string())};
  f.mnu_open_rcnClick();
  EXPECT_EQ(f.grid()->model()->rowCount(), 2);
  EXPECT_TRUE(t.informacje.isEmpty()) << t.informacje.join("\n").toStdString();

  // A second program in the same folder takes the next file.
  rozmowa_testu t2;
  Trcw_new_frame drugi(dir.path(), t2.r());
  ASSERT_NE(drugi.plik(), nullptr);
  EXPECT_EQ(drugi.plik()->sciezka(), dir / "db2.rcn");
}

TEST(RcwNewFrame, AWorkingFileThatCannotBeOpenedIsToldAndItsCommandsStayOff) {
  test::temp_dir dir;
  test::write_file(dir / "db1.rcn", std::string(4096, 'x'));
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  EXPECT_EQ(f.plik(), nullptr);
  ASSERT_EQ(t.informacje.size(), 1);
  EXPECT_TRUE(t.informacje[0].contains("db1.rcn")) << t.informacje[0].toStdString();
  for (const char* n : {"mnu_new", "mnu_open_rcn", "mnu_wczytaj_gml", "mnu_save"}) {
    auto* a = f.findChild<QAction*>(n);
    ASSERT_NE(a, nullptr) << n;
    EXPECT_FALSE(a->isEnabled()) << n;
  }
  EXPECT_FALSE(f.findChild<QAction*>("mnu_wczytaj")->isEnabled()) << "the download needs the file too";
  t.odpowiedzi = {true};
  f.mnu_newClick();
  EXPECT_TRUE(t.pytania.isEmpty());
  EXPECT_EQ(test::read_file(dir / "db1.rcn"), std::string(4096, 'x'));
}

}  // namespace
}  // namespace dira
