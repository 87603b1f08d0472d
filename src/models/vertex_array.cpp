/*
 * Backs LargeBlockAllocator: requests of one huge page or more get 2 MiB-aligned memory advised
 * for huge pages, smaller ones plain malloc, and release frees either kind.
 */
#include "models/vertex_array.h"

#include <cstdlib>
#include <sys/mman.h>

namespace Models::VertexMemory {

namespace {
constexpr size_t hugePage = size_t(2) << 20;
}

void* allocate(size_t bytes) {
    void* block = nullptr;
    if (bytes >= hugePage) {
        // aligned_alloc needs a size that is a multiple of the alignment, so 3 MiB is rounded up
        // to 4 MiB.
        const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        block = std::aligned_alloc(hugePage, rounded);
        if (block) madvise(block, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
    } else {
        block = std::malloc(bytes ? bytes : 1);
    }
    if (!block) throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept { std::free(block); }

}  // namespace Models::VertexMemory
