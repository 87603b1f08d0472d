/*
 * Tests that the real clock counts seconds from a resettable epoch and that scoped fakes override
 * it, nest, and restore whichever clock was active before them.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, RealClockMovesForwardFromItsEpoch) {
    const double before = Clock::now();
    EXPECT_GE(before, 0.0);
    EXPECT_GE(Clock::now(), before);
    Clock::resetEpoch();
    const double after = Clock::now();
    EXPECT_GE(after, 0.0);
    // The reset restarts the count near zero, so the new reading stays below the earlier one plus
    // a second.
    EXPECT_LT(after, before + 1.0);
}

TEST(Clock, FakesNestAndGiveTheRealClockBack) {
    {
        Clock::ScopedFake outer(100.0);
        EXPECT_EQ(Clock::now(), 100.0);
        outer.advance(2.5);
        EXPECT_EQ(Clock::now(), 102.5);
        {
            Clock::ScopedFake inner(7.0);
            EXPECT_EQ(Clock::now(), 7.0);
            Clock::resetEpoch();  // the window opening does not move a fake
            EXPECT_EQ(Clock::now(), 7.0);
        }
        // Ending the inner fake brings back the outer fake's 102.5, not the real clock.
        EXPECT_EQ(Clock::now(), 102.5);
        outer.set(1.0);
        EXPECT_EQ(Clock::now(), 1.0);
    }
    EXPECT_EQ(ProcessState::testHooks().fakeClock, nullptr);
    EXPECT_LT(Clock::now(), 60.0);  // real seconds since the reset above, not a fake's
}

}  // namespace
