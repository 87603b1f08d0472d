#include "core/parallel_rows.h"

#include "platform/process_state.h"

namespace ParallelRows {

int threadCountFor(int rows, int64_t work) {
    int n = 1;
    if (work >= minParallelWork) {
        const int wanted = ProcessState::testHooks().threadCount;
        const int hardware = wanted > 0 ? wanted : int(std::thread::hardware_concurrency());
        n = std::clamp(hardware, 1, maxThreads);
    }
    return std::min(n, std::max(rows, 1));
}

}  // namespace ParallelRows
