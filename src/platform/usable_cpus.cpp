/*
 * Works out how many CPUs the process may use from two sources: the affinity mask, and the CPU
 * quota of the control groups listed in /proc/self/cgroup. The affinity is read through
 * sched_getaffinity with a set that grows until the kernel accepts its size. For each group, the
 * quota is read from its folder and each parent folder under the cgroup mount, in the v2 cpu.max
 * form or the v1 cfs files. The tightest limit wins, with 0 meaning none. count() caches the quota
 * once in a static and reads the affinity on every call.
 */
#include "platform/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace UsableCpus {

namespace {

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path);
    // A missing or unreadable file reads as empty, which every parser below turns into no limit.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whole CPUs for `quota` microseconds of CPU time per `period`, rounded up;
// 0 for no limit or nonsense.
int cpusFor(int64_t quota, int64_t period) {
    if (quota <= 0 || period <= 0) return 0;
    // Ceiling division: a quota of 150000 over a period of 100000 gives (150000 + 99999) / 100000
    // = 2 CPUs.
    const int64_t cpus = (quota + period - 1) / period;
    // Capped at 2^20 so a huge quota cannot overflow the int.
    return int(std::min<int64_t>(cpus, 1 << 20));
}

// "max 100000" (no limit) or "150000 100000".
int cpusFromCpuMax(const std::string& text) {
    std::istringstream in(text);
    std::string quota;
    int64_t period = 0;
    // Fewer than two words, or a quota of "max", means no limit.
    if (!(in >> quota >> period) || quota == "max") return 0;
    try {
        // stoll throws on text that is not a number or is out of range; that also gives 0.
        return cpusFor(std::stoll(quota), period);
    } catch (const std::exception&) {
        return 0;
    }
}

int cpusFromCfs(const std::string& quotaText, const std::string& periodText) {
    try {
        // v1 writes -1 for no quota, which cpusFor turns into 0.
        return cpusFor(std::stoll(quotaText), std::stoll(periodText));
    } catch (const std::exception&) {
        return 0;
    }
}

// The folder and its parents up to the mount's root: a limit on a parent
// group binds its children too.
std::vector<std::string> folderAndParents(const std::string& base, std::string group) {
    // Example: base "/sys/fs/cgroup" and group "/a/b/" give "/sys/fs/cgroup/a/b",
    // "/sys/fs/cgroup/a" and "/sys/fs/cgroup". A group of "/" gives only the base.
    std::vector<std::string> folders;
    while (!group.empty() && group.back() == '/') group.pop_back();
    for (;;) {
        folders.push_back(base + group);
        if (group.empty()) break;
        const size_t slash = group.rfind('/');
        group = slash == std::string::npos ? std::string() : group.substr(0, slash);
    }
    return folders;
}

// The smaller of two limits where 0 means none.
int tighter(int a, int b) { return a == 0 ? b : (b == 0 ? a : std::min(a, b)); }

int quotaAlong(const std::vector<std::string>& folders, bool v2) {
    int limit = 0;
    for (const std::string& folder : folders) {
        if (v2) {
            limit = tighter(limit, cpusFromCpuMax(readSmallFile(folder + "/cpu.max")));
        } else {
            const std::string quota = readSmallFile(folder + "/cpu.cfs_quota_us");
            // A v1 folder without a quota file is skipped; the period file is read only when a
            // quota is there.
            if (!quota.empty()) limit = tighter(limit, cpusFromCfs(quota, readSmallFile(folder + "/cpu.cfs_period_us")));
        }
    }
    return limit;
}

}  // namespace

int affinityCount() {
    // Grows the set for machines beyond the default 1024 CPUs.
    for (int size = CPU_SETSIZE; size <= (1 << 16); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size_t(size));
        if (!set) break;
        const size_t bytes = CPU_ALLOC_SIZE(size_t(size));
        CPU_ZERO_S(bytes, set);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        // A successful read never reports fewer than 1 CPU.
        if (result == 0) return std::max(count, 1);
        if (errno != EINVAL) break;
    }
    // Any other error, or running out of sizes, falls back to the hardware thread count, at least
    // 1.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

int cgroupQuotaCpus(const std::string& cgroupRoot, const std::string& selfCgroup) {
    int limit = 0;
    std::istringstream lines(selfCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        // A line without two colons is skipped.
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // A v2 line looks like "0::/user.slice", with an empty controller list.
        if (controllers.empty()) {
            // The unified hierarchy, mounted at the root or under "unified".
            limit = tighter(limit, quotaAlong(folderAndParents(cgroupRoot, path), true));
            limit = tighter(limit, quotaAlong(folderAndParents(cgroupRoot + "/unified", path), true));
            continue;
        }
        // A v1 line counts only when "cpu" is one of its comma-separated controllers, as in
        // "4:cpu,cpuacct:/user". The mounts tried may name the same folder twice, which leaves the
        // minimum unchanged.
        std::istringstream names(controllers);
        std::string name;
        bool cpu = false;
        while (std::getline(names, name, ',')) cpu = cpu || name == "cpu";
        if (!cpu) continue;
        // v1 mounts the controller under its own name or with its partners.
        for (const std::string& mount : {std::string("/cpu"), "/" + controllers, std::string("/cpu,cpuacct")})
            limit = tighter(limit, quotaAlong(folderAndParents(cgroupRoot + mount, path), false));
    }
    return limit;
}

int count() {
    // Initialised once, on the first call, even when several threads call at once.
    static const int quota = cgroupQuotaCpus("/sys/fs/cgroup", readSmallFile("/proc/self/cgroup"));
    const int cpus = affinityCount();
    // A quota of 0 means none, so the affinity count stands.
    return std::max(1, quota > 0 ? std::min(cpus, quota) : cpus);
}

}  // namespace UsableCpus
