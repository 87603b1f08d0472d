/*
 * Tests applyDither and its helpers, which map an image onto a PaletteMatcher's colours. Diffusion
 * modes spread each pixel's mapping error to its neighbours by a kernel, and pattern modes compare
 * each pixel with a threshold matrix. Blue noise reads a loaded noise image. Helpers list every
 * mode and return a dithered copy for each call, so each output is independent of the source. The
 * tests cover palette-only output with alpha kept, the zero-strength and empty-palette cases,
 * worked diffusion results, tile-safe cutting, matrices and axis maps, tone weights, the
 * blue-noise fallback and the mode table.
 */
#include "core/dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/blue_noise.h"
#include "core/processing_settings.h"
#include "platform/process_state.h"
#include "platform/trace_log.h"
#include "support/test_images.h"
#include "support/stage_fixtures.h"

namespace {

const std::string blueNoisePath = QUORVEL_SOURCE_DIR "/assets/blue_noise/blue_noise_128.png";

const std::vector<Color> fourColours{{0, 0, 0, 255}, {255, 255, 255, 255}, {200, 40, 40, 255}, {40, 90, 220, 255}};

// Every mode but None, with the kind of each.
std::vector<DitherMode> allModes() {
    // Starting at 1 skips None, which is value 0.
    std::vector<DitherMode> modes;
    for (int m = 1; m < ditherModeCount; ++m) modes.push_back(DitherMode(m));
    return modes;
}

// A mode counts as diffusion when it has a non-empty kernel; the tests treat every other mode as
// threshold-based.
bool isDiffusion(DitherMode mode) { return !Dither::kernelFor(mode).empty(); }

// Alpha is left out because dithering keeps the source alpha, which need not match the palette's.
bool inPalette(Color c, const std::vector<Color>& palette) {
    return std::any_of(palette.begin(), palette.end(),
                       [&](const Color& p) { return p.r == c.r && p.g == c.g && p.b == c.b; });
}

OwnedImage loadedBlueNoise() {
    OwnedImage noise(loadBlueNoise(blueNoisePath.c_str()));
    // EXPECT rather than ASSERT: a failed load is reported but the test goes on with an empty
    // image.
    EXPECT_FALSE(noise.empty());
    return noise;
}

TestImage dithered(const TestImage& source, const PaletteMatcher& matcher, DitherMode mode, float strength,
                   const DitherOptions& options = {}, const Image* blueNoise = nullptr) {
    // The clone gives the dither its own pixels, so one source can be reused across modes and
    // strengths.
    TestImage copy = source.clone();
    applyDither(copy.image, matcher, mode, strength, options, blueNoise);
    return copy;
}

TEST(Dither, EveryModeGivesPaletteColoursAndKeepsAlpha) {
    const OwnedImage noise = loadedBlueNoise();
    const TestImage photo = TestImages::photoLike(67, 45, 3);
    TestImage source(67, 45);
    std::memcpy(source.image.data, photo.image.data, size_t(67) * 45 * 4);
    const std::vector<Color> palette = fourColours;
    struct Variant {
        const char* name;
        ColorMatch colorMatch;
        DitherOptions options;
    };
    const Variant variants[] = {
        {"plain", ColorMatch::Rgb, {}},
        {"oklab serpentine off", ColorMatch::Oklab, {1, false, 1.0f, 1.0f, false}},
        {"luminance tile-safe", ColorMatch::Luminance, {1, true, 1.0f, 1.0f, true}},
        {"tones and scale", ColorMatch::Rgb, {3, true, 0.2f, 0.6f, false}},
        {"everything", ColorMatch::Oklab, {2, true, 0.0f, 0.0f, true}},
    };
    for (const Variant& v : variants) {
        // Every mode runs at three strengths under each option set, and each output is checked
        // pixel by pixel. Fully transparent pixels must stay identical; all others must become a
        // palette colour and keep their alpha.
        const PaletteMatcher matcher(palette, v.colorMatch, 1 << 20);
        for (DitherMode mode : allModes())
            for (float strength : {0.5f, 1.0f, 2.0f}) {
                const TestImage out = dithered(source, matcher, mode, strength, v.options, &noise.image);
                for (int y = 0; y < 45; ++y)
                    for (int x = 0; x < 67; ++x) {
                        const Color in = source.at(x, y), got = out.at(x, y);
                        ASSERT_EQ(got.a, in.a);
                        if (in.a == 0) {
                            ASSERT_EQ(got, in) << v.name << " mode " << int(mode);
                        } else {
                            ASSERT_TRUE(inPalette(got, palette)) << v.name << " mode " << int(mode) << " at " << x << "," << y;
                        }
                    }
            }
    }
}

TEST(Dither, StrengthZeroIsNearestMappingAndOtherModesDoNothing) {
    const TestImage source = TestImages::noise(20, 11, 5, false, 7);
    const PaletteMatcher matcher(fourColours, ColorMatch::Oklab, 0);
    TestImage nearest = source.clone();
    mapToNearestColors(nearest.image, matcher);
    // Strength 0 and negative strength both reduce every mode to plain nearest-colour mapping,
    // checked against mapToNearestColors.
    for (DitherMode mode : allModes())
        for (float strength : {0.0f, -1.0f}) EXPECT_EQ(dithered(source, matcher, mode, strength).colors(), nearest.colors()) << int(mode);
    // None and the out-of-range values 16 and -3 leave the image untouched instead of mapping it.
    for (DitherMode mode : {DitherMode::None, DitherMode(16), DitherMode(-3)})
        EXPECT_EQ(dithered(source, matcher, mode, 1.0f).colors(), source.colors()) << int(mode);
    // An empty palette changes nothing either.
    const PaletteMatcher empty(std::vector<Color>{}, ColorMatch::Rgb, 0);
    EXPECT_EQ(dithered(source, empty, DitherMode::FloydSteinberg, 1.0f).colors(), source.colors());
    EXPECT_EQ(dithered(source, empty, DitherMode::Bayer4, 0.0f).colors(), source.colors());
}

TEST(Dither, DiffusionStrengthAboveOneActsAsOne) {
    const TestImage photo = TestImages::photoLike(40, 30, 9);
    TestImage source(40, 30);
    std::memcpy(source.image.data, photo.image.data, size_t(40) * 30 * 4);
    const PaletteMatcher matcher(fourColours, ColorMatch::Rgb, 0);
    for (DitherMode mode : allModes()) {
        if (!isDiffusion(mode)) continue;
        // Error diffusion caps strength at 1, so 2 must match 1 exactly.
        EXPECT_EQ(dithered(source, matcher, mode, 2.0f).colors(), dithered(source, matcher, mode, 1.0f).colors()) << int(mode);
    }
}

// Small cases worked through with an independent single-precision model of
// the diffusion: kernel offsets, serpentine mirroring, skipped transparent
// pixels, the kept alpha of a half-transparent one, and grey error in
// luminance mode.
TEST(Dither, DiffusionMatchesWorkedExamples) {
    const TestImage source(5, 3, std::vector<Color>{
        {107, 162, 98, 255}, {122, 105, 153, 255}, {147, 150, 138, 255}, {116, 102, 152, 255}, {93, 139, 145, 255},
        {167, 90, 147, 255}, {124, 119, 165, 0},   {103, 130, 93, 255},  {92, 93, 159, 128},   {91, 138, 117, 255},
        {144, 93, 157, 255}, {118, 146, 153, 255}, {160, 119, 134, 255}, {119, 118, 148, 255}, {127, 92, 143, 255}});
    const Color W{255, 255, 255, 255}, R{200, 40, 40, 255}, B{40, 90, 220, 255};
    const Color hidden{124, 119, 165, 0}, halfB{40, 90, 220, 128};
    struct Case {
        const char* name;
        DitherMode mode;
        ColorMatch colorMatch;
        bool serpentine;
        std::vector<Color> expected;
    };
    // Pixel 6 has alpha 0 and comes through unchanged. Pixel 8 has alpha 128 and maps to blue but
    // keeps its half alpha. Row 0 comes out the same with and without serpentine; rows 1 and 2
    // differ.
    const Case cases[] = {
        {"Floyd-Steinberg serpentine", DitherMode::FloydSteinberg, ColorMatch::Rgb, true,
         {B, R, B, B, R, R, hidden, R, halfB, B, B, W, R, W, R}},
        {"Floyd-Steinberg left to right", DitherMode::FloydSteinberg, ColorMatch::Rgb, false,
         {B, R, B, B, R, R, hidden, R, halfB, W, B, W, R, B, R}},
        {"Atkinson serpentine", DitherMode::Atkinson, ColorMatch::Rgb, true,
         {B, B, R, B, B, R, hidden, R, halfB, B, B, B, R, B, R}},
        {"Floyd-Steinberg luminance", DitherMode::FloydSteinberg, ColorMatch::Luminance, true,
         {B, B, B, B, B, B, hidden, W, halfB, B, B, B, B, B, B}},
    };
    for (const Case& c : cases) {
        const PaletteMatcher matcher(fourColours, c.colorMatch, 0);
        DitherOptions options;
        options.serpentine = c.serpentine;
        EXPECT_EQ(dithered(source, matcher, c.mode, 1.0f, options).colors(), c.expected) << c.name;
    }
}

TEST(Dither, TileSafeDiffusionIgnoresWhereTheTextureWasCut) {
    const TestImage source = TestImages::noise(13, 9, 21, false, 11);
    // The same texture cut 5 columns and 3 rows further on.
    TestImage shifted(13, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) shifted.at(x, y) = source.at((x + 5) % 13, (y + 3) % 9);
    const Dither::TileAnchor a = Dither::findTileAnchor(source.image);
    const Dither::TileAnchor b = Dither::findTileAnchor(shifted.image);
    // The anchor follows the content. Moving the texture 5 columns and 3 rows earlier moves the
    // anchor the same way, wrapped by width 13 and height 9.
    EXPECT_EQ(b.x, (a.x + 13 - 5) % 13);
    EXPECT_EQ(b.y, (a.y + 9 - 3) % 9);

    const PaletteMatcher matcher(fourColours, ColorMatch::Oklab, 0);
    DitherOptions options;
    options.tileSafe = true;
    for (DitherMode mode : allModes()) {
        if (!isDiffusion(mode)) continue;
        const TestImage one = dithered(source, matcher, mode, 1.0f, options);
        const TestImage two = dithered(shifted, matcher, mode, 1.0f, options);
        // Tile-safe output for the shifted texture equals the tile-safe output for the original,
        // shifted the same way, pixel for pixel.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) ASSERT_EQ(two.at(x, y), one.at((x + 5) % 13, (y + 3) % 9)) << int(mode);
        // Without tile safety the cut shows.
        options.tileSafe = false;
        const TestImage plainOne = dithered(source, matcher, mode, 1.0f, options);
        const TestImage plainTwo = dithered(shifted, matcher, mode, 1.0f, options);
        // tileSafe is turned back on so the next mode starts tile-safe again.
        options.tileSafe = true;
        bool differs = false;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) differs |= !(plainTwo.at(x, y) == plainOne.at((x + 5) % 13, (y + 3) % 9));
        EXPECT_TRUE(differs) << int(mode);
    }
}

