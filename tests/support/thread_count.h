// Sets the row-parallel thread count for one scope, so that a test can run a
// stage on one thread and on several and compare.
#pragma once

#include "core/parallel_rows.h"

struct ThreadCountScope {
    explicit ThreadCountScope(int n) { ParallelRows::threadCountOverride() = n; }
    ~ThreadCountScope() { ParallelRows::threadCountOverride() = 0; }
    ThreadCountScope(const ThreadCountScope&) = delete;
    ThreadCountScope& operator=(const ThreadCountScope&) = delete;
};
