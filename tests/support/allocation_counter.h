// Counts every operator new of the test program that includes this header,
// to prove a per-frame road allocates nothing. Include it from exactly one
// file of a test program: it replaces the global allocation functions.
//
// Every throwing and nothrow form is replaced, each pairing with malloc and
// free, so no library's nothrow new (std::stable_sort's buffer) ends in a
// delete of another allocator.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace TestSupport {
inline std::atomic<long> allocationCount{0};
}  // namespace TestSupport

void* operator new(size_t size) {
    ++TestSupport::allocationCount;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    ++TestSupport::allocationCount;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
