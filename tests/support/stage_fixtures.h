// Helpers for tests of the full-resolution and cell pixel stages: a scoped
// row-thread count and readable colours in failures.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "support/test_images.h"
#include "support/thread_count.h"


inline uint8_t* bytesOf(TestImage& image) { return static_cast<uint8_t*>(image.image.data); }

// The colours of a copy of `source` after `stage` ran on it in place with
// `threads` row threads: run at 1 and at 8 to show the split changes nothing.
template <typename Stage>
std::vector<Color> colorsAfterStage(const TestImage& source, int threads, Stage stage) {
    ThreadCountScope scope(threads);
    TestImage copy = source.clone();
    stage(copy.image);
    return copy.colors();
}

inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
