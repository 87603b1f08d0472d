/*
 * Tests the image record helpers: converting small pixel layouts to 8-bit RGBA, the SharedImage
 * handle whose copies share one buffer through an owner pointer, the adopt, copy, load and decode
 * paths that fill it, and ProcessOutput as the single owner of processing results. makeImage
 * builds malloc'd images, and pixelAt reads RGBA pixels back. WarningCapture routes warnings into
 * a list for as long as it lives, so a test can check exactly which messages were logged. The
 * tests expect adopt to empty its input record whether it succeeds or refuses, while copy only
 * reads its input. On a refusal the target keeps whatever image it held before.
 */
#include "core/image_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include <unistd.h>

#include "io/png_encoder.h"
#include "platform/process_state.h"
#include "platform/trace_log.h"
#include "support/bmp_bytes.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace {

// A malloc'd image of the given layout, each byte set to `fill`.
Image makeImage(int width, int height, PixelFormat format, uint8_t fill) {
    Image image;
    image.width = width;
    image.height = height;
    image.mipmaps = 1;
    image.format = format;
    // dataSize works from width, height, mipmaps and format, so every one of them must be set
    // before this call or the buffer size is wrong.
    const size_t bytes = ImageOps::dataSize(image);
    image.data = std::malloc(bytes);
    // The whole buffer gets the same byte, so in an RGBA image every channel, alpha included,
    // equals fill; later expectations such as {9, 9, 9, 9} rely on this.
    std::memset(image.data, fill, bytes);
    return image;
}

Color pixelAt(const Image& image, int x, int y) {
    Color c;
    // Assumes a tightly packed single-level Rgba8 buffer, at 4 bytes per pixel from (y * width +
    // x) * 4; for width 3, pixel (2, 1) starts at byte 20. The size_t cast makes the product use
    // size_t arithmetic rather than int.
    std::memcpy(&c, static_cast<const uint8_t*>(image.data) + (size_t(y) * image.width + x) * 4, 4);
    return c;
}

// Keeps only Warning-level text. lines is declared before sink, so the vector is constructed
// before the lambda that writes to it is handed over.
struct WarningCapture {
    std::vector<std::string> lines;
    ProcessState::Scoped<TraceLog::Sink> sink{&ProcessState::TestHooks::logSink,
                                              [this](TraceLog::Level level, const std::string& text) {
                                                  if (level == TraceLog::Level::Warning) lines.push_back(text);
                                              }};
};

std::filesystem::path tempPath(const std::string& name) {
    // The process id in the name keeps separate test processes from writing to the same file in
    // the shared temp directory.
    return std::filesystem::temp_directory_path() / ("quorvel_image_records_" + std::to_string(::getpid()) + "_" + name);
}

TEST(EnsureRgba8, ConvertsSmallLayoutsAndKeepsRgba8) {
    // Every case is one pixel, so the expected Color is the whole result: Grayscale repeats its
    // byte across red, green and blue with alpha 255, and GrayAlpha uses its second byte as alpha.
    struct Case { PixelFormat format; std::vector<uint8_t> bytes; Color expected; };
    const Case cases[] = {
        {PixelFormat::Grayscale, {90}, {90, 90, 90, 255}},
        {PixelFormat::GrayAlpha, {90, 40}, {90, 90, 90, 40}},
        {PixelFormat::Rgb8, {1, 2, 3}, {1, 2, 3, 255}},
    };
    for (const Case& c : cases) {
        Image image = makeImage(1, 1, c.format, 0);
        // Overwrites the zero fill with the case's bytes; for one pixel, the byte count equals the
        // layout's dataSize.
        std::memcpy(image.data, c.bytes.data(), c.bytes.size());
        ensureRgba8(image);
        EXPECT_EQ(image.format, PixelFormat::Rgba8);
        EXPECT_EQ(pixelAt(image, 0, 0), c.expected) << "format " << int(c.format);
        ImageOps::unload(image);
    }
    Image rgba = makeImage(2, 2, PixelFormat::Rgba8, 7);
    void* before = rgba.data;
    ensureRgba8(rgba);
    // An image that is already Rgba8 must keep its buffer, not get a converted copy.
    EXPECT_EQ(rgba.data, before);
    ImageOps::unload(rgba);

    // Null data with a nonzero size: there is nothing to convert, so the format tag stays as it
    // was.
    Image empty{nullptr, 4, 4, 1, PixelFormat::Grayscale};
    ensureRgba8(empty);
    EXPECT_EQ(empty.format, PixelFormat::Grayscale);
}