TEST(Dither, TileAnchorOfAPlainImageIsTheOrigin) {
    // With every pixel equal, the expected anchor is (0, 0).
    const TestImage flat(6, 4, Color{9, 9, 9, 255});
    const Dither::TileAnchor anchor = Dither::findTileAnchor(flat.image);
    EXPECT_EQ(anchor.x, 0);
    EXPECT_EQ(anchor.y, 0);
}

TEST(Dither, PatternPixelsAlreadyInThePaletteStay) {
    const OwnedImage noise = loadedBlueNoise();
    // Palette colours scattered among colours that are not.
    TestImage source = TestImages::noise(16, 16, 8);
    // Every third pixel, 86 in all, is set to one of the four palette colours in turn.
    for (int i = 0; i < 256; i += 3) source.pixels()[i] = fourColours[size_t(i) % 4];
    const PaletteMatcher matcher(fourColours, ColorMatch::Rgb, 0);
    for (DitherMode mode : allModes()) {
        if (isDiffusion(mode)) continue;
        // Options here are scale 2, serpentine, shadows and highlights 0.3, and tile safety.
        // Threshold modes must still leave the palette pixels exactly as they were.
        const TestImage out = dithered(source, matcher, mode, 1.0f, {2, true, 0.3f, 0.3f, true}, &noise.image);
        for (int i = 0; i < 256; i += 3) EXPECT_EQ(out.pixels()[i], source.pixels()[i]) << int(mode);
    }
}

