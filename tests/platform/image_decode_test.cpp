/*
 * Checks the image decoding entry points by the DecodeFailure kind, the message and the pixels
 * each one gives: decodeImageBytes with a type hint, decodeImageFile, and decodeImageFileRows
 * feeding an RgbaRowSink. Hand-built TGA and BMP bytes need no tools. PNG and JPEG fixtures are
 * written by ImageMagick's convert from one base picture, and the tests that need convert skip or
 * narrow when it is absent. Decoded pixels are converted to RGBA8 and compared either with
 * ImageMagick's own reading, within a per-fixture tolerance, or with the whole decode when read by
 * rows. Other cases cut, widen, pad or repeat parts of real files to reach the damaged, too-large,
 * stopped and out-of-memory paths.
 */
#include "platform/image_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/image.h"
#include "platform/image_limits.h"
#include "platform/process_state.h"
#include "support/bmp_bytes.h"
#include "support/external_tool.h"
#include "support/temp_folder.h"

namespace {

// An 8-bit grayscale TGA, 2 x 1, top-left origin.
const std::vector<uint8_t> grayTga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 10, 250};

// A TGA header claiming 16385 x 1: over the side limit.
const std::vector<uint8_t> wideTga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x40, 1, 0, 8, 0x20, 1};

// The process id in the name keeps parallel test runs apart in the shared temp folder. Only the
// test that made these files removes them.
std::filesystem::path tempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("quorvel_image_decode_" + std::to_string(::getpid()) + "_" + name);
}

// A TGA is taken only on a .tga hint, in any case, because it has no signature to check. An
// unknown or other hint, no hint and empty bytes all give NotAnImage, while the over-wide header
// gives TooLarge. Every failure carries the same message.
TEST(DecodeImage, BytesByTypeHint) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string typeHint;
        DecodeFailure failure;
    };
    const Case cases[] = {
        {"a TGA", grayTga, ".tga", DecodeFailure::None},
        {"the hint's case does not matter", grayTga, ".TGA", DecodeFailure::None},
        {"the hint picks nothing it does not know", grayTga, ".xyz", DecodeFailure::NotAnImage},
        {"a TGA has no signature: only its own name lets it in", grayTga, ".png", DecodeFailure::NotAnImage},
        {"no hint", grayTga, "", DecodeFailure::NotAnImage},
        {"no bytes", {}, ".tga", DecodeFailure::NotAnImage},
        {"not an image", {'n', 'o', 'p', 'e'}, ".png", DecodeFailure::NotAnImage},
        {"a header over the side limit", wideTga, ".tga", DecodeFailure::TooLarge},
    };
    for (const Case& c : cases) {
        const DecodedImage decoded = decodeImageBytes(c.bytes.data(), c.bytes.size(), c.typeHint);
        const bool decodes = c.failure == DecodeFailure::None;
        EXPECT_EQ(!decoded.image.empty(), decodes) << c.name;
        EXPECT_EQ(decoded.failure, c.failure) << c.name;
        EXPECT_EQ(decoded.message, decodes ? "" : "Could not read the image.") << c.name;
    }
    // The file's own layout comes back; converting is the caller's choice.
    const DecodedImage gray = decodeImageBytes(grayTga.data(), grayTga.size(), ".tga");
    EXPECT_EQ(gray.image.image.format, PixelFormat::Grayscale);
    EXPECT_EQ(gray.image.width(), 2);
    EXPECT_EQ(static_cast<const uint8_t*>(gray.image.image.data)[1], 250);
}

