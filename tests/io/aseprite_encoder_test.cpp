/*
 * Encodes small generated images and reads the bytes back to check the results. Aseprite output
 * goes through parseAseprite, which exposes the colour depth, palette, layer name and flags, and
 * the cel's pixel bytes. That lets each test pin the choice between an indexed cel (depth 8) and a
 * raw RGBA cel (depth 32). The ExportEncoding::encodeImage tests check three things: each format
 * number reaches the right encoder, judged by its leading bytes; unknown numbers produce PNG; and
 * each failure leaves its own text in the message string. A last test hands the PNGs to the
 * external pngcheck tool when it is installed.
 */
#include "io/aseprite_encoder.h"
#include "io/encode_image.h"

#include <gtest/gtest.h>

#include <string>

#include "support/aseprite_parse.h"
#include "support/test_images.h"
#include "support/external_tool.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

namespace {

using TestSupport::ParsedAseprite;
using TestSupport::parseAseprite;

// Red is i, so i from 0 to 255 gives 256 distinct opaque colours.
Color opaqueColor(int i) { return Color{uint8_t(i), uint8_t(i / 7), uint8_t(255 - i), 255}; }

// No pixel is transparent, yet index 0 is still the all-zero entry, and the three colours follow
// in first-seen order, giving four entries.
TEST(AsepriteEncoder, OpaqueFewColoursReserveTheTransparentIndex) {
    const Color colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    TestImage img = TestImages::fromFunction(4, 2, [&](int x, int y) { return colours[(x + y) % 3]; });
    const ParsedAseprite a = parseAseprite(AsepriteEncoder::encodeAseprite(img.image));
    EXPECT_EQ(a.depth, 8);
    EXPECT_EQ(a.colorCount, 4);
    ASSERT_EQ(a.palette.size(), 4u);
    EXPECT_EQ(a.palette[0], (Color{0, 0, 0, 0}));
    EXPECT_EQ(a.palette[1], colours[0]);
    EXPECT_EQ(a.palette[3], colours[2]);
    EXPECT_EQ(a.layerName, "Layer 1");
    EXPECT_EQ(a.layerFlags, 3);
    // colours[(x + y) % 3] gives row 0 as indices 1,2,3,1 and row 1 as 2,3,1,2.
    EXPECT_EQ(a.celPixels, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2}));
}

