/*
 * The same start for tests needing Qt, with a QApplication alive throughout the run.
 */
#include <gtest/gtest.h>

#include "support/lsan_suppressions.h"
#include "support/test_support.h"

DIRA_LSAN_SUPPRESSIONS

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!dira::test::kopia_serwerowa_ustawiona(argc, argv)) return 1;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt reads the platform variable here, so it is set before.
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
