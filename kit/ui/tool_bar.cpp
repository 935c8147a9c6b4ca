#include "kit/ui/tool_bar.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace kit::ui {

QAction* add_menu_button(QToolBar* bar, const QString& text, QMenu* menu, QAction* before) {
  auto* a = new QAction(text, bar);
  a->setMenu(menu);
  bar->insertAction(before, a);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
  return a;
}

}  // namespace kit::ui