// Mid grey against black and white: the cell's list is black, black, white,
// white, and the 2x2 Bayer values 0 2 / 3 1 pick a checkerboard.
TEST(Dither, BayerPicksFromTheLumaOrderedList) {
    const TestImage grey(4, 4, Color{128, 128, 128, 255});
    const PaletteMatcher matcher(std::vector<Color>{{0, 0, 0, 255}, {255, 255, 255, 255}}, ColorMatch::Rgb, 0);
    const TestImage out = dithered(grey, matcher, DitherMode::Bayer2, 1.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(out.at(x, y).r, (x + y) % 2 ? 255 : 0) << x << "," << y;
}

TEST(Dither, Matrices) {
    // The 2x2 and 4x4 Bayer matrices are compared value by value in row order. The 8x8 one is
    // checked as a permutation of 0..63.
    EXPECT_EQ(Dither::bayerMatrix(2).values, (std::vector<int32_t>{0, 2, 3, 1}));
    EXPECT_EQ(Dither::bayerMatrix(4).values,
              (std::vector<int32_t>{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5}));
    const Dither::ThresholdMatrix b8 = Dither::bayerMatrix(8);
    EXPECT_EQ(b8.levels, 64);
    std::vector<int32_t> sorted = b8.values;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(sorted[size_t(i)], i);
    struct Size {
        DitherMode mode;
        int width, height, levels;
    };
    // Each pattern mode's matrix has its own size and level count, and every entry lies in
    // 0..levels-1. Lines is one column wide and four rows tall.
    for (Size s : {Size{DitherMode::Ps1, 4, 4, 8}, {DitherMode::ClusteredDot, 8, 8, 64}, {DitherMode::Checker, 2, 2, 2},
                   {DitherMode::Lines, 1, 4, 4}, {DitherMode::Knoll, 8, 8, 64}}) {
        const Dither::ThresholdMatrix m = Dither::patternMatrix(s.mode);
        EXPECT_EQ(m.width, s.width);
        EXPECT_EQ(m.height, s.height);
        EXPECT_EQ(m.levels, s.levels);
        for (int32_t v : m.values) EXPECT_TRUE(v >= 0 && v < s.levels) << int(s.mode);
    }
}

TEST(Dither, PatternScaleAndTileSafeStretch) {
    // Scale 2 with a 2-wide matrix repeats every 4 pixels.
    EXPECT_EQ(Dither::axisMap(10, 2, 2, false), (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 1, 1, 0, 0}));
    // The cases read the arguments as length, matrix size, scale and tile-safe. A scale of 0 acts
    // as 1, giving 0, 1, 2, 3, 0 over five pixels.
    EXPECT_EQ(Dither::axisMap(5, 4, 0, false), (std::vector<int32_t>{0, 1, 2, 3, 0}));
    // Tile-safe over 10 pixels: the period of 4 is stretched so that three
    // periods (12) span the width.
    EXPECT_EQ(Dither::axisMap(10, 2, 2, true), (std::vector<int32_t>{0, 0, 1, 1, 0, 1, 1, 0, 0, 1}));
    // A width that already holds whole periods is not stretched.
    EXPECT_EQ(Dither::axisMap(8, 2, 2, true), Dither::axisMap(8, 2, 2, false));
    // Shorter than one period: one whole period.
    EXPECT_EQ(Dither::axisMap(1, 8, 1, true), (std::vector<int32_t>{0}));
}

