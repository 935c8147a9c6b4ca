// The tool bars of the window's panels and tabs: a drop-down made as a widget on a bar is left out
// of the bar's overflow arrow, so on a panel narrower than its bar its menu could not be reached.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/ui/tmainfrm.h"
#include "model/opcje.h"
#include "support/test_support.h"

namespace dira {
namespace {

TEST(PaskiOkna, EveryDropDownOfTheWindowsBarsIsOneOfItsBarsActionsWithItsMenu) {
  test::temp_dir dir;
  {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    Tmainfrm okno(k);
    ASSERT_TRUE(okno.db_open(dir / "p.kk5", false));
    okno.show();
    QApplication::processEvents();

    int rozwijane = 0;
    QStringList zle;
    for (QToolBar* bar : okno.findChildren<QToolBar*>()) {
      for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // The bar's own overflow arrow is the one button with a menu of its own.
        if (b->objectName() == "qt_toolbar_ext_button") continue;
        QMenu* menu = b->menu() ? b->menu() : b->defaultAction() ? b->defaultAction()->menu() : nullptr;
        if (!menu) continue;
        ++rozwijane;
        if (!b->defaultAction() || b->defaultAction()->menu() != menu || !bar->actions().contains(b->defaultAction()))
          zle << bar->objectName() + ": " + b->text();
      }
    }
    EXPECT_TRUE(zle.isEmpty()) << zle.size() << " drop-downs the arrow leaves out: " << zle.join(", ").toStdString();
    EXPECT_GE(rozwijane, 19) << "the drop-downs of the map, the registers, the points, the services, the reports";

    // The extract panel's bar, the one that shows its arrow in the default window.
    auto* wypis = okno.findChild<QToolBar*>("bar_wypis");
    ASSERT_TRUE(wypis);
    QStringList z_menu;
    for (QAction* a : wypis->actions())
      if (a->menu()) z_menu << a->objectName() + "=" + a->text();
    EXPECT_EQ(z_menu.join(", ").toStdString(), "btn_menu=Menu, btn_rodzaj=Rodzaj wydruku, btn_zapisz_jako=Zapisz jako");
  }
  opcje_sesji().wyczysc();
}

}  // namespace
}  // namespace dira
