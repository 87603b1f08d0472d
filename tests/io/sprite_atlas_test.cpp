/*
 * Tests Atlas::buildAtlas, which packs named RGBA source images into one sheet, and
 * Atlas::buildFrameSheet, which lays equally sized animation frames out in a grid. Both return a
 * SpriteAtlas holding the sheet image, its size, the clamped padding and extrude, and one
 * AtlasFrame per source. The checks cover cell geometry, edge extrusion, name deduplication,
 * rejection of any bad source as an empty atlas, and frame names and durations. They also cover
 * how atlasImagePath and atlasJsonPath derive the two output paths, while OwnedAtlas reads sheet
 * pixels back by coordinate.
 */
#include "io/sprite_atlas.h"

#include <gtest/gtest.h>

#include <random>

#include "support/test_images.h"

namespace {

// Zero in every channel, which is what padding pixels hold.
const Color clear{0, 0, 0, 0};

// An atlas built in a test, with pixel access to its sheet.
struct OwnedAtlas {
    SpriteAtlas atlas;
    explicit OwnedAtlas(SpriteAtlas a) : atlas(std::move(a)) {}
    // Assumes the sheet is Rgba8 with rows exactly atlas.width pixels long: pixel (x, y) starts at
    // byte (y * width + x) * 4. There is no bounds check.
    Color at(int x, int y) const {
        const uint8_t* p =
            static_cast<const uint8_t*>(atlas.sheet.image.data) + (size_t(y) * size_t(atlas.width) + size_t(x)) * 4;
        return Color{p[0], p[1], p[2], p[3]};
    }
};

// Each pixel of a 16x16 source gets its own red and green (up to 150), so a shifted copy or a
// wrong edge shows as a mismatch.
Color gradient(int x, int y) { return Color{uint8_t(x * 10), uint8_t(y * 10), 99, 255}; }

TEST(SpriteAtlas, PaddingAndExtrudeGeometry) {
    TestImage img = TestImages::fromFunction(16, 16, gradient);
    // Padding 1 and extrude 2 give a cell of 1 clear pixel, 2 repeated edge pixels, 16 source
    // pixels and 2 more edge pixels, 21 in all. The sheet adds one more padding column and row,
    // giving 22, and the frame starts at 1 + 2 = 3.
    OwnedAtlas a(Atlas::buildAtlas({{"a", &img.image}}, 1, 2));
    ASSERT_NE(a.atlas.sheet.image.data, nullptr);
    EXPECT_EQ(a.atlas.width, 22);
    EXPECT_EQ(a.atlas.height, 22);
    EXPECT_EQ(a.atlas.sheet.image.width, 22);
    EXPECT_EQ(a.atlas.sheet.image.format, PixelFormat::Rgba8);
    ASSERT_EQ(a.atlas.frames.size(), 1u);
    const AtlasFrame& f = a.atlas.frames[0];
    EXPECT_EQ(f.name, "a");
    EXPECT_EQ(f.x, 3);
    EXPECT_EQ(f.y, 3);
    EXPECT_EQ(f.w, 16);
    EXPECT_EQ(f.h, 16);
    EXPECT_EQ(f.durationMs, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(a.at(3 + x, 3 + y), gradient(x, y));
    // Row 0 and column 0 are padding and must stay clear across the whole sheet.
    for (int i = 0; i < 22; ++i) {
        EXPECT_EQ(a.at(i, 0), clear) << i;
        EXPECT_EQ(a.at(0, i), clear) << i;
    }
    // Rows and columns 1, 2 and 19, 20 repeat the edges; corners take the corner pixel.
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(a.at(3 + x, 1), gradient(x, 0));
        EXPECT_EQ(a.at(3 + x, 2), gradient(x, 0));
        EXPECT_EQ(a.at(3 + x, 20), gradient(x, 15));
        EXPECT_EQ(a.at(1, 3 + x), gradient(0, x));
        EXPECT_EQ(a.at(20, 3 + x), gradient(15, x));
    }
    EXPECT_EQ(a.at(1, 1), gradient(0, 0));
    EXPECT_EQ(a.at(20, 20), gradient(15, 15));
    EXPECT_EQ(a.at(20, 1), gradient(15, 0));
    EXPECT_EQ(a.at(21, 21), (Color{}));  // this cell has no right or bottom padding; the sheet adds it
}

TEST(SpriteAtlas, PaddingAndExtrudeAreClamped) {
    TestImage img = TestImages::solid(4, 4, Color{1, 2, 3, 255});
    // Padding above 16 is cut to 16 and a negative extrude to 0, so the 4x4 source sits at 16 with
    // 16 clear pixels on each side, 36 in all.
    OwnedAtlas a(Atlas::buildAtlas({{"x", &img.image}}, 20, -3));
    ASSERT_NE(a.atlas.sheet.image.data, nullptr);
    EXPECT_EQ(a.atlas.padding, 16);
    EXPECT_EQ(a.atlas.extrude, 0);
    EXPECT_EQ(a.atlas.width, 4 + 32);
    EXPECT_EQ(a.atlas.frames[0].x, 16);
}

TEST(SpriteAtlas, RepeatedNamesBecomeUnique) {
    TestImage img = TestImages::solid(2, 2, Color{1, 2, 3, 255});
    struct Case { std::vector<std::string> in; std::vector<std::string> out; };
    // A generated "_N" suffix counts from 2 and skips any name already taken, whether by a source
    // or by an earlier suffix. In the second case the third "a_2" collides with the generated
    // "a_2" and becomes "a_2_2"; in the third, the second "a" skips the taken "a_2" and becomes
    // "a_3". Empty names are deduplicated like any other.
    const Case cases[] = {
        {{"icon", "icon", "icon"}, {"icon", "icon_2", "icon_3"}},
        {{"a", "a", "a_2"}, {"a", "a_2", "a_2_2"}},
        {{"a_2", "a", "a"}, {"a_2", "a", "a_3"}},
        {{"", ""}, {"", "_2"}},
    };
    for (const Case& c : cases) {
        std::vector<AtlasSource> sources;
        for (const std::string& n : c.in) sources.push_back({n, &img.image});
        OwnedAtlas a(Atlas::buildAtlas(sources, 0, 0));
        ASSERT_EQ(a.atlas.frames.size(), c.out.size());
        for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(a.atlas.frames[i].name, c.out[i]) << i;
    }
}

TEST(SpriteAtlas, ManySourcesKeepTheirPixelsApart) {
    // The fixed seed keeps the 30 random sizes, 1 to 20 on each side, the same on every run.
    std::mt19937 rng(5);
    std::vector<TestImage> images;
    std::vector<AtlasSource> sources;
    for (int i = 0; i < 30; ++i) {
        const int w = 1 + int(rng() % 20), h = 1 + int(rng() % 20);
        // Red carries the source index and green and blue the position, so a pixel copied from the
        // wrong source or offset fails the compare.
        images.push_back(TestImages::fromFunction(w, h, [i](int x, int y) { return Color{uint8_t(i), uint8_t(x), uint8_t(y), 255}; }));
    }
    // Pointers are taken only after images has stopped growing, since each push_back could
    // reallocate it and leave earlier pointers dangling.
    for (int i = 0; i < 30; ++i) sources.push_back({"s", &images[size_t(i)].image});
    const int padding = 2, extrude = 1;
    OwnedAtlas a(Atlas::buildAtlas(sources, padding, extrude));
    ASSERT_NE(a.atlas.sheet.image.data, nullptr);
    for (size_t i = 0; i < sources.size(); ++i) {
        const AtlasFrame& f = a.atlas.frames[i];
        ASSERT_GE(f.x, padding + extrude);
        ASSERT_GE(f.y, padding + extrude);
        // Each frame must leave room for its own extrude and padding inside the sheet's right
        // edge.
        ASSERT_LE(f.x + f.w + extrude + padding, a.atlas.width);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) ASSERT_EQ(a.at(f.x + x, f.y + y), images[i].at(x, y)) << i;
        for (size_t j = 0; j < i; ++j) {
            const AtlasFrame& g = a.atlas.frames[j];
            // On some axis, two frames' pixel rectangles must be at least one padding plus each
            // frame's extrude apart: here 2 + 2 * 1 = 4.
            const int gap = padding + 2 * extrude;
            const bool apart = f.x + f.w + gap <= g.x || g.x + g.w + gap <= f.x || f.y + f.h + gap <= g.y ||
                               g.y + g.h + gap <= f.y;
            ASSERT_TRUE(apart) << i << " " << j;
        }
    }
}

