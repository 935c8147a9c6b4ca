// The tab "WWW" with fake browsers: pages opened, found and closed, the bar's commands on the
// active page, the automation run by the tab's timer, "Geoportal" at the map's extent.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>

#include "app/ui/tmainfrm.h"
#include "app/ui/zakladka_www.h"
#include "kit/db/store.h"
#include "model/opcje.h"
#include "registers/ui/info_dz_frame.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// A fake page browser that records what the tab asks of it.
class przegladarka_testowa : public przegladarka_strony {
 public:
  // The folder handed in by the tab is kept as it came, so that a test can compare the cache
  // folders of two pages.
  explicit przegladarka_testowa(std::filesystem::path f) : folder(std::move(f)) {}
  // The widget is a member of the fake and not a heap object, so it must go with the fake: a Qt
  // parent destroyed first would try to delete it as its child.
  QWidget* widget() override { return &m_w; }
  void zaladuj(const std::string& a) override { adresy.push_back(a); }
  void wstecz() override { polecenia.push_back("wstecz"); }
  void naprzod() override { polecenia.push_back("naprzod"); }
  void odswiez() override { polecenia.push_back("odswiez"); }
  void pokaz_html(const std::string& h) override { html.push_back(h); }
  // Reports failure at once, inside the call, and writes no file.
  void drukuj_pdf(const std::filesystem::path&, std::function<void(bool)> g) override { g(false); }
  // Records the script, runs the one-shot hook if set, then answers "1" to one question alone:
  // whether the field #kodWydzialuInput is there, while formularz is true. Every other script gets
  // "0", so a page passes for one with the search form without any engine.
  std::optional<std::string> uruchom_js(const std::string& s) override {
    skrypty.push_back(s);
    // The exchange empties the hook before it is called, so a script run from inside the hook does
    // not start it again.
    if (w_trakcie) std::exchange(w_trakcie, {})();
    return s == skrypt_jest("#kodWydzialuInput") && formularz ? "1" : "0";
  }
  std::filesystem::path folder;
  std::vector<std::string> adresy, polecenia, skrypty, html;
  bool formularz = true;
  // Called in the middle of the next script, which lets a test act while the tab is still waiting
  // for the script's answer.
  std::function<void()> w_trakcie;

 private:
  QWidget m_w;
};

// Puts a factory of fake browsers in place of the real one and builds the tab's services from the
// fixture's own fields. A test opens pages, plays the engine by calling po_dokumencie itself and
// ticks the timer by hand, so no event loop or network is needed.
class ZakladkaWww : public ::testing::Test {
 protected:
  void SetUp() override {
    ustaw_fabryke_przegladarek([this](const std::filesystem::path& f) {
      auto p = std::make_unique<przegladarka_testowa>(f);
      // A plain pointer to the browser made last. The tab owns the object, so the pointer is good
      // for as long as that page lives.
      ostatnia = p.get();
      return p;
    });
  }
  // The factory is global and its lambda holds this fixture's address, so it has to be emptied
  // before the fixture goes, or a later test would call into a destroyed object.
  void TearDown() override { ustaw_fabryke_przegladarek({}); }
  uslugi_www uslugi() {
    uslugi_www u;
    u.dir_tmp = dir.path();
    u.strona = "https://dirak5.example/";
    u.geoportal = "https://geoportal.example";
    // The lambdas read the fixture's fields at the time of the call, so a test can change projekt
    // or klik after the frame has been built.
    u.projekt = [this] { return projekt; };
    u.zasieg_2180 = [] { return std::array<double, 4>{566000.125, 244000, 567000, 245000.5}; };
    u.klik = [this] { return klik; };
    return u;
  }
  test::temp_dir dir;
  przegladarka_testowa* ostatnia = nullptr;
  bool projekt = true, klik = false;
};

