// The tab "Rejestr Cen Nieruchomości" offscreen: an RCN file imported, listed and mapped, a
// map click choosing its transaction, and the working file's commands answered by the test.
#include "price_register/ui/rcw_new_frame.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QTableView>
#include <QToolBar>

#include <atomic>
#include <deque>
#include <tuple>

#include "app/import_gml.h"
#include "kit/gis/layer.h"
#include "kit/gis/sources.h"
#include "kit/gis/ui/viewer.h"
#include "kit/io/process.h"
#include "kit/net/local_server.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "support/czekanie.h"
#include "support/test_support.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "model/project_model.h"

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
  f.czytaj_gml = czytaj_gml_rcn;  // the program's GML import, as the shell lends it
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
  ASSERT_TRUE(test::czekaj_az([&] { return f.grid()->model()->rowCount() == 1; }));
  EXPECT_EQ(wiersz(*f.grid(), 0)[0], "1412/2023/2");
  szukaj->clear();
  EXPECT_TRUE(test::czekaj_az([&] { return f.grid()->model()->rowCount() == 2; }));

  // The same file again adds nothing.
  t.pliki = {QString::fromStdString(fixture.string())};
  f.mnu_wczytaj_gmlClick();
  EXPECT_EQ(t.toasty.back(), "Dodano transakcji: 0");
  EXPECT_EQ(f.grid()->model()->rowCount(), 2);

  t.pliki = {QString::fromStdString((dir / "brak.gml").string())};
  f.mnu_wczytaj_gmlClick();
  EXPECT_EQ(t.toasty.back(), "BRAK pliku: brak.gml");
}

// Under the find box the list says which row of how many it shows: the fixture's two
// transactions, the second one chosen, one left by the find box, none after "Nowe dane".
TEST(RcwNewFrame, TheListSaysWhichRowOfHowManyItShows) {
  test::temp_dir dir;
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  f.czytaj_gml = czytaj_gml_rcn;
  auto* licznik = f.findChild<QLabel*>("lbl_nawigator");
  ASSERT_NE(licznik, nullptr);
  EXPECT_EQ(licznik->text(), "0 z 0");
  t.pliki = {QString::fromStdString(fixture.string())};
  f.mnu_wczytaj_gmlClick();
  EXPECT_EQ(licznik->text(), "1 z 2");
  f.grid()->setCurrentIndex(f.grid()->model()->index(1, 0));
  EXPECT_EQ(licznik->text(), "2 z 2");
  auto* szukaj = f.findChild<QLineEdit*>("szukaj");
  ASSERT_NE(szukaj, nullptr);
  szukaj->setText("bezprzetargowa");
  ASSERT_TRUE(test::czekaj_az([&] { return f.grid()->model()->rowCount() == 1; }));
  EXPECT_EQ(licznik->text(), "1 z 1");
  szukaj->clear();
  ASSERT_TRUE(test::czekaj_az([&] { return f.grid()->model()->rowCount() == 2; }));
  t.odpowiedzi = {true};
  f.mnu_newClick();
  EXPECT_EQ(licznik->text(), "0 z 0");
}