TEST(SpriteAtlas, BadSourcesGiveTheEmptyAtlas) {
    TestImage good = TestImages::solid(2, 2, Color{1, 2, 3, 255});
    TestImage grey = TestImages::solid(2, 2, Color{1, 2, 3, 255});
    ImageOps::convert(grey.image, PixelFormat::Grayscale);
    const Image noPixels{};
    // One bad source spoils the whole atlas, even beside a good one: an empty list, a Grayscale
    // image, an Image with no data and a null pointer each give no sheet and no frames.
    const std::vector<std::vector<AtlasSource>> cases = {
        {},
        {{"a", &good.image}, {"b", &grey.image}},
        {{"a", &good.image}, {"b", &noPixels}},
        {{"a", &good.image}, {"b", nullptr}},
    };
    for (const auto& sources : cases) {
        SpriteAtlas a = Atlas::buildAtlas(sources, 1, 1);
        EXPECT_EQ(a.sheet.image.data, nullptr);
        EXPECT_TRUE(a.frames.empty());
    }
    // Too large once padded: 16384 wide needs a 16384 + padding sheet.
    TestImage wide = TestImages::solid(16384, 1, Color{});
    // By the geometry above, padding 1 on each side makes this sheet 16386 wide, which the test
    // expects to be refused.
    EXPECT_EQ(Atlas::buildAtlas({{"w", &wide.image}}, 1, 0).sheet.image.data, nullptr);
}