TEST_F(ZakladkaWww, PagesOpenActiveEachWithItsOwnCacheFolderAndAreFoundByIndex) {
  Twww_frame f(uslugi());
  EXPECT_EQ(f.SearchChromium(0), nullptr);
  auto* p1 = f.open_www("dz. 1 [KR1P/00012345/6]", "https://ekw.example/szukaj", "KR1P/12345");
  auto* p2 = f.open_www("Opis", "https://dirak5.example/x", "");
  ASSERT_TRUE(p1 && p2);
  EXPECT_EQ(f.pg_www()->count(), 2);
  EXPECT_EQ(f.pg_www()->currentIndex(), 1);
  EXPECT_EQ(f.pg_www()->tabText(0), "dz. 1 [KR1P/00012345/6]");
  EXPECT_EQ(f.SearchChromium(0), p1);
  EXPECT_EQ(f.SearchChromium(1), p2);
  // With two pages the valid indexes are 0 and 1; one past the end and a negative one both give
  // null.
  EXPECT_EQ(f.SearchChromium(2), nullptr);
  EXPECT_EQ(f.SearchChromium(-1), nullptr);
  EXPECT_EQ(f.strona(0)->kw_egib, "KR1P/12345");
  // The state stays empty until the page's first document has completed; opening a page does not
  // set it.
  EXPECT_EQ(f.strona(0)->stan, "");
  EXPECT_EQ(ostatnia->adresy, std::vector<std::string>{"https://dirak5.example/x"});
  EXPECT_EQ(p1->widget()->toolTip(), "https://ekw.example/szukaj");
  // The folder must be a direct child of dir_tmp and differ between pages. Its name has 36
  // characters, the 32 hex digits and 4 hyphens of a GUID; braces would make it 38.
  const auto f1 = static_cast<przegladarka_testowa*>(p1)->folder, f2 = ostatnia->folder;
  EXPECT_EQ(f1.parent_path(), dir.path());
  EXPECT_NE(f1, f2);
  EXPECT_EQ(f1.filename().string().size(), 36u);  // a GUID without braces
}

TEST_F(ZakladkaWww, TheBarsCommandsActOnTheActivePage) {
  Twww_frame f(uslugi());
  // Without pages they do nothing.
  f.mnu_www_prevClick();
  auto* p1 = static_cast<przegladarka_testowa*>(f.open_www("A", "https://a.example/", ""));
  auto* p2 = static_cast<przegladarka_testowa*>(f.open_www("B", "https://b.example/", ""));
  // The page opened last is the active one, so these two commands go to B; A gets the refresh
  // after the index is set to 0.
  f.mnu_www_prevClick();
  f.mnu_www_nextClick();
  f.pg_www()->setCurrentIndex(0);
  f.mnu_www_refreshClick();
  EXPECT_EQ(p2->polecenia, (std::vector<std::string>{"wstecz", "naprzod"}));
  EXPECT_EQ(p1->polecenia, std::vector<std::string>{"odswiez"});
  f.mnu_www_pomocClick();
  EXPECT_EQ(f.pg_www()->tabText(2), "Opis programu");
  // The help address is the services' strona, which already ends in a slash, with the path of this
  // tab's description added.
  EXPECT_EQ(ostatnia->adresy, std::vector<std::string>{"https://dirak5.example/opis-programu/zakladka-www"});
}

TEST_F(ZakladkaWww, GeoportalOpensAtTheMapsExtentOnlyWithAProject) {
  Twww_frame f(uslugi());
  projekt = false;
  f.mnu_www_geoportalClick();
  EXPECT_EQ(f.pg_www()->count(), 0);
  projekt = true;
  f.mnu_www_geoportalClick();
  ASSERT_EQ(f.pg_www()->count(), 1);
  EXPECT_EQ(f.pg_www()->tabText(0), "Geoportal");
  // The extent is written with two decimals: 244000 becomes 244000.00 and 245000.5 becomes
  // 245000.50. 566000.125 is exact in binary and so a true tie; the expected 566000.13 rounds it
  // up, where printf's usual half-to-even would give .12.
  EXPECT_EQ(ostatnia->adresy, std::vector<std::string>{"https://geoportal.example/imap/Imgp_2.html?gpmap=gp0&bbox="
                                                       "566000.13,244000.00,567000.00,245000.50&variant=KATASTER"});
  EXPECT_TRUE(f.strona(0)->kw_egib.empty());
}

