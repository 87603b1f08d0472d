// How a test program tells CTest that a run checked nothing it is there for:
// it passes, but ends with skipExitCode, which the suites' CTest tests take
// as "skipped" (SKIP_RETURN_CODE). That is so when every test that ran was
// skipped (no display for window tests), or when a test noted that a check
// the run exists for could not be made (no glTF validator), even if the
// other tests passed. A run with a failure fails as always.
#pragma once

#include <gtest/gtest.h>

namespace TestSupport {

constexpr int skipExitCode = 77;

// Notes that this run left out a check it exists for; the caller skips the
// test too (GTEST_SKIP), so that the reason is printed.
void noteCheckLeftOut();

// Whether a run that passed ends as skipped.
bool runCountsAsSkipped(const testing::UnitTest& run);

}  // namespace TestSupport