TEST(SpriteAtlas, FrameSheetNamesAndDurations) {
    std::vector<TestImage> owned;
    std::vector<Image> frames;
    for (int i = 0; i < 12; ++i) {
        owned.push_back(TestImages::solid(8, 6, Color{uint8_t(i), 0, 0, 255}));
        frames.push_back(owned.back().image);
    }
    // Five columns of 8x6 frames: 12 frames fill three rows, so the sheet is 5 * 8 = 40 by 3 * 6 =
    // 18, with no padding. Frame 7 sits in column 2, row 1, at (16, 6).
    OwnedAtlas plain(Atlas::buildFrameSheet(frames, 5, "walk", {}, 0));
    ASSERT_EQ(plain.atlas.frames.size(), 12u);
    EXPECT_EQ(plain.atlas.width, 40);
    EXPECT_EQ(plain.atlas.height, 18);
    EXPECT_EQ(plain.atlas.padding, 0);
    // Indices are zero-padded to the digit count of the largest index: two digits for 12 frames
    // here, one for the single frame further down.
    EXPECT_EQ(plain.atlas.frames[0].name, "walk_00");
    EXPECT_EQ(plain.atlas.frames[11].name, "walk_11");
    EXPECT_EQ(plain.atlas.frames[7].x, 16);
    EXPECT_EQ(plain.atlas.frames[7].y, 6);
    EXPECT_EQ(plain.atlas.frames[7].w, 8);
    EXPECT_EQ(plain.atlas.frames[7].h, 6);
    // Frame 7's red channel is its index, so the pixel at (17, 7) proves frame 7 was copied into
    // its cell.
    EXPECT_EQ(plain.at(17, 7).r, 7);
    // An fps of 0 leaves every duration at 0.
    for (const AtlasFrame& f : plain.atlas.frames) EXPECT_EQ(f.durationMs, 0);

    struct Case { double fps; int32_t ms; };
    // Duration is 1000 / fps rounded to the nearest millisecond: 12 fps gives 83.3, so 83, and
    // 2000 / 3 fps gives 1.5, so 2. At 0.5 fps the expected value is 0, not the 2000 the formula
    // alone would give.
    for (Case c : {Case{12, 83}, {8, 125}, {0.5, 0}, {1, 1000}, {2000.0 / 3.0, 2}}) {
        OwnedAtlas timed(Atlas::buildFrameSheet(frames, 4, "walk", {}, c.fps));
        EXPECT_EQ(timed.atlas.frames[3].durationMs, c.ms) << c.fps;
    }
}

