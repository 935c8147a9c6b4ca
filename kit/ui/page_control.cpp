/*
 * Keeps each tab's count badge as a label in the tab bar's left button slot, with the count and
 * colour stored as properties of the label. Setting creates, updates or removes that label and the
 * getters read it back, so there is no second list to keep in step with the tabs.
 */
#include "kit/ui/page_control.h"

#include <QLabel>
#include <QTabBar>

namespace kit::ui {

namespace {

constexpr const char* badge_name = "kit_ui_badge";

// Another widget may sit in this slot, so the object name must match before the cast.
QLabel* badge_of(QTabBar* bar, int tab) {
  auto* w = bar->tabButton(tab, QTabBar::LeftSide);
  return w && w->objectName() == QLatin1String(badge_name) ? static_cast<QLabel*>(w) : nullptr;
}

}  // namespace

page_control::page_control(QWidget* parent) : QTabWidget(parent) {}

void page_control::set_badge(int tab, int n, QColor c) {
  auto* bar = tabBar();
  if (tab < 0 || tab >= bar->count()) return;
  QLabel* b = badge_of(bar, tab);
  if (n < 0) {
    if (b) {
      // Emptying the slot only hides the label, so it is deleted as well.
      bar->setTabButton(tab, QTabBar::LeftSide, nullptr);
      b->deleteLater();
    }
    return;
  }
  if (!b) {
    b = new QLabel(bar);
    b->setObjectName(QLatin1String(badge_name));
    b->setAlignment(Qt::AlignCenter);
    bar->setTabButton(tab, QTabBar::LeftSide, b);
  }
  const int h = std::max(14, bar->fontMetrics().height());
  b->setMinimumSize(h, h);
  b->setProperty("count", n);
  b->setProperty("colour", c);
  b->setText(QString::number(n));
  b->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; font-size: 8pt;"
                                  " border-radius: 2px; padding: 0 3px; }")
                       .arg(c.name()));
}

int page_control::badge_count(int tab) const {
  auto* b = badge_of(tabBar(), tab);
  return b ? b->property("count").toInt() : -1;
}

QColor page_control::badge_colour(int tab) const {
  auto* b = badge_of(tabBar(), tab);
  return b ? b->property("colour").value<QColor>() : QColor();
}

}  // namespace kit::ui
