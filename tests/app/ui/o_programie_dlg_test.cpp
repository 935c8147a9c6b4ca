// "O programie" and the registration maps' items as the main window's menus offer them.
#include "app/ui/o_programie_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "../konto_testowe.h"
#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "common/session.h"

namespace dira {
namespace {

// Reaches the about box and the map commands as a user does, through the window's menu bar. akcja
// looks up an action by the object names of its menu and of itself and gives nullptr when either
// is not there. A modal dialog holds trigger() until it closes, so each test queues a zero timer
// first: its callback runs in the dialog's own event loop, looks at the dialog and closes it.
QAction* akcja(QMenuBar* pasek, const char* menu, const char* nazwa) {
  auto* m = pasek->findChild<QMenu*>(menu);
  if (!m) return nullptr;
  for (auto* a : m->actions())
    if (a->objectName() == nazwa) return a;
  return nullptr;
}

class OProgramieDlg : public KontoTestowe {};

TEST_F(OProgramieDlg, TheAboutBoxTellsOfANewerVersionOnly) {
  konfiguracja_okna kf;
  kf.dir_user = dir.path();
  kf.ustawienia.strona = "https://dira.example";
  Tmainfrm okno(kf);
  auto* o = akcja(okno.menuBar(), "mnu_pomoc", "mnu_o_programie");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->text(), "O programie");
  const std::string wersja = std::to_string(wersja_glowna());
  // The cases sit around the comparison of versions: with a running version of 7, an offered 0 or
  // 7 ends the text with the site's address, and 8 ends it with the update notice.
  const struct {
    int dostepna;
    std::string koniec;
  } przypadki[] = {
      {0, "Informacje o programie: https://dira.example"},
      {wersja_glowna(), "Informacje o programie: https://dira.example"},
      {wersja_glowna() + 1, "Dostępna jest aktualizacja do wersji: " + std::to_string(wersja_glowna() + 1) +
                                "\nAktualizację zainstaluj menedżerem pakietów systemu (np. sudo apt update && sudo "
                                "apt upgrade)."},
  };
  for (const auto& p : przypadki) {
    session().wersja_dostepna = p.dostepna;
    // Fresh for each case, so a box that never opened leaves them empty and false, and the checks
    // fail instead of passing on the previous case's text.
    QString tekst;
    bool nowosci = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<Tabout_dlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(d);
      tekst = d->lb_1->text();
      nowosci = d->cxButton1->isEnabled();
      d->reject();
    });
    o->trigger();
    EXPECT_TRUE(tekst.startsWith(QString::fromStdString("Wersja: " + wersja + "\nKompilacja z dnia: " + datacomp)))
        << tekst.toStdString();
    EXPECT_TRUE(tekst.endsWith(QString::fromStdString(p.koniec))) << tekst.toStdString();
    EXPECT_TRUE(nowosci);
  }
  session().wersja_dostepna = 0;
  // Without the maker's site there is no news page to open.
  Tabout_dlg bez("", true, 0);
  EXPECT_FALSE(bez.cxButton1->isEnabled());
  EXPECT_TRUE(bez.lb_1->text().startsWith("Wersja [mini]: "));
}

TEST_F(OProgramieDlg, TheMapsItemsDoNothingWithoutAParcelLayer) {
  konfiguracja_okna kf;
  kf.dir_user = dir.path();
  Tmainfrm okno(kf);
  for (const char* n : {"mnu_dodi_grup_rej", "mnu_dodi_jedn_rej"}) {
    auto* a = akcja(okno.menuBar(), "mnu_tools", n);
    ASSERT_TRUE(a) << n;
    bool pokazany = false;
    // A dialog that opened anyway is closed, and the test fails.
    QTimer::singleShot(0, [&] {
      if (auto* d = QApplication::activeModalWidget()) {
        pokazany = true;
        d->close();
      }
    });
    a->trigger();
    // When trigger() opened nothing, no event loop has run yet. This runs the queued callback now,
    // while pokazany, which it holds by reference, still exists.
    QApplication::processEvents();
    EXPECT_FALSE(pokazany) << n;
  }
  EXPECT_EQ(akcja(okno.menuBar(), "mnu_tools", "mnu_dodi_grup_rej")->text(), "Utwórz mapę grup rejestrowych");
  EXPECT_EQ(akcja(okno.menuBar(), "mnu_tools", "mnu_dodi_jedn_rej")->text(), "Utwórz mapę jednostek rejestrowych");
}

}  // namespace
}  // namespace dira
