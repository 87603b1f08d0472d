/*
 * A process-wide flag, set by noteCheckLeftOut, makes a run with any skipped test count as
 * skipped.
 */
#include "support/run_skips.h"

#include <atomic>

namespace TestSupport {
namespace {

std::atomic<bool> checkLeftOut{false};

}  // namespace

void noteCheckLeftOut() { checkLeftOut = true; }

bool runCountsAsSkipped(const testing::UnitTest& run) {
    return run.skipped_test_count() > 0 && (run.successful_test_count() == 0 || checkLeftOut);
}

}  // namespace TestSupport
