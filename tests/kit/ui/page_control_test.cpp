#include "kit/ui/page_control.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>

namespace {

TEST(PageControl, BadgesCarryTheirCountAndColourAndGoAway) {
  kit::ui::page_control p;
  p.addTab(new QWidget, QStringLiteral("Atrybuty obiektu"));
  p.addTab(new QWidget, QStringLiteral("Walidacja"));
  EXPECT_EQ(p.badge_count(1), -1);
  p.set_badge(1, 3, QColor(228, 12, 33));
  EXPECT_EQ(p.badge_count(1), 3);
  EXPECT_EQ(p.badge_colour(1), QColor(228, 12, 33));
  auto* l = qobject_cast<QLabel*>(p.tabBar()->tabButton(1, QTabBar::LeftSide));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->text(), QStringLiteral("3"));
  p.set_badge(1, 0, QColor(128, 128, 128));  // a count changes in place
  EXPECT_EQ(p.badge_count(1), 0);
  EXPECT_EQ(p.tabBar()->tabButton(1, QTabBar::LeftSide), l);
  p.set_badge(1, -1, {});
  EXPECT_EQ(p.badge_count(1), -1);
  EXPECT_EQ(p.badge_count(0), -1);
  p.set_badge(7, 1, Qt::red);  // no such tab: nothing
}

}  // namespace
