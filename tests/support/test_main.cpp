/*
 * Runs the linked GoogleTest tests once the server-copy check passes, otherwise exits with 1.
 */
#include <gtest/gtest.h>

#include "support/lsan_suppressions.h"
#include "support/test_support.h"

DIRA_LSAN_SUPPRESSIONS

int main(int argc, char** argv) {
  if (!dira::test::kopia_serwerowa_ustawiona(argc, argv)) return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