// Transparent pixels plus 10 colours stay indexed with 11 entries. 256 opaque colours fill the
// palette with no reserved slot and give a "Background" layer with flags 11 instead of 3. One
// partly transparent pixel, or 300 colours, forces depth 32, while the palette still lists 256
// entries. An all-transparent image keeps only the one transparent entry.
TEST(AsepriteEncoder, ColourModeChoice) {
    struct Case {
        const char* what;
        int width, height;
        std::function<Color(int, int)> fill;
        uint16_t depth;
        size_t entries;
        const char* layer;
        uint16_t flags;
    };
    const Case cases[] = {
        {"transparent and 10 colours", 11, 1,
         [](int x, int) { return x == 0 ? Color{9, 9, 9, 0} : opaqueColor(x); }, 8, 11, "Layer 1", 3},
        {"256 opaque", 16, 16, [](int x, int y) { return opaqueColor(y * 16 + x); }, 8, 256, "Background", 11},
        {"256 with one partly transparent", 16, 16,
         [](int x, int y) { return x + y == 0 ? Color{1, 1, 1, 128} : opaqueColor(y * 16 + x); }, 32, 256, "Layer 1", 3},
        {"300 colours", 30, 10, [](int x, int y) { return Color{uint8_t(x), uint8_t(y), 7, 255}; }, 32, 256, "Layer 1", 3},
        {"fully transparent", 3, 3, [](int x, int y) { return Color{uint8_t(x), uint8_t(y), 1, 0}; }, 8, 1, "Layer 1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage img = TestImages::fromFunction(c.width, c.height, c.fill);
        const ParsedAseprite a = parseAseprite(AsepriteEncoder::encodeAseprite(img.image));
        EXPECT_EQ(a.depth, c.depth);
        EXPECT_EQ(a.palette.size(), c.entries);
        EXPECT_EQ(a.layerName, c.layer);
        EXPECT_EQ(a.layerFlags, c.flags);
        if (c.depth == 32) {
            // The cel holds the image's bytes as they are.
            const uint8_t* px = static_cast<const uint8_t*>(img.image.data);
            EXPECT_EQ(a.celPixels, std::vector<uint8_t>(px, px + ImageOps::dataSize(img.image)));
        } else {
            // Every index reads back to the pixel's colour (transparent as 0,0,0,0).
            for (int i = 0; i < c.width * c.height; ++i) {
                const Color p = img.at(i % c.width, i / c.width);
                // Any fully transparent pixel, whatever its RGB (the first case uses 9,9,9,0),
                // must map to the same all-zero entry.
                const Color want = p.a == 0 ? Color{} : p;
                ASSERT_EQ(a.palette[a.celPixels[size_t(i)]], want) << i;
            }
        }
    }
}

TEST(AsepriteEncoder, RgbaPaletteListsFirstVisibleColoursInOrder) {
    // Transparent pixels are skipped; colours differing only in alpha differ.
    TestImage img = TestImages::fromFunction(30, 10, [](int x, int y) {
        if (x == 0 && y == 0) return Color{5, 5, 5, 0};
        if (x == 1 && y == 0) return Color{200, 0, 0, 100};
        if (x == 2 && y == 0) return Color{200, 0, 0, 255};
        return Color{uint8_t(x), uint8_t(y), 7, 255};
    });
    const ParsedAseprite a = parseAseprite(AsepriteEncoder::encodeAseprite(img.image));
    ASSERT_EQ(a.depth, 32);
    ASSERT_EQ(a.palette.size(), 256u);
    EXPECT_EQ(a.palette[0], (Color{200, 0, 0, 100}));
    EXPECT_EQ(a.palette[1], (Color{200, 0, 0, 255}));
    EXPECT_EQ(a.palette[2], (Color{3, 0, 7, 255}));
    // Pixel (0,0) is skipped, so row 0 supplies entries 0 to 28 (x 1 to 29). Rows 1 to 7 add 210
    // more, up to entry 238, so row 8 starts at entry 239 and x 16 lands on 255.
    EXPECT_EQ(a.palette[255], (Color{16, 8, 7, 255}));  // row 8, x 16
}

// 65535x8192 (536,862,720 pixels) passes while 65535x8193 (536,928,255 pixels) fails, so the pixel
// cap lies between those counts; a side of 65536 fails on its own.
TEST(AsepriteEncoder, SizeLimitsAndRefusals) {
    struct Case { int w, h; bool allowed; };
    for (Case c : {Case{65535, 8192, true}, {65535, 8193, false}, {65536, 1, false}, {1, 65536, false}, {65535, 1, true}})
        EXPECT_EQ(AsepriteEncoder::sizeAllowed(c.w, c.h), c.allowed) << c.w << "x" << c.h;

    std::string message;
    TestImage wide = TestImages::solid(65536, 1, Color{1, 2, 3, 255});
    EXPECT_TRUE(AsepriteEncoder::encodeAseprite(wide.image, &message).empty());
    EXPECT_EQ(message, "Aseprite files are at most 65535x65535 and 500 million pixels. Lower Export Scale.");

    TestImage grey = TestImages::solid(2, 2, Color{1, 2, 3, 255});
    // A Grayscale image is refused with the no-pixels text, as is a default Image; the last call
    // passes no message pointer at all.
    ImageOps::convert(grey.image, PixelFormat::Grayscale);
    EXPECT_TRUE(AsepriteEncoder::encodeAseprite(grey.image, &message).empty());
    EXPECT_EQ(message, "The image has no pixels to write.");
    EXPECT_TRUE(AsepriteEncoder::encodeAseprite(Image{}).empty());
}

// Each format is recognised only by its leading bytes: the PNG signature at the start, 0x10 and
// three zeros for TIM, and two fixed bytes at offset 4 for Aseprite. Numbers 7 and -1 name no
// format and still yield PNG, and success must leave the message empty.
TEST(EncodeImage, DispatchByFormatNumber) {
    TestImage img = TestImages::fromFunction(5, 3, [](int x, int y) { return Color{uint8_t(x * 40), uint8_t(y * 80), 3, 255}; });
    const std::vector<uint8_t> pngSignature = {0x89, 'P', 'N', 'G'};
    struct Case { ExportFormat format; size_t magicAt; std::vector<uint8_t> magic; };
    const Case cases[] = {
        {ExportFormat::Png, 0, pngSignature},
        {ExportFormat(7), 0, pngSignature},
        {ExportFormat(-1), 0, pngSignature},
        {ExportFormat::IndexedPng, 0, pngSignature},
        {ExportFormat::Tim, 0, {0x10, 0, 0, 0}},
        {ExportFormat::Aseprite, 4, {0xE0, 0xA5}},
    };
    for (const Case& c : cases) {
        std::string message;
        const std::vector<uint8_t> bytes = ExportEncoding::encodeImage(img.image, c.format, &message);
        ASSERT_GE(bytes.size(), c.magicAt + c.magic.size()) << int(c.format);
        EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin() + long(c.magicAt))) << int(c.format);
        EXPECT_TRUE(message.empty()) << int(c.format);
    }
    // PNG colour type 3 is palette-based and 6 is RGBA, so the 15-colour image is stored indexed
    // only when IndexedPng is asked for.
    const TestSupport::DecodedPng indexed =
        TestSupport::decodePng(ExportEncoding::encodeImage(img.image, ExportFormat::IndexedPng));
    EXPECT_EQ(indexed.colorType, 3);
    const TestSupport::DecodedPng rgba =
        TestSupport::decodePng(ExportEncoding::encodeImage(img.image, ExportFormat::Png));
    EXPECT_EQ(rgba.colorType, 6);
}

