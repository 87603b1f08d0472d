/*
 * Tests that the usable-CPU count follows the thread's affinity mask, and tests the control-group
 * quota parser. OneCpuScope narrows the calling thread to a single CPU and puts the saved mask
 * back when it is destroyed. Inside that scope the first test checks count, affinityCount and a
 * newly started thread, then checks that the count returns to its old value afterwards. The second
 * test builds a fake cgroup tree in a fresh temporary folder for each case and passes its root and
 * a cgroup membership text to cgroupQuotaCpus; every case without a readable limit expects 0.
 */
#include "platform/usable_cpus.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace {

// Restricts the calling thread to its first allowed CPU for the scope; the
// threads it starts inherit that.
class OneCpuScope {
public:
    OneCpuScope() {
        // Saves the current mask first so the destructor can restore it; pid 0 means the calling
        // thread.
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        // Only the lowest-numbered allowed CPU is added before the loop breaks, so the new set
        // holds exactly one CPU.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        // Records whether the narrowing took effect; the test asserts this before trusting the
        // counts that follow.
        applied_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpuScope() { sched_setaffinity(0, sizeof saved_, &saved_); }
    bool applied() const { return applied_; }

private:
    cpu_set_t saved_{};
    bool applied_ = false;
};

TEST(UsableCpus, FollowTheAffinityMask) {
    const int before = UsableCpus::count();
    EXPECT_GE(before, 1);
    EXPECT_LE(before, UsableCpus::affinityCount());
    {
        OneCpuScope scope;
        ASSERT_TRUE(scope.applied());
        EXPECT_EQ(UsableCpus::affinityCount(), 1);
        EXPECT_EQ(UsableCpus::count(), 1);
        // A thread started now is bound the same way.
        int seen = 0;
        std::thread([&] { seen = UsableCpus::count(); }).join();
        EXPECT_EQ(seen, 1);
    }
    // The scope's destructor has restored the saved mask, so the count must match the value read
    // before narrowing.
    EXPECT_EQ(UsableCpus::count(), before);
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    TestSupport::writeBytes(path, text);
}

TEST(UsableCpus, QuotaFromControlGroups) {
    struct Case {
        const char* name;
        const char* selfCgroup;
        std::vector<std::pair<std::string, std::string>> files;  // under the cgroup root
        int cpus;
    };
    // Quota divided by period, rounded up: 150000/100000 = 1.5 gives 2, and 250000/100000 = 2.5
    // gives 3; with nested limits the smaller one wins, so 1 beats 4.
    const Case cases[] = {
        {"v2 without a limit", "0::/job\n", {{"job/cpu.max", "max 100000\n"}}, 0},
        {"v2 one and a half CPUs round up", "0::/job\n", {{"job/cpu.max", "150000 100000\n"}}, 2},
        {"v2 a parent's tighter limit binds", "0::/outer/inner\n",
         {{"outer/cpu.max", "100000 100000\n"}, {"outer/inner/cpu.max", "400000 100000\n"}}, 1},
        {"v2 under the unified mount", "0::/job\n", {{"unified/job/cpu.max", "300000 100000\n"}}, 3},
        {"v1 quota", "4:memory:/x\n3:cpu,cpuacct:/job\n",
         {{"cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n"}, {"cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}}, 3},
        {"v1 no quota", "3:cpu:/\n", {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}}, 0},
        {"nothing readable", "0::/missing\n", {}, 0},
        {"garbage", "not a cgroup line\n", {{"cpu.max", "zero\n"}}, 0},
    };
    for (const Case& c : cases) {
        TestSupport::TempFolder root;
        for (const auto& [path, text] : c.files) writeFile(root / path, text);
        EXPECT_EQ(UsableCpus::cgroupQuotaCpus(root.path().string(), c.selfCgroup), c.cpus) << c.name;
    }
}

}  // namespace