// decodeImageFile takes the type from the text after the last dot of the path. A missing file is
// Unreadable rather than NotAnImage, and only failures carry a message.
TEST(DecodeImage, FileTypeFromTheLastDot) {
    const std::filesystem::path good = tempPath("gray.tga");
    const std::filesystem::path noDot = tempPath("gray_tga");
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(grayTga.data()), grayTga.size());
    std::ofstream(noDot, std::ios::binary).write(reinterpret_cast<const char*>(grayTga.data()), grayTga.size());

    struct Case {
        std::string path;
        DecodeFailure failure;
    };
    const Case cases[] = {
        {good.string(), DecodeFailure::None},
        {noDot.string(), DecodeFailure::NotAnImage},
        {tempPath("missing.tga").string(), DecodeFailure::Unreadable},
        {".tga", DecodeFailure::NotAnImage},  // a dot that starts the path gives no type
    };
    for (const Case& c : cases) {
        const DecodedImage decoded = decodeImageFile(c.path);
        EXPECT_EQ(!decoded.image.empty(), c.failure == DecodeFailure::None) << c.path;
        EXPECT_EQ(decoded.message.empty(), c.failure == DecodeFailure::None) << c.path;
        EXPECT_EQ(decoded.failure, c.failure) << c.path;
    }
    std::filesystem::remove(good);
    std::filesystem::remove(noDot);
}

}  // namespace

// --- PNG and JPEG decoders, against ImageMagick and stb_image -------------

