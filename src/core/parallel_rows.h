// Runs a row-wise pixel stage over an image's rows: on the calling thread for
// small jobs, split into contiguous row chunks on up to eight threads for
// large ones. The first exception of any chunk reaches the caller after every
// thread has joined.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ParallelRows {

// Below this much work starting threads costs more than it saves.
constexpr int64_t minParallelWork = 1 << 20;
constexpr int maxThreads = 8;

// Threads a call with this much work over this many rows will use: the
// CPUs this process may use (UsableCpus::count), or ProcessState's
// threadCount test hook when set.
int threadCountFor(int rows, int64_t work);

}  // namespace ParallelRows

// body(firstRow, lastRow) processes the half-open row range. Bodies write only
// their own rows.
template <typename Body>
void parallelRows(int rows, int64_t work, Body&& body) {
    const int n = ParallelRows::threadCountFor(rows, work);
    if (n <= 1) {
        body(0, rows);
        return;
    }
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto runChunk = [&](int t) {
        const int first = int(int64_t(rows) * t / n);
        const int last = int(int64_t(rows) * (t + 1) / n);
        try {
            body(first, last);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(size_t(n - 1));
    int firstUnstarted = n;
    for (int t = 1; t < n; ++t) {
        try {
            workers.emplace_back(runChunk, t);
        } catch (const std::exception&) {
            // Out of threads: this chunk and the rest run here instead.
            firstUnstarted = t;
            break;
        }
    }
    runChunk(0);
    for (int t = firstUnstarted; t < n; ++t) runChunk(t);
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
}