TEST_F(ZakladkaWww, TheTimerDrivesTheActivePageAfterItsDocumentCompleted) {
  Twww_frame f(uslugi());
  auto* p = static_cast<przegladarka_testowa*>(f.open_www("dz. 1 [KR1P/00012345/6]", "https://ekw.example/", ""));
  EXPECT_FALSE(f.timer_wlaczony());
  // Stands for the engine's signal that the document has loaded: the state goes from "" to "a" and
  // the timer starts.
  p->po_dokumencie(true);
  EXPECT_TRUE(f.timer_wlaczony());
  EXPECT_EQ(f.strona(0)->stan, "a");
  f.timer_fncTimer();
  // The form found and filled in (1 check + 3 fields of 5 scripts); clicking is off: stop.
  EXPECT_EQ(p->skrypty.size(), 16u);
  EXPECT_FALSE(f.timer_wlaczony());
  EXPECT_EQ(f.strona(0)->stan, "a");
  // With clicking on the search is pressed next.
  klik = true;
  // The state is put back to empty so that the next completion starts the page from "a" again, as
  // on a first load.
  f.strona(0)->stan = "";
  p->po_dokumencie(true);
  f.timer_fncTimer();
  EXPECT_EQ(f.strona(0)->stan, "c");
  // A page that is not active is not driven.
  auto* p2 = static_cast<przegladarka_testowa*>(f.open_www("[WA1M/1/2]", "https://ekw.example/", ""));
  p->po_dokumencie(true);
  // Counted after the completion, so that the comparison covers the tick alone.
  const auto przed = p->skrypty.size();
  f.timer_fncTimer();
  EXPECT_EQ(p->skrypty.size(), przed);
  EXPECT_EQ(p2->skrypty.size(), 0u);  // its own document has not completed: state ""
}

// Offline the page shows the program's Polish page, not the engine's; nothing waits on it,
// until the surveyor's reload brings the address's own document.
TEST_F(ZakladkaWww, AnAddressThatCannotBeLoadedShowsAPolishPageAndIsNotWaitedFor) {
  Twww_frame f(uslugi());
  auto* p = static_cast<przegladarka_testowa*>(f.open_www("dz. 1 [KR1P/00012345/6]", "https://ekw.example/", ""));
  p->po_dokumencie(false);
  ASSERT_EQ(p->html.size(), 1u);
  EXPECT_EQ(p->html[0], strona_bledu_www("https://ekw.example/"));
  EXPECT_EQ(f.strona(0)->stan, "blad");
  EXPECT_FALSE(f.timer_wlaczony());
  // The state reads "blad" before both this completion and the next, so the text alone cannot tell
  // them apart: the first one is used up by the error page, the second moves the page on to "a".
  p->po_dokumencie(true);  // the Polish page's own completion
  EXPECT_EQ(f.strona(0)->stan, "blad");
  EXPECT_FALSE(f.timer_wlaczony());
  p->po_dokumencie(true);  // the address after a reload
  EXPECT_EQ(f.strona(0)->stan, "a");
  EXPECT_TRUE(f.timer_wlaczony());
}

TEST_F(ZakladkaWww, APageClosedWhileATickWaitsOnItGoesAfterTheTick) {
  Twww_frame f(uslugi());
  auto* p = static_cast<przegladarka_testowa*>(f.open_www("[KR1P/00012345/6]", "https://ekw.example/", ""));
  p->po_dokumencie(true);
  // A QPointer turns null when its widget is deleted, which shows the moment of deletion without
  // touching freed memory.
  QPointer<QWidget> strona = f.pg_www()->widget(0);
  // Runs inside the tick's first script, with the browser's own method still on the stack. The tab
  // must leave the bar at once, but deleting the page here would destroy the object being
  // executed.
  p->w_trakcie = [&] {
    Q_EMIT f.pg_www()->tabCloseRequested(0);
    EXPECT_EQ(f.pg_www()->count(), 0);
    EXPECT_FALSE(strona.isNull());
  };
  f.timer_fncTimer();
  // No event loop runs between the tick and this check, so the deletion has to happen before the
  // tick returns; a deleteLater would still be pending. From here on p points to a destroyed
  // browser.
  EXPECT_TRUE(strona.isNull());
  // Closing outside a tick deletes at once.
  f.open_www("A", "https://a.example/", "");
  strona = f.pg_www()->widget(0);
  Q_EMIT f.pg_www()->tabCloseRequested(0);
  EXPECT_TRUE(strona.isNull());
}

