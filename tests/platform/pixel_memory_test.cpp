/*
 * Checks PixelMemory::allocatePixels. Requests of at least hugePageBytes start on a huge-page
 * boundary, smaller ones need not, and every buffer can be written up to its last byte. Zero, or a
 * size that would wrap when rounded up, gives null.
 */
#include "platform/pixel_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(PixelMemory, LargeBuffersAreHugePageAlignedAndAllAreWritable) {
    struct Case {
        size_t bytes;
        bool hugePageAligned;
    };
    const Case cases[] = {
        {1, false},
        {PixelMemory::hugePageBytes - 1, false},
        {PixelMemory::hugePageBytes, true},
        {PixelMemory::hugePageBytes * 3 + 17, true},  // a partial last page
    };
    for (const Case& c : cases) {
        void* pixels = PixelMemory::allocatePixels(c.bytes);
        ASSERT_NE(pixels, nullptr) << c.bytes;
        if (c.hugePageAligned) EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % PixelMemory::hugePageBytes, 0u) << c.bytes;
        // Filling every requested byte, the partial last page included, shows the full size was
        // given.
        std::memset(pixels, 0xAB, c.bytes);
        EXPECT_EQ(static_cast<uint8_t*>(pixels)[c.bytes - 1], 0xAB) << c.bytes;
        PixelMemory::releasePixels(pixels);
    }
    EXPECT_EQ(PixelMemory::allocatePixels(0), nullptr);
    EXPECT_EQ(PixelMemory::allocatePixels(SIZE_MAX - 5), nullptr);  // rounding up must not wrap
    // Releasing null must be accepted.
    PixelMemory::releasePixels(nullptr);
}

}  // namespace