TEST(SpriteAtlas, FrameSheetLabelsStayUnique) {
    std::vector<TestImage> owned;
    std::vector<Image> frames;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(TestImages::solid(2, 2, Color{uint8_t(i), 0, 0, 255}));
        frames.push_back(owned.back().image);
    }
    // A label is used where one exists and is deduplicated like atlas names. Frame 3 has no label
    // and falls back to its index, one digit for four frames.
    OwnedAtlas a(Atlas::buildFrameSheet(frames, 2, "spin", {"n", "n", "e"}, 10));
    ASSERT_EQ(a.atlas.frames.size(), 4u);
    EXPECT_EQ(a.atlas.frames[0].name, "spin_n");
    EXPECT_EQ(a.atlas.frames[1].name, "spin_n_2");
    EXPECT_EQ(a.atlas.frames[2].name, "spin_e");
    EXPECT_EQ(a.atlas.frames[3].name, "spin_3");

    TestImage one = TestImages::solid(3, 3, Color{});
    // Zero columns is accepted for a single frame.
    OwnedAtlas single(Atlas::buildFrameSheet({one.image}, 0, "x", {}, 0));
    ASSERT_EQ(single.atlas.frames.size(), 1u);
    EXPECT_EQ(single.atlas.frames[0].name, "x_0");
    EXPECT_EQ(Atlas::buildFrameSheet({}, 1, "x", {}, 0).sheet.image.data, nullptr);
    // As with buildAtlas, one empty frame makes the whole sheet empty.
    EXPECT_EQ(Atlas::buildFrameSheet({Image{}, one.image}, 1, "x", {}, 0).sheet.image.data, nullptr);
}

TEST(SpriteAtlas, JsonPathStaysBesideThePng) {
    struct Case { std::string png; std::string json; };
    // Only the final extension of the file name is replaced, matched regardless of case. A dot in
    // a folder name is left alone, and a name with no extension gets ".json" appended.
    const Case cases[] = {
        {"out/atlas.png", "out/atlas.json"},
        {"out.new/atlas", "out.new/atlas.json"},
        {"atlas", "atlas.json"},
        {"a.b.png", "a.b.json"},
        {"/tmp/x.y/z.PNG", "/tmp/x.y/z.json"},
    };
    for (const Case& c : cases) EXPECT_EQ(Atlas::atlasJsonPath(c.png), c.json) << c.png;
}

// A sheet saved as "sheet.json" once wrote its PNG there and then its JSON
// over it: the two paths must always differ.
TEST(SpriteAtlas, ImageAndJsonPathsNeverClash) {
    struct Case { std::string chosen; std::string png; std::string json; };
    // atlasImagePath keeps ".png" in any case, swaps any other extension such as ".json" or ".gif"
    // for ".png", and appends ".png" when there is none. This keeps the derived JSON path
    // different from the image path in every case here.
    const Case cases[] = {
        {"out/sheet.json", "out/sheet.png", "out/sheet.json"},
        {"out/sheet.png", "out/sheet.png", "out/sheet.json"},
        {"out/sheet.PNG", "out/sheet.PNG", "out/sheet.json"},
        {"out.d/sheet", "out.d/sheet.png", "out.d/sheet.json"},
        {"sheet.gif", "sheet.png", "sheet.json"},
    };
    for (const Case& c : cases) {
        const std::string png = Atlas::atlasImagePath(c.chosen);
        EXPECT_EQ(png, c.png) << c.chosen;
        EXPECT_EQ(Atlas::atlasJsonPath(png), c.json) << c.chosen;
        EXPECT_NE(png, Atlas::atlasJsonPath(png)) << c.chosen;
    }
}

}  // namespace
