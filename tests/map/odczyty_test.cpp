// The readouts while drawing: running length, last segment, a polygon's area; coordinates.

#include "map/odczyty.h"

#include <gtest/gtest.h>

namespace {

TEST(Odczyty, RunningLengthAndArea) {
  EXPECT_EQ(*dira::odczyt_dlugosci({{0, 0}, {3, 4}}, {3, 10}, false),
            QString::fromUtf8("Długość narastająco: 11.00; długość: 6.00"));
  // A polygon of a 10 m square drawn as three points so far: two sides and the area of the three.
  EXPECT_EQ(*dira::odczyt_dlugosci({{0, 0}, {10, 0}, {10, 10}}, {0, 10}, true),
            QString::fromUtf8("Długość narastająco: 30.00; długość: 10.00; pow.: 50.00 m2"));
  // Two points of a polygon add no length of their own.
  EXPECT_EQ(*dira::odczyt_dlugosci({{0, 0}, {10, 0}}, {10, 10}, true),
            QString::fromUtf8("Długość narastająco: 10.00; długość: 10.00; pow.: 0.00 m2"));
  EXPECT_FALSE(dira::odczyt_dlugosci({}, {1, 1}, false));
}

TEST(Odczyty, CoordinatesNorthingFirst) {
  EXPECT_EQ(dira::odczyt_wspolrzednych({7500000.25, 5800000.5}), QStringLiteral("X: 5800000,50 | Y: 7500000,25"));
  EXPECT_EQ(dira::odczyt_wspolrzednych({1, 2}, QLatin1Char('.')), QStringLiteral("X: 2.00 | Y: 1.00"));
}

}  // namespace
