/*
 * Checks PngUnfilter::unfilterRow against a one-byte-at-a-time rendering of the PNG filters, for
 * every filter type and pixel width from 1 to 8. Unknown filter types and pixel widths outside
 * that range must be refused with the output left untouched.
 */
#include "platform/png_unfilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The filters as the PNG specification writes them, one byte at a time.
int predictor(int type, int a, int b, int c) {
    switch (type) {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) / 2;
        case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        }
        default: return 0;
    }
}

// Works left to right, so a is the byte already reconstructed in out. The prediction is added
// modulo 256.
std::vector<uint8_t> reference(int type, const std::vector<uint8_t>& filtered, const std::vector<uint8_t>& above,
                               int bpp) {
    std::vector<uint8_t> out(filtered.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const int a = i >= size_t(bpp) ? out[i - size_t(bpp)] : 0;
        const int c = i >= size_t(bpp) ? above[i - size_t(bpp)] : 0;
        out[i] = uint8_t(filtered[i] + predictor(type, a, above[i], c));
    }
    return out;
}

// Every filter at every pixel width, on rows that end inside the last
// 8-byte word and rows far longer, chained so each row is the next one's
// above: random bytes reach every branch of Paeth and every carry.
TEST(PngUnfilter, MatchesTheByteByByteFilters) {
    std::mt19937 rng(7);
    // Rows are bpp * pixels bytes, from 1 up to 320.
    for (int bpp = 1; bpp <= 8; ++bpp)
        for (int type = 0; type <= 4; ++type)
            for (int pixels : {1, 2, 3, 5, 40}) {
                const size_t bytes = size_t(bpp) * size_t(pixels);
                // The first row's above is all zeros, as for the first row of an image.
                std::vector<uint8_t> above(bytes, 0), expectedAbove(bytes, 0);
                for (int row = 0; row < 3; ++row) {
                    std::vector<uint8_t> filtered(bytes);
                    for (uint8_t& b : filtered) b = uint8_t(rng());
                    const std::vector<uint8_t> expected = reference(type, filtered, expectedAbove, bpp);
                    // The 0xEE fill shows any byte the code under test leaves unwritten.
                    std::vector<uint8_t> out(bytes, 0xEE);
                    ASSERT_TRUE(PngUnfilter::unfilterRow(uint8_t(type), filtered.data(), above.data(), out.data(),
                                                         bytes, bpp));
                    ASSERT_EQ(out, expected) << "bpp " << bpp << " filter " << type << " pixels " << pixels
                                             << " row " << row;
                    // Both sides carry their own output forward as the next above, so an error in
                    // one row also shows in later rows.
                    above = out;
                    expectedAbove = expected;
                }
            }
}

TEST(PngUnfilter, RefusesUnknownFiltersAndPixelWidths) {
    const std::vector<uint8_t> filtered(8, 1), above(8, 2);
    std::vector<uint8_t> out(8, 0xEE);
    // Types 5 and 255 fail, and so do pixel widths 0 and 9.
    EXPECT_FALSE(PngUnfilter::unfilterRow(5, filtered.data(), above.data(), out.data(), 8, 4));
    EXPECT_FALSE(PngUnfilter::unfilterRow(255, filtered.data(), above.data(), out.data(), 8, 4));
    EXPECT_FALSE(PngUnfilter::unfilterRow(1, filtered.data(), above.data(), out.data(), 8, 0));
    EXPECT_FALSE(PngUnfilter::unfilterRow(1, filtered.data(), above.data(), out.data(), 8, 9));
    // A refused row leaves every byte of out as it was.
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE));
}

}  // namespace
