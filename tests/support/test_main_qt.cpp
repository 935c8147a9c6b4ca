#include <gtest/gtest.h>

#include "support/lsan_suppressions.h"

DIRA_LSAN_SUPPRESSIONS

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
