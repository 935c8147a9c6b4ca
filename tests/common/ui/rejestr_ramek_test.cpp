// The registry of frames on its own: what it refuses, the order it calls frames in, the road
// back to the window, the commands it puts into the window's menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/rejestr_ramek.h"

namespace dira {
namespace {

/// A window with the panels "pnl_a" and "pnl_b" that records what frames ask of it.
struct okno_testowe {
  std::map<std::string, QWidget*> umieszczone;
  std::vector<std::pair<int32_t, bool>> pokazane;
  std::vector<std::string> wysuniete;
  uslugi_okna uslugi() {
    return {.umiesc =
                [this](const std::string& p, QWidget* w) {
                  if (p != "pnl_a" && p != "pnl_b") return false;
                  umieszczone[p] = w;
                  return true;
                },
            .pokaz_obiekt = [this](int32_t id, bool h) { pokazane.emplace_back(id, h); },
            .pokaz_panel = [this](const std::string& p) { wysuniete.push_back(p); }};
  }
};

TEST(RejestrRamek, RegistersFramesIntoTheirPanelsAndRefusesWhatCannotBe) {
  okno_testowe okno;
  rejestr_ramek r(okno.uslugi());
  auto a = std::make_unique<QLabel>(), b = std::make_unique<QLabel>();
  auto bez = std::make_unique<QWidget>();
  ASSERT_TRUE(r.dodaj({.nazwa = "fa", .panel = "pnl_a", .widget = a.get()}));
  EXPECT_EQ(okno.umieszczone["pnl_a"], a.get());
  EXPECT_EQ(a->objectName(), "fa") << "a frame without a name of its own is named after the frame";

  const struct {
    const char* name;
    ramka r;
  } odrzucone[] = {
      {"name taken", {.nazwa = "fa", .panel = "pnl_b", .widget = b.get()}},
      {"no such panel", {.nazwa = "fb", .panel = "pnl_x", .widget = b.get()}},
      {"no widget", {.nazwa = "fb", .panel = "pnl_b"}},
      {"no name", {.panel = "pnl_b", .widget = b.get()}},
  };
  for (const auto& c : odrzucone) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(r.dodaj(c.r));
    EXPECT_FALSE(okno.umieszczone.contains("pnl_b"));
  }
  EXPECT_EQ(r.odrzucone(), (std::vector<std::string>{"fa", "fb", "fb", ""})) << "each refusal is recorded";
  EXPECT_EQ(r.widget("fa"), a.get());
  EXPECT_EQ(r.widget("fb"), nullptr);
  EXPECT_EQ(r.znajdz<QLabel>("fa"), a.get());
  EXPECT_EQ(r.znajdz<QLabel>("fx"), nullptr);

