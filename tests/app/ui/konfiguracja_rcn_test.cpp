// The main window in the price-register configuration and with a map server named, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <mutex>
#include <QDockWidget>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "app/import_gml.h"
#include "app/ui/polecenia_powloki.h"
#include "app/ui/projekt_z_pliku.h"
#include "app/ui/tmainfrm.h"
#include "app/wiersz_polecen.h"
#include "kit/db/store.h"
#include "kit/net/local_server.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/uldk_id_dlg.h"
#include "price_register/ui/rcw_new_frame.h"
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

int64_t obiekty(Tmainfrm& okno) {
  const auto r = okno.proj().Database()->execute_list("select count(*) from Obj");
  return r && !r->rows.empty() ? std::get<int64_t>(r->rows[0][0]) : -1;
}

// The full program's tab "Rejestr cen " holds the register's frame; "-rcn 1 FILE.gml" reads the
// file into the frame's own working file, in front, with the open project untouched and the
// last one not reopened, and the window stays the full program.
TEST_F(KonfiguracjaRcn, TheFullProgramsPriceRegisterTakesTheRcnFileOfTheCommandLineIntoItsOwnFile) {
  const auto gml = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_2021.gml";
  Tmainfrm okno(konf());
  auto* f = okno.ramki().znajdz<Trcw_new_frame>("frcw_new");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(okno.panel("pnl_rcw")->isAncestorOf(f));
  ASSERT_NE(f->plik(), nullptr);
  EXPECT_EQ(f->plik()->sciezka(), dir / "db1.rcn");
  EXPECT_TRUE(f->wiersze().empty());

  ASSERT_TRUE(okno.db_open(dir / "powiat.kk5", false));
  const int64_t przed = obiekty(okno);
  for (const auto& args : {std::vector<std::string>{"-rcn", "1", gml.string()}, {"-xy", "0", "-rcn", "1", gml.string()}}) {
    const std::string par = zbuduj_parametry(args);
    EXPECT_TRUE(otworz_z_wiersza(okno, czytaj_przelaczniki(par), par)) << par;
  }
  // The file's two transactions with a property, once however often the file comes.
  ASSERT_EQ(f->wiersze().size(), 2u);
  EXPECT_EQ(f->grid()->model()->index(0, 0).data().toString(), "1412/2023/1");
  EXPECT_EQ(f->grid()->model()->index(1, 0).data().toString(), "1412/2023/2");
  EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "dock_rcw");
  EXPECT_EQ(okno.proj().Database()->db().file(), dir / "powiat.kk5");
  EXPECT_EQ(obiekty(okno), przed) << "nothing of the file in the open project";
  EXPECT_FALSE(session().wersja_rcn);
  EXPECT_NE(okno.fgis(), nullptr);
}

// The RCN file given alone on the command line of the full program makes a project of its own,
// read as a price-register file: its links find their objects, and the panel "Rejestr cen"
// lists the project's two transactions with a property and every property's parcels.
/// The price-register file of tests/data given alone on the command line, and the project's
/// register panel; nullptr (the test told why) when either is missing.
Trcw_frame* otworz_jako_projekt(Tmainfrm& okno, const char* plik) {
  const auto gml = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/price_register" / plik;
  ustaw_importer_gml({});  // on this thread, without the import window
  auto* f = okno.ramki().znajdz<Trcw_frame>("frcw");
  const std::string par = zbuduj_parametry({gml.string()});
  if (!f || !otworz_z_wiersza(okno, czytaj_przelaczniki(par), par) || !okno.proj().otwarty()) {
    ADD_FAILURE() << plik << " opened as a project with its register panel";
    return nullptr;
  }
  return f;
}

TEST_F(KonfiguracjaRcn, AnRcnFileOpenedAsAProjectIsListedInTheProjectsRegister) {
  Tmainfrm okno(konf());
  auto* f = otworz_jako_projekt(okno, "transakcje_2021.gml");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->projekt(), okno.proj().Database());
  ASSERT_EQ(f->wiersze().size(), 2u);
  EXPECT_EQ(f->wiersze()[0].idt, "1412/2023/1");
  EXPECT_EQ(f->wiersze()[0].idd, "141201_1.0001.123/4");
  EXPECT_EQ(f->wiersze()[1].idd, "141200_1.0003.7, 141205_2.0004.8");
  EXPECT_FALSE(session().wersja_rcn);
}