TEST_F(ZakladkaWww, TheViewersPageOpensWithTheNumberInItsCaptionAndEkwShowsOnceItHoldsACommand) {
  auto u = uslugi();
  u.ekw = "https://ekw.example/wyszukiwanieKW";
  // Declared before the frame, since a service holds it by reference and must not outlive it.
  int pokazana = 0;
  u.pokaz = [&] { ++pokazana; };
  Twww_frame f(std::move(u));
  EXPECT_FALSE(f.mnu_ekw_sub()->menuAction()->isVisible());
  QAction* a = f.dodaj_ekw("mnu_x", "X", [] {});
  EXPECT_TRUE(f.mnu_ekw_sub()->menuAction()->isVisible());
  f.mnu_ekw_sub()->removeAction(a);
  EXPECT_FALSE(f.mnu_ekw_sub()->menuAction()->isVisible());
  // Added straight to the menu, not through dodaj_ekw: the menu's visibility has to follow the
  // actions it holds, whichever way they came.
  f.mnu_ekw_sub()->addAction("Y");
  EXPECT_TRUE(f.mnu_ekw_sub()->menuAction()->isVisible());

  // The caption carries the full number and the second argument the number as the register has it;
  // the page keeps both, and the two may be written differently.
  f.otworz_kw(podpis_strony_kw("12/3", "KR1P/00012345/6", true), "KR1P/12345");
  EXPECT_EQ(pokazana, 1);
  EXPECT_EQ(f.pg_www()->tabText(0), "dz. 12/3 [KR1P/00012345/6]");
  EXPECT_EQ(f.strona(0)->kw_egib, "KR1P/12345");
  EXPECT_EQ(ostatnia->adresy, std::vector<std::string>{"https://ekw.example/wyszukiwanieKW"});
}

TEST_F(ZakladkaWww, ZmienKwHandsOverTheActivePagesNumbers) {
  auto u = uslugi();
  std::vector<std::pair<std::string, std::string>> wywolania;
  u.zmien_kw = [&](const std::string& kw_egib, const std::string& kw) { wywolania.emplace_back(kw_egib, kw); };
  Twww_frame f(std::move(u));
  f.mnu_www_zmien_kwClick();  // no page: nothing
  f.open_www("dz. 12/3 [WA4M/00123456/4] stara", "https://ekw.example/", "WA4M/123456");
  f.open_www("Opis programu", "https://dirak5.example/", "");
  // The active page has no number, yet the call is made, with two empty strings. The click before
  // any page was opened made no call, so the list has two entries and not three.
  f.mnu_www_zmien_kwClick();
  f.pg_www()->setCurrentIndex(0);
  f.mnu_www_zmien_kwClick();
  // For the first page the stored number comes from kw_egib and the other is cut from the
  // caption's square brackets; the word "stara" after them is left out.
  const std::vector<std::pair<std::string, std::string>> oczekiwane = {{"", ""}, {"WA4M/123456", "WA4M/00123456/4"}};
  EXPECT_EQ(wywolania, oczekiwane);
  // Without the replacement the item is not shown.
  Twww_frame bez(uslugi());
  EXPECT_FALSE(bez.bar()->findChild<QAction*>("mnu_www_zmien_kw")->isVisible());
}

TEST_F(ZakladkaWww, WithoutABrowserNoPageOpens) {
  // Replaces the factory that SetUp has set; opening then gives null and must leave no empty tab
  // behind.
  ustaw_fabryke_przegladarek({});
  Twww_frame f(uslugi());
  EXPECT_EQ(f.open_www("A", "https://a.example/", ""), nullptr);
  EXPECT_EQ(f.pg_www()->count(), 0);
}

