// Sets the row-parallel thread count for one scope, so that a test can run a
// stage on one thread and on several and compare.
#pragma once

#include "platform/process_state.h"

struct ThreadCountScope : ProcessState::Scoped<int> {
    explicit ThreadCountScope(int n) : Scoped(&ProcessState::TestHooks::threadCount, n) {}
};
