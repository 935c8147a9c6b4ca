#include <gtest/gtest.h>

#include "support/lsan_suppressions.h"

DIRA_LSAN_SUPPRESSIONS

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