namespace {

using TestSupport::runCommand;
using TestSupport::TempFolder;

// A 13 x 7 picture with a colour gradient and an alpha gradient; each
// fixture is made from it by ImageMagick, which also gives the reference
// pixels.
const std::string basePicture =
    "-size 13x7 gradient:'#d02010-#1040f0' \\( -size 13x7 gradient:white-'#202020' \\) -alpha off "
    "-compose copyopacity -composite -strip";

struct Fixture {
    const char* name;     // file name; its extension picks the format
    const char* options;  // ImageMagick options after the base picture
    PixelFormat format;   // the layout the decoder keeps
    // Largest difference per sample to ImageMagick: 0 for PNG; JPEG decoders
    // may differ by IDCT rounding, and CMYK by how ink and black are combined.
    int tolerance;
};

// Other tests pick entries by index: 0 is the 16-bit PNG, 6 the RGB PNG, 7 the interlaced PNG, 8
// the baseline JPEG and 9 the progressive JPEG, so the order must not change. The CMYK JPEG is
// kept as Rgb8, and gray with a transparent colour as GrayAlpha.
const Fixture fixtures[] = {
    {"rgba16.png", "-depth 16 PNG64:", PixelFormat::Rgba8, 0},
    {"palette_trns.png", "-colors 6 PNG8:", PixelFormat::Rgba8, 0},
    {"gray_alpha16.png", "-colorspace gray -define png:color-type=4 PNG:", PixelFormat::GrayAlpha, 0},
    {"gray4.png", "-alpha off -colorspace gray -define png:color-type=0 -define png:bit-depth=4 PNG:",
     PixelFormat::Grayscale, 0},
    {"gray16.png", "-alpha off -colorspace gray -depth 16 -define png:color-type=0 PNG:", PixelFormat::Grayscale, 0},
    {"gray_trns.png",
     "-alpha off -colorspace gray -depth 8 -transparent '#444444' -define png:color-type=0 PNG:",
     PixelFormat::GrayAlpha, 0},
    {"rgb.png", "-alpha off -depth 8 PNG24:", PixelFormat::Rgb8, 0},
    {"interlaced.png", "-interlace PNG -depth 8 PNG32:", PixelFormat::Rgba8, 0},
    {"baseline420.jpg", "-alpha off -quality 90 -sampling-factor 2x2 JPG:", PixelFormat::Rgb8, 2},
    {"progressive.jpg", "-alpha off -quality 90 -interlace JPEG JPG:", PixelFormat::Rgb8, 2},
    {"gray.jpg", "-alpha off -colorspace gray -quality 90 JPG:", PixelFormat::Grayscale, 2},
    {"cmyk.jpg", "-alpha off -quality 95 -colorspace CMYK JPG:", PixelFormat::Rgb8, 3},
};

bool haveImageMagick() { return TestSupport::toolAvailable("convert"); }

// The options end in a format prefix such as PNG64:, and the quoted path follows with no space, so
// the shell joins them into PNG64:/path. A failed convert is only an EXPECT, so the path is
// returned anyway and the decode that follows fails on it. stderr goes into out for the message.
std::filesystem::path makeFixture(const TempFolder& folder, const Fixture& f) {
    const std::filesystem::path path = folder / f.name;
    std::string out;
    EXPECT_EQ(runCommand("convert " + basePicture + " " + f.options + "'" + path.string() + "' 2>&1", &out), 0) << out;
    return path;
}

// ImageMagick's reading of the file as RGBA8: the high byte of its 16-bit
// samples, which is how 16-bit PNG samples are narrowed.
std::vector<uint8_t> referenceRgba(const TempFolder& folder, const std::filesystem::path& file) {
    const std::filesystem::path raw = folder / (file.filename().string() + ".rgba");
    std::string out;
    // -colorspace sRGB brings gray and CMYK files to RGB, so every fixture compares as four
    // samples. The raw output is big-endian 16-bit, so each even byte is a high byte: a sample of
    // 0xABCD gives 0xAB.
    EXPECT_EQ(runCommand("convert '" + file.string() + "' -colorspace sRGB -depth 16 -endian MSB 'rgba:" +
                             raw.string() + "' 2>&1",
                         &out),
              0)
        << out;
    std::vector<uint8_t> wide;
    FileData::load(raw.string(), wide);
    std::vector<uint8_t> narrow(wide.size() / 2);
    for (size_t i = 0; i < narrow.size(); ++i) narrow[i] = wide[i * 2];
    return narrow;
}

// The copy leaves the decoded image as it was, and dataSize gives the byte count of the converted
// buffer.
std::vector<uint8_t> asRgba8(const Image& image) {
    OwnedImage copy = ImageOps::copy(image);
    ImageOps::convert(copy.image, PixelFormat::Rgba8);
    const uint8_t* p = static_cast<const uint8_t*>(copy.image.data);
    return std::vector<uint8_t>(p, p + ImageOps::dataSize(copy.image));
}

int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Different sizes return 256, above any byte difference and any tolerance, so a wrong size
    // always fails the comparison.
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// Each fixture must decode to its own layout at 13 x 7 and, once converted to RGBA8, stay within
// its tolerance of ImageMagick's pixels.
TEST(DecodeImage, PngAndJpegFixturesMatchImageMagick) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
    TempFolder folder;
    for (const Fixture& f : fixtures) {
        const std::filesystem::path path = makeFixture(folder, f);
        const DecodedImage decoded = decodeImageFile(path.string());
        ASSERT_FALSE(decoded.image.empty()) << f.name;
        EXPECT_EQ(decoded.image.image.format, f.format) << f.name;
        EXPECT_EQ(decoded.image.width(), 13) << f.name;
        EXPECT_EQ(decoded.image.height(), 7) << f.name;
        EXPECT_LE(largestDifference(asRgba8(decoded.image.image), referenceRgba(folder, path)), f.tolerance) << f.name;
    }
}

// The sink's first function sees the size and returns true to go on. The second gets each row
// index with width times four RGBA bytes and returns true to keep going. Rows must come in order
// from 0, and together they must equal, to the byte, the whole decode converted by ImageOps.
TEST(DecodeImage, RowsAreTheWholeImageConverted) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
    TempFolder folder;
    for (const Fixture& f : fixtures) {
        const std::filesystem::path path = makeFixture(folder, f);
        const DecodedImage whole = decodeImageFile(path.string());
        ASSERT_FALSE(whole.image.empty()) << f.name;
        std::vector<uint8_t> rows;
        int nextRow = 0;
        const RgbaRowSink sink{[&](int width, int height) { return width == 13 && height == 7; },
                               [&](int y, const uint8_t* rgba) {
                                   EXPECT_EQ(y, nextRow++) << f.name;
                                   rows.insert(rows.end(), rgba, rgba + 13 * 4);
                                   return true;
                               }};
        EXPECT_EQ(decodeImageFileRows(path.string(), sink), DecodeFailure::None) << f.name;
        EXPECT_EQ(rows, asRgba8(whole.image.image)) << f.name;
    }
}