TEST(Dither, ToneWeights) {
    // Both tone weights at 1 mean no weighting; a shadows value of 0.5 turns weighting on.
    EXPECT_FALSE(Dither::usesToneWeights(1.0f, 1.0f));
    EXPECT_TRUE(Dither::usesToneWeights(0.5f, 1.0f));
    // Shadows 0 and highlights 0.25: the weight climbs linearly from 0 at luma 0 to 1 at 128, so
    // 64 gives 0.5 and 127 gives 127/128. It then reaches the highlights value 0.25 at 255.
    const std::array<float, 256> w = Dither::toneWeights(0.0f, 0.25f);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    EXPECT_FLOAT_EQ(w[64], 0.5f);
    EXPECT_FLOAT_EQ(w[127], 127.0f / 128.0f);
    EXPECT_FLOAT_EQ(w[128], 1.0f);
    EXPECT_FLOAT_EQ(w[255], 0.25f);
}

// Shadows 0: pixels of luma index 0 get no dither. Against black and
// (0, 0, 40), the near-black (0, 0, 13) dithers to a mix; with the weight 0
// the pattern modes take the middle candidate (black) and diffusion carries
// no error, so it stays black.
TEST(Dither, ShadowsZeroLeavesBlackUndithered) {
    const TestImage dark(8, 8, Color{0, 0, 13, 255});
    const PaletteMatcher matcher(std::vector<Color>{{0, 0, 0, 255}, {0, 0, 40, 255}}, ColorMatch::Rgb, 0);
    for (DitherMode mode : {DitherMode::FloydSteinberg, DitherMode::Bayer2, DitherMode::Bayer8, DitherMode::Stucki}) {
        // At full weight some pixels must pick (0, 0, 40), showing that the colour dithers at all
        // before the shadows-0 run is checked.
        const TestImage full = dithered(dark, matcher, mode, 1.0f);
        const std::vector<Color> colors = full.colors();
        EXPECT_TRUE(std::any_of(colors.begin(), colors.end(), [](Color c) { return c.b == 40; })) << int(mode);
        // Options: scale 1, serpentine, shadows 0, highlights 1, no tile safety.
        const TestImage faded = dithered(dark, matcher, mode, 1.0f, {1, true, 0.0f, 1.0f, false});
        for (const Color& c : faded.colors()) EXPECT_EQ(c.b, 0) << int(mode);
    }
}