TEST_F(ZakladkaWww, TheMainWindowHasTheTabWithItsBar) {
  konfiguracja_okna k;
  k.dir_user = dir.path();
  Tmainfrm okno(k);
  auto* f = okno.ramki().znajdz<Twww_frame>("fwww");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> napisy;
  for (QAction* a : f->bar()->actions())
    if (a->isVisible()) napisy.push_back(a->text().toStdString());
  EXPECT_EQ(napisy,
            (std::vector<std::string>{"Cofnij", "Ponów", "Odśwież", "Zapisz do PDF", "Zmień KW", "EKW", "Geoportal",
                                      "Pobieranie EKW", "Ulubione", "Ustawienia", "Opis działania"}));

  // "Sprawdź KW dla aktualnie wybranej działki": the parcel the extract panel shows.
  std::vector<std::string> pozycje;
  for (QAction* a : f->mnu_ekw_sub()->actions()) pozycje.push_back(a->objectName().toStdString());
  EXPECT_EQ(pozycje, (std::vector<std::string>{"mnu_www_ekw", "mnu_ekw_wybor", "mnu_ekw_wybor_bud", "mnu_ekw_wybor_lok"}));
  auto* ekw = f->mnu_ekw_sub()->findChild<QAction*>("mnu_www_ekw");
  ASSERT_NE(ekw, nullptr);
  ekw->trigger();  // no project: nothing
  EXPECT_EQ(f->pg_www()->count(), 0);
  // The extract panel's "EKW" does the same.
  auto* bar_ekw = okno.ramki().znajdz<Tinfo_dz_frame>("finfo_dz")->findChild<QAction*>("mnu_kw");
  ASSERT_NE(bar_ekw, nullptr);
  EXPECT_EQ(bar_ekw->text().toStdString(), "EKW");
  EXPECT_EQ(bar_ekw->toolTip().toStdString(), "Przejdź do serwisu elektronicznych ksiąg wieczystych");
  bar_ekw->trigger();
  EXPECT_EQ(f->pg_www()->count(), 0);
  ASSERT_TRUE(okno.db_open(dir / "p.kk5", false));
  auto r = okno.proj().Database()->new_record("Obj");
  r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  // The caption's "12/3" is the last part of idDzialki, after the last dot. The number is stored
  // here in full, so the caption and kw_egib show the same text.
  r["Attr"] = std::string(R"({"idDzialki":"146501_1.0001.12/3","numerElektronicznejKW":"WA4M/00123456/4"})");
  const int64_t id = okno.proj().Database()->add("Obj", r);
  auto* wypis = okno.ramki().znajdz<Tinfo_dz_frame>("finfo_dz");
  ASSERT_NE(wypis, nullptr);
  // Sets the extract's parcel directly instead of clicking on the map; the command reads it when
  // triggered.
  wypis->last_id_dz = static_cast<int>(id);
  ekw->trigger();
  ASSERT_EQ(f->pg_www()->count(), 1);
  EXPECT_EQ(f->pg_www()->tabText(0), "dz. 12/3 [WA4M/00123456/4]");
  EXPECT_EQ(f->strona(0)->kw_egib, "WA4M/00123456/4");
  EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "tab_www");
  okno.new_ui();
  // The options belong to the session and not to the window, so they are cleared to keep this
  // test's values from the next one.
  opcje_sesji().wyczysc();
}

TEST_F(ZakladkaWww, TheKwChoosersOfEkwOpenTheViewerPageOfTheChosenNumber) {
  konfiguracja_okna k;
  k.dir_user = dir.path();
  Tmainfrm okno(k);
  auto* f = okno.ramki().znajdz<Twww_frame>("fwww");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> nazwy;
  for (QAction* a : f->mnu_ekw_sub()->actions()) nazwy.push_back(a->objectName().toStdString());
  EXPECT_EQ(nazwy, (std::vector<std::string>{"mnu_www_ekw", "mnu_ekw_wybor", "mnu_ekw_wybor_bud", "mnu_ekw_wybor_lok"}));
  ASSERT_TRUE(okno.db_open(dir / "p.kk5", false));
  auto r = okno.proj().Database()->new_record("Obj");
  r["Typ"] = std::string("EGB_Budynek");
  // The stored number ends in 9 while the caption is expected to end in 4, which tells a computed
  // check digit from a copied one.
  r["Attr"] = std::string(R"({"idBudynku":"146501_1.0001.12.3_BUD","numerKW":"WA4M/00123456/9"})");
  okno.proj().Database()->add("Obj", r);
  // The chooser is modal: "OK" on its first row once it shows.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // An ASSERT in a lambda leaves the lambda alone, not the test around it.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), "Twybierz_kw_bud_dlg");
    d->findChild<QPushButton*>("BitBtn1")->click();
  });
  f->mnu_ekw_sub()->findChild<QAction*>("mnu_ekw_wybor_bud")->trigger();
  ASSERT_EQ(f->pg_www()->count(), 1);
  EXPECT_EQ(f->pg_www()->tabText(0), "3_BUD [WA4M/00123456/4]") << "the full number, its check digit computed";
  EXPECT_EQ(f->strona(0)->kw_egib, "WA4M/00123456/9") << "the number as stored, for \"Zmień KW\"";
  okno.new_ui();
  opcje_sesji().wyczysc();
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

