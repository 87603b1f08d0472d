/*
 * Tests ParallelRows::threadCountFor and parallelRows: when work is split and into how many
 * threads, that every row is handed out exactly once, that an empty range still calls the body
 * once with (0, 0), and that an exception thrown by a chunk reaches the caller only after all the
 * chunks have finished.
 */
#include "core/parallel_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/thread_count.h"

namespace {

TEST(ParallelRows, ThreadCountRules) {
    ThreadCountScope eight(8);
    // Just under 1048576 for the second argument keeps one thread; at 1048576 the three rows get
    // three threads. With no rows there is one thread, and the last case shows the count staying
    // at 8 even when 16 threads are allowed.
    EXPECT_EQ(ParallelRows::threadCountFor(1000, 1048575), 1);
    EXPECT_EQ(ParallelRows::threadCountFor(3, 1048576), 3);
    EXPECT_EQ(ParallelRows::threadCountFor(1000, 1 << 24), 8);
    EXPECT_EQ(ParallelRows::threadCountFor(0, 1 << 24), 1);
    ThreadCountScope sixteen(16);
    EXPECT_EQ(ParallelRows::threadCountFor(1000, 1 << 24), 8);
}

TEST(ParallelRows, CoversEveryRowOnceAndEmptyRangeRunsOnce) {
    ThreadCountScope eight(8);
    std::vector<std::atomic<int>> hits(1001);
    // The atomic counters let chunks on different threads count their rows; each of the 1001 rows
    // must be hit exactly once.
    parallelRows(1001, 1 << 22, [&](int first, int last) {
        for (int y = first; y < last; ++y) hits[size_t(y)]++;
    });
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);

    int calls = 0;
    parallelRows(0, 10, [&](int first, int last) {
        ++calls;
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 0);
    });
    EXPECT_EQ(calls, 1);
}

TEST(ParallelRows, FirstExceptionReachesCallerAfterJoin) {
    ThreadCountScope eight(8);
    std::atomic<int> finished{0};
    EXPECT_THROW(parallelRows(64, 1 << 22,
                              [&](int first, int) {
                                  // With 64 rows on 8 threads the chunks start at 0, 8, …, 56; two
                                  // of them throw.
                                  if (first == 0 || first == 32) throw std::runtime_error("chunk failed");
                                  finished++;
                              }),
                 std::runtime_error);
    // The other six chunks still run to completion, so one failure does not cancel the rest before
    // the exception is rethrown.
    EXPECT_EQ(finished.load(), 6);
}

}  // namespace
