/*
 * Adds a service entry to the map menu; rights are read whenever the menu opens and the function
 * at the click, so both may arrive after the entry is made.
 */
#include "map/ui/test_wzde_ui.h"

#include <QAction>
#include <QMenu>

#include "map/ui/tgis_frame.h"

namespace dira {

QAction* dodaj_test_wzde_arch(Tgis_frame& f, QMenu* menu) {
  auto* a = menu->addAction(QStringLiteral("Test WZDE arch"));
  a->setObjectName(QStringLiteral("mnu_test_wzde_arch"));
  QObject::connect(a, &QAction::triggered, &f, [&f] {
    if (f.test_wzde_arch()) f.test_wzde_arch()();
  });
  QObject::connect(menu, &QMenu::aboutToShow, &f, [&f, a] { a->setVisible(f.prawa().serwis); });
  a->setVisible(false);
  return a;
}

}  // namespace dira