TEST(DecodeImage, RowSinkCanStopTheDecoder) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
    TempFolder folder;
    // Three decoders are covered: the 16-bit PNG, the interlaced PNG and the baseline JPEG.
    for (const Fixture& f : {fixtures[0], fixtures[7], fixtures[8]}) {
        const std::filesystem::path path = makeFixture(folder, f);
        int rowsSeen = 0;
        const RgbaRowSink refuseSize{[](int, int) { return false; }, [&](int, const uint8_t*) { return ++rowsSeen, true; }};
        EXPECT_EQ(decodeImageFileRows(path.string(), refuseSize), DecodeFailure::Stopped) << f.name;
        EXPECT_EQ(rowsSeen, 0) << f.name;
        // rowsSeen is still 0 after the refusal. The row function answers false on the second row,
        // so exactly two rows are delivered before Stopped.
        const RgbaRowSink stopAtTwo{[](int, int) { return true; }, [&](int, const uint8_t*) { return ++rowsSeen < 2; }};
        EXPECT_EQ(decodeImageFileRows(path.string(), stopAtTwo), DecodeFailure::Stopped) << f.name;
        EXPECT_EQ(rowsSeen, 2) << f.name;
        rowsSeen = 0;
    }
}

TEST(DecodeImage, DamagedPngAndJpegAreRefused) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
    TempFolder folder;
    std::vector<uint8_t> png, jpg;
    FileData::load(makeFixture(folder, fixtures[6]).string(), png);
    FileData::load(makeFixture(folder, fixtures[8]).string(), jpg);
    // These sizes make sure the edits and cuts below stay inside each file.
    ASSERT_GT(png.size(), 60u);
    ASSERT_GT(jpg.size(), 200u);

    // IHDR width 16385 with its CRC left stale: the size is refused before
    // any pixels are allocated whatever the CRC says.
    std::vector<uint8_t> widePng = png;
    // Bytes 16 to 19 are the IHDR width, big-endian, after the 8-byte signature and the chunk's
    // length and type.
    widePng[16] = 0, widePng[17] = 0, widePng[18] = 0x40, widePng[19] = 0x01;
    // SOF0 width 20000.
    std::vector<uint8_t> wideJpg = jpg;
    // The search starts past the two-byte start marker and stops at the first SOF0 marker. The
    // width sits 7 and 8 bytes in, after the marker, length, precision and height. With no SOF0
    // the copy stays unchanged and the TooLarge case fails.
    for (size_t i = 2; i + 9 < wideJpg.size(); ++i)
        if (wideJpg[i] == 0xFF && wideJpg[i + 1] == 0xC0) {
            wideJpg[i + 7] = 0x4E, wideJpg[i + 8] = 0x20;
            break;
        }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* typeHint;
        DecodeFailure failure;  // a cut file is damaged, never too large
    };
    const Case cases[] = {
        {"PNG signature only", {png.begin(), png.begin() + 8}, ".png", DecodeFailure::Damaged},
        {"PNG cut in its header", {png.begin(), png.begin() + 20}, ".png", DecodeFailure::Damaged},
        {"PNG cut in its pixel data", {png.begin(), png.begin() + std::ptrdiff_t(png.size()) - 30}, ".png",
         DecodeFailure::Damaged},
        {"PNG wider than the limit", widePng, ".png", DecodeFailure::TooLarge},
        {"JPEG start marker only", {jpg.begin(), jpg.begin() + 3}, ".jpg", DecodeFailure::Damaged},
        {"JPEG cut in its scan", {jpg.begin(), jpg.begin() + std::ptrdiff_t(jpg.size()) - 40}, ".jpg",
         DecodeFailure::Damaged},
        {"JPEG wider than the limit", wideJpg, ".jpg", DecodeFailure::TooLarge},
    };
    // The sink accepts everything, so any failure comes from the bytes. Each case is also written
    // to a file named with its hint and read by rows, which must report the same failure.
    const RgbaRowSink sink{[](int, int) { return true; }, [](int, const uint8_t*) { return true; }};
    for (const Case& c : cases) {
        const DecodedImage decoded = decodeImageBytes(c.bytes.data(), c.bytes.size(), c.typeHint);
        EXPECT_TRUE(decoded.image.empty()) << c.name;
        EXPECT_EQ(decoded.failure, c.failure) << c.name;
        EXPECT_EQ(decoded.message, "Could not read the image.") << c.name;
        const std::filesystem::path file = folder / (std::string("damaged") + c.typeHint);
        TestSupport::writeBytes(file, std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(decodeImageFileRows(file.string(), sink), c.failure) << c.name << " by rows";
    }
    // The content picks the decoder, not the name.
    EXPECT_FALSE(decodeImageBytes(png.data(), png.size(), ".jpg").image.empty());
    EXPECT_FALSE(decodeImageBytes(jpg.data(), jpg.size(), ".png").image.empty());
}

