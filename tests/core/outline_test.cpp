/*
 * Tests the outline stage in two steps: buildOutlineMask marks pixels with 255 in a byte mask the
 * size of the image, by Edges, Inner or Outer mode. applyOutline then paints the marked pixels
 * with a flat colour or, in the selective (sel-out) style, with a darkened copy of a nearby shape
 * colour, optionally snapped to a palette. restrictOutlineMask can clear marks outside a
 * processing mask in between. Images and masks are written as rows of characters, so each case
 * reads as a small picture. fromMap, maskRows and maskFromRows convert between those pictures and
 * the pixel or mask data.
 */
#include "core/outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_images.h"
#include "support/stage_fixtures.h"

namespace {

const Color clear{0, 0, 0, 0};
const Color black{0, 0, 0, 255};
const Color white{255, 255, 255, 255};
const Color grey{100, 100, 100, 255};

// One character per pixel: '.' transparent, 'k' black, 'w' white, 'g' grey,
// 'h' grey at alpha 100, 'm' magenta at alpha 0.
TestImage fromMap(const std::vector<std::string>& rows) {
    // The width comes from the first row, so every row must be as long as it; a shorter row would
    // be indexed past its end.
    const int width = int(rows[0].size());
    const int height = int(rows.size());
    TestImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Color c = clear;
            // Any character not listed, '.' included, leaves the pixel fully transparent black.
            switch (rows[size_t(y)][size_t(x)]) {
                case 'k': c = black; break;
                case 'w': c = white; break;
                case 'g': c = grey; break;
                case 'h': c = Color{100, 100, 100, 100}; break;
                case 'm': c = Color{255, 0, 255, 0}; break;
                default: break;
            }
            image.at(x, y) = c;
        }
    }
    return image;
}

