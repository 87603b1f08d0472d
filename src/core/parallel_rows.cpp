#include "core/parallel_rows.h"

namespace ParallelRows {

int& threadCountOverride() {
    static int value = 0;
    return value;
}

int threadCountFor(int rows, int64_t work) {
    int n = 1;
    if (work >= minParallelWork) {
        const int hardware = threadCountOverride() > 0 ? threadCountOverride()
                                                       : int(std::thread::hardware_concurrency());
        n = std::clamp(hardware, 1, maxThreads);
    }
    return std::min(n, std::max(rows, 1));
}

}  // namespace ParallelRows