// A progressive JPEG made of hundreds of scans kept the decoder busy for
// minutes and was reported as success; past the scan limit it is refused.
TEST(DecodeImage, AJpegOfTooManyScansIsRefused) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
    TempFolder folder;
    std::vector<uint8_t> jpg;
    FileData::load(makeFixture(folder, fixtures[9]).string(), jpg);
    ASSERT_GT(jpg.size(), 4u);
    // 0xFF 0xDA starts a scan. The last one found is copied, without the final two-byte end
    // marker, so it can be repeated.
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xDA) lastScan = i;
    ASSERT_GT(lastScan, 0u);
    const std::vector<uint8_t> scan(jpg.begin() + std::ptrdiff_t(lastScan), jpg.end() - 2);  // up to the end marker
    struct Case {
        const char* name;
        int extraScans;
        bool decodes;
    };
    const Case cases[] = {{"as written", 0, true}, {"600 more scans", 600, false}};
    for (const Case& c : cases) {
        // Each case drops the end marker, appends the copied scan extraScans times, then writes
        // the end marker back, so 0 gives the file as written.
        std::vector<uint8_t> bytes(jpg.begin(), jpg.end() - 2);
        for (int k = 0; k < c.extraScans; ++k) bytes.insert(bytes.end(), scan.begin(), scan.end());
        bytes.push_back(0xFF);
        bytes.push_back(0xD9);
        const DecodedImage decoded = decodeImageBytes(bytes.data(), bytes.size(), ".jpg");
        EXPECT_EQ(!decoded.image.empty(), c.decodes) << c.name;
        EXPECT_EQ(decoded.message, c.decodes ? "" : "Could not read the image.") << c.name;
        const std::filesystem::path file = folder / "scans.jpg";
        TestSupport::writeBytes(file, std::string(bytes.begin(), bytes.end()));
        const RgbaRowSink sink{[](int, int) { return true; }, [](int, const uint8_t*) { return true; }};
        // Read by rows, the refused file counts as Damaged. For the whole decode only the empty
        // image and the message are checked, not the failure kind.
        EXPECT_EQ(decodeImageFileRows(file.string(), sink), c.decodes ? DecodeFailure::None : DecodeFailure::Damaged)
            << c.name << " by rows";
    }
}