TEST(RcwNewFrame, TheFilesCommandsAskAndKeepTheTransactionsWhenTheyCannotWork) {
  test::temp_dir dir;
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  f.czytaj_gml = czytaj_gml_rcn;  // the program's GML import, as the shell lends it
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

namespace dira {
namespace {

std::string png_kafla(QRgb kolor) {
  QImage img(256, 256, QImage::Format_ARGB32);
  img.fill(kolor);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return b.toStdString();
}

// The OpenStreetMap background from tiles served on 127.0.0.1: under the transactions, kept in
// the user's tile cache, the empty map centred on the country and a loaded list shown whole
// rather than the background's world; without a tile service the map goes on without it.
TEST(RcwNewFrame, TheOpenStreetMapBackgroundComesThroughTheTileCacheUnderTheTransactions) {
  test::temp_dir dir;
  test::local_server srv;
  std::atomic<int> kafle{0};
  srv.server().Get(R"(/osm/(\d+)/(\d+)/(\d+)\.png)", [&](const httplib::Request&, httplib::Response& res) {
    ++kafle;
    res.set_content(png_kafla(qRgb(20, 160, 60)), "image/png");
  });
  srv.start();
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  f.czytaj_gml = czytaj_gml_rcn;  // the program's GML import, as the shell lends it
  f.resize(1200, 800);
  QString blad;
  ASSERT_TRUE(f.init_dodi({srv.url("/osm/")}, &blad)) << blad.toStdString();
  ASSERT_TRUE(f.init_dodi({srv.url("/osm/")}, &blad)) << "a second start-up replaces the background";
  auto& mapa = f.gis()->scene();
  int podklady = 0;
  for (auto* l : mapa.layers()) podklady += l->name == "OSM_WEB";
  EXPECT_EQ(podklady, 1);
  auto* l = dynamic_cast<kit::gis::web_tiles_layer*>(mapa.get(u"OSM_WEB"));
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->basemap);
  EXPECT_EQ(l->opacity, 70);
  EXPECT_EQ(l->z_order, 99999);
  const auto srodek = mapa.visible_extent();
  EXPECT_NEAR((srodek.xmin + srodek.xmax) / 2, 512200, 1);
  EXPECT_NEAR((srodek.ymin + srodek.ymax) / 2, 469880, 1);

  const kit::gis::extent swiat{-2000000, 5000000, 3000000, 8000000};
  const QImage img = l->render(swiat, QSize(64, 64), kit::gis::coord_system::by_epsg(3857));
  ASSERT_FALSE(img.isNull()) << l->last_error().toStdString();
  EXPECT_EQ(img.pixel(32, 32), qRgb(20, 160, 60));
  const int pobrane = kafle;
  EXPECT_TRUE(fs::is_directory(dir / "tile_cache/OSM_WEB"));
  l->render(swiat, QSize(64, 64), kit::gis::coord_system::by_epsg(3857));
  EXPECT_EQ(kafle, pobrane) << "drawn again from the cache";

  t.pliki = {QString::fromStdString(fixture.string())};
  f.mnu_wczytaj_gmlClick();
  ASSERT_EQ(punkty(f), 2);
  const auto widok = mapa.visible_extent();
  EXPECT_LT(widok.xmax - widok.xmin, 100000) << "the two transactions, not the background's world";
  EXPECT_TRUE(widok.xmin <= 600014 && widok.xmax >= 610025 && widok.ymin <= 500014 && widok.ymax >= 510010);
  // Drawn over the background.
  EXPECT_LT(mapa.get(u"Transakcje")->z_order, l->z_order);

  srv.stop();
  const std::string nieczynny = srv.url("/osm/");
  fs::remove_all(dir / "tile_cache");
  EXPECT_FALSE(f.init_dodi({nieczynny}, &blad));
  EXPECT_FALSE(blad.isEmpty());
  EXPECT_EQ(mapa.get(u"OSM_WEB"), nullptr);
  EXPECT_EQ(punkty(f), 2);
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

// The grid's height stored in opcje.ini is used as it is when it leaves room for the map, half
// the tab's height otherwise; reading it changes nothing in the file.
TEST(RcwNewFrame, TheGridHeightComesFromTheSettingsOrIsHalfTheTab) {
  struct przypadek {
    const char* ini;
    int wysokosc;
  };
  const przypadek przypadki[] = {
      {"", 400}, {"[Split]\nrcw=0\n", 400}, {"[Split]\nrcw=50\n", 400}, {"[Split]\nrcw=99\n", 400},
      {"[Split]\nrcw=100\n", 100}, {"[Split]\nrcw=300\n", 300}, {"[Split]\nrcw=700\n", 700},
      {"[Split]\nrcw=701\n", 400}, {"[Split]\nrcw=abc\n", 400},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.ini);
    test::temp_dir dir;
    if (*c.ini) test::write_file(dir / "opcje.ini", c.ini);
    rozmowa_testu t;
    Trcw_new_frame f(dir.path(), t.r());
    EXPECT_EQ(f.wysokosc_siatki(800), c.wysokosc);
    if (*c.ini) EXPECT_EQ(test::read_file(dir / "opcje.ini"), c.ini);
  }
  // Shown in its tab, the grid takes the stored height.
  test::temp_dir dir;
  test::write_file(dir / "opcje.ini", "[Split]\nrcw=300\n");
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  f.resize(1200, 800);
  f.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(f.grid()->height(), 300);
  f.close_frame();
  EXPECT_EQ(test::read_file(dir / "opcje.ini"), "[Split]\nrcw=300\n");
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

const fs::path fixture_eksportu = fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_eksport_2021.gml";

// The focused transaction's report 200 ms after the focus last moved, the exports of the rows
// chosen in the list, and what they say when there is nothing to do or the file cannot be made.
TEST(RcwNewFrame, TheFocusedTransactionsReportAndTheExportsOfTheChosenRows) {
  test::temp_dir dir;
  const std::string dane = dir_dane;
  dir_dane = (fs::path(DIRA_SOURCE_DIR) / "data").string();
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  f.czytaj_gml = czytaj_gml_rcn;
  f.resize(1400, 900);
  ASSERT_TRUE(f.importuj_gml(fixture_eksportu));
  ASSERT_EQ(f.grid()->model()->rowCount(), 3);
  const auto tekst = [&f] { return f.raport().texts().join("\n"); };
  // Two moves in a row prepare the report of the second row only.
  f.grid()->setCurrentIndex(f.grid()->model()->index(1, 0));
  f.grid()->setCurrentIndex(f.grid()->model()->index(0, 0));
  ASSERT_TRUE(test::czekaj_az([&] { return f.raport().page_count() > 0; }));
  EXPECT_TRUE(tekst().contains("Transakcja 1412/2024/1")) << tekst().toStdString();
  EXPECT_FALSE(tekst().contains("1412/2024/2"));
  EXPECT_TRUE(tekst().contains("Nieruchomość 1/2"));
  EXPECT_TRUE(tekst().contains("Nieruchomość 2/2"));
  EXPECT_EQ(f.szczegoly().tn.record_count(), 2);
  // The focused transaction is the one point chosen on the map.
  auto* l = dynamic_cast<kit::gis::vector_layer*>(f.gis()->scene().get(u"Transakcje"));
  ASSERT_NE(l, nullptr);
  std::vector<int64_t> wybrane;
  l->for_each([&](const kit::gis::shape& s) {
    if (s.selected()) wybrane.push_back(std::stoll(kit::to_text(s.get_field("id_obj"))));
  });
  EXPECT_EQ(wybrane, std::vector<int64_t>{f.biezacy_id()});

  // Nothing chosen: said, and no file asked for.
  f.grid()->clearSelection();
  t.pliki = {QString::fromStdString((dir / "nic.csv").string())};
  f.mnu_exp_csvClick();
  EXPECT_EQ(t.informacje, QStringList{"Proszę zaznaczyć wiersze do eksportu."});
  EXPECT_EQ(t.pliki.size(), 1u);
  t.pliki.clear();

  f.grid()->selectionModel()->select(f.grid()->model()->index(2, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  f.grid()->selectionModel()->select(f.grid()->model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(f.zaznaczone_id(), (std::vector<int64_t>{f.wiersze()[0].id, f.wiersze()[2].id})) << "in the list's order";
  // The save dialog cancelled: nothing written, nothing said.
  f.mnu_exp_csvClick();
  EXPECT_TRUE(t.toasty.filter("Eksport").isEmpty());
  for (auto [plik, eksport] : {std::pair{"w.csv", &Trcw_new_frame::mnu_exp_csvClick},
                               {"w.txt", &Trcw_new_frame::mnu_eks_wielowierszowyClick},
                               {"w.pdf", &Trcw_new_frame::mnu_exp_pdfClick}}) {
    t.toasty.clear();
    t.pliki = {QString::fromStdString((dir / plik).string())};
    (f.*eksport)();
    EXPECT_EQ(t.toasty, QStringList{"Eksport zakończony."}) << plik;
    EXPECT_TRUE(fs::exists(dir / plik)) << plik;
  }
  // The preview's "RTF" and "DOCX" save the report shown (LibreOffice converts it).
  if (kit::report::office_available()) {
    for (auto [nazwa, plik, poczatek] : {std::tuple{"btn_rtf", "r.rtf", "{\\rtf"}, {"btn_docx", "r.docx", "PK"}}) {
      QAction* a = nullptr;
      for (auto* x : f.frxPreview1()->toolbar()->actions())
        if (x->objectName() == nazwa) a = x;
      ASSERT_NE(a, nullptr) << nazwa;
      t.toasty.clear();
      t.pliki = {QString::fromStdString((dir / plik).string())};
      a->trigger();
      EXPECT_EQ(t.toasty, QStringList{"Eksport zakończony."}) << plik;
      const std::string tresc = test::read_file(dir / plik);
      EXPECT_TRUE(tresc.starts_with(poczatek)) << plik;
      const std::string tekst_pliku =
          std::string(plik) == "r.rtf"
              ? tresc
              : kit::io::run("/usr/bin/python3", {"-c", "import sys,zipfile; print(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode())",
                                                  (dir / plik).string()},
                             std::chrono::minutes(1), true)
                    .out;
      EXPECT_NE(tekst_pliku.find("1412/2024/1"), std::string::npos) << plik;
    }
  }
  // A file that cannot be made is told, and the list works on.
  t.informacje.clear();
  t.pliki = {QString::fromStdString((dir / "brak" / "x.csv").string())};
  f.mnu_exp_csvClick();
  EXPECT_EQ(t.informacje, QStringList{"Nie można zapisać pliku x.csv."});
  EXPECT_EQ(f.grid()->model()->rowCount(), 3);
  f.grid()->setCurrentIndex(f.grid()->model()->index(2, 0));
  EXPECT_TRUE(test::czekaj_az([&] { return tekst().contains("1412/2024/3"); }));
  dir_dane = dane;
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

const fs::path fixture_2015 = fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_2015.gml";

/// The grid column of that header; -1 when the grid shows none.
int kolumna_siatki(const QTableView& g, const QString& naglowek) {
  for (int c = 0; c < g.model()->columnCount(); ++c)
    if (g.model()->headerData(c, Qt::Horizontal).toString() == naglowek) return c;
  return -1;
}

/// The project `gml` reads into, opened, the session's schema set to the file's for the scope.
struct projekt_rcn {
  projekt_rcn(const fs::path& gml, const fs::path& folder) {
    const auto w = czytaj_gml_rcn(gml, folder, "projekt");
    EXPECT_TRUE(w.ok) << w.komunikat;
    auto p = kit::db::store::open(folder / "projekt.kk5", model_projektu());
    EXPECT_TRUE(p) << p.error().text;
    if (p) db = std::move(*p);
    schemat = session().schemat;
    session().schemat = w.schemat;
  }
  ~projekt_rcn() { session().schemat = schemat; }
  std::unique_ptr<kit::db::store> db;
  const schemat_projektu* schemat = nullptr;
};

// The panel "Rejestr cen" over the project's own transactions: every property's parcels listed
// in a project of either schema, and "Pokaż na mapie" with no parcel of the project to show
// offering the parcel service, which is asked for every parcel of the transaction.
TEST(RcwFrame, TheProjectsTransactionsWithAllTheirParcelsAndTheParcelServiceOffered) {
  struct przypadek {
    fs::path gml;
    std::vector<QStringList> wiersze;  // Id. transakcji, Id. działki
  };
  const przypadek przypadki[] = {
      {fixture_eksportu,
       {{"1412/2024/1", "141201_1.0001.123/4, 141201_1.0001.200"},
        {"1412/2024/2", "141205_2.0004.8"},
        {"1412/2024/3", "141201_1.0002.55"}}},
      {fixture_2015, {{"1412/2015/7", "141201_1.0001.88"}}},
  };
  for (const auto& p : przypadki) {
    test::temp_dir dir;
    projekt_rcn projekt(p.gml, dir.path());
    ASSERT_TRUE(projekt.db);
    rozmowa_testu t;
    Trcw_frame f(dir.path(), t.r());
    EXPECT_EQ(f.objectName(), "frcw");
    EXPECT_EQ(f.grid()->model()->rowCount(), 0);
    f.init_projektu(projekt.db.get());
    ASSERT_EQ(f.grid()->model()->rowCount(), static_cast<int>(p.wiersze.size())) << p.gml;
    const int kol_idd = kolumna_siatki(*f.grid(), "Id. działki");
    ASSERT_GE(kol_idd, 0);
    for (int r = 0; r < f.grid()->model()->rowCount(); ++r) {
      const auto w = wiersz(*f.grid(), r);
      EXPECT_EQ((QStringList{w[0], w[kol_idd]}), p.wiersze[static_cast<size_t>(r)]) << p.gml;
    }
    // The project has no register parcels: the service is offered; "Nie" asks it nothing.
    std::vector<std::vector<std::string>> zapytania;
    std::vector<int64_t> pokazane;
    f.pobierz_z_uldk = [&](const std::vector<std::string>& idd) {
      zapytania.push_back(idd);
      return int64_t{77};
    };
    f.pokaz_na_mapie = [&](int64_t id) {
      pokazane.push_back(id);
      return true;
    };
    f.grid()->setCurrentIndex(f.grid()->model()->index(0, 0));
    t.odpowiedzi = {false};
    f.mnu_pokazClick();
    EXPECT_EQ(t.pytania, QStringList{msg_pytanie_uldk_rcn});
    EXPECT_TRUE(zapytania.empty());
    t.odpowiedzi = {true};
    f.mnu_pokazClick();
    ASSERT_EQ(zapytania.size(), 1u);
    const auto oczekiwane = p.wiersze[0][1].split(", ");
    std::vector<std::string> idd;
    for (const auto& i : oczekiwane) idd.push_back(i.toStdString());
    EXPECT_EQ(zapytania[0], idd);
    EXPECT_EQ(pokazane, std::vector<int64_t>{77});
    // The project closing empties the list.
    f.init_projektu(nullptr);
    EXPECT_EQ(f.grid()->model()->rowCount(), 0);
  }
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

// A 2015 project's register: its transactions with the agreement's date, right, share and VAT
// rate in the list and their 2015 report; "Wyceny" lists the valuations with their own columns,
// report and CSV of 19 columns; "Transakcje" goes back. A 2021 project has no valuations.
TEST(RcwFrame, A2015ProjectsTransactionsAndValuationsInTheirOwnForms) {
  test::temp_dir dir;
  const std::string dane = dir_dane;
  dir_dane = (fs::path(DIRA_SOURCE_DIR) / "data").string();
  projekt_rcn projekt(fs::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_eksport_2015.gml", dir.path());
  ASSERT_TRUE(projekt.db);
  rozmowa_testu t;
  Trcw_frame f(dir.path(), t.r());
  f.resize(1400, 900);
  f.init_projektu(projekt.db.get());
  EXPECT_EQ(f.wariant(), wariant_rcn::projekt_2015);
  ASSERT_EQ(f.grid()->model()->rowCount(), 2);
  for (const char* n : {"Data zawarcia umowy", "Rodzaj prawa", "Udział", "Stawka VAT"})
    EXPECT_GE(kolumna_siatki(*f.grid(), n), 0) << n;
  EXPECT_EQ(kolumna_siatki(*f.grid(), "Kwota VAT"), -1);
  const auto w = wiersz(*f.grid(), 0);
  EXPECT_EQ(w[kolumna_siatki(*f.grid(), "Data zawarcia umowy")], "2015-04-20");
  EXPECT_EQ(w[kolumna_siatki(*f.grid(), "Rodzaj prawa")], "własność nieruchomości gruntowej");
  const auto tekst = [&f] { return f.raport().texts().join("\n"); };
  f.grid()->setCurrentIndex(f.grid()->model()->index(0, 0));
  ASSERT_TRUE(test::czekaj_az([&] { return tekst().contains("1412/2015/1"); }));
  EXPECT_TRUE(tekst().contains("Transakcja 1412/2015/1")) << tekst().toStdString();
  EXPECT_TRUE(tekst().contains("hipoteka, brak obciążenia")) << tekst().toStdString();

  // A double click on a transaction shows it on the map: no parcel of the project, so the
  // parcel service is offered.
  t.odpowiedzi = {false};
  Q_EMIT f.grid()->doubleClicked(f.grid()->model()->index(0, 0));
  EXPECT_EQ(t.pytania, QStringList{msg_pytanie_uldk_rcn});

  f.mnu_wycenyClick();
  EXPECT_EQ(f.wariant(), wariant_rcn::wyceny);
  // ... on a valuation it does nothing.
  Q_EMIT f.grid()->doubleClicked(f.grid()->model()->index(0, 0));
  EXPECT_EQ(t.pytania.size(), 1);
  ASSERT_EQ(f.grid()->model()->rowCount(), 1);
  EXPECT_EQ(wiersz(*f.grid(), 0),
            (QStringList{"2015-07-01", "opłata z tytułu użytkowania wieczystego lub trwałego zarządu", "porównawcze",
                         "rynkowa", "2015-06-30", QString("36") + QChar(0xA0) + "500,00"}));
  f.grid()->setCurrentIndex(f.grid()->model()->index(0, 0));
  ASSERT_TRUE(test::czekaj_az([&] { return tekst().contains("Wycena 1412/2015/W1"); })) << tekst().toStdString();
  f.grid()->selectAll();
  t.pliki = {QString::fromStdString((dir / "w.csv").string())};
  f.mnu_exp_csvClick();
  const auto csv = test::read_file(dir / "w.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\r')).find("\"Cel\",\"Data\""), 0u) << csv;

  f.mnu_transakcjeClick();
  EXPECT_EQ(f.wariant(), wariant_rcn::projekt_2015);
  EXPECT_EQ(f.grid()->model()->rowCount(), 2);
  EXPECT_GE(kolumna_siatki(*f.grid(), "Stawka VAT"), 0);

  // A 2021 project: the VAT amount shown, no valuations.
  test::temp_dir dir21;
  projekt_rcn p21(fixture_eksportu, dir21.path());
  f.init_projektu(p21.db.get());
  EXPECT_EQ(f.wariant(), wariant_rcn::projekt_2021);
  EXPECT_GE(kolumna_siatki(*f.grid(), "Kwota VAT"), 0);
  EXPECT_EQ(kolumna_siatki(*f.grid(), "Stawka VAT"), -1);
  f.mnu_wycenyClick();
  EXPECT_EQ(f.grid()->model()->rowCount(), 0);
  f.init_projektu(nullptr);
  dir_dane = dane;
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

// Transactions read in while the tab is hidden (its map never laid out, of no size): once it is
// shown the map takes in all of them.
TEST(RcwNewFrame, ATabShownAfterItsListWasReadFitsTheMapRoundEveryTransaction) {
  test::temp_dir dir;
  rozmowa_testu t;
  Trcw_new_frame f(dir.path(), t.r());
  f.czytaj_gml = czytaj_gml_rcn;
  f.gis()->resize(0, 0);
  ASSERT_TRUE(f.importuj_gml(fixture_eksportu));
  ASSERT_EQ(f.wiersze().size(), 3u);
  f.resize(1400, 900);
  f.show();
  // Map X is the easting (the row's y), map Y the northing (its x).
  const auto wszystkie = [&f] {
    const auto e = f.gis()->visible_extent();
    for (const auto& w : f.wiersze())
      if (!(w.y > e.xmin && w.y < e.xmax && w.x > e.ymin && w.x < e.ymax)) return false;
    return true;
  };
  EXPECT_TRUE(test::czekaj_az(wszystkie));
}

}  // namespace
}  // namespace dira
