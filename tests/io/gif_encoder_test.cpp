/*
 * Tests the GIF writers behind encodeGifWithDurations, encodeGifAtFps and encodeGif. Frames
 * needing at most 256 table entries go through the exact writer, with one shared global table or a
 * local table per frame; busier frames go through the quantising writer, whose begin, add and end
 * steps are also driven directly. Output is checked by reading it back with readGifFrames pixel by
 * pixel, by walking its blocks with TestGif::walk to inspect packed header and control bytes, and
 * by strict LZW decoding. A last test runs gifsicle and ImageMagick's identify on written files.
 */
#include "io/gif_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <regex>

#include "io/gif_exact_encoder.h"
#include "io/gif_quantised_encoder.h"
#include "anim/gif_reader.h"
#include "io/safe_file.h"
#include "support/gif_bytes.h"
#include "support/test_images.h"
#include "support/external_tool.h"
#include "support/temp_folder.h"

namespace {

// Paths here come from the test's own temporary folder.
std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

using Bytes = std::vector<uint8_t>;

TestImage makeFrame(int width, int height, const std::function<Color(int, int)>& color) {
    TestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = color(x, y);
    return image;
}

// `count` distinct opaque colours, numbered from `first`, one per pixel in turn.
TestImage distinctColors(int width, int height, int first, int count) {
    return makeFrame(width, height, [=](int x, int y) {
        // n cycles through first to first + count - 1 in raster order, so a frame with fewer
        // pixels than count uses fewer colours.
        const int n = first + (y * width + x) % count;
        return Color{uint8_t(n * 37), uint8_t(n >> 3), uint8_t(n % 8 * 30), 255};
    });
}

std::vector<Image> frameViews(const std::vector<TestImage>& frames) {
    std::vector<Image> out;
    for (const TestImage& f : frames) out.push_back(f.image);
    return out;
}

// What a reader sees of a frame we wrote exactly: alpha below 128 becomes
// transparent black, anything else opaque; every pixel a scale x scale block.
std::vector<Color> expectedExact(const TestImage& frame, int scale) {
    std::vector<Color> out;
    for (int y = 0; y < frame.height() * scale; ++y)
        for (int x = 0; x < frame.width() * scale; ++x) {
            // x / scale maps each output pixel back to its source, so at scale 2 output columns 0
            // and 1 both read source column 0.
            Color c = frame.at(x / scale, y / scale);
            c = c.a < 128 ? Color{0, 0, 0, 0} : Color{c.r, c.g, c.b, 255};
            out.push_back(c);
        }
    return out;
}

std::vector<Color> pixelsOf(const AnimationFrame& frame) {
    // Decoded frames are read as width x height Color values starting at image.data.
    const auto* p = static_cast<const Color*>(frame.image.data);
    return std::vector<Color>(p, p + size_t(frame.image.width) * size_t(frame.image.height));
}

GifLoadResult readBack(const Bytes& bytes) { return readGifFrames(bytes.data(), bytes.size(), nullptr, nullptr); }

TestGif::Walk walkOf(const Bytes& bytes) {
    TestGif::Walk w = TestGif::walk(bytes);
    // A failed walk is reported but still returned, so the caller goes on to check whatever was
    // parsed.
    EXPECT_TRUE(w.ok) << w.error;
    return w;
}

std::vector<TestImage> frameList(std::initializer_list<std::function<TestImage()>> makers) {
    std::vector<TestImage> frames;
    for (const auto& make : makers) frames.push_back(make());
    return frames;
}

// Three opaque colours with one shared between two frames.
std::vector<TestImage> threeColourFrames() {
    return frameList({
        [] { return makeFrame(3, 2, [](int x, int) { return x == 0 ? Color{10, 20, 30, 255} : x == 1 ? Color{200, 0, 0, 255} : Color{0, 0, 250, 255}; }); },
        [] { return makeFrame(3, 2, [](int x, int) { return x == 0 ? Color{10, 20, 30, 255} : x == 1 ? Color{1, 2, 3, 255} : Color{4, 5, 6, 255}; }); },
    });
}

// More than 256 colours: always the quantising writer.
TestImage busyFrame(int width, int height, int seed) {
    return makeFrame(width, height, [=](int x, int y) {
        // Red and green ramp across the frame and blue mixes position with the seed; max(1, ...)
        // keeps a one-pixel width or height from dividing by zero.
        return Color{uint8_t(x * 255 / std::max(1, width - 1)), uint8_t(y * 255 / std::max(1, height - 1)),
                     uint8_t((x * 7 + y * 13 + seed * 50) & 255), 255};
    });
}

// A file to write: its frames and how they play.
struct GifCase {
    const char* name;
    std::vector<TestImage> frames;
    std::vector<int> durationsMs;
    int playCount;
    int scale;
};

Bytes encodeCase(const GifCase& c) {
    return encodeGifWithDurations(frameViews(c.frames), c.durationsMs, c.playCount, c.scale, {});
}

TEST(GifEncoder, ExactFilesReadBackIdentically) {
    std::vector<GifCase> cases;
    // Each case must survive a full round trip: play count, delays in milliseconds, width times
    // scale, and pixels after expectedExact's alpha threshold. All durations are whole hundredths
    // of a second, so they come back unchanged.
    cases.push_back({"global table", threeColourFrames(), {100, 50}, 0, 1});
    // Two frames of 200 colours each, 400 in all: too many for one global table, but each frame
    // fits a local one.
    cases.push_back({"local tables, 400 colours",
                     frameList({[] { return distinctColors(20, 10, 0, 200); },
                                [] { return distinctColors(20, 10, 200, 200); }}),
                     {30, 2000},
                     3,
                     1});
    // Alpha values 0, 100, 127, 200 and 255 straddle the 128 threshold, splitting soft alpha into
    // transparent and opaque.
    cases.push_back({"transparency and soft alpha",
                     frameList({[] { return makeFrame(5, 4, [](int x, int y) { return Color{uint8_t(x * 50), uint8_t(y * 60), 9, uint8_t((x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 100 : 200)}; }); },
                                [] { return makeFrame(5, 4, [](int x, int) { return Color{7, 7, 7, uint8_t(x % 2 ? 255 : 127)}; }); },
                                [] { return makeFrame(5, 4, [](int, int) { return Color{0, 0, 0, 255}; }); }}),
                     {10, 20, 30},
                     1,
                     1});
    cases.push_back({"scale 2", threeColourFrames(), {100, 100}, 0, 2});
    // 150 x 120 = 18000 pixels, enough to fill the 4096-entry code table several times per frame.
    cases.push_back({"256 colours over many code-table resets",
                     frameList({[] { return distinctColors(150, 120, 0, 256); },
                                [] { return makeFrame(150, 120, [](int x, int y) { uint32_t h = uint32_t(x * 2654435761u ^ y * 40503u); h ^= h >> 13; return Color{uint8_t(h), 0, 0, 255}; }); }}),
                     {40, 40},
                     0,
                     1});
    // A zero duration and scale 8 on a single pixel.
    cases.push_back({"one pixel", frameList({[] { return makeFrame(1, 1, [](int, int) { return Color{1, 2, 3, 255}; }); }}), {0}, 0, 8});

    for (const GifCase& c : cases) {
        const Bytes bytes = encodeCase(c);
        ASSERT_FALSE(bytes.empty()) << c.name;
        const GifLoadResult result = readBack(bytes);
        ASSERT_TRUE(result.source) << c.name << ": " << result.error;
        const AnimationSource& source = *result.source;
        EXPECT_TRUE(source.note.empty()) << c.name;
        EXPECT_EQ(source.playCount, c.playCount) << c.name;
        EXPECT_EQ(source.width, c.frames[0].width() * c.scale) << c.name;
        ASSERT_EQ(source.frames.size(), c.frames.size()) << c.name;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(source.frames[i].delayMs, c.durationsMs[i]) << c.name << " frame " << i;
            EXPECT_EQ(pixelsOf(source.frames[i]), expectedExact(c.frames[i], c.scale)) << c.name << " frame " << i;
        }
    }
}

// Every frame's image data decodes by the letter of the format.
void expectStrictImageData(const Bytes& bytes, const std::string& name) {
    const TestGif::Walk w = walkOf(bytes);
    // Each frame's data starts at the dataOffset the walk found and must decode to exactly width x
    // height indices.
    for (size_t i = 0; i < w.frames.size(); ++i) {
        const TestGif::FrameBlock& f = w.frames[i];
        std::vector<uint8_t> indices;
        std::string error;
        EXPECT_TRUE(TestGif::decodeImageDataStrictly(bytes, f.dataOffset, size_t(f.width) * size_t(f.height), indices,
                                                     error))
            << name << " frame " << i << ": " << error;
    }
}

// Code widths change at powers of two and the table fills at 4096 codes; a
// stream that ends right at such a step is where an off-by-one shows.
TEST(GifEncoder, LzwStreamsAreExactAtEveryLength) {
    // For 2, 5 and 200 colours, every length from 1 to 300 pixels, then every seventh to 700, so a
    // stream ends at or next to each code-width step and table reset.
    for (int colours : {2, 5, 200}) {
        for (int n = 1; n <= 700; n += (n < 300 ? 1 : 7)) {
            TestImage frame = makeFrame(n, 1, [&](int x, int) {
                const int c = (x * x + x / 3) % colours;
                return Color{uint8_t(c), uint8_t(c * 3), 7, 255};
            });
            const Bytes bytes = encodeGifWithDurations({frame.image}, {10}, 0, 1, {});
            const TestGif::Walk w = walkOf(bytes);
            ASSERT_EQ(w.frames.size(), 1u);
            std::vector<uint8_t> indices;
            std::string error;
            ASSERT_TRUE(TestGif::decodeImageDataStrictly(bytes, w.frames[0].dataOffset, size_t(n), indices, error))
                << colours << " colours, " << n << " pixels: " << error;
            for (int x = 0; x < n; ++x) {
                // Indices are looked up in the global table, three bytes per entry; red is the
                // colour number itself below 256, so red and green identify the colour.
                const uint8_t* rgb = &w.globalTable[size_t(indices[size_t(x)]) * 3];
                ASSERT_EQ(rgb[0], frame.at(x, 0).r) << colours << " colours, " << n << " pixels, at " << x;
                ASSERT_EQ(rgb[1], frame.at(x, 0).g);
            }
        }
    }
    // The quantising writer's own LZW, driven through its steps.
    for (int n = 1; n <= 5000; n += (n < 300 ? 1 : 97)) {
        std::vector<uint8_t> pixels(size_t(n) * 4);
        for (int x = 0; x < n; ++x) {
            // Multiplying x by the constant scatters its bits, so neighbouring pixels rarely
            // repeat and the code table keeps growing.
            const uint32_t h = uint32_t(x) * 2654435761u;
            pixels[size_t(x) * 4 + 0] = uint8_t(h >> 24);
            pixels[size_t(x) * 4 + 1] = uint8_t(h >> 16);
            pixels[size_t(x) * 4 + 2] = uint8_t(x);
            pixels[size_t(x) * 4 + 3] = 255;
        }
        QuantisedGifState state;
        ASSERT_TRUE(beginQuantisedGif(state, n, 1));
        ASSERT_TRUE(addQuantisedFrame(state, pixels.data(), 1, n * 4));
        pixels[0] ^= 0x80;  // the next frame differs in one pixel
        ASSERT_TRUE(addQuantisedFrame(state, pixels.data(), 1, n * 4));
        expectStrictImageData(endQuantisedGif(state), "quantised, " + std::to_string(n) + " pixels");
    }
}

TEST(GifEncoder, DelaysFromFpsAndDurations) {
    // Delays are in hundredths of a second. At 30 fps a frame lasts 3.33; flooring the running
    // totals 3.33, 6.67, 10 gives 3, 6, 10 and steps 3, 3, 4. Zero or negative fps gives 10 each,
    // and 200 fps still gives 1, never 0.
    EXPECT_EQ(gifDelaysFromFps(6, 30), (std::vector<int>{3, 3, 4, 3, 3, 4}));
    EXPECT_EQ(gifDelaysFromFps(3, 0), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(gifDelaysFromFps(2, -4), (std::vector<int>{10, 10}));
    EXPECT_EQ(gifDelaysFromFps(3, 200), (std::vector<int>{1, 1, 1}));
    // At 12 fps, totals 8.33, 16.67, 25, 33.33 floor to 8, 16, 25, 33: steps 8, 8, 9, 8.
    EXPECT_EQ(gifDelaysFromFps(4, 12), (std::vector<int>{8, 8, 9, 8}));
    // Four 15 ms frames are 1.5 hundredths each and come out 2, 1, 2, 1, so half hundredths carry
    // over instead of being lost. A positive 3 ms still gets 1, zero or negative gets 0, and a
    // million ms caps at 65535, the largest 16-bit delay.
    EXPECT_EQ(gifDelaysFromDurations({15, 15, 15, 15}), (std::vector<int>{2, 1, 2, 1}));
    EXPECT_EQ(gifDelaysFromDurations({0, 100, -20, 3}), (std::vector<int>{0, 10, 0, 1}));
    EXPECT_EQ(gifDelaysFromDurations({1000000}), (std::vector<int>{65535}));

    // The delays reach the file's control extensions.
    std::vector<TestImage> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(TestImage(2, 2, Color{uint8_t(i * 80), 0, 0, 255}));
    // The same values must land in each frame's graphic control extension.
    const TestGif::Walk atFps = walkOf(encodeGifAtFps(frameViews(frames), 30, 0, 1, {}));
    ASSERT_EQ(atFps.frames.size(), 3u);
    EXPECT_EQ(atFps.frames[0].control.delay, 3);
    EXPECT_EQ(atFps.frames[1].control.delay, 3);
    EXPECT_EQ(atFps.frames[2].control.delay, 4);
    const TestGif::Walk timed = walkOf(encodeGifWithDurations(frameViews(frames), {15, 15, 0}, 0, 1, {}));
    EXPECT_EQ(timed.frames[0].control.delay, 2);
    EXPECT_EQ(timed.frames[1].control.delay, 1);
    EXPECT_EQ(timed.frames[2].control.delay, 0);
}

TEST(GifEncoder, PlayCountDecidesTheLoopExtension) {
    struct Case {
        int playCount;
        bool hasLoop;
        int loopCount;
        int readBackPlays;
    };
    std::vector<TestImage> exactFrames = threeColourFrames();
    std::vector<TestImage> busyFrames;
    busyFrames.push_back(busyFrame(24, 24, 0));
    busyFrames.push_back(busyFrame(24, 24, 1));
    // Play count 1 writes no loop extension; otherwise the stored loop count is playCount - 1,
    // with 0 meaning forever, capped at 65535, which a reader reports as 65536 plays. Both the
    // exact and the quantising writer are checked.
    for (const Case c : {Case{1, false, 0, 1}, Case{0, true, 0, 0}, Case{3, true, 2, 3}, Case{70000, true, 65535, 65536}}) {
        for (const auto* frames : {&exactFrames, &busyFrames}) {
            const Bytes bytes = encodeGifWithDurations(frameViews(*frames), {100, 100}, c.playCount, 1, {});
            const TestGif::Walk w = walkOf(bytes);
            EXPECT_EQ(w.hasLoop, c.hasLoop) << "play count " << c.playCount;
            if (c.hasLoop) {
                EXPECT_EQ(w.loopCount, c.loopCount);
            }
            // NETSCAPE2.0 names the application extension that carries the loop count, so it must
            // appear exactly when looping is wanted.
            static constexpr char netscape[] = "NETSCAPE2.0";
            const bool hasName = std::search(bytes.begin(), bytes.end(), netscape, netscape + 11) != bytes.end();
            EXPECT_EQ(hasName, c.hasLoop);
            const GifLoadResult result = readBack(bytes);
            ASSERT_TRUE(result.source);
            EXPECT_EQ(result.source->playCount, c.readBackPlays) << "play count " << c.playCount;
        }
    }
}

TEST(GifEncoder, GlobalTableLayout) {
    // Two frames of three colours sharing one: five colours in a table of 8.
    const std::vector<TestImage> frames = threeColourFrames();
    const TestGif::Walk w = walkOf(encodeGifWithDurations(frameViews(frames), {10, 10}, 0, 1, {}));
    // By the GIF layout, 0xF2 is the global-table flag, colour resolution 7 and size field 2,
    // giving 2^(2+1) = 8 entries and code size 3. The five colours sit in order of first
    // appearance, padded with zeros. Control 0x04 is disposal 1, leave the frame, with no
    // transparency; image packed 0 means no local table.
    EXPECT_EQ(w.packed, 0xF2);
    ASSERT_EQ(w.globalEntries, 8);
    const std::vector<uint8_t> table = {10, 20, 30, 200, 0, 0, 0, 0, 250, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(w.globalTable, table);
    ASSERT_EQ(w.frames.size(), 2u);
    for (const auto& f : w.frames) {
        EXPECT_EQ(f.control.packed, 0x04);
        EXPECT_EQ(f.packed, 0);
        EXPECT_EQ(f.minCodeSize, 3);
        EXPECT_EQ(f.width, 3);
        EXPECT_EQ(f.height, 2);
    }

    // A pixel with alpha 100 puts transparent black first in the table and
    // makes every frame clear itself away.
    std::vector<TestImage> withAlpha = threeColourFrames();
    withAlpha[1].at(2, 1).a = 100;
    const TestGif::Walk t = walkOf(encodeGifWithDurations(frameViews(withAlpha), {10, 10}, 0, 1, {}));
    EXPECT_EQ(t.packed, 0xF2);
    EXPECT_EQ(std::vector<uint8_t>(t.globalTable.begin(), t.globalTable.begin() + 6),
              (std::vector<uint8_t>{0, 0, 0, 10, 20, 30}));
    for (const auto& f : t.frames) {
        // 0x09 is disposal 2, restore to background, plus the transparency flag, with index 0 as
        // the transparent slot.
        EXPECT_EQ(f.control.packed, 0x09);
        EXPECT_EQ(f.control.transparentIndex, 0);
    }

    // One colour still gets a two-entry table and code size 2.
    TestImage single(4, 4, Color{9, 9, 9, 255});
    const TestGif::Walk one = walkOf(encodeGifWithDurations({single.image}, {10}, 0, 1, {}));
    // 0xF0 has size field 0, a two-entry table, and 2 is the smallest code size GIF allows.
    EXPECT_EQ(one.packed, 0xF0);
    EXPECT_EQ(one.frames[0].minCodeSize, 2);
}

TEST(GifEncoder, LocalTablesWhenAllFramesTogetherExceed256) {
    const auto frames = frameList({[] { return distinctColors(20, 10, 0, 200); },
                                   [] { return distinctColors(20, 10, 200, 200); }});
    const TestGif::Walk w = walkOf(encodeGifWithDurations(frameViews(frames), {10, 10}, 0, 1, {}));
    // 0x70 has no global table; each image's 0x87 sets a local table of size field 7, 2^8 = 256
    // entries, as 200 colours round up to the next power of two.
    EXPECT_EQ(w.packed, 0x70);
    EXPECT_EQ(w.globalEntries, 0);
    ASSERT_EQ(w.frames.size(), 2u);
    for (const auto& f : w.frames) {
        EXPECT_EQ(f.packed, 0x87);
        EXPECT_EQ(f.localEntries, 256);
        EXPECT_EQ(f.control.packed, 0x04);
    }
}

TEST(GifEncoder, DispatchCountsOneSlotForTransparency) {
    // 16 x 16 pixels of 256 distinct opaque colours fill a table exactly: 0xF7 is a 256-entry
    // global table.
    TestImage opaque = distinctColors(16, 16, 0, 256);
    GifFramePalette palette;
    ASSERT_TRUE(collectGifFramePalette(opaque.image, palette));
    EXPECT_EQ(palette.colors.size(), 256u);
    const TestGif::Walk exact = walkOf(encodeGifWithDurations({opaque.image}, {10}, 0, 1, {}));
    EXPECT_EQ(exact.packed, 0xF7);

    // 17 x 16 = 272 pixels repeat the 256 colours, so clearing pixel (16, 15) loses no colour but
    // adds a transparent slot, 257 in all. collectGifFramePalette refuses, and the quantising
    // writer takes over with control 0x05: disposal 1 plus transparency.
    TestImage withHole = distinctColors(17, 16, 0, 256);
    withHole.at(16, 15).a = 0;  // 256 colours plus transparency
    EXPECT_FALSE(collectGifFramePalette(withHole.image, palette));
    const Bytes bytes = encodeGifWithDurations({withHole.image}, {10}, 0, 1, {});
    const TestGif::Walk quantised = walkOf(bytes);
    EXPECT_EQ(quantised.packed, 0x70);
    ASSERT_EQ(quantised.frames.size(), 1u);
    EXPECT_EQ(quantised.frames[0].control.packed, 0x05);
    const GifLoadResult result = readBack(bytes);
    ASSERT_TRUE(result.source);
    const auto pixels = pixelsOf(result.source->frames[0]);
    EXPECT_EQ(pixels.back().a, 0);
    EXPECT_EQ(pixels.front().a, 255);
}

TEST(GifEncoder, ScaleIsOneTwoFourOrEight) {
    const std::vector<TestImage> frames = threeColourFrames();
    // Any scale other than 1, 2, 4 or 8 must give empty output from each of the three entry
    // points.
    for (int scale : {0, 3, 5, 16, -1}) {
        EXPECT_TRUE(encodeGifWithDurations(frameViews(frames), {10, 10}, 0, scale, {}).empty()) << scale;
        EXPECT_TRUE(encodeGifAtFps(frameViews(frames), 10, 0, scale, {}).empty()) << scale;
        EXPECT_TRUE(encodeGif(frameViews(frames), {1, 1}, 0, scale, {}).empty()) << scale;
    }
    // Screen and frames grow by the scale: 3 x 2 at scale 2 is 6 x 4, and a 20 x 20 busy frame at
    // scale 4 is 80 wide.
    const TestGif::Walk w = walkOf(encodeGifAtFps(frameViews(frames), 10, 0, 2, {}));
    EXPECT_EQ(w.width, 6);
    EXPECT_EQ(w.height, 4);
    for (const auto& f : w.frames) {
        EXPECT_EQ(f.width, 6);
        EXPECT_EQ(f.height, 4);
    }
    std::vector<TestImage> busy;
    busy.push_back(busyFrame(20, 20, 0));
    const TestGif::Walk q = walkOf(encodeGifAtFps(frameViews(busy), 10, 0, 4, {}));
    EXPECT_EQ(q.width, 80);
    EXPECT_EQ(q.frames[0].width, 80);
}

TEST(GifEncoder, QuantisedFramesStayCloseAndReuseUnchangedPixels) {
    std::vector<TestImage> frames;
    frames.push_back(busyFrame(64, 48, 0));
    // Frame 1 repeats frame 0, frame 2 whitens ten pixels of row 5, and frame 3 has a new seed and
    // a transparent top row.
    frames.push_back(busyFrame(64, 48, 0));  // unchanged
    frames.push_back(busyFrame(64, 48, 0));
    for (int x = 10; x < 20; ++x) frames[2].at(x, 5) = Color{255, 255, 255, 255};
    frames.push_back(busyFrame(64, 48, 3));
    for (int x = 0; x < 64; ++x) frames[3].at(x, 0).a = 0;

    const Bytes bytes = encodeGifWithDurations(frameViews(frames), {50, 60, 70, 80}, 0, 1, {});
    const TestGif::Walk w = walkOf(bytes);
    EXPECT_EQ(w.packed, 0x70);
    ASSERT_EQ(w.frames.size(), 4u);
    // The frame before one with transparent pixels clears itself away.
    EXPECT_EQ(w.frames[0].control.packed, 0x05);
    // 0x05 on the other frames is disposal 1 with the transparency flag.
    EXPECT_EQ(w.frames[1].control.packed, 0x05);
    EXPECT_EQ(w.frames[2].control.packed, 0x09);
    EXPECT_EQ(w.frames[3].control.packed, 0x05);

    const GifLoadResult result = readBack(bytes);
    ASSERT_TRUE(result.source) << result.error;
    const auto& decoded = result.source->frames;
    ASSERT_EQ(decoded.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(decoded[i].delayMs, 50 + int(i) * 10);
        const auto pixels = pixelsOf(decoded[i]);
        double error = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const Color want = frames[i].at(x, y);
                const Color got = pixels[size_t(y) * 64 + size_t(x)];
                if (want.a == 0) {
                    EXPECT_EQ(got.a, 0);
                    continue;
                }
                EXPECT_EQ(got.a, 255);
                error += std::abs(want.r - got.r) + std::abs(want.g - got.g) + std::abs(want.b - got.b);
            }
        // Average absolute error per channel, over 64 x 48 x 3 samples, must stay under 24 levels.
        EXPECT_LT(error / (64 * 48 * 3), 24.0) << "frame " << i;
    }
    // The unchanged frame must decode identically to its predecessor, and pixel (15, 5) shows
    // frame 2's white run came through.
    EXPECT_EQ(pixelsOf(decoded[1]), pixelsOf(decoded[0]));
    EXPECT_EQ(pixelsOf(decoded[2])[5 * 64 + 15], (Color{255, 255, 255, 255}));
}

TEST(GifEncoder, QuantisedAllTransparentFrame) {
    std::vector<TestImage> frames;
    frames.push_back(busyFrame(32, 32, 0));
    frames.push_back(TestImage(32, 32, Color{50, 60, 70, 0}));
    const Bytes bytes = encodeGifWithDurations(frameViews(frames), {10, 10}, 0, 1, {});
    const TestGif::Walk w = walkOf(bytes);
    ASSERT_EQ(w.frames.size(), 2u);
    // 0x81 is a local table of size field 1, four entries, for an all-transparent frame; the frame
    // before it gets 0x09 so it is cleared away.
    EXPECT_EQ(w.frames[1].packed, 0x81);
    EXPECT_EQ(w.frames[1].localEntries, 4);
    EXPECT_EQ(w.frames[0].control.packed, 0x09);
    const GifLoadResult result = readBack(bytes);
    ASSERT_TRUE(result.source);
    // Every pixel reads as transparent black, whatever colour the source pixels held under alpha
    // 0.
    for (const Color c : pixelsOf(result.source->frames[1])) ASSERT_EQ(c, (Color{0, 0, 0, 0}));
}

TEST(GifEncoder, QuantisedWriterStepsRefuseBadSizes) {
    QuantisedGifState state;
    // Refused: zero width, a width of 65536 past GIF's 16-bit field, a 16384 x 16384 area, and a
    // null pixel pointer.
    EXPECT_FALSE(beginQuantisedGif(state, 0, 10));
    EXPECT_FALSE(beginQuantisedGif(state, 65536, 1));
    EXPECT_FALSE(beginQuantisedGif(state, 16384, 16384));
    EXPECT_FALSE(addQuantisedFrame(state, nullptr, 1, 4));
    ASSERT_TRUE(beginQuantisedGif(state, 2, 2));
    // Four pixels: white, black, red, blue.
    const uint8_t pixels[16] = {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(addQuantisedFrame(state, pixels, 5, 8));
    EXPECT_EQ(state.current.codes.size(), 4u);
    EXPECT_EQ(state.previous.level, 16);
    EXPECT_EQ(state.previous.usedCount, 4);
    const Bytes bytes = endQuantisedGif(state);
    // endQuantisedGif hands back the file and leaves no chunks in the state.
    EXPECT_TRUE(state.chunks.empty());
    const GifLoadResult result = readBack(bytes);
    ASSERT_TRUE(result.source);
    // Four colours stay at 5-6-5 bits, where full channels expand to 255.
    EXPECT_EQ(pixelsOf(result.source->frames[0])[0], (Color{255, 255, 255, 255}));
    EXPECT_EQ(pixelsOf(result.source->frames[0])[3], (Color{0, 0, 255, 255}));
}

TEST(GifEncoder, ProgressCountsFramesAndCancels) {
    std::vector<TestImage> exact;
    for (int i = 0; i < 3; ++i) exact.push_back(TestImage(4, 4, Color{uint8_t(i), 0, 0, 255}));
    std::vector<TestImage> busy;
    for (int i = 0; i < 3; ++i) busy.push_back(busyFrame(20, 20, i));
    for (const auto* frames : {&exact, &busy}) {
        std::vector<int> seen;
        // The callback gets the count of frames done so far; returning false at any call cancels
        // and the result is empty. done < 1 is already false at the first call, so a cancel after
        // one frame still yields nothing.
        const Bytes all = encodeGifAtFps(frameViews(*frames), 10, 0, 1, [&](int done) {
            seen.push_back(done);
            return true;
        });
        EXPECT_FALSE(all.empty());
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(encodeGifAtFps(frameViews(*frames), 10, 0, 1, [](int done) { return done < 1; }).empty());
        EXPECT_TRUE(encodeGifWithDurations(frameViews(*frames), {1, 1, 1}, 0, 1, [](int) { return false; }).empty());
    }
}

TEST(GifEncoder, RefusedFrameLists) {
    TestImage small(1, 1, Color{1, 1, 1, 255});
    TestImage other(2, 1, Color{1, 1, 1, 255});
    // At a frame rate, 120 frames pass and 121 are refused; with durations, 2001 are refused.
    // Below, a duration list shorter than the frames, frames of different sizes, an empty Image,
    // empty lists and an empty delay list are each refused.
    const std::vector<Image> many(121, small.image);
    EXPECT_TRUE(encodeGifAtFps(many, 10, 0, 1, {}).empty());
    EXPECT_FALSE(encodeGifAtFps(std::vector<Image>(120, small.image), 10, 0, 1, {}).empty());
    EXPECT_TRUE(encodeGifWithDurations(std::vector<Image>(2001, small.image), std::vector<int>(2001, 10), 0, 1, {})
                    .empty());
    EXPECT_TRUE(encodeGifWithDurations({small.image, small.image}, {10}, 0, 1, {}).empty());
    EXPECT_TRUE(encodeGifWithDurations({small.image, other.image}, {10, 10}, 0, 1, {}).empty());
    EXPECT_TRUE(encodeGifWithDurations({small.image, Image{}}, {10, 10}, 0, 1, {}).empty());
    EXPECT_TRUE(encodeGifWithDurations({}, {}, 0, 1, {}).empty());
    EXPECT_TRUE(encodeGifAtFps({}, 10, 0, 1, {}).empty());
    EXPECT_TRUE(encodeGif({small.image}, {}, 0, 1, {}).empty());
    std::vector<TestImage> busy;
    busy.push_back(busyFrame(20, 20, 0));
    busy.push_back(busyFrame(20, 21, 0));
    EXPECT_TRUE(encodeGifWithDurations(frameViews(busy), {10, 10}, 0, 1, {}).empty());

    // A palette that misses a colour of its frame is refused, not guessed.
    GifFramePalette palette;
    palette.colors = {1 | 1 << 8 | 1 << 16};
    EXPECT_FALSE(encodeGifExactPalette({small.image}, {palette}, {10}, 0, 1, {}).empty());
    palette.colors = {0x020202};
    EXPECT_TRUE(encodeGifExactPalette({small.image}, {palette}, {10}, 0, 1, {}).empty());
}

TEST(GifEncoder, OtherPixelLayoutsAreConvertedOnACopy) {
    std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    const std::vector<uint8_t> original = rgb;
    // Twelve bytes of three-byte pixels; the encoder works on a converted copy, so the caller's
    // buffer must come back untouched and the pixels read back opaque.
    const Image frame{rgb.data(), 2, 2, 1, PixelFormat::Rgb8};
    const Bytes bytes = encodeGifWithDurations({frame}, {10}, 0, 1, {});
    EXPECT_EQ(rgb, original);
    const GifLoadResult result = readBack(bytes);
    ASSERT_TRUE(result.source);
    EXPECT_EQ(pixelsOf(result.source->frames[0]),
              (std::vector<Color>{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}}));
}

// gifsicle and ImageMagick read every kind of file we write with the frame
// count, delays and looping we meant, and decode the image data cleanly.
TEST(GifEncoder, InstalledToolsReadOurFiles) {
    TestSupport::TempFolder folder;
    std::vector<GifCase> cases;
    // Cases cover a global table, local tables at scale 2 with a single play, the quantising
    // writer with a fully transparent frame and three plays, one large frame, and noisy frames.
    cases.push_back({"global", threeColourFrames(), {70, 1000}, 0, 1});
    cases.push_back({"local", frameList({[] { return distinctColors(20, 10, 0, 200); }, [] { return distinctColors(20, 10, 200, 200); }}),
                     {30, 20}, 1, 2});
    std::vector<TestImage> busy;
    busy.push_back(busyFrame(40, 30, 0));
    busy.push_back(busyFrame(40, 30, 0));
    busy.push_back(TestImage(40, 30, Color{0, 0, 0, 0}));
    busy.push_back(busyFrame(40, 30, 2));
    cases.push_back({"quantised", std::move(busy), {100, 40, 50, 60}, 3, 1});
    cases.push_back({"big noise", frameList({[] { return distinctColors(300, 200, 0, 256); }}), {10}, 0, 1});
    // Random colours: many code-table resets in every quantised frame.
    cases.push_back({"quantised noise",
                     frameList({[] { return TestImages::pattern(200, 150, true); }, [] { return TestImages::pattern(200, 150); },
                                [] { return busyFrame(200, 150, 1); }}),
                     {20, 20, 20},
                     0,
                     1});

    for (const GifCase& c : cases) {
        const Bytes bytes = encodeCase(c);
        ASSERT_FALSE(bytes.empty()) << c.name;
        const std::string path = (folder / (std::string(c.name) + ".gif")).string();
        // Each file is saved for the tools, then checked strictly, by reading it back and by both
        // tools.
        ASSERT_TRUE(writeFileAtomic(path, bytes));
        const std::vector<int> delays = gifDelaysFromDurations(c.durationsMs);
        expectStrictImageData(bytes, c.name);
        const GifLoadResult ours = readBack(bytes);
        ASSERT_TRUE(ours.source) << c.name;
        EXPECT_EQ(ours.source->frames.size(), c.frames.size()) << c.name;
        EXPECT_TRUE(ours.source->note.empty()) << c.name;

        std::string info;
        ASSERT_EQ(TestSupport::runCommand("gifsicle --info " + shellQuoted(path) + " 2>&1", &info), 0) << info;
        // gifsicle --info prints "N images", singular for one, and for looping files "loop
        // forever" or "loop count k" with k = playCount - 1. Play count 1 has no loop line, and
        // the empty loopLine then matches at position 0.
        EXPECT_NE(info.find(std::to_string(c.frames.size()) + (c.frames.size() == 1 ? " image\n" : " images\n")),
                  std::string::npos)
            << c.name << "\n" << info;
        const std::string loopLine = c.playCount == 0  ? "loop forever"
                                     : c.playCount == 1 ? ""
                                                        : "loop count " + std::to_string(c.playCount - 1);
        EXPECT_EQ(info.find("loop") != std::string::npos, !loopLine.empty()) << info;
        EXPECT_NE(info.find(loopLine), std::string::npos) << info;
        // Delays print as seconds with two decimals, so "delay 0.70s" parses to 70 hundredths,
        // compared against gifDelaysFromDurations.
        std::regex delayLine("delay ([0-9]+)\\.([0-9]+)s");
        std::vector<int> gifsicleDelays;
        for (auto it = std::sregex_iterator(info.begin(), info.end(), delayLine); it != std::sregex_iterator(); ++it)
            gifsicleDelays.push_back(std::stoi((*it)[1]) * 100 + std::stoi((*it)[2]));
        EXPECT_EQ(gifsicleDelays, delays) << c.name << "\n" << info;

        // Rewriting decodes every image and fails on damaged image data.
        std::string decodeLog;
        EXPECT_EQ(TestSupport::runCommand("gifsicle " + shellQuoted(path) + " -o /dev/null 2>&1", &decodeLog), 0);
        EXPECT_EQ(decodeLog.find("error"), std::string::npos) << c.name << ": " << decodeLog;

        std::string identify;
        // identify prints one line per frame: %T is its delay in hundredths, then the scaled width
        // and height.
        ASSERT_EQ(TestSupport::runCommand("identify -format '%T %w %h\\n' " + shellQuoted(path) + " 2>&1", &identify), 0)
            << identify;
        std::string expected;
        for (int d : delays)
            expected += std::to_string(d) + " " + std::to_string(c.frames[0].width() * c.scale) + " " +
                        std::to_string(c.frames[0].height() * c.scale) + "\n";
        EXPECT_EQ(identify, expected) << c.name;
    }
}

}  // namespace
