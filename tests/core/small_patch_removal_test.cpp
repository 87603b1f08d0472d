#include "core/small_patch_removal.h"

#include <gtest/gtest.h>

#include <string>

#include "support/stage_fixtures.h"

namespace {

// One character per pixel; '_' is transparent (with a colour of its own so a
// change would show).
Color colorOf(char c) {
    switch (c) {
        case '.': return {200, 200, 200, 255};
        case 'a': return {10, 20, 30, 255};
        case 'b': return {10, 20, 31, 255};
        case 'c': return {90, 0, 0, 255};
        case 'd': return {0, 90, 0, 255};
        case 'h': return {10, 20, 30, 100};  // same RGB as 'a', half transparent
        case '_': return {50, 60, 70, 0};
        default: return {255, 0, 255, 255};
    }
}

TestImage fromRows(const std::vector<std::string>& rows) {
    const int w = int(rows[0].size()), h = int(rows.size());
    TestImage f(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.at(x, y) = colorOf(rows[size_t(y)][size_t(x)]);
    return f;
}

TEST(SmallPatchRemoval, Cases) {
    struct Case {
        const char* name;
        int size;
        bool wrap;
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {"off", 0, false, {"...", ".a.", "..."}, {"...", ".a.", "..."}},
        {"single small patch", 1, false, {"...", ".a.", "..."}, {"...", "...", "..."}},
        {"2x2 survives 3", 3, false, {"....", ".aa.", ".aa.", "...."}, {"....", ".aa.", ".aa.", "...."}},
        {"2x2 repainted at 4", 4, false, {"....", ".aa.", ".aa.", "...."}, {"....", "....", "....", "...."}},
        {"sizes above 4 count as 4", 9, false, {"......", ".aaaa.", ".a....", "......"},
         {"......", ".aaaa.", ".a....", "......"}},
        {"diagonal pixels are two regions", 1, false, {"....", ".a..", "..a.", "...."},
         {"....", "....", "....", "...."}},
        {"most sides win", 1, false, {"cccdd", "ccadd", "cccdd"}, {"cccdd", "cccdd", "cccdd"}},
        // c borders on two sides, d on two: the smaller key (0, 90, 0) wins.
        {"tie goes to the smaller key", 1, false, {"ccc", "dac", "ddd"}, {"ccc", "ddc", "ddd"}},
        {"only transparent around", 1, false, {"___", "_a_", "___"}, {"___", "_a_", "___"}},
        {"adjacent small patches both take the area", 1, false, {"....", ".ab.", "...."}, {"....", "....", "...."}},
        {"alpha does not split a region", 1, false, {"....", ".ah.", "...."}, {"....", ".ah.", "...."}},
        // Clamped, the corner small patch sees d and c once each (d has the smaller
        // key); wrapped, it also sees c on the far column and the far row.
        {"edge small patch without wrap", 1, false, {"adcc", "cdcc", "cccc", "cccc"}, {"ddcc", "cdcc", "cccc", "cccc"}},
        {"edge small patch compared across the edge", 1, true, {"adcc", "cdcc", "cccc", "cccc"},
         {"cdcc", "cdcc", "cccc", "cccc"}},
        {"region continues across the edge", 1, true, {"a.a", "...", "..."}, {"a.a", "...", "..."}},
        {"region across the edge, without wrap", 1, false, {"a.a", "...", "..."}, {"...", "...", "..."}},
        // x touches only the small patch y at first; it follows in the next pass.
        {"second pass", 1, false, {"acdddd"}, {"dddddd"}},
    };
    for (const Case& c : cases) {
        TestImage image = fromRows(c.in);
        const TestImage expected = fromRows(c.out);
        removeSmallPatches(image.image, c.size, c.wrap);
        EXPECT_EQ(image.colors(), expected.colors()) << c.name;
    }
}

TEST(SmallPatchRemoval, PassReportsChangesAndStopsWhenSettled) {
    TestImage f = fromRows({"acdddd"});
    EXPECT_TRUE(removeSmallPatchesPass(bytesOf(f), 6, 1, 1, false));
    EXPECT_EQ(f.at(0, 0), colorOf('a'));
    EXPECT_EQ(f.at(1, 0), colorOf('d'));
    EXPECT_TRUE(removeSmallPatchesPass(bytesOf(f), 6, 1, 1, false));
    EXPECT_FALSE(removeSmallPatchesPass(bytesOf(f), 6, 1, 1, false));
    EXPECT_EQ(f.colors(), fromRows({"dddddd"}).colors());
}

TEST(SmallPatchRemoval, DeterministicAndInvalidImagesUntouched) {
    TestImage noisy = TestImages::noise(64, 48, 4, false, 6);
    // Few colours, so that regions of every size occur.
    uint8_t* p = bytesOf(noisy);
    for (size_t i = 0; i < 64 * 48 * 4; ++i) p[i] = (i % 4 == 3) ? p[i] : uint8_t((p[i] >> 7) * 200);
    TestImage again = noisy.clone();
    removeSmallPatches(noisy.image, 3, true);
    removeSmallPatches(again.image, 3, true);
    EXPECT_EQ(noisy.colors(), again.colors());

    TestImage f = fromRows({"...", ".a.", "..."});
    const std::vector<Color> before = f.colors();
    Image wrongFormat = f.image;
    wrongFormat.format = PixelFormat::GrayAlpha;
    removeSmallPatches(wrongFormat, 1, false);
    Image noData = f.image;
    noData.data = nullptr;
    removeSmallPatches(noData, 1, false);
    EXPECT_EQ(f.colors(), before);
}

}  // namespace
