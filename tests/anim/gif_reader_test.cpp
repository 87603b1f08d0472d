/*
 * Checks the GIF reader. readGifFrames decodes a byte buffer into an AnimationSource,
 * scanGifHeader walks the blocks for size, frame count and loop count without decoding, and
 * loadGifAnimation reads from a path. Test files come from TestGif::build with a four-colour
 * global table, so index 0 is red, 1 green, 2 blue and 3 white. TestGif::layoutOf gives the byte
 * offsets used to cut or corrupt a file. Each frame is the full canvas after disposal and
 * transparency, stored as RGBA in one shared block. Damage that leaves earlier frames keeps them
 * with a note; inputs with no usable frame give an error and no source.
 */
#include "anim/gif_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "io/safe_file.h"
#include "support/gif_bytes.h"
#include "support/temp_folder.h"

namespace {

using TestGif::GifLayout;
using TestGif::FrameSpec;
using TestGif::Rgb;

const Rgb tableRed{255, 0, 0};
const Rgb tableGreen{0, 255, 0};
const Rgb tableBlue{0, 0, 255};
const Rgb tableWhite{255, 255, 255};

// Every pixel is one table index. The delay is in hundredths of a second, so the default of 10
// reads as 100 ms.
FrameSpec fullFrame(int width, int height, uint8_t index, int delay = 10) {
    FrameSpec f;
    f.width = width;
    f.height = height;
    f.indices.assign(size_t(width) * size_t(height), index);
    f.delay = delay;
    return f;
}

// A rectangle at (left, top) with a disposal method, which decides what the next frame is drawn
// over.
FrameSpec patch(int left, int top, int width, int height, uint8_t index, int disposal) {
    FrameSpec f = fullFrame(width, height, index);
    f.left = left;
    f.top = top;
    f.disposal = disposal;
    return f;
}

GifLayout fileWith(int width, int height, std::vector<FrameSpec> frames) {
    GifLayout layout;
    layout.width = width;
    layout.height = height;
    layout.globalTable = {tableRed, tableGreen, tableBlue, tableWhite};
    layout.frames = std::move(frames);
    return layout;
}

// Cancel and progress may be null.
GifLoadResult read(const std::vector<uint8_t>& bytes, const std::atomic<bool>* cancel = nullptr,
                   std::atomic<float>* progress = nullptr) {
    return readGifFrames(bytes.data(), bytes.size(), cancel, progress);
}

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

Rgba pixel(const AnimationFrame& frame, int x, int y) {
    // Rows are width x 4 bytes apart, and the offset is built in size_t.
    const auto* p = static_cast<const uint8_t*>(frame.image.data) + (size_t(y) * size_t(frame.image.width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

constexpr Rgba opaqueRed{255, 0, 0, 255};
constexpr Rgba opaqueGreen{0, 255, 0, 255};
constexpr Rgba opaqueBlue{0, 0, 255, 255};
constexpr Rgba clear{0, 0, 0, 0};

TEST(GifReader, PlayCountFollowsTheLoopExtension) {
    struct Case {
        int loopCount;
        int playCount;
    };
    // The play count is the loop count plus one, so 4 gives 5 and 65535 gives 65536. A loop count
    // of 0 stays 0, and -1 gives a single play.
    for (const Case c : {Case{-1, 1}, Case{0, 0}, Case{4, 5}, Case{65535, 65536}}) {
        GifLayout layout = fileWith(2, 2, {fullFrame(2, 2, 0), fullFrame(2, 2, 1)});
        layout.loopCount = c.loopCount;
        const auto bytes = TestGif::build(layout);
        // The scan reports the raw loop count; only the reader adds one.
        EXPECT_EQ(scanGifHeader(bytes.data(), bytes.size()).loopCount, c.loopCount);
        const GifLoadResult result = read(bytes);
        ASSERT_TRUE(result.source) << result.error;
        EXPECT_EQ(result.source->playCount, c.playCount) << "loop count " << c.loopCount;
        EXPECT_TRUE(result.source->note.empty());
    }
}

TEST(GifReader, FramesDelaysAndSharedBuffer) {
    // Delays of 7, 0 and 250 hundredths become 70, 0 and 2500 ms; a zero delay is kept as 0.
    GifLayout layout = fileWith(3, 2, {fullFrame(3, 2, 0, 7), fullFrame(3, 2, 1, 0), fullFrame(3, 2, 2, 250)});
    layout.version87 = true;  // read like 89a
    const auto bytes = TestGif::build(layout);
    const GifLoadResult result = read(bytes);
    ASSERT_TRUE(result.source) << result.error;
    const AnimationSource& source = *result.source;
    EXPECT_TRUE(result.error.empty());
    EXPECT_FALSE(result.canceled);
    EXPECT_EQ(source.width, 3);
    EXPECT_EQ(source.height, 2);
    // A GIF source is not built from a recipe, so the recipe keeps its defaults.
    EXPECT_EQ(source.recipe.kind, FrameRecipeKind::None);
    EXPECT_EQ(source.recipe.delayMs, 100);
    ASSERT_EQ(source.frames.size(), 3u);
    const int delays[] = {70, 0, 2500};
    const Rgba colors[] = {opaqueRed, opaqueGreen, opaqueBlue};
    for (size_t i = 0; i < 3; ++i) {
        const AnimationFrame& frame = source.frames[i];
        EXPECT_EQ(frame.delayMs, delays[i]);
        EXPECT_EQ(frame.image.width, 3);
        EXPECT_EQ(frame.image.height, 2);
        EXPECT_EQ(frame.image.mipmaps, 1);
        EXPECT_EQ(frame.image.format, PixelFormat::Rgba8);
        EXPECT_EQ(pixel(frame, 2, 1), colors[i]);
        EXPECT_EQ(frame.buffer.get(), source.frames[0].buffer.get());
        // Frame i starts i x 3 x 2 x 4 = 24i bytes into the shared block.
        EXPECT_EQ(static_cast<const uint8_t*>(frame.image.data),
                  static_cast<const uint8_t*>(source.frames[0].image.data) + i * 3 * 2 * 4);
    }
}

TEST(GifReader, DisposalRestoresBackgroundOrPreviousCanvas) {
    // An opaque red frame, a green 2x2 patch with the disposal under test,
    // then a blue pixel at (0, 0) that leaves the patch's area alone.
    struct Case {
        int disposal;
        Rgba patchAreaAfter;
    };
    // After the patch, disposal 1 leaves it in place, 2 clears its area to transparent, and 3
    // brings back the red canvas from before it.
    for (const Case c : {Case{1, opaqueGreen}, Case{2, clear}, Case{3, opaqueRed}}) {
        const auto bytes = TestGif::build(
            fileWith(4, 4, {fullFrame(4, 4, 0), patch(1, 1, 2, 2, 1, c.disposal), patch(0, 0, 1, 1, 2, 1)}));
        const GifLoadResult result = read(bytes);
        ASSERT_TRUE(result.source) << result.error;
        ASSERT_EQ(result.source->frames.size(), 3u);
        const AnimationFrame& second = result.source->frames[1];
        const AnimationFrame& third = result.source->frames[2];
        EXPECT_EQ(pixel(second, 1, 1), opaqueGreen);
        // Outside the patch, the first frame's red shows through.
        EXPECT_EQ(pixel(second, 0, 0), opaqueRed);
        EXPECT_EQ(pixel(third, 0, 0), opaqueBlue) << "disposal " << c.disposal;
        // The far corner is untouched by the later frames in every case.
        EXPECT_EQ(pixel(third, 3, 3), opaqueRed) << "disposal " << c.disposal;
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 2; ++x) EXPECT_EQ(pixel(third, x, y), c.patchAreaAfter) << "disposal " << c.disposal;
    }
}

TEST(GifReader, TransparentIndexLeavesThePreviousFrameVisible) {
    FrameSpec top = fullFrame(2, 1, 1);
    // Index 3 is transparent, so only the first pixel is drawn and the second keeps frame 0's red.
    top.indices = {1, 3};
    top.transparentIndex = 3;
    const auto bytes = TestGif::build(fileWith(2, 1, {fullFrame(2, 1, 0), top}));
    const GifLoadResult result = read(bytes);
    ASSERT_TRUE(result.source) << result.error;
    EXPECT_EQ(pixel(result.source->frames[1], 0, 0), opaqueGreen);
    EXPECT_EQ(pixel(result.source->frames[1], 1, 0), opaqueRed);
}

TEST(GifReader, DamagedFileKeepsTheFramesBeforeTheDamage) {
    std::vector<FrameSpec> frames;
    // Frame i uses index i % 4, so frame 2, the last one to survive, is blue.
    for (uint8_t i = 0; i < 4; ++i) frames.push_back(fullFrame(16, 16, i % 4, 5));
    const auto whole = TestGif::build(fileWith(16, 16, frames));
    const TestGif::Layout layout = TestGif::layoutOf(whole);
    ASSERT_EQ(layout.descriptors.size(), 4u);

    struct Case {
        const char* name;
        size_t keep;
        bool counted;  // the scan counts the fourth image
        const char* note;
    };
    const char* damaged = "The GIF is damaged. Frames read: 3.";
    // A cut inside the fourth image's data, or right after its code size, still lets the scan
    // count that image and flag it as truncated. A cut inside its descriptor is not counted but is
    // still flagged.
    const Case cases[] = {
        {"inside the fourth image's data", layout.dataStarts[3] + 20, true, damaged},
        {"right after its code size", layout.dataStarts[3], true, damaged},
        {"inside its descriptor", layout.descriptors[3] + 5, false, damaged},
        // Cut between blocks, the file reads as three frames without a trailer.
        {"before its descriptor, after its control block", layout.descriptors[3], false, ""},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(c.keep));
        const GifHeaderInfo info = scanGifHeader(cut.data(), cut.size());
        // The truncated flag must be set exactly when a note is expected.
        EXPECT_EQ(info.lastFrameTruncated, *c.note != 0) << c.name;
        EXPECT_EQ(info.frameCount, c.counted ? 4 : 3) << c.name;
        const GifLoadResult result = read(cut);
        ASSERT_TRUE(result.source) << c.name << ": " << result.error;
        EXPECT_EQ(result.source->frames.size(), 3u) << c.name;
        EXPECT_EQ(result.source->note, c.note) << c.name;
        // Frame 2 is whole in every case.
        EXPECT_EQ(pixel(result.source->frames[2], 15, 15), opaqueBlue) << c.name;
    }
}

TEST(GifReader, CutStillImageIsKeptWithANote) {
    const auto whole = TestGif::build(fileWith(16, 16, {fullFrame(16, 16, 2)}));
    const TestGif::Layout layout = TestGif::layoutOf(whole);
    // Cut 30 bytes into the only image's data: that partial frame is kept and counted.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(layout.dataStarts[0] + 30));
    const GifLoadResult result = read(cut);
    ASSERT_TRUE(result.source) << result.error;
    EXPECT_EQ(result.source->frames.size(), 1u);
    EXPECT_EQ(result.source->note, "The GIF is damaged. Frames read: 1.");
    EXPECT_EQ(pixel(result.source->frames[0], 0, 0), opaqueBlue);
}

TEST(GifReader, UndecodableImageMidFileKeepsEarlierFrames) {
    std::vector<FrameSpec> frames;
    for (uint8_t i = 0; i < 3; ++i) frames.push_back(fullFrame(8, 8, i));
    auto bytes = TestGif::build(fileWith(8, 8, frames));
    const TestGif::Layout layout = TestGif::layoutOf(bytes);
    // dataStarts points just past an image's code-size byte, so one byte back is that byte for
    // image 1.
    bytes[layout.dataStarts[1] - 1] = 13;  // a code size no GIF may have
    const GifLoadResult result = read(bytes);
    ASSERT_TRUE(result.source) << result.error;
    // Only frame 0 survives; image 2, after the bad one, is not read either.
    EXPECT_EQ(result.source->frames.size(), 1u);
    EXPECT_EQ(result.source->note, "The GIF is damaged. Frames read: 1.");
}

TEST(GifReader, RefusedInputs) {
    const std::string damaged = "That file is damaged or not a GIF.";
    GifLayout zeroWidth = fileWith(0, 10, {});
    // With no global table and no trailer, the file is just the 6-byte signature and the 7-byte
    // screen descriptor, 13 bytes in all.
    zeroWidth.globalTable.clear();
    zeroWidth.trailer = false;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    std::vector<Case> cases;
    // A zero side is refused as damaged, not with the size-limit sentence.
    cases.push_back({"13 bytes with a 0 x 10 screen", TestGif::build(zeroWidth), damaged});
    cases.push_back({"empty", {}, damaged});
    cases.push_back({"a PNG signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'}, damaged});
    // GIF87a and GIF89a are read; GIF88a is refused.
    cases.push_back({"GIF88a", {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, damaged});
    cases.push_back({"no image", TestGif::build(fileWith(4, 4, {})), damaged});
    // One pixel past 16384 on a side gets its own sentence, naming both sides.
    GifLayout huge = fileWith(16385, 1, {fullFrame(1, 1, 0)});
    cases.push_back(
        {"too wide", TestGif::build(huge), "The frames are 16385 x 1. The limit is 16384 per side."});
    ASSERT_EQ(cases[0].bytes.size(), 13u);
    for (const Case& c : cases) {
        const GifLoadResult result = read(c.bytes);
        EXPECT_FALSE(result.source) << c.name;
        // None of these refusals is reported as canceled.
        EXPECT_FALSE(result.canceled) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
}

TEST(GifReader, TooManyFramesGiveTheLimitMessage) {
    // 2001 one-pixel frames are one over the limit; 2000 are accepted below.
    std::vector<FrameSpec> frames(2001, fullFrame(1, 1, 0));
    const auto bytes = TestGif::build(fileWith(1, 1, frames));
    const GifLoadResult result = read(bytes);
    EXPECT_FALSE(result.source);
    EXPECT_EQ(result.error, "Frames: 2001. The limit is 2000.");

    frames.resize(2000);
    const auto atLimit = TestGif::build(fileWith(1, 1, frames));
    const GifLoadResult accepted = read(atLimit);
    ASSERT_TRUE(accepted.source) << accepted.error;
    EXPECT_EQ(accepted.source->frames.size(), 2000u);
}

TEST(GifReader, CancelAndProgress) {
    std::vector<FrameSpec> frames(5, fullFrame(4, 4, 1));
    const auto bytes = TestGif::build(fileWith(4, 4, frames));

    // Cancel is set before reading, so no source and no error come back.
    std::atomic<bool> cancel{true};
    std::atomic<float> progress{0.0f};
    const GifLoadResult canceled = read(bytes, &cancel, &progress);
    EXPECT_TRUE(canceled.canceled);
    EXPECT_FALSE(canceled.source);
    EXPECT_TRUE(canceled.error.empty());

    // The same progress atomic is reused, and a full read leaves it at 1.
    cancel = false;
    const GifLoadResult done = read(bytes, &cancel, &progress);
    ASSERT_TRUE(done.source);
    EXPECT_FALSE(done.canceled);
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
}

TEST(GifReader, ScanCountsFramesWithoutDecoding) {
    GifLayout layout = fileWith(5, 3, {fullFrame(5, 3, 0), fullFrame(5, 3, 1)});
    // A local colour table on frame 1 must not change the count.
    layout.frames[1].localTable = {tableWhite, tableRed};
    layout.loopCount = 2;
    const auto bytes = TestGif::build(layout);
    const GifHeaderInfo info = scanGifHeader(bytes.data(), bytes.size());
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.frameCount, 2);
    EXPECT_EQ(info.loopCount, 2);
    EXPECT_FALSE(info.lastFrameTruncated);

    // Every shorter prefix is scanned without reading past its end.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
        const GifHeaderInfo part = scanGifHeader(prefix.data(), prefix.size());
        // No prefix may report more frames than the whole file has.
        EXPECT_LE(part.frameCount, 2);
    }
}

TEST(GifReader, LoadFromFile) {
    TestSupport::TempFolder folder;
    const auto bytes = TestGif::build(fileWith(2, 2, {fullFrame(2, 2, 3)}));
    const std::string path = (folder / "still.gif").string();
    ASSERT_TRUE(writeFileAtomic(path, bytes));
    const GifLoadResult loaded = loadGifAnimation(path, nullptr, nullptr);
    ASSERT_TRUE(loaded.source) << loaded.error;
    // Index 3 is white, and the default delay of 10 gives 100 ms.
    EXPECT_EQ(pixel(loaded.source->frames[0], 1, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(loaded.source->frames[0].delayMs, 100);

    const GifLoadResult missing = loadGifAnimation((folder / "gone.gif").string(), nullptr, nullptr);
    EXPECT_FALSE(missing.source);
    EXPECT_EQ(missing.error, "That GIF could not be read. Check that the file is still there.");

    // An empty file is there: it is called empty, as the window calls any empty file.
    ASSERT_TRUE(writeFileAtomic((folder / "empty.gif").string(), std::vector<uint8_t>{}));
    // The empty-file sentence names the file by its name alone.
    EXPECT_EQ(loadGifAnimation((folder / "empty.gif").string(), nullptr, nullptr).error,
              "That file is empty: empty.gif");
}

}  // namespace
