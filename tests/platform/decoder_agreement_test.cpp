// The PNG, JPEG and colour-mapped TGA decoders against stb_image, which
// read these files before them: batch outputs must not change. 8-bit and
// 16-bit PNG agree to the byte (16-bit samples keep their high byte, as
// stb_image narrowed them), and so do colour-mapped TGAs whose map starts
// at index 0, the ones stb_image read right. JPEG may differ by IDCT and
// upsampling rounding, at most 8 per sample and a few on average, far below
// what reaching the cells' averages can show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/image_decode.h"
#include "support/external_tool.h"
#include "support/temp_folder.h"
#include "support/tga_bytes.h"

// A private build of stb_image for the comparison only.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

using TestSupport::runCommand;

struct Case {
    const char* name;
    const char* options;  // ImageMagick options for a 64 x 48 photo-like picture
    int largestDifference;
    double meanDifference;
};

const Case cases[] = {
    {"rgb.png", "-depth 8 PNG24:", 0, 0.0},
    {"rgba.png", "-depth 8 PNG32:", 0, 0.0},
    {"rgba16.png", "-depth 16 PNG64:", 0, 0.0},
    {"palette.png", "-colors 40 PNG8:", 0, 0.0},
    {"gray.png", "-colorspace gray -depth 8 PNG:", 0, 0.0},
    {"gray2.png", "-colorspace gray -define png:bit-depth=2 -define png:color-type=0 PNG:", 0, 0.0},
    {"interlaced.png", "-interlace PNG -depth 8 PNG32:", 0, 0.0},
    {"rgba_interlaced16.png", "-interlace PNG -depth 16 PNG64:", 0, 0.0},
    {"q90_444.jpg", "-alpha off -quality 90 -sampling-factor 1x1 JPG:", 8, 2.0},
    {"q75_420.jpg", "-alpha off -quality 75 -sampling-factor 2x2 JPG:", 8, 2.0},
    {"progressive.jpg", "-alpha off -quality 85 -interlace JPEG JPG:", 8, 2.0},
    {"gray.jpg", "-alpha off -colorspace gray -quality 85 JPG:", 8, 2.0},
};

TEST(DecoderAgreement, PngAndJpegDecodeAsStbImageDid) {
    if (!TestSupport::toolAvailable("convert")) GTEST_SKIP() << "ImageMagick is missing";
    TestSupport::TempFolder folder;
    const std::string picture =
        "-size 64x48 plasma:'#c03020-#2040c0' -seed 7 \\( -size 64x48 radial-gradient:white-'#303030' \\) -alpha off "
        "-compose copyopacity -composite -strip";
    for (const Case& c : cases) {
        const std::string path = (folder / c.name).string();
        std::string out;
        ASSERT_EQ(runCommand("convert -seed 7 " + picture + " " + c.options + "'" + path + "' 2>&1", &out), 0) << out;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(FileData::load(path, bytes)) << c.name;

        int width = 0, height = 0, channels = 0;
        stbi_uc* expected = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 0);
        ASSERT_NE(expected, nullptr) << c.name;
        const DecodedImage decoded = decodeImageBytes(bytes.data(), bytes.size(), ".png");
        ASSERT_FALSE(decoded.image.empty()) << c.name;
        EXPECT_EQ(decoded.image.width(), width) << c.name;
        EXPECT_EQ(decoded.image.height(), height) << c.name;
        EXPECT_EQ(ImageOps::bytesPerPixel(decoded.image.image.format), channels) << c.name;
        const size_t size = size_t(width) * size_t(height) * size_t(channels);
        if (ImageOps::dataSize(decoded.image.image) == size) {
            const uint8_t* got = static_cast<const uint8_t*>(decoded.image.image.data);
            int largest = 0;
            double total = 0.0;
            for (size_t i = 0; i < size; ++i) {
                const int d = std::abs(int(got[i]) - int(expected[i]));
                largest = std::max(largest, d);
                total += d;
            }
            EXPECT_LE(largest, c.largestDifference) << c.name;
            EXPECT_LE(total / double(size), c.meanDifference) << c.name;
        }
        stbi_image_free(expected);
    }
}

// Random colour-mapped files of every kind stb_image took: plain or
// run-length, either row order, an ID field or none, grey, 15-, 16-, 24- or
// 32-bit map entries, 8- or 16-bit indices, some past the map's end, and
// bytes after the pixels.
TEST(DecoderAgreement, ColourMappedTgaFromIndexZeroDecodesAsStbImageDid) {
    std::mt19937 random(2024);
    const auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    const uint8_t mapDepths[] = {8, 15, 16, 24, 32};
    for (int file = 0; file < 400; ++file) {
        TestTga::Layout layout;
        layout.imageType = below(2) ? 9 : 1;
        layout.bitsPerPixel = below(4) ? 8 : 16;
        layout.topDown = below(2) != 0;
        layout.mapBits = mapDepths[below(5)];
        layout.id = std::string(below(3) ? 0 : below(40), 'i');
        const uint32_t entries = 1 + below(layout.bitsPerPixel == 8 ? 256 : 600);
        for (uint32_t i = 0; i < entries; ++i)
            layout.map.push_back(Color{uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())});
        const int width = 1 + int(below(40)), height = 1 + int(below(30));
        const uint32_t indices = std::min<uint32_t>(entries + 1 + below(8), layout.bitsPerPixel == 8 ? 256 : 65536);
        // Runs of one index now and then, so both kinds of packet occur.
        uint32_t last = 0;
        std::vector<uint8_t> bytes = TestTga::file(layout, width, height, [&](int, int) {
            if (below(3)) last = below(indices);
            return last;
        });
        bytes.resize(bytes.size() + below(30), 0x5A);
        const std::string name = "file " + std::to_string(file);

        int w = 0, h = 0, channels = 0;
        stbi_uc* expected = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 0);
        ASSERT_NE(expected, nullptr) << name;
        const DecodedImage decoded = decodeImageBytes(bytes.data(), bytes.size(), ".tga");
        ASSERT_FALSE(decoded.image.empty()) << name;
        EXPECT_EQ(decoded.image.width(), w) << name;
        EXPECT_EQ(decoded.image.height(), h) << name;
        EXPECT_EQ(ImageOps::bytesPerPixel(decoded.image.image.format), channels) << name;
        const size_t size = size_t(w) * size_t(h) * size_t(channels);
        if (ImageOps::dataSize(decoded.image.image) == size)
            EXPECT_TRUE(std::equal(expected, expected + size, static_cast<const uint8_t*>(decoded.image.image.data)))
                << name;
        stbi_image_free(expected);
    }
}

}  // namespace