TEST(SharedImage, AdoptTakesOverOrFreesTheBuffer) {
    SharedImage target;
    // A marker value: refused adoptions must leave it at 40, and a successful one resets it to -1.
    target.durationMs = 40;

    Image nothing;
    EXPECT_FALSE(adoptImage(target, nothing));
    EXPECT_EQ(target.durationMs, 40);

    // Over the side limit: freed (ASan's leak check would see it otherwise),
    // target untouched, the record emptied so the caller cannot free it again.
    Image tooWide = makeImage(16385, 1, PixelFormat::Rgba8, 0);
    // 16385 is one past the 16384-pixel side limit named in the decode test below.
    EXPECT_FALSE(adoptImage(target, tooWide));
    EXPECT_EQ(tooWide.data, nullptr);
    EXPECT_EQ(target.image.data, nullptr);
    EXPECT_EQ(target.durationMs, 40);

    // A layout the image layer cannot convert never gets shared.
    Image unknown = makeImage(2, 2, PixelFormat::Rgba8, 0);
    // The buffer holds valid RGBA bytes; only the format tag is changed.
    unknown.format = PixelFormat(3);
    EXPECT_FALSE(adoptImage(target, unknown));
    EXPECT_EQ(unknown.data, nullptr);
    EXPECT_EQ(target.image.data, nullptr);

    Image gray = makeImage(3, 2, PixelFormat::Grayscale, 60);
    // The 3 x 2 grey image is converted during adoption, so its last pixel (2, 1) reads back as
    // grey 60 with alpha 255.
    EXPECT_TRUE(adoptImage(target, gray));
    EXPECT_EQ(gray.data, nullptr);
    EXPECT_EQ(target.image.format, PixelFormat::Rgba8);
    EXPECT_EQ(target.image.width, 3);
    EXPECT_EQ(target.durationMs, -1);
    EXPECT_EQ(pixelAt(target.image, 2, 1), (Color{60, 60, 60, 255}));
    ASSERT_NE(target.owner, nullptr);
    // The owner's record points at the same pixels that target.image exposes; the owner is what
    // keeps those pixels alive while copies exist.
    EXPECT_EQ(target.owner->image.data, target.image.data);
}

TEST(SharedImage, CopiesShareMovesEmptyAndResetReleases) {
    Image pixels = makeImage(2, 2, PixelFormat::Rgba8, 9);
    SharedImage a;
    ASSERT_TRUE(adoptImage(a, pixels));
    // Copying shares the owner rather than the pixels, so both handles see one buffer and the
    // owner count is 2.
    SharedImage b = a;
    EXPECT_EQ(b.image.data, a.image.data);
    EXPECT_EQ(a.owner.use_count(), 2);

    // Reset drops only a's reference; the buffer survives because b still holds the owner.
    resetSharedImage(a);
    EXPECT_EQ(a.image.data, nullptr);
    EXPECT_EQ(a.owner, nullptr);
    EXPECT_EQ(a.durationMs, -1);
    EXPECT_EQ(pixelAt(b.image, 1, 1), (Color{9, 9, 9, 9}));  // still alive through b

    b.durationMs = 70;
    const void* data = b.image.data;
    // Moving a handle onto itself must change nothing, neither the pixels nor the duration.
    moveSharedImage(b, b);
    EXPECT_EQ(b.image.data, data);
    EXPECT_EQ(b.durationMs, 70);

    SharedImage c;
    Image other = makeImage(1, 1, PixelFormat::Rgba8, 1);
    ASSERT_TRUE(adoptImage(c, other));
    moveSharedImage(c, b);  // c's old buffer is released here
    EXPECT_EQ(c.image.data, data);
    EXPECT_EQ(c.durationMs, 70);
    EXPECT_EQ(c.owner.use_count(), 1);
    EXPECT_EQ(b.image.data, nullptr);
    // After the move, b is in the default empty state: zero size, zero mipmaps, Unknown format, no
    // owner and duration -1.
    EXPECT_EQ(b.image.width, 0);
    EXPECT_EQ(b.image.height, 0);
    EXPECT_EQ(b.image.mipmaps, 0);
    EXPECT_EQ(b.image.format, PixelFormat::Unknown);
    EXPECT_EQ(b.owner, nullptr);
    EXPECT_EQ(b.durationMs, -1);
}

