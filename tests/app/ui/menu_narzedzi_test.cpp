// "Narzędzia" of the real window over the items of every subsystem: none enabled without a
// project, each by its own rule with one; the reduced configuration keeps the labels' submenu
// (less the labels of a chosen layer), the archive purge and the anonymisation.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <set>

#include "app/ui/tmainfrm.h"
#include "model/opcje.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace dira {
namespace {

QString nazwa(const QAction* a) { return a->menu() && a->objectName().isEmpty() ? a->menu()->objectName() : a->objectName(); }

QMenu* narzedzia(Tmainfrm& okno) { return okno.menuBar()->findChild<QMenu*>("mnu_tools"); }

/// The items shown after the menu opened, and those of them enabled.
std::pair<std::set<QString>, std::set<QString>> po_otwarciu(QMenu* m) {
  Q_EMIT m->aboutToShow();
  std::set<QString> widoczne, wlaczone;
  for (const QAction* a : m->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    widoczne.insert(nazwa(a));
    if (a->isEnabled()) wlaczone.insert(nazwa(a));
  }
  return {widoczne, wlaczone};
}

TEST(MenuNarzedzi, NothingWithoutAProjectEachItsOwnRuleWithOneAndTheReducedConfigurationsFew) {
  // Hidden in the full program: the crossed-out numbers (the service accounts only) and the
  // second "Narzędzia", which is never shown.
  const std::set<QString> ukryte{"mnu_make_war_przekr", "mnu_tools_tvex"};
  struct przypadek {
    const char* nazwa;
    bool mini, projekt;
  };
  const przypadek cases[] = {{"full, no project", false, false},
                             {"full, a project", false, true},
                             {"reduced, no project", true, false},
                             {"reduced, a project", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    test::sesja_testowa sesja;
    test::temp_dir dir;
    {
      konfiguracja_okna k;
      k.dir_user = dir.path();
      k.ustawienia.wersja_mini = c.mini;
      Tmainfrm okno(k);
      if (c.projekt) ASSERT_TRUE(okno.db_open(dir / "p.kk5", false));
      QMenu* m = narzedzia(okno);
      ASSERT_NE(m, nullptr);
      const auto [widoczne, wlaczone] = po_otwarciu(m);
      if (c.mini) {
        EXPECT_EQ(QStringList(widoczne.begin(), widoczne.end()).join(' ').toStdString(),
                  "mnu_rodo mnu_tools_etyk mnu_usun_arch");
        auto* etyk = m->findChild<QMenu*>("mnu_tools_etyk");
        ASSERT_NE(etyk, nullptr);
        const auto [w_etyk, _] = po_otwarciu(etyk);
        EXPECT_FALSE(w_etyk.contains("mnu_tools_wstaw_etykiety"));
        EXPECT_TRUE(w_etyk.contains("mnu_make_layer_nr_dz"));
        EXPECT_TRUE(w_etyk.contains("mnu_war_opisy_szablon"));
      } else {
        // The tools of every subsystem, the two hidden ones not among them.
        EXPECT_GE(widoczne.size(), 15u);
        for (const auto& u : ukryte) EXPECT_FALSE(widoczne.contains(u)) << u.toStdString();
        for (const char* n : {"mnu_tools_podzial", "mnu_topo", "mnu_op_dane", "mnu_uldk", "mnu_trans_war",
                              "mnu_tools_etyk", "mnu_tools_diff", "mnu_auto_akt", "mnu_siatka", "mnu_rodo"})
          EXPECT_TRUE(widoczne.contains(n)) << n;
      }
      // Without a project nothing; with one every item whose own rule allows: all but the points'
      // update, which wants an extended account too (the test's session has none).
      std::set<QString> oczekiwane;
      if (c.projekt)
        for (const auto& n : widoczne)
          if (n != "mnu_auto_akt") oczekiwane.insert(n);
      EXPECT_EQ(QStringList(wlaczone.begin(), wlaczone.end()).join(' ').toStdString(),
                QStringList(oczekiwane.begin(), oczekiwane.end()).join(' ').toStdString());
      // The items of a submenu keep their own rules: the topology's follow the project.
      auto* topo = m->findChild<QMenu*>("mnu_topo");
      ASSERT_NE(topo, nullptr);
      Q_EMIT topo->aboutToShow();
      for (const char* n : {"mnu_topo_uzupelnij_uzytki"})
        if (auto* a = topo->findChild<QAction*>(n)) EXPECT_EQ(a->isEnabled(), c.projekt) << n;
    }
    opcje_sesji().wyczysc();
  }
}

}  // namespace
}  // namespace dira