// The same message string is reused, and each failing call must overwrite it with its own
// encoder's text.
TEST(EncodeImage, MessagesOfEachEncoder) {
    TestImage grey = TestImages::solid(2, 2, Color{1, 2, 3, 255});
    ImageOps::convert(grey.image, PixelFormat::Grayscale);
    std::string message;
    EXPECT_TRUE(ExportEncoding::encodeImage(grey.image, ExportFormat::Png, &message).empty());
    EXPECT_EQ(message, "The image could not be encoded.");
    EXPECT_TRUE(ExportEncoding::encodeImage(grey.image, ExportFormat(9), &message).empty());
    EXPECT_EQ(message, "The image could not be encoded.");
    EXPECT_TRUE(ExportEncoding::encodeImage(grey.image, ExportFormat::Tim, &message).empty());
    EXPECT_EQ(message, "The image has no pixels to write.");
    TestImage many = TestImages::fromFunction(30, 10, [](int x, int y) { return Color{uint8_t(x), uint8_t(y), 7, 255}; });
    EXPECT_TRUE(ExportEncoding::encodeImage(many.image, ExportFormat::IndexedPng, &message).empty());
    EXPECT_EQ(message, "More than 256 colors. Turn on a palette or a color limit.");
    TestImage tooWide = TestImages::solid(1025, 1, Color{});
    EXPECT_TRUE(ExportEncoding::encodeImage(tooWide.image, ExportFormat::Tim, &message).empty());
    EXPECT_EQ(message, "TIM images are at most 1024x512.");
}

TEST(EncodeImage, IndependentReaderAcceptsOurPngs) {
    if (!TestSupport::toolAvailable("pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
    TestSupport::TempFolder dir;
    // few has four colours, two of them fully transparent in row 0; full has many colours with
    // alpha from 200 to 216.
    TestImage few = TestImages::fromFunction(9, 4, [](int x, int y) { return Color{uint8_t(x & 1 ? 255 : 0), 0, 0, uint8_t(y ? 255 : 0)}; });
    TestImage full = TestImages::fromFunction(33, 17, [](int x, int y) { return Color{uint8_t(x * 7), uint8_t(y * 13), uint8_t(x ^ y), uint8_t(200 + y)}; });
    struct Case { const char* name; const Image* image; ExportFormat format; };
    for (Case c : {Case{"few.png", &few.image, ExportFormat::IndexedPng}, {"full.png", &full.image, ExportFormat::Png},
                   {"full_indexed_fallback.png", &full.image, ExportFormat(7)}}) {
        const std::string path = (dir / c.name).string();
        TestSupport::writeBytes(path, [&] {
            const std::vector<uint8_t> b = ExportEncoding::encodeImage(*c.image, c.format);
            return std::string(b.begin(), b.end());
        }());
        std::string output;
        EXPECT_TRUE(TestSupport::pngcheckPasses(path, &output)) << c.name << ": " << output;
    }
}

}  // namespace