TEST(SharedImage, CopyToSharedImageIsDeep) {
    Image source = makeImage(2, 1, PixelFormat::Rgb8, 200);
    SharedImage target;
    ASSERT_TRUE(copyToSharedImage(target, source));
    // The copy gets a new buffer; the Rgb8 source of 200s turns into RGBA pixels {200, 200, 200,
    // 255}.
    EXPECT_NE(target.image.data, source.data);
    EXPECT_EQ(target.image.format, PixelFormat::Rgba8);
    EXPECT_EQ(pixelAt(target.image, 1, 0), (Color{200, 200, 200, 255}));
    EXPECT_EQ(source.format, PixelFormat::Rgb8);  // the input is only read
    ImageOps::unload(source);

    const void* kept = target.image.data;
    int dummy = 0;
    // dummy only makes the data pointer non-null, so the refusal comes from the 16385 width. The
    // second call is refused for having no data.
    EXPECT_FALSE(copyToSharedImage(target, Image{&dummy, 16385, 1, 1, PixelFormat::Rgba8}));
    EXPECT_FALSE(copyToSharedImage(target, Image{}));
    EXPECT_EQ(target.image.data, kept);
}

TEST(SharedImage, LoadSharedImageDecodesOrWarns) {
    // An 8-bit grayscale TGA, 2 x 1, top-left origin: decodes as grayscale.
    const uint8_t tga[] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 10, 250};
    // Three bad inputs follow the good one: a file with no extension, a .png that holds text, and
    // a path that was never written.
    const std::filesystem::path good = tempPath("gray.tga");
    const std::filesystem::path noDot = tempPath("gray_without_extension");
    const std::filesystem::path garbage = tempPath("garbage.png");
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
    std::ofstream(noDot, std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
    std::ofstream(garbage, std::ios::binary) << "not an image";

    WarningCapture warnings;
    SharedImage target;
    ASSERT_TRUE(loadSharedImage(target, good.string()));
    EXPECT_EQ(target.image.format, PixelFormat::Rgba8);
    EXPECT_EQ(pixelAt(target.image, 0, 0), (Color{10, 10, 10, 255}));
    EXPECT_EQ(pixelAt(target.image, 1, 0), (Color{250, 250, 250, 255}));
    EXPECT_TRUE(warnings.lines.empty());

    const void* kept = target.image.data;
    // Each bad path must fail, leave the previously loaded pixels in place, and add exactly one
    // warning.
    for (const std::filesystem::path& bad : {noDot, garbage, tempPath("missing.png")}) {
        EXPECT_FALSE(loadSharedImage(target, bad.string())) << bad;
        EXPECT_EQ(target.image.data, kept);
    }
    ASSERT_EQ(warnings.lines.size(), 3u);
    EXPECT_EQ(warnings.lines[0], "Could not load the image (not an image type Quorvel reads): " + noDot.string());

    // The type comes only from the last dot of the path.
    EXPECT_FALSE(loadSharedImage(target, ".tga"));
    // The files are removed only at the end, so an earlier ASSERT that stops the test leaves them
    // in the temp directory.
    for (const auto& p : {good, noDot, garbage}) std::filesystem::remove(p);
}