// '#' marked, '.' not.
std::vector<std::string> maskRows(const std::vector<uint8_t>& mask, int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // Only exactly 255 prints as marked; any other nonzero byte prints as '.'.
        for (int x = 0; x < width; ++x) row += mask[size_t(y) * size_t(width) + size_t(x)] == 255 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint8_t> maskFromRows(const std::vector<std::string>& rows) {
    std::vector<uint8_t> mask;
    for (const std::string& row : rows)
        for (char c : row) mask.push_back(c == '#' ? 255 : 0);
    return mask;
}

OutlineParams params(OutlineMode mode, int32_t width = 1, bool diagonals = false, bool wrap = false,
                     float threshold = 0.5f, int32_t alphaThreshold = 128) {
    // The defaults are width 1, four neighbours, no wrap, threshold 0.5 and alpha threshold 128.
    OutlineParams p;
    p.mode = mode;
    p.threshold = threshold;
    p.width = width;
    p.diagonals = diagonals;
    p.alphaThreshold = alphaThreshold;
    p.wrap = wrap;
    return p;
}

TEST(Outline, MaskCases) {
    struct Case {
        const char* name;
        std::vector<std::string> image;
        OutlineParams params;
        std::vector<std::string> expected;
    };
    // The cases show the rules of the three modes. Edges marks the darker side of a step, and any
    // opaque pixel touching transparency. Inner marks solid pixels beside empty space. Outer marks
    // empty pixels within width steps of a solid one. With four neighbours, width 3 reaches every
    // pixel within three straight steps, a diamond. With diagonals it fills the whole 7 x 7
    // square. With wrap, the pixel at x 0 also reaches x 3 in a 4-wide row.
    const Case cases[] = {
        {"flat image, edges", {"ggg", "ggg", "ggg"}, params(OutlineMode::Edges), {"...", "...", "..."}},
        {"flat image, edges, wrap", {"ggg", "ggg", "ggg"}, params(OutlineMode::Edges, 1, false, true),
         {"...", "...", "..."}},
        {"flat image, inner", {"ggg", "ggg", "ggg"}, params(OutlineMode::Inner), {"...", "...", "..."}},
        {"flat image, inner, wrap", {"ggg", "ggg", "ggg"}, params(OutlineMode::Inner, 1, true, true),
         {"...", "...", "..."}},
        // The Sobel magnitude of a hard step is 4: even threshold 2 keeps it.
        {"black beside white: only the black side", {"kkkwww", "kkkwww", "kkkwww"},
         params(OutlineMode::Edges, 1, false, false, 2.0f), {"..#...", "..#...", "..#..."}},
        {"black beside white, wrap finds the seam", {"kkkwww", "kkkwww", "kkkwww"},
         params(OutlineMode::Edges, 1, false, true, 2.0f), {"#.#...", "#.#...", "#.#..."}},
        {"black beside white, width 2 grows into opaque pixels", {"kkkwww", "kkkwww"},
         params(OutlineMode::Edges, 2), {".###..", ".###.."}},
        // The rim touches transparency, so it is marked although it is the bright side.
        {"white shape on transparency", {".....", ".www.", ".www.", ".www.", "....."},
         params(OutlineMode::Edges), {".....", ".###.", ".#.#.", ".###.", "....."}},
        {"transparent RGB does not matter", {"mmmmm", "mwwwm", "mwwwm", "mwwwm", "mmmmm"},
         params(OutlineMode::Edges), {".....", ".###.", ".#.#.", ".###.", "....."}},
        {"inner rim", {".......", ".ggggg.", ".ggggg.", ".ggggg.", ".ggggg.", ".ggggg.", "......."},
         params(OutlineMode::Inner),
         {".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}},
        {"inner width 2: rim and the next ring", {".......", ".ggggg.", ".ggggg.", ".ggggg.", ".ggggg.", ".ggggg.", "......."},
         params(OutlineMode::Inner, 2),
         {".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####.", "......."}},
        {"inner: alpha below the threshold is empty space", {"ggg", "ghg", "ggg"}, params(OutlineMode::Inner),
         {".#.", "#.#", ".#."}},
        {"inner: alpha threshold 0 still needs alpha 1", {"ggg", "g.g", "ggg"},
         params(OutlineMode::Inner, 1, false, false, 0.5f, 0), {".#.", "#.#", ".#."}},
        {"outer width 3, 4 neighbours", {".......", ".......", ".......", "...g...", ".......", ".......", "......."},
         params(OutlineMode::Outer, 3),
         {"...#...", "..###..", ".#####.", "###.###", ".#####.", "..###..", "...#..."}},
        {"outer width 3, 8 neighbours", {".......", ".......", ".......", "...g...", ".......", ".......", "......."},
         params(OutlineMode::Outer, 3, true),
         {"#######", "#######", "#######", "###.###", "#######", "#######", "#######"}},
        {"outer: a corner touch needs diagonals", {"g..", "...", "..."}, params(OutlineMode::Outer),
         {".#.", "#..", "..."}},
        {"outer: a corner touch with diagonals", {"g..", "...", "..."}, params(OutlineMode::Outer, 1, true),
         {".#.", "##.", "..."}},
        {"outer without wrap", {"g..."}, params(OutlineMode::Outer), {".#.."}},
        {"outer with wrap", {"g..."}, params(OutlineMode::Outer, 1, false, true), {".#.#"}},
        {"outer: a half-transparent pixel below the threshold is outside", {"gh."}, params(OutlineMode::Outer),
         {".#."}},
    };
    for (const Case& c : cases) {
        TestImage image = fromMap(c.image);
        const std::vector<uint8_t> mask = buildOutlineMask(image.image, c.params);
        // Checked first with ASSERT, so maskRows never reads past a short mask; a failure here
        // ends the whole test.
        ASSERT_EQ(mask.size(), size_t(image.width() * image.height())) << c.name;
        EXPECT_EQ(maskRows(mask, image.width(), image.height()), c.expected) << c.name;
    }
}

TEST(Outline, EdgesThresholdSeparatesSoftGradientsFromSteps) {
    // Grey steps of 10 give a Sobel magnitude of about 0.31; steps of 30, about 0.94.
    auto ramp = [](int step) {
        // Step 30 reaches 7 x 30 = 210 in column 7, which still fits in a byte.
        TestImage image(8, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x) image.at(x, y) = Color{uint8_t(x * step), uint8_t(x * step), uint8_t(x * step), 255};
        return image;
    };
    auto markedCount = [](const TestImage& image, float threshold) {
        int n = 0;
        // Counts any nonzero byte, not just 255.
        for (uint8_t m : buildOutlineMask(image.image, params(OutlineMode::Edges, 1, false, false, threshold))) n += m != 0;
        return n;
    };
    // About 0.31 lies between thresholds 0.25 and 0.5, and about 0.94 between 0.9 and 2.0, so each
    // pair of calls brackets the step's strength.
    EXPECT_EQ(markedCount(ramp(10), 0.5f), 0);
    EXPECT_GT(markedCount(ramp(10), 0.25f), 0);
    EXPECT_GT(markedCount(ramp(30), 0.9f), 0);
    EXPECT_EQ(markedCount(ramp(30), 2.0f), 0);
}

TEST(Outline, NoMaskForNoneOrUnsuitableImages) {
    TestImage image = fromMap({".g.", "ggg", ".g."});
    EXPECT_TRUE(buildOutlineMask(image.image, params(OutlineMode::None)).empty());
    // Count and a negative value are not real modes, and give no mask just as None does.
    EXPECT_TRUE(buildOutlineMask(image.image, params(OutlineMode::Count)).empty());
    EXPECT_TRUE(buildOutlineMask(image.image, params(OutlineMode(-1))).empty());

    // Outline masks are built only from Rgba8 images, with pixel data and an allowed size.
    Image notRgba = image.image;
    notRgba.format = PixelFormat::Rgb8;
    EXPECT_TRUE(buildOutlineMask(notRgba, params(OutlineMode::Outer)).empty());
    Image noData{nullptr, 3, 3, 1, PixelFormat::Rgba8};
    EXPECT_TRUE(buildOutlineMask(noData, params(OutlineMode::Outer)).empty());
    Image tooWide = image.image;
    tooWide.width = 20000;
    EXPECT_TRUE(buildOutlineMask(tooWide, params(OutlineMode::Outer)).empty());
}

TEST(Outline, RestrictToProcessingMask) {
    struct Case {
        const char* name;
        std::vector<uint8_t> marks;
        std::vector<uint8_t> allowed;
        std::vector<uint8_t> expected;
        bool anyLeft;
    };
    // An empty allowed mask means no restriction. An allowed mask of another length clears every
    // mark. Any nonzero allowed byte keeps a mark, as the 1 in the second case shows. The return
    // value says whether any mark is left.
    const Case cases[] = {
        {"no processing mask", {255, 255, 0, 255}, {}, {255, 255, 0, 255}, true},
        {"marks outside are cleared", {255, 255, 0, 255}, {0, 1, 255, 0}, {0, 255, 0, 0}, true},
        {"none left", {255, 0, 0, 255}, {0, 255, 255, 0}, {0, 0, 0, 0}, false},
        {"a mask of another size leaves nothing", {255, 255, 0, 255}, {255, 255}, {0, 0, 0, 0}, false},
        {"no marks", {0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> marks = c.marks;
        EXPECT_EQ(restrictOutlineMask(marks, c.allowed), c.anyLeft) << c.name;
        EXPECT_EQ(marks, c.expected) << c.name;
    }
}

TEST(Outline, Colouring) {
    const Color red{200, 40, 40, 255};
    const Color blue{20, 40, 220, 255};
    const Color green{30, 200, 60, 255};
    // 0.2, 0.5 and 1.0 of 255 round to 51, 128 and 255.
    const Vec3 outlineColor{0.2f, 0.5f, 1.0f};  // bytes (51, 128, 255)
    // 200 * 141 / 256 = 110.2, 40 * 141 / 256 = 22.0, 100 * 141 / 256 = 55.1
    const Color darkRed{110, 22, 22, 255};
    struct Case {
        const char* name;
        std::vector<Color> pixels;  // one row
        std::vector<Color> extraRows;
        std::vector<std::string> mask;
        OutlineParams params;
        bool selective;
        std::vector<Color> expected;  // all rows
    };
    // A flat outer outline is opaque, while inner and edges keep each pixel's own alpha. Sel-out
    // scales each channel by 141 / 256 and rounds down: 50 becomes 27 (27.5), and green 30 becomes
    // 16. For an outer pixel, sel-out takes the first pixel in ring order, ring by ring up to
    // width, with alpha at least the threshold. Values are read from the picture before painting.
    // A marked pixel with no such source is left as it was.
    const Case cases[] = {
        {"colour, outer: alpha 255", {clear, Color{9, 9, 9, 60}}, {}, {"##"}, params(OutlineMode::Outer), false,
         {Color{51, 128, 255, 255}, Color{51, 128, 255, 255}}},
        {"colour, inner: own alpha", {Color{9, 9, 9, 200}, grey}, {}, {"#."}, params(OutlineMode::Inner), false,
         {Color{51, 128, 255, 200}, grey}},
        {"colour, edges: own alpha", {Color{9, 9, 9, 1}}, {}, {"#"}, params(OutlineMode::Edges), false,
         {Color{51, 128, 255, 1}}},
        {"sel-out, inner: darker own colour, half transparency kept", {Color{200, 100, 50, 128}}, {}, {"#"},
         params(OutlineMode::Inner), true, {Color{110, 55, 27, 128}}},
        {"sel-out, edges", {red, grey}, {}, {"##"}, params(OutlineMode::Edges), true,
         {darkRed, Color{55, 55, 55, 255}}},
        // Ring order: above-left, above, above-right, left, right, below-left ...
        {"sel-out, outer: above-left first", {red, blue, clear}, {green, clear, clear, clear, clear, clear},
         {"...", ".#.", "..."}, params(OutlineMode::Outer), true,
         {red, blue, clear, green, darkRed, clear, clear, clear, clear}},
        {"sel-out, outer: above before left", {clear, blue, clear}, {green, clear, clear, clear, clear, clear},
         {"...", ".#.", "..."}, params(OutlineMode::Outer), true,
         {clear, blue, clear, green, Color{11, 22, 121, 255}, clear, clear, clear, clear}},
        {"sel-out, outer: left when nothing above", {clear, clear, clear}, {green, clear, red, clear, clear, clear},
         {"...", ".#.", "..."}, params(OutlineMode::Outer), true,
         {clear, clear, clear, green, Color{16, 110, 33, 255}, red, clear, clear, clear}},
        {"sel-out, outer: an invisible pixel is never the source", {Color{255, 0, 255, 0}, clear, grey}, {}, {".#."},
         params(OutlineMode::Outer), true, {Color{255, 0, 255, 0}, Color{55, 55, 55, 255}, grey}},
        {"sel-out, outer: alpha below the threshold is not solid", {Color{200, 40, 40, 100}, clear, grey}, {},
         {".#."}, params(OutlineMode::Outer), true, {Color{200, 40, 40, 100}, Color{55, 55, 55, 255}, grey}},
        {"sel-out, outer: nothing solid within width stays", {grey, clear, clear, Color{7, 7, 7, 0}}, {}, {"...#"},
         params(OutlineMode::Outer, 2), true, {grey, clear, clear, Color{7, 7, 7, 0}}},
        {"sel-out, outer: width 3 reaches the third ring", {grey, clear, clear, Color{7, 7, 7, 0}}, {}, {"...#"},
         params(OutlineMode::Outer, 3), true, {grey, clear, clear, Color{55, 55, 55, 255}}},
        {"sel-out, outer: wrap searches across the edge", {grey, clear, Color{7, 7, 7, 0}}, {}, {"..#"},
         params(OutlineMode::Outer, 1, false, true), true, {grey, clear, Color{55, 55, 55, 255}}},
        {"sel-out, outer: no wrap", {grey, clear, Color{7, 7, 7, 0}}, {}, {"..#"}, params(OutlineMode::Outer), true,
         {grey, clear, Color{7, 7, 7, 0}}},
        // Each outer pixel finds the shape below, not its freshly coloured
        // neighbour on the left (which would darken it twice).
        {"sel-out, outer: shade does not compound along a row", {clear, clear, clear, clear},
         {red, red, red, red}, {"####", "...."}, params(OutlineMode::Outer), true,
         {darkRed, darkRed, darkRed, darkRed, red, red, red, red}},
    };
    // The first row sets the width, extraRows follow it, and the height is the total divided by
    // that width; the mask rows are joined in the same row order.
    for (const Case& c : cases) {
        const int width = int(c.pixels.size());
        std::vector<Color> all = c.pixels;
        all.insert(all.end(), c.extraRows.begin(), c.extraRows.end());
        const int height = int(all.size()) / width;
        TestImage image(width, height, all);
        // No palette, so the painted colours are not snapped.
        applyOutline(image.image, maskFromRows(c.mask), c.params, outlineColor, c.selective, nullptr);
        EXPECT_EQ(image.colors(), c.expected) << c.name;
    }
}

TEST(Outline, PaletteColouringStaysInPalette) {
    const std::vector<Color> colors{black, white, Color{200, 0, 0, 255}, Color{100, 10, 10, 128}};
    // The last entry's alpha is 128, and the checks below show that a snapped pixel keeps its
    // alpha of 255 instead.
    const PaletteMatcher palette(colors, ColorMatch::Rgb, 0);
    const TestImage source = fromMap({".....", ".www.", ".wgw.", ".www.", "....."});

    for (OutlineMode mode : {OutlineMode::Edges, OutlineMode::Inner, OutlineMode::Outer}) {
        for (bool selective : {false, true}) {
            // A fresh copy for each mode and style, so no run paints over an earlier run's
            // outline.
            TestImage image = source.clone();
            // Tint the shape red so Sel-Out has a colour to darken.
            for (int y = 1; y <= 3; ++y)
                for (int x = 1; x <= 3; ++x) image.at(x, y) = Color{230, 20, 20, 255};
            const OutlineParams p = params(mode);
            const std::vector<uint8_t> mask = buildOutlineMask(image.image, p);
            applyOutline(image.image, mask, p, Vec3{0.9f, 0.1f, 0.1f}, selective, &palette);
            int marked = 0;
            for (size_t i = 0; i < mask.size(); ++i) {
                if (!mask[i]) continue;
                ++marked;
                // Only marked pixels are checked, and only their RGB is compared with the palette.
                const Color c = image.pixels()[i];
                bool inPalette = false;
                for (const Color& p : colors) inPalette |= c.r == p.r && c.g == p.g && c.b == p.b;
                EXPECT_TRUE(inPalette) << "mode " << int(mode) << " selective " << selective << " pixel " << i;
                // Red (230, 20, 20) snaps to (200, 0, 0); its shade (126, 11, 11) to (100, 10, 10).
                EXPECT_EQ(c.r, selective ? 100 : 200) << "mode " << int(mode);
                // The palette colour's own alpha is not taken over.
                EXPECT_EQ(c.a, 255) << "mode " << int(mode);
            }
            EXPECT_GT(marked, 0) << "mode " << int(mode);
        }
    }

    // An empty palette is treated as none instead of being looked up.
    const PaletteMatcher empty(std::vector<Color>{}, ColorMatch::Rgb, 0);
    TestImage image(1, 1, std::vector<Color>{clear});
    applyOutline(image.image, {255}, params(OutlineMode::Outer), Vec3{0.2f, 0.5f, 1.0f}, false, &empty);
    EXPECT_EQ(image.at(0, 0), (Color{51, 128, 255, 255}));
}

TEST(Outline, ApplyLeavesImageAloneWithoutUsableMask) {
    TestImage image = fromMap({"g.g"});
    const std::vector<Color> before = image.colors();
    const Vec3 color{1.0f, 0.0f, 0.0f};
    // An empty mask, a mask shorter than the image, and mode None must each leave every pixel as
    // it was.
    applyOutline(image.image, {}, params(OutlineMode::Outer), color, false, nullptr);
    applyOutline(image.image, {255, 255}, params(OutlineMode::Outer), color, false, nullptr);
    applyOutline(image.image, {255, 255, 255}, params(OutlineMode::None), color, false, nullptr);
    EXPECT_EQ(image.colors(), before);
}

TEST(Outline, SameInputSameOutput) {
    for (OutlineMode mode : {OutlineMode::Edges, OutlineMode::Inner, OutlineMode::Outer}) {
        for (bool selective : {false, true}) {
            auto run = [&] {
                // Each run rebuilds the same noise image with every option on (width 3, diagonals,
                // wrap, alpha threshold 100), so two runs must give identical colours.
                TestImage image = TestImages::noise(40, 30, 7, false, 5);
                const OutlineParams p = params(mode, 3, true, true, 0.4f, 100);
                applyOutline(image.image, buildOutlineMask(image.image, p), p, Vec3{0.1f, 0.2f, 0.3f}, selective,
                             nullptr);
                return image.colors();
            };
            EXPECT_EQ(run(), run()) << "mode " << int(mode) << " selective " << selective;
        }
    }
}

}  // namespace
