// How many CPUs this process may actually use: the CPUs of its affinity
// mask (taskset, cpusets), lowered to the CPU quota of its control groups
// when one is set (containers, systemd limits). The hardware thread count
// alone overstates both, and threads beyond these only take turns.
// Every worker count in the program starts from count().
#pragma once

#include <string>

namespace UsableCpus {

// CPUs in the calling thread's affinity mask; threads it starts inherit the
// mask. At least 1.
int affinityCount();

// The tightest CPU quota among the control groups named in `selfCgroup`
// (the text of /proc/self/cgroup) and their parents, read below
// `cgroupRoot` (the cgroup mount, normally /sys/fs/cgroup) in the v2 form
// (cpu.max) or the v1 form (cpu.cfs_quota_us and cpu.cfs_period_us), as
// whole CPUs rounded up. 0 when no quota is set or none can be read.
int cgroupQuotaCpus(const std::string& cgroupRoot, const std::string& selfCgroup);

// min(affinityCount(), the process's quota when set), at least 1. The
// affinity is read on every call (it may change while the program runs),
// the quota once per process.
int count();

}  // namespace UsableCpus
