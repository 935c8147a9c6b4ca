#pragma once

#include <QString>

class QAction;
class QMenu;
class QToolBar;

namespace kit::ui {

/// A drop-down button of a tool bar: an action that carries `menu`, its button opening the menu at
/// once. Made as an action, not as a widget, so that on a bar too narrow for it the menu stays
/// reachable as a sub-menu of the bar's overflow arrow (the arrow lists no widgets). Inserted
/// before `before`, or at the end.
QAction* add_menu_button(QToolBar* bar, const QString& text, QMenu* menu, QAction* before = nullptr);

}  // namespace kit::ui