  // A frame without a panel (a window of its own) is registered as it is.
  ASSERT_TRUE(r.dodaj({.nazwa = "fb", .widget = bez.get()}));
  EXPECT_EQ(r.znajdz<QLabel>("fb"), nullptr) << "of another class";
  EXPECT_EQ(r.znajdz<QWidget>("fb"), bez.get());
}

TEST(RejestrRamek, EventsReachTheFramesInTheWindowsOrderThenTheRest) {
  okno_testowe okno;
  rejestr_ramek r(okno.uslugi());
  std::vector<std::string> slad;
  std::vector<std::unique_ptr<QWidget>> widgety;
  for (const char* n : {"fz", "farch", "fdane", "fbez"}) {
    widgety.push_back(std::make_unique<QWidget>());
    ramka f{.nazwa = n, .widget = widgety.back().get()};
    if (std::string(n) != "fbez") {
      f.ustaw_dane = [&slad, n](int32_t id) { slad.push_back(std::string(n) + ":" + std::to_string(id)); };
      f.zamykanie = [&slad, n] { slad.push_back(std::string(n) + ":zamykanie"); };
    }
    ASSERT_TRUE(r.dodaj(std::move(f)));
  }
  constexpr std::string_view kolejnosc[] = {"fdane", "flinki", "farch"};
  EXPECT_EQ(r.nazwy(kolejnosc), (std::vector<std::string>{"fdane", "farch", "fz", "fbez"}));
  EXPECT_EQ(r.nazwy(), (std::vector<std::string>{"fz", "farch", "fdane", "fbez"}));

  r.ustaw_dane(7, kolejnosc);
  EXPECT_EQ(slad, (std::vector<std::string>{"fdane:7", "farch:7", "fz:7"}));
  slad.clear();
  r.zamykanie();
  EXPECT_EQ(slad, (std::vector<std::string>{"fz:zamykanie", "farch:zamykanie", "fdane:zamykanie"}));

  // A frame asks the window: the click road and a panel to the front.
  r.pokaz_obiekt(12, true);
  r.pokaz_panel("pnl_a");
  EXPECT_EQ(okno.pokazane, (std::vector<std::pair<int32_t, bool>>{{12, true}}));
  EXPECT_EQ(okno.wysuniete, std::vector<std::string>{"pnl_a"});
}

TEST(RejestrRamek, WithoutAWindowFramesWithAPanelAreRefusedAndCallsUpDoNothing) {
  rejestr_ramek r;
  QWidget w;
  EXPECT_FALSE(r.dodaj({.nazwa = "fa", .panel = "pnl_a", .widget = &w}));
  EXPECT_TRUE(r.dodaj({.nazwa = "fa", .widget = &w}));
  r.pokaz_obiekt(1, true);
  r.pokaz_panel("pnl_a");
  r.ustaw_dane(1);
  r.zamykanie();
}

TEST(RejestrRamek, CommandsGoIntoTheirMenusWithNameShortcutAndEnableRule) {
  QMenuBar pasek;
  pasek.addMenu("Plik");
  rejestr_ramek r({.menu = &pasek});
  bool projekt = false;
  int wykonane = 0;
  auto* a = r.dodaj({.menu = "Narzędzia/Operacje topologiczne", .tytul = "Przytnij", .nazwa = "mnu_a",
                     .skrot = QKeySequence("Ctrl+T"), .wykonaj = [&] { ++wykonane; }, .dostepne = [&] { return projekt; }});
  auto* b = r.dodaj({.menu = "Narzędzia", .tytul = "Usuń", .nazwa = "mnu_b"});
  ASSERT_TRUE(a && b);
  // Menus are found by caption, made at the end of their parent when missing: one "Narzędzia"
  // after "Plik", the submenu first in it because it was made first.
  const auto gorne = pasek.actions();
  ASSERT_EQ(gorne.size(), 2);
  EXPECT_EQ(gorne[1]->text(), "Narzędzia");
  QMenu* narzedzia = gorne[1]->menu();
  ASSERT_EQ(narzedzia->actions().size(), 2);
  EXPECT_EQ(narzedzia->actions()[0]->menu(), r.menu("Narzędzia/Operacje topologiczne"));
  EXPECT_EQ(narzedzia->actions()[1], b);
  EXPECT_EQ(a->objectName(), "mnu_a");
  EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+T"));
  // The enable rule holds at once and is asked again each time the menu opens.
  EXPECT_FALSE(a->isEnabled());
  EXPECT_TRUE(b->isEnabled());
  projekt = true;
  Q_EMIT r.menu("Narzędzia/Operacje topologiczne")->aboutToShow();
  EXPECT_TRUE(a->isEnabled());
  a->trigger();
  EXPECT_EQ(wykonane, 1);
  // A command placed after another subsystem's one: right after it, also when that one is last;
  // after an absent one at the end.
  auto* c = r.dodaj({.menu = "Narzędzia", .tytul = "Koniec", .po = "mnu_b"});
  auto* d = r.dodaj({.menu = "Narzędzia", .tytul = "Po b", .po = "mnu_b"});
  auto* e = r.dodaj({.menu = "Narzędzia", .tytul = "Brak", .po = "mnu_nie_ma"});
  EXPECT_EQ(narzedzia->actions(), (QList<QAction*>{narzedzia->actions()[0], b, d, c, e}));
  // A submenu is named by its menu.
  r.menu("Narzędzia/Operacje topologiczne")->setObjectName("mnu_topo");
  auto* f = r.dodaj({.menu = "Narzędzia", .tytul = "Po podmenu", .po = "mnu_topo"});
  EXPECT_EQ(narzedzia->actions()[1], f);
}

// A menu's rules over items of several subsystems: those added with a rule of their own, those
// without, one put in by hand with a handler that shows it at every opening, a submenu.
TEST(RejestrRamek, AMenusRulesDisableAllItsItemsHideWhatTheyNameAndLeaveItemsTheirOwnRules) {
  QMenuBar pasek;
  rejestr_ramek r({.menu = &pasek});
  bool projekt = false, wlasna = true, pod = true;
  auto* a = r.dodaj({.menu = "Narzędzia", .tytul = "A", .nazwa = "mnu_a", .dostepne = [&] { return wlasna; }});
  auto* d = r.dodaj({.menu = "Narzędzia/Podmenu", .tytul = "D", .nazwa = "mnu_d", .dostepne = [&] { return pod; }});
  auto* b = r.dodaj({.menu = "Narzędzia", .tytul = "B", .nazwa = "mnu_b"});
  QMenu* narzedzia = r.menu("Narzędzia");
  QMenu* podmenu = r.menu("Narzędzia/Podmenu");
  podmenu->setObjectName("mnu_pod");
  auto* c = narzedzia->addAction("C");
  c->setObjectName("mnu_c");
  QObject::connect(narzedzia, &QMenu::aboutToShow, c, [c] { c->setVisible(true); });
  ASSERT_TRUE(a && b && d);
  r.ustaw_zasady(narzedzia, {.dostepne = [&] { return projekt; },
                             .widoczne = [](const QAction& x) { return x.objectName() != "mnu_c"; }});
  // Applied at once: nothing of the menu is enabled without a project.
  for (QAction* x : {a, b, podmenu->menuAction()}) EXPECT_FALSE(x->isEnabled()) << x->text().toStdString();
  struct przypadek {
    bool projekt, wlasna;
    bool a, b;  ///< enabled after the menu opened (the submenu as b: no rule of its own)
  };
  const przypadek cases[] = {
      {false, true, false, false},
      {true, false, false, true},  // the menu allows, the item's own rule does not
      {true, true, true, true},
      {false, false, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.projekt) + std::to_string(k.wlasna));
    projekt = k.projekt;
    wlasna = k.wlasna;
    Q_EMIT narzedzia->aboutToShow();
    EXPECT_EQ(a->isEnabled(), k.a);
    EXPECT_EQ(b->isEnabled(), k.b);
    EXPECT_EQ(podmenu->menuAction()->isEnabled(), k.b);
    // Hidden whatever the item's own handler did at the same opening; the others as they were.
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(podmenu->menuAction()->isVisible());
  }
  // An item of the submenu answers to its own rule only; one added later follows the menu's.
  projekt = false;
  pod = true;
  Q_EMIT podmenu->aboutToShow();
  EXPECT_TRUE(d->isEnabled());
  pod = false;
  Q_EMIT podmenu->aboutToShow();
  EXPECT_FALSE(d->isEnabled());
  auto* e = r.dodaj({.menu = "Narzędzia", .tytul = "E", .nazwa = "mnu_e", .dostepne = [] { return true; }});
  auto* f = r.dodaj({.menu = "Narzędzia", .tytul = "F", .nazwa = "mnu_f"});
  EXPECT_FALSE(e->isEnabled());
  EXPECT_FALSE(f->isEnabled());
  projekt = true;
  Q_EMIT narzedzia->aboutToShow();
  EXPECT_TRUE(e->isEnabled());
  EXPECT_TRUE(f->isEnabled());
}

TEST(RejestrRamek, WithoutAMenuBarCommandsFindNoPlace) {
  rejestr_ramek r;
  EXPECT_EQ(r.menu("Narzędzia"), nullptr);
  EXPECT_EQ(r.dodaj({.menu = "Narzędzia", .tytul = "Usuń"}), nullptr);
}

}  // namespace
}  // namespace dira