// "Pokaż na mapie" of a transaction whose parcels the project does not hold: the question
// answered "Tak" runs the parcels' ULDK dialog of the shell over every parcel of the
// transaction, against recorded answers on 127.0.0.1 (an outline for the first, a server error
// for the second); the parcel found is stored in the project and shown on the main map.
TEST_F(KonfiguracjaRcn, ShowingATransactionWithoutAPlaceFetchesItsParcelsFromTheParcelService) {
  Tmainfrm okno(konf());
  auto* f = otworz_jako_projekt(okno, "transakcje_eksport_2021.gml");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->wiersze().size(), 3u);

  test::local_server srv;
  std::mutex lock;
  std::vector<std::string> pytane;
  srv.server().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("id");
    {
      std::lock_guard l(lock);
      pytane.push_back(id);
    }
    if (id == "141201_1.0001.123/4")
      res.set_content("0\nSRID=2180;POLYGON((637000 486000,637030 486000,637030 486040,637000 486000))", "text/plain");
    else
      res.status = 500;
  });
  srv.start();
  ASSERT_TRUE(okno.rejestry().kontekst);
  okno.rejestry().kontekst->wykonaj = [&](QDialog& d) {
    auto* u = dynamic_cast<Tuldk_id_dlg*>(&d);
    ASSERT_NE(u, nullptr);
    u->adres = srv.url("/");
    u->pobieraj();
  };
  okno.rejestry().kontekst->informacja = [](const QString&) {};
  // The frame's question is the program's message box: answered "Tak" once it is up.
  bool zapytano = false;
  QTimer tak;
  QObject::connect(&tak, &QTimer::timeout, [&] {
    auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!m) return;
    zapytano = m->text() == msg_pytanie_uldk_rcn;
    m->button(QMessageBox::Yes)->click();
  });
  tak.start(20);
  f->grid()->setCurrentIndex(f->grid()->model()->index(0, 0));
  ASSERT_EQ(f->wiersze()[0].idt, "1412/2024/1");
  f->mnu_pokazClick();
  tak.stop();
  EXPECT_TRUE(zapytano);
  {
    std::lock_guard l(lock);
    EXPECT_EQ(pytane, (std::vector<std::string>{"141201_1.0001.123/4", "141201_1.0001.200"}));
  }
  auto* db = okno.proj().Database();
  ASSERT_NE(db, nullptr);
  const auto nowa = db->retrieve("Obj", "(typ=?) and (jsonget(attr,'idDzialki')=?)",
                                 {kit::value(std::string("EGB_DzialkaEwidencyjna")),
                                  kit::value(std::string("141201_1.0001.123/4"))},
                                 "id");
  ASSERT_TRUE(nowa) << "the parcel the service outlined is stored";
  EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "dock") << "the map comes forward";
}

// "Importuj GML" of a price-register file into an open project: the transactions go into the
// register's own working file and its tab comes forward; the project gets none of the file's
// objects (they were links to nothing there). Another file still goes into the project.
TEST_F(KonfiguracjaRcn, ImportingAPriceRegisterFileIntoAProjectFillsTheRegistersOwnFile) {
  const auto dane = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data";
  Tmainfrm okno(konf());
  auto* f = okno.ramki().znajdz<Trcw_new_frame>("frcw_new");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(okno.db_open(dir / "powiat.kk5", false));
  const int64_t przed = obiekty(okno);
  std::vector<std::string> toasty;
  session().toast = [&](std::string_view t) { toasty.emplace_back(t); };
  importuj_plik_gml(okno, dane / "price_register/transakcje_2021.gml", {});
  ASSERT_EQ(f->wiersze().size(), 2u);
  EXPECT_EQ(f->grid()->model()->index(0, 0).data().toString(), "1412/2023/1");
  EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "dock_rcw");
  EXPECT_EQ(obiekty(okno), przed) << "nothing of the file in the open project";
  EXPECT_NE(std::find(toasty.begin(), toasty.end(),
                      "Plik transakcje_2021.gml jest plikiem rejestru cen: jego transakcje wczytano na zakładkę "
                      "\"Rejestr cen\", projekt pozostał bez zmian."),
            toasty.end());
  EXPECT_FALSE(session().wersja_rcn);

  ustaw_importer_gml({});  // on this thread, without the import window
  importuj_plik_gml(okno, dane / "gml/dzialka_2021.gml", {});
  EXPECT_GT(obiekty(okno), przed) << "a register file goes into the project";
  EXPECT_EQ(f->wiersze().size(), 2u);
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