// The row reader runs libjpeg's scanline decoder where the whole decode runs
// TurboJPEG's; batch outputs stay the same only while both give the same
// bytes, so each sampling the encoders write is checked at a size of several
// MCUs that are cut at the right and bottom edges.
TEST(DecodeImage, JpegRowsAreTheWholeDecodeToTheByte) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
    TempFolder folder;
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {
        {"420.jpg", "-quality 80 -sampling-factor 2x2 JPG:"},
        {"422.jpg", "-quality 80 -sampling-factor 2x1 JPG:"},
        {"440.jpg", "-quality 80 -sampling-factor 1x2 JPG:"},
        {"444.jpg", "-quality 97 -sampling-factor 1x1 JPG:"},
        {"progressive420.jpg", "-quality 70 -interlace JPEG -sampling-factor 2x2 JPG:"},
        {"gray.jpg", "-colorspace gray -quality 80 JPG:"},
        {"cmyk.jpg", "-quality 90 -colorspace CMYK JPG:"},
        {"rgb.jpg", "-quality 90 -define jpeg:colorspace=2 JPG:"},
    };
    // 67 x 45 is not a multiple of 8 or 16, so the last MCU column and row are cut at every
    // sampling; for example, 67 is 64 plus 3.
    const std::string picture =
        "-size 67x45 plasma:'#c03020-#2040c0' -seed 3 -alpha off -strip";
    for (const Case& c : cases) {
        const std::filesystem::path path = folder / c.name;
        std::string out;
        // The seed makes the plasma the same on every run. The rows must match the whole decode
        // byte for byte, with no tolerance.
        ASSERT_EQ(runCommand("convert -seed 3 " + picture + " " + c.options + "'" + path.string() + "' 2>&1", &out), 0)
            << out;
        const DecodedImage whole = decodeImageFile(path.string());
        ASSERT_FALSE(whole.image.empty()) << c.name;
        std::vector<uint8_t> rows;
        const RgbaRowSink sink{[&](int width, int height) { return width == 67 && height == 45; },
                               [&](int, const uint8_t* rgba) {
                                   rows.insert(rows.end(), rgba, rgba + 67 * 4);
                                   return true;
                               }};
        EXPECT_EQ(decodeImageFileRows(path.string(), sink), DecodeFailure::None) << c.name;
        EXPECT_EQ(rows, asRgba8(whole.image.image)) << c.name;
    }
}

// A file named like an image was read whole before being looked at: a
// gigabyte of anything cost a gigabyte. Now the size and the first bytes
// decide before the body is read.
TEST(DecodeImage, FilesThatCannotBeAnAllowedImageAreRefusedUnread) {
    TempFolder folder;
    const std::string png = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    struct Case {
        const char* name;
        std::string start;
        uintmax_t size;  // the rest is a hole in the file, read as zeros
        DecodeFailure failure;
    };
    // Every file is named big.png whatever it starts with, so the JPEG case shows that the first
    // bytes, not the name, choose the check. resize_file pads with zeros, so one byte past
    // ImageLimits::maxFileBytes is enough for TooLarge, both from decodeImageFile and by rows.
    const Case cases[] = {
        {"text named .png", "hello, this is not an image", 1 << 20, DecodeFailure::NotAnImage},
        {"a PNG signature on more than any image needs", png, uintmax_t(ImageLimits::maxFileBytes) + 1,
         DecodeFailure::TooLarge},
        {"a JPEG start on more than any image needs", "\xff\xd8\xff\xe0", uintmax_t(ImageLimits::maxFileBytes) + 1,
         DecodeFailure::TooLarge},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = folder / "big.png";
        TestSupport::writeBytes(path, c.start);
        std::filesystem::resize_file(path, c.size);
        const DecodedImage decoded = decodeImageFile(path.string());
        EXPECT_EQ(decoded.message, "Could not read the image.") << c.name;
        EXPECT_EQ(decoded.failure, c.failure) << c.name;
        const RgbaRowSink sink{[](int, int) { return true; }, [](int, const uint8_t*) { return true; }};
        EXPECT_EQ(decodeImageFileRows(path.string(), sink), c.failure) << c.name;
    }
}

// These are built once at namespace scope; the cases below hold references to them, and the
// vectors outlive every test.
const std::vector<uint8_t> plainBmp = TestBmp::plain();
const std::vector<uint8_t> rle8Bmp = TestBmp::rle8();
const std::vector<uint8_t> rle4Bmp = TestBmp::rle4();

