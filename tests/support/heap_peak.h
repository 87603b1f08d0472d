// Measures the most memory a piece of code holds at once: the bytes asked
// of operator new and not yet given back, at their peak. Unlike the
// process's resident size this does not depend on the allocator (the
// sanitizers keep freed blocks and add red zones). Beyond an optional
// ceiling operator new throws std::bad_alloc, so code that would take
// gigabytes fails a test without taking them. Include it from exactly one
// file of a test program: it replaces the global allocation functions.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace TestSupport::HeapPeak {

inline std::atomic<long long> live{0};
inline std::atomic<long long> peak{0};
inline std::atomic<long long> ceiling{0};  // 0: none
inline std::atomic<bool> refused{false};

// Starts a measurement: the peak becomes what is held now.
inline void reset(long long newCeiling = 0) {
    peak = live.load();
    refused = false;
    ceiling = newCeiling;
}

// The peak since reset(), above what was held at reset().
inline long long peakAbove(long long base) { return peak.load() - base; }

inline void* take(size_t size) {
    const long long held = live.load() + (long long)size;
    const long long limit = ceiling.load();
    if (limit > 0 && held > limit) {
        refused = true;
        return nullptr;
    }
    void* block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    const long long now = live += (long long)malloc_usable_size(block);
    for (long long seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return block;
}

inline void give(void* block) {
    if (!block) return;
    live -= (long long)malloc_usable_size(block);
    std::free(block);
}

}  // namespace TestSupport::HeapPeak

void* operator new(size_t size) {
    if (void* block = TestSupport::HeapPeak::take(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return TestSupport::HeapPeak::take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return TestSupport::HeapPeak::take(size); }
void operator delete(void* block) noexcept { TestSupport::HeapPeak::give(block); }
void operator delete[](void* block) noexcept { TestSupport::HeapPeak::give(block); }
void operator delete(void* block, size_t) noexcept { TestSupport::HeapPeak::give(block); }
void operator delete[](void* block, size_t) noexcept { TestSupport::HeapPeak::give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { TestSupport::HeapPeak::give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { TestSupport::HeapPeak::give(block); }
