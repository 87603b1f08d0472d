#include "batch/batch_threads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "platform/usable_cpus.h"

namespace {

// As under `taskset -c 0`: the calling thread, and what it starts, may run
// on one CPU only.
class OneCpuScope {
public:
    OneCpuScope() {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        applied_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpuScope() { sched_setaffinity(0, sizeof saved_, &saved_); }
    bool applied() const { return applied_; }

private:
    cpu_set_t saved_{};
    bool applied_ = false;
};

TEST(BatchThreads, OneUsableCpuStartsNoWorkerThread) {
    OneCpuScope scope;
    ASSERT_TRUE(scope.applied());
    ASSERT_EQ(UsableCpus::count(), 1);
    for (int images : {1, 2, 16}) {
        const BatchThreads::Plan plan = BatchThreads::plan(images);
        EXPECT_EQ(plan.readAhead, 0) << images;
        EXPECT_FALSE(plan.splitDecode) << images;
        EXPECT_EQ(BatchThreads::workerThreads(plan), 0) << images;
    }
    // The batch's own thread is where the machine allows it: a run started
    // on another thread under the same mask sees the same.
    BatchThreads::Plan seen;
    std::thread([&] { seen = BatchThreads::plan(16); }).join();
    EXPECT_EQ(BatchThreads::workerThreads(seen), 0);
}

TEST(BatchThreads, NeverMoreWorkersThanCpusBesideTheRunsOwn) {
    for (int cpus = 1; cpus <= 64; ++cpus)
        for (int images : {0, 1, 2, 3, 8, 100}) {
            const BatchThreads::Plan plan = BatchThreads::planFor(cpus, images);
            EXPECT_LE(BatchThreads::workerThreads(plan), cpus - 1) << cpus << " CPUs, " << images << " images";
            EXPECT_LE(plan.readAhead, 4);
        }
    // One image splits its decoding from two CPUs up; several read ahead.
    EXPECT_TRUE(BatchThreads::planFor(2, 1).splitDecode);
    EXPECT_EQ(BatchThreads::planFor(2, 1).readAhead, 0);
    EXPECT_EQ(BatchThreads::planFor(2, 5).readAhead, 1);
    EXPECT_FALSE(BatchThreads::planFor(3, 5).splitDecode);
    EXPECT_EQ(BatchThreads::planFor(8, 5).readAhead, 3);
    EXPECT_TRUE(BatchThreads::planFor(8, 5).splitDecode);
}

}  // namespace
