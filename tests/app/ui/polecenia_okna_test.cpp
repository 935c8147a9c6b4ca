// Every command of the main window, as the user reaches it: each action of the menu bar and of
// every bar in the window (the tabs' and the panels' own bars included), with its caption,
// object name, shortcut and whether it is enabled with no project open. The list is stored in
// tests/data/app/polecenia_okna.txt; a change that adds, moves or renames a command updates it
// (DIRA_UPDATE_REFERENCES=1 writes the list of the program as it is).
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/tmainfrm.h"
#include "common/session.h"
#include "model/opcje.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {
namespace {

const std::filesystem::path lista = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/app/polecenia_okna.txt";

/// Where a bar sits: the object names from the window down to it.
std::string miejsce(const QWidget* bar, const QWidget* okno) {
  std::vector<QString> nazwy;
  for (const QWidget* w = bar; w && w != okno; w = w->parentWidget())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) nazwy.push_back(w->objectName());
  std::string s;
  for (auto it = nazwy.rbegin(); it != nazwy.rend(); ++it) s += (s.empty() ? "" : "/") + it->toStdString();
  return s.empty() ? "?" : s;
}

void opisz(const QList<QAction*>& akcje, const std::string& droga, std::vector<std::string>& wiersze,
           std::set<const QMenu*>& odwiedzone) {
  for (const QAction* a : akcje) {
    if (a->isSeparator()) continue;
    QStringList skroty;
    for (const auto& k : a->shortcuts()) skroty << k.toString(QKeySequence::PortableText);
    // A widget on a bar (a box, a field) is named by its widget.
    std::string tekst = a->text().toStdString();
    if (const auto* wa = qobject_cast<const QWidgetAction*>(a); wa && tekst.empty() && wa->defaultWidget()) {
      const QWidget* w = wa->defaultWidget();
      tekst = "[" + (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) + "]";
    }
    // A submenu is named by its menu.
    QString nazwa = a->objectName();
    if (nazwa.isEmpty() && a->menu()) nazwa = a->menu()->objectName();
    wiersze.push_back(droga + " > " + tekst + " | " + nazwa.toStdString() + " | " +
                      skroty.join(", ").toStdString() + " | " + (a->isEnabled() ? "tak" : "nie"));
    if (const QMenu* m = a->menu(); m && odwiedzone.insert(m).second)
      opisz(m->actions(), droga + " > " + tekst, wiersze, odwiedzone);
  }
}

/// The window's commands, one a line: the main menu bar first, then the other bars by place.
std::string polecenia(const Tmainfrm& okno) {
  std::vector<std::pair<std::string, std::vector<std::string>>> bary;
  std::set<const QMenu*> odwiedzone;
  auto dodaj = [&](const QWidget* bar, const std::string& nazwa) {
    bary.emplace_back(nazwa, std::vector<std::string>{});
    opisz(bar->actions(), nazwa, bary.back().second, odwiedzone);
  };
  dodaj(okno.menuBar(), "menu");
  std::vector<std::pair<std::string, std::vector<std::string>>> inne;
  for (const QMenuBar* m : okno.findChildren<QMenuBar*>())
    if (m != okno.menuBar()) dodaj(m, miejsce(m, &okno));
  for (const QToolBar* t : okno.findChildren<QToolBar*>()) dodaj(t, miejsce(t, &okno));
  std::stable_sort(bary.begin() + 1, bary.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string s;
  for (const auto& [nazwa, wiersze] : bary)
    for (const auto& w : wiersze) s += w + "\n";
  return s;
}

std::vector<std::string> wiersze(const std::string& tekst) {
  std::vector<std::string> w;
  std::istringstream in(tekst);
  for (std::string l; std::getline(in, l);) w.push_back(l);
  return w;
}

TEST(MainWindowCommands, EveryMenuItemAndBarButtonIsTheStoredOne) {
  test::sesja_testowa sesja;
  test::temp_dir dir;
  std::string teraz;
  {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    Tmainfrm okno(k);
    teraz = polecenia(okno);
  }
  opcje_sesji().wyczysc();
  if (std::getenv("DIRA_UPDATE_REFERENCES")) test::write_file(lista, teraz);
  const std::string zapisane = test::read_file(lista);
  ASSERT_FALSE(zapisane.empty()) << lista;
  // The differences by line, so that a lost or changed command is named.
  const auto a = wiersze(zapisane), b = wiersze(teraz);
  const std::multiset<std::string> sa(a.begin(), a.end()), sb(b.begin(), b.end());
  std::string brak, nowe;
  for (const auto& w : sa)
    if (sa.count(w) > sb.count(w) && brak.find(w + "\n") == std::string::npos) brak += "  " + w + "\n";
  for (const auto& w : sb)
    if (sb.count(w) > sa.count(w) && nowe.find(w + "\n") == std::string::npos) nowe += "  " + w + "\n";
  EXPECT_EQ(brak, "") << "commands the window lost or changed";
  EXPECT_EQ(nowe, "") << "commands not in the stored list";
  // The same commands in another order: the first line that moved.
  const auto [ra, rb] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  EXPECT_TRUE(ra == a.end() && rb == b.end()) << "stored: " << (ra == a.end() ? "" : *ra)
                                              << "\nnow:    " << (rb == b.end() ? "" : *rb);
}

// Every tab, panel, frame and command the subsystems contribute finds its place, in the full
// program and in the price-register configuration (which makes only the places, no frames).
TEST(MainWindowCommands, TheRegistryRefusesNothingTheSubsystemsGive) {
  for (const bool rcn : {false, true}) {
    SCOPED_TRACE(rcn ? "price register" : "full program");
    test::sesja_testowa sesja;
    session().wersja_rcn = rcn;
    test::temp_dir dir;
    konfiguracja_okna k;
    k.dir_user = dir.path();
    Tmainfrm okno(k);
    EXPECT_EQ(okno.ramki().odrzucone(), std::vector<std::string>{});
    EXPECT_EQ(okno.fgis() != nullptr, !rcn);
    opcje_sesji().wyczysc();
  }
}

}  // namespace
}  // namespace dira