// Uses no fixture, so no browser factory is set here; the last check on the web map item depends
// on that.
TEST(MenuWidok, ThePanelItemsAreEnabledAndShowAndHideTheirPanels) {
  test::temp_dir dir;
  konfiguracja_okna k;
  k.dir_user = dir.path();
  Tmainfrm okno(k);
  okno.show();
  auto* widok = okno.menuBar()->findChild<QMenu*>("mnu_widok");
  ASSERT_NE(widok, nullptr);
  QAction* osoby = nullptr;
  for (QAction* a : widok->actions())
    if (a->text() == "Osoby") osoby = a;
  ASSERT_NE(osoby, nullptr);
  EXPECT_TRUE(osoby->isEnabled());
  EXPECT_TRUE(osoby->isChecked());
  osoby->trigger();
  // isHidden tells the panel's own explicit state and does not depend on whether its window is on
  // screen.
  EXPECT_TRUE(okno.panel("pnl_osoby")->isHidden());
  EXPECT_FALSE(osoby->isChecked());
  osoby->trigger();
  EXPECT_FALSE(okno.panel("pnl_osoby")->isHidden());
  EXPECT_TRUE(osoby->isChecked());
  // Without a browser the web map panel has no frame and no item.
  EXPECT_EQ(widok->findChild<QAction*>("mnu_dodi_google"), nullptr);
  opcje_sesji().wyczysc();
}

// "Dokumenty dołączone do obiektów na mapie" follows the panel's own state both ways, after the
// register panels' items; the reduced configuration, which never shows the panel, has no item.
TEST(MenuWidok, TheDocumentsItemShowsAndHidesItsPanelAndTheReducedConfigurationHasNone) {
  for (const bool mini : {false, true}) {
    SCOPED_TRACE(mini ? "reduced" : "full");
    // Each pass gets a fresh folder and window, so nothing saved by the full configuration reaches
    // the reduced one.
    test::temp_dir dir;
    konfiguracja_okna k;
    k.dir_user = dir.path();
    k.ustawienia.wersja_mini = mini;
    Tmainfrm okno(k);
    okno.show();
    auto* widok = okno.menuBar()->findChild<QMenu*>("mnu_widok");
    ASSERT_NE(widok, nullptr);
    QAction* dok = nullptr;
    for (QAction* a : widok->actions())
      if (a->objectName() == "mnu_dokumenty") dok = a;
    if (mini) {
      EXPECT_EQ(dok, nullptr);
      for (QAction* a : widok->actions()) EXPECT_NE(a->text(), "Dokumenty dołączone do obiektów na mapie");
      // The continue skips the clearing at the end of the loop, so this branch needs its own.
      opcje_sesji().wyczysc();
      continue;
    }
    ASSERT_NE(dok, nullptr);
    EXPECT_EQ(dok->text(), "Dokumenty dołączone do obiektów na mapie");
    EXPECT_TRUE(dok->isCheckable());
    // actions() returns a list by value; one copy is kept so that both iterators belong to the
    // same list.
    const auto akcje = widok->actions();
    const auto bud = std::find_if(akcje.begin(), akcje.end(), [](QAction* a) { return a->text() == "Budynki i lokale"; });
    ASSERT_NE(bud, akcje.end());
    EXPECT_EQ(*(bud + 1), dok);
    QDockWidget* panel = okno.panel("pnl_dokumenty");
    ASSERT_NE(panel, nullptr);
    // Two rounds bring the panel back to where it began, so both directions are tested whether it
    // starts shown or hidden.
    for (int i = 0; i < 2; ++i) {
      const bool byl = !panel->isHidden();
      EXPECT_EQ(dok->isChecked(), byl);
      dok->trigger();
      EXPECT_EQ(panel->isHidden(), byl);
      EXPECT_EQ(dok->isChecked(), !byl);
    }
    // Shown or hidden another way (its title bar's close, a layout): the item follows.
    panel->hide();
    EXPECT_FALSE(dok->isChecked());
    panel->show();
    EXPECT_TRUE(dok->isChecked());
    opcje_sesji().wyczysc();
  }
}

}  // namespace
}  // namespace dira