// The result and the log name what went wrong. A cut PNG was logged as
// "invalid or exceeds the 64-megapixel limit", and a good one with no memory
// for its pixels as damaged.
TEST(SharedImage, DecodeSharedImageNamesTheCause) {
    // Builds one good 64 x 64 PNG and derives from it a copy cut to half its length, a copy with a
    // patched header width, and an RLE-compressed BMP. Each case must report its own failure kind
    // and log exactly one matching warning, or none on success.
    TestSupport::TempFolder folder;
    const std::string good = (folder / "photo.png").string();
    ASSERT_TRUE(savePng(TestImages::noise(64, 64, 7).image, good));
    std::string png = TestSupport::readBytes(good);
    TestSupport::writeBytes(folder / "cut.png", png.substr(0, png.size() / 2));
    std::string wide = png;
    // In a PNG file the IHDR width is a big-endian 32-bit field at bytes 16 to 19, after the
    // 8-byte signature and the chunk length and type; 20000 is over the 16384 side limit.
    wide[16] = 0, wide[17] = 0, wide[18] = 0x4E, wide[19] = 0x20;  // IHDR width 20000
    TestSupport::writeBytes(folder / "wide.png", wide);
    TestSupport::writeBytes(folder / "runs.bmp", TestBmp::asText(TestBmp::rle8()));

    struct Case {
        const char* file;
        size_t pixelBufferLimit;  // 0: none
        DecodeFailure failure;
        const char* logged;
    };
    // The last case uses the intact photo with a 4096-byte buffer limit, which is below the 64 x
    // 64 x 4 = 16384 bytes it needs, so the result is OutOfMemory, not Damaged.
    const Case cases[] = {
        {"photo.png", 0, DecodeFailure::None, nullptr},
        {"cut.png", 0, DecodeFailure::Damaged, "the data is damaged or truncated"},
        {"wide.png", 0, DecodeFailure::TooLarge,
         "the image exceeds Quorvel's 64-megapixel or 16384-pixel-side limit"},
        {"runs.bmp", 0, DecodeFailure::RleBmp, "an RLE-compressed BMP, which is not supported"},
        {"photo.png", 4096, DecodeFailure::OutOfMemory, "not enough memory"},
    };
    for (const Case& c : cases) {
        // The limit is set for this iteration only, so the value 0 (no limit) in the earlier cases
        // is not affected by the last case.
        const ProcessState::Scoped<size_t> limit(&ProcessState::TestHooks::pixelBufferLimit, c.pixelBufferLimit);
        // A new capture for each case, so warnings from an earlier file are not counted here.
        WarningCapture warnings;
        SharedImage target;
        const std::string path = (folder / c.file).string();
        EXPECT_EQ(decodeSharedImage(target, path), c.failure) << c.file;
        // Pixels are present exactly when decoding succeeded; a failed decode leaves the fresh
        // target empty.
        EXPECT_EQ(target.image.data != nullptr, c.failure == DecodeFailure::None) << c.file;
        const std::vector<std::string> logged =
            c.logged ? std::vector<std::string>{std::string("Could not load the image (") + c.logged + "): " + path}
                     : std::vector<std::string>{};
        EXPECT_EQ(warnings.lines, logged) << c.file;
    }
}

TEST(ProcessOutput, SingleOwnerOfItsImages) {
    // ProcessOutput must stay move-only: a copy would leave two records holding the same image
    // buffers.
    static_assert(!std::is_copy_constructible_v<ProcessOutput>);
    static_assert(!std::is_copy_assignable_v<ProcessOutput>);

    ProcessOutput out;
    EXPECT_TRUE(out.expanded.empty());
    EXPECT_FALSE(out.hasTransparency);
    // reset hands each malloc'd image to its field, which then owns it.
    out.expanded.reset(makeImage(4, 4, PixelFormat::Rgba8, 1));
    out.cells.reset(makeImage(2, 2, PixelFormat::Rgba8, 2));
    out.xEdges = {0, 2, 4};
    out.yEdges = {0, 2, 4};
    out.cellMask = {1, 0, 0, 1};
    out.hasTransparency = true;
    out.outlineFoundNothing = true;

    // Every image and vector field of the moved-from record must be empty afterwards; the flags
    // are checked only on the destination.
    ProcessOutput moved = std::move(out);
    EXPECT_TRUE(out.expanded.empty());
    EXPECT_TRUE(out.cells.empty());
    EXPECT_TRUE(out.xEdges.empty());
    EXPECT_TRUE(out.yEdges.empty());
    EXPECT_TRUE(out.cellMask.empty());
    EXPECT_EQ(moved.xEdges.size(), 3u);
    EXPECT_TRUE(moved.hasTransparency);

    // Taking one image over empties its field; the other is freed with the
    // record (ASan's leak check watches both).
    SharedImage taken;
    // adoptImage takes the Image inside the expanded field and empties it in place, so the record
    // no longer frees it. The cells image is still freed with moved.
    ASSERT_TRUE(adoptImage(taken, moved.expanded.image));
    EXPECT_TRUE(moved.expanded.empty());

    // Assigning over a record that still holds images frees them.
    ProcessOutput replacement;
    replacement.expanded.reset(makeImage(1, 1, PixelFormat::Rgba8, 3));
    // Move assignment frees moved's old cells image and takes replacement's fields; replacement
    // had no cells, so cells ends up empty.
    moved = std::move(replacement);
    EXPECT_TRUE(moved.cells.empty());
    EXPECT_EQ(pixelAt(moved.expanded.image, 0, 0), (Color{3, 3, 3, 3}));
}

}  // namespace
