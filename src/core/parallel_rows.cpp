/*
 * Chooses the thread count that parallelRows uses for a job.
 */
#include "core/parallel_rows.h"

#include "platform/process_state.h"
#include "platform/usable_cpus.h"

namespace ParallelRows {

// Below minParallelWork the answer is 1; otherwise it is the hook or CPU count clamped to
// 1..maxThreads, and never more than the row count.
int threadCountFor(int rows, int64_t work) {
    int n = 1;
    if (work >= minParallelWork) {
        const int wanted = ProcessState::testHooks().threadCount;
        const int cpus = wanted > 0 ? wanted : UsableCpus::count();
        n = std::clamp(cpus, 1, maxThreads);
    }
    return std::min(n, std::max(rows, 1));
}

}  // namespace ParallelRows