// The BMP reader refuses RLE-compressed BMPs; they used to read as damaged files.
TEST(DecodeImage, RleCompressedBmpsAreRefusedAsSuch) {
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        DecodeFailure failure;
    };
    const Case cases[] = {
        {"uncompressed", plainBmp, DecodeFailure::None},
        {"RLE8", rle8Bmp, DecodeFailure::RleBmp},
        {"RLE4", rle4Bmp, DecodeFailure::RleBmp},
    };
    TestSupport::TempFolder folder;
    const RgbaRowSink sink{[](int, int) { return true; }, [](int, const uint8_t*) { return true; }};
    // Each case is decoded from bytes and again from a file written with TestBmp::asText, and both
    // must give the same failure kind.
    for (const Case& c : cases) {
        const DecodedImage decoded = decodeImageBytes(c.bytes.data(), c.bytes.size(), ".bmp");
        EXPECT_EQ(decoded.failure, c.failure) << c.name;
        const std::filesystem::path file = folder / (std::string(c.name) + ".bmp");
        TestSupport::writeBytes(file, TestBmp::asText(c.bytes));
        EXPECT_EQ(decodeImageFileRows(file.string(), sink), c.failure) << c.name << " by rows";
        if (c.failure == DecodeFailure::None) {
            ASSERT_FALSE(decoded.image.empty());
            EXPECT_EQ(decoded.image.width(), 4);
            EXPECT_EQ(decoded.image.height(), 2);
            // The plain BMP is 4 x 2 and kept as three bytes per pixel, so a row is 12 bytes and
            // rgb + 12 is the first pixel of the bottom row.
            const auto* rgb = static_cast<const uint8_t*>(decoded.image.image.data);
            EXPECT_EQ((std::vector<uint8_t>(rgb, rgb + 3)), (std::vector<uint8_t>{0, 0, 0})) << "top row";
            EXPECT_EQ((std::vector<uint8_t>(rgb + 12, rgb + 15)), (std::vector<uint8_t>{30, 200, 40})) << "bottom row";
        } else {
            EXPECT_TRUE(decoded.image.empty()) << c.name;
            EXPECT_EQ(decoded.message, "That BMP is RLE-compressed, which is not supported. Save it uncompressed.")
                << c.name;
        }
    }
}

// A good image with no memory for its pixels used to read as damaged.
TEST(DecodeImage, NoMemoryForThePixelsIsSaidSo) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* typeHint;
    };
    // TGA and BMP need no tools. The RGB PNG and the baseline JPEG are added only when ImageMagick
    // can make them, with strrchr giving the name's own extension as the hint.
    std::vector<Case> cases = {{"TGA", grayTga, ".tga"}, {"BMP", plainBmp, ".bmp"}};
    TestSupport::TempFolder folder;
    if (haveImageMagick())
        for (const Fixture& f : {fixtures[6], fixtures[8]}) {  // RGB PNG, JPEG
            std::vector<uint8_t> bytes;
            FileData::load(makeFixture(folder, f).string(), bytes);
            cases.push_back({f.name, bytes, std::strrchr(f.name, '.')});
        }
    for (const Case& c : cases) {
        // The first decode runs with no limit and must succeed, so the failure below can only come
        // from the limit.
        ASSERT_FALSE(decodeImageBytes(c.bytes.data(), c.bytes.size(), c.typeHint).image.empty()) << c.name;
        // pixelBufferLimit is set to 1 for this iteration and put back when lowMemory goes out of
        // scope, so no real pixel buffer fits.
        const ProcessState::Scoped<size_t> lowMemory(&ProcessState::TestHooks::pixelBufferLimit, 1);
        const DecodedImage decoded = decodeImageBytes(c.bytes.data(), c.bytes.size(), c.typeHint);
        EXPECT_TRUE(decoded.image.empty()) << c.name;
        EXPECT_EQ(decoded.failure, DecodeFailure::OutOfMemory) << c.name;
        EXPECT_EQ(decoded.message, "Not enough memory to read that image. Close other programs and try again.")
            << c.name;
    }
}

}  // namespace
