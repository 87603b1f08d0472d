// The storage of a mesh's vertex arrays: a std::vector whose large blocks
// are asked for transparent huge pages. A million-triangle model fills
// around a hundred megabytes of fresh memory, and faulting that in 4 KiB
// pages costs more than reading the file; 2 MiB pages make it a fraction.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace Models {

namespace VertexMemory {
void* allocate(size_t bytes);
void release(void* block) noexcept;
}  // namespace VertexMemory

template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(VertexMemory::allocate(n * sizeof(T)));
    }
    void deallocate(T* block, size_t) noexcept { VertexMemory::release(block); }
    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using VertexArray = std::vector<T, LargeBlockAllocator<T>>;

}  // namespace Models