TEST(Dither, BlueNoise) {
    const TestImage gradient = [] {
        TestImage g(64, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) g.at(x, y) = Color{uint8_t(x * 4), uint8_t(x * 4), uint8_t(x * 4), 255};
        return g;
    }();
    const PaletteMatcher matcher(std::vector<Color>{{0, 0, 0, 255}, {255, 255, 255, 255}}, ColorMatch::Rgb, 0);
    const TestImage bayer8 = dithered(gradient, matcher, DitherMode::Bayer8, 1.0f);
    const OwnedImage noise = loadedBlueNoise();
    // The loaded asset is expected to be 128 pixels wide.
    ASSERT_EQ(noise.width(), 128);
    const TestImage withNoise = dithered(gradient, matcher, DitherMode::BlueNoise, 1.0f, {}, &noise.image);
    EXPECT_NE(withNoise.colors(), bayer8.colors());
    // Roughly the right share of white at each column band.
    int white = 0;
    for (const Color& c : withNoise.colors()) white += c.r == 255;
    // About half of the 1,024 pixels should be white, give or take 64.
    EXPECT_NEAR(white, 64 * 16 / 2, 64);

    // Without its image, Blue Noise is Bayer 8x8; the failed load says so.
    std::vector<std::string> lines;
    OwnedImage missing, unnamed;
    {
        // The scoped hook routes log lines into the vector only inside this block, so exactly the
        // two load failures are caught.
        ProcessState::Scoped<TraceLog::Sink> sink(&ProcessState::TestHooks::logSink,
                                                  [&](TraceLog::Level, const std::string& line) { lines.push_back(line); });
        missing = OwnedImage(loadBlueNoise("/nonexistent/blue_noise_128.png"));
        unnamed = OwnedImage(loadBlueNoise(nullptr));
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Could not load blue-noise image: /nonexistent/blue_noise_128.png"), std::string::npos);
    // A null path is logged as (null).
    EXPECT_NE(lines[1].find("Could not load blue-noise image: (null)"), std::string::npos);
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(unnamed.empty());
    // With no image, or with the empty image from a failed load, BlueNoise output must equal the
    // Bayer 8x8 result exactly.
    for (const Image* absent : std::initializer_list<const Image*>{nullptr, &missing.image})
        EXPECT_EQ(dithered(gradient, matcher, DitherMode::BlueNoise, 1.0f, {}, absent).colors(), bayer8.colors());
}

// The Settings window shows a mode's rows by the table's family, the
// pipeline dithers by the kernels and matrices: the two must agree, and the
// command line must tell every mode apart.
TEST(Dither, ModeTableAgreesWithTheKernelsAndItsWordsAreDistinct) {
    std::set<std::string> words;
    for (const DitherModes::Row& row : DitherModes::all()) {
        SCOPED_TRACE(row.label);
        // For each row, an error-diffusion family must have a kernel and a pattern family a
        // non-empty matrix, and no other family may have either. Each word must be new and must
        // map back to the row's value.
        const DitherModes::Family family = DitherModes::family(row.value);
        EXPECT_EQ(family == DitherModes::Family::ErrorDiffusion, !Dither::kernelFor(row.value).empty());
        EXPECT_EQ(family == DitherModes::Family::Pattern, !Dither::patternMatrix(row.value).values.empty());
        EXPECT_TRUE(words.insert(row.word).second);
        EXPECT_EQ(DitherModes::fromWord(row.word), row.value);
    }
    // There is one word per mode including None, since ditherModeCount counts the value 0 that
    // allModes skips.
    EXPECT_EQ(words.size(), size_t(ditherModeCount));
    // Values outside the enum fall to family Off and get an empty label.
    EXPECT_EQ(DitherModes::family(DitherMode(-1)), DitherModes::Family::Off);
    EXPECT_STREQ(DitherModes::label(DitherMode(ditherModeCount)), "");
}

}  // namespace
