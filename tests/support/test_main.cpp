// The test programs' main: GoogleTest's, with the skip code CTest reads when
// a run that passed checked nothing it is there for (support/run_skips.h).
#include <gtest/gtest.h>

#include "support/run_skips.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (RUN_ALL_TESTS() != 0) return 1;
    return TestSupport::runCountsAsSkipped(*testing::UnitTest::GetInstance()) ? TestSupport::skipExitCode : 0;
}
