// BMP and TGA files of every layout the readers take, built from the format
// alone, against the picture they store and against ImageMagick's PNG of the
// same file; and the cut or short files they must refuse or read the same
// way every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/image_decode.h"
#include "platform/owned_image.h"
#include "support/bmp_bytes.h"
#include "support/external_tool.h"
#include "support/temp_folder.h"
#include "support/tga_bytes.h"

namespace {

using TestSupport::TempFolder;

constexpr int width = 13;  // odd: 1- and 4-bit rows end inside a byte, every depth pads
constexpr int height = 7;

// The picture's colour at (x, y): varied, opaque.
Color pictureAt(int x, int y) {
    const uint32_t h = uint32_t(x * 73 + y * 151 + 17) * 2654435761u;
    return Color{uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), 255};
}

// A colour table of n distinct entries.
std::vector<Color> table(int n) {
    std::vector<Color> colors;
    for (int i = 0; i < n; ++i) colors.push_back(Color{uint8_t(i * 37 + 5), uint8_t(255 - i), uint8_t(i * 11), 255});
    return colors;
}

// Every index of the table counted down from the last, so the last entries
// are always used.
uint32_t indexAt(int entries, int x, int y) { return uint32_t(entries - 1 - (y * width + x) % entries); }

uint32_t packed(Color c) { return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// A channel of `bits` bits widened to 8 by repeating its bits.
uint8_t widen(uint32_t v, int bits) {
    uint32_t out = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) out = out << bits | v;
    return uint8_t(out >> (filled - 8));
}

std::vector<uint8_t> asRgba8(const OwnedImage& image) {
    if (image.empty()) return {};
    OwnedImage copy = ImageOps::copy(image.image);
    ImageOps::convert(copy.image, PixelFormat::Rgba8);
    const auto* p = static_cast<const uint8_t*>(copy.image.data);
    return std::vector<uint8_t>(p, p + ImageOps::dataSize(copy.image));
}

std::vector<uint8_t> expectedRgba(const std::function<Color(int, int)>& shown) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Color c = shown(x, y);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return rgba;
}

// Empty when `got` is `expected`; else how many pixels differ and the first.
std::string pixelDifferences(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected) {
    if (got.size() != expected.size())
        return std::to_string(got.size() / 4) + " pixels, not " + std::to_string(expected.size() / 4);
    std::string first;
    int count = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
        if (std::equal(got.begin() + std::ptrdiff_t(i), got.begin() + std::ptrdiff_t(i) + 4,
                       expected.begin() + std::ptrdiff_t(i)))
            continue;
        if (count++ == 0) {
            const auto rgba = [](const std::vector<uint8_t>& p, size_t at) {
                return std::to_string(p[at]) + "," + std::to_string(p[at + 1]) + "," + std::to_string(p[at + 2]) + "," +
                       std::to_string(p[at + 3]);
            };
            const size_t pixel = i / 4;
            first = " differ; first at (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) +
                    "): " + rgba(got, i) + " for " + rgba(expected, i);
        }
    }
    return count ? std::to_string(count) + " of " + std::to_string(got.size() / 4) + " pixels" + first : "";
}

// What the window's road reads: the file handed over row by row as RGBA8.
std::vector<uint8_t> rowsOf(const std::filesystem::path& file, DecodeFailure& failure) {
    std::vector<uint8_t> rgba;
    const RgbaRowSink sink{[](int, int) { return true; },
                           [&](int, const uint8_t* row) {
                               rgba.insert(rgba.end(), row, row + width * 4);
                               return true;
                           }};
    failure = decodeImageFileRows(file.string(), sink);
    return rgba;
}

// ImageMagick's PNG of the file, read back by our PNG reader; empty without
// ImageMagick. It keeps a TGA's rows in file order unless told to orient them.
std::vector<uint8_t> imageMagickPng(const TempFolder& folder, const std::filesystem::path& file) {
    if (!TestSupport::toolAvailable("convert")) return {};
    const std::filesystem::path png = folder / (file.stem().string() + "_reference.png");
    std::string out;
    const std::string command = "convert '" + file.string() + "' -auto-orient -strip PNG:'" + png.string() + "' 2>&1";
    EXPECT_EQ(TestSupport::runCommand(command, &out), 0) << out;
    return asRgba8(decodeImageFile(png.string()).image);
}

struct Stored {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<Color(int, int)> shown;  // the colour the file means at (x, y)
    int channels;                          // of the decoded image, in the file's own layout
    bool imageMagickReadsIt = true;        // ImageMagick differs on what a few files mean
};

// Decodes each file whole and row by row, and compares every pixel with the
// picture it stores and with ImageMagick's PNG of it.
void expectEachReadsAsItsPicture(const std::vector<Stored>& files, const char* extension) {
    TempFolder folder;
    for (const Stored& f : files) {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> expected = expectedRgba(f.shown);
        const DecodedImage decoded = decodeImageBytes(f.bytes.data(), f.bytes.size(), extension);
        EXPECT_EQ(decoded.failure, DecodeFailure::None);
        if (decoded.image.empty()) continue;
        EXPECT_EQ(ImageOps::bytesPerPixel(decoded.image.image.format), f.channels);
        EXPECT_EQ(pixelDifferences(asRgba8(decoded.image), expected), "");

        const std::filesystem::path file = folder / (std::string(f.name) + extension);
        TestSupport::writeBytes(file, TestBmp::asText(f.bytes));
        DecodeFailure failure = DecodeFailure::Stopped;
        EXPECT_EQ(pixelDifferences(rowsOf(file, failure), expected), "") << "by rows";
        EXPECT_EQ(failure, DecodeFailure::None);
        if (!f.imageMagickReadsIt) continue;
        if (const std::vector<uint8_t> reference = imageMagickPng(folder, file); !reference.empty()) {
            EXPECT_EQ(pixelDifferences(reference, expected), "") << "ImageMagick's PNG";
        }
    }
}

// A file ImageMagick reads otherwise, by a choice of its own.
Stored notForImageMagick(Stored stored) {
    stored.imageMagickReadsIt = false;
    return stored;
}

// --- BMP ---------------------------------------------------------------------

Stored tableBmp(const char* name, uint32_t headerSize, uint16_t bits, int entries, bool topDown = false) {
    const TestBmp::Layout layout{headerSize, bits, 0, topDown, {}, table(entries)};
    const auto index = [entries](int x, int y) { return indexAt(entries, x, y); };
    return {name, TestBmp::file(layout, width, height, TestBmp::rows(layout, width, height, index)),
            [entries](int x, int y) { return table(entries)[indexAt(entries, x, y)]; }, 3};
}

Stored directBmp(const char* name, uint32_t headerSize, uint16_t bits, bool topDown) {
    // The masks the larger headers hold, filled in as writers do though
    // they do not apply without bit fields.
    const TestBmp::Layout layout{headerSize, bits, 0, topDown, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}};
    // The fourth byte of a 32-bit pixel is alpha.
    const auto shown = [bits](int x, int y) {
        Color c = pictureAt(x, y);
        if (bits == 32) c.a = uint8_t(x * 20 + y);
        return c;
    };
    return {name,
            TestBmp::file(layout, width, height,
                          TestBmp::rows(layout, width, height, [&](int x, int y) { return packed(shown(x, y)); })),
            shown, bits == 32 ? 4 : 3};
}

// Pixels of `bits` bits under bit-field masks of the given channel widths
// (alpha last, 0 for none), red highest.
Stored maskedBmp(const char* name, uint32_t headerSize, uint16_t bits, uint32_t compression,
                 std::array<int, 4> widths) {
    std::array<uint32_t, 4> masks{};
    std::array<int, 4> shifts{};
    int shift = 0;
    for (int c : {2, 1, 0, 3}) {  // blue lowest, then green, red, alpha on top
        shifts[size_t(c)] = shift;
        masks[size_t(c)] = ((1u << widths[size_t(c)]) - 1) << shift;
        shift += widths[size_t(c)];
    }
    const TestBmp::Layout layout{headerSize, bits, compression, false, masks, {}};
    const auto channel = [widths](uint8_t v, size_t c) { return uint32_t(v) >> (8 - widths[c]); };
    const auto stored = [=](int x, int y) {
        const Color c = pictureAt(x, y);
        const uint8_t alpha = uint8_t(x * 20 + y);
        uint32_t v = channel(c.r, 0) << shifts[0] | channel(c.g, 1) << shifts[1] | channel(c.b, 2) << shifts[2];
        if (widths[3]) v |= channel(alpha, 3) << shifts[3];
        return v;
    };
    const auto shown = [=](int x, int y) {
        const Color c = pictureAt(x, y);
        const uint8_t alpha = widths[3] ? widen(channel(uint8_t(x * 20 + y), 3), widths[3]) : 255;
        return Color{widen(channel(c.r, 0), widths[0]), widen(channel(c.g, 1), widths[1]),
                     widen(channel(c.b, 2), widths[2]), alpha};
    };
    return {name, TestBmp::file(layout, width, height, TestBmp::rows(layout, width, height, stored)), shown,
            widths[3] ? 4 : 3};
}

TEST(StoredBmps, EveryLayoutReadsAsThePictureItStores) {
    std::vector<Stored> files = {
        // Colour tables: an OS/2 1.x table lost its last four entries.
        tableBmp("os2_1bit", 12, 1, 2),
        tableBmp("os2_4bit", 12, 4, 16),
        tableBmp("os2_8bit", 12, 8, 256),
        tableBmp("v3_1bit", 40, 1, 2),
        tableBmp("v3_4bit", 40, 4, 16),
        tableBmp("v3_8bit", 40, 8, 256),
        tableBmp("v3_4bit_short_table", 40, 4, 11),
        // Top-down files were refused as damaged.
        tableBmp("top_down_v3_8bit", 40, 8, 256, true),
        tableBmp("top_down_v5_8bit", 124, 8, 256, true),
        directBmp("top_down_v3_24bit", 40, 24, true),
        directBmp("top_down_v5_24bit", 124, 24, true),
        directBmp("top_down_v3_32bit", 40, 32, true),
        // ImageMagick takes no alpha from a 32-bit file without bit fields
        // under this header; writers store it there as under the others.
        notForImageMagick(directBmp("top_down_v5_32bit", 124, 32, true)),
        // Bottom-up, the usual order.
        directBmp("os2_24bit", 12, 24, false),
        directBmp("v3_24bit", 40, 24, false),
        directBmp("v4_24bit", 108, 24, false),
        directBmp("v3_32bit", 40, 32, false),
        maskedBmp("v3_16bit_555", 40, 16, 0, {5, 5, 5, 0}),
        maskedBmp("v3_16bit_565_fields", 40, 16, 3, {5, 6, 5, 0}),
        maskedBmp("v3_32bit_fields_no_alpha", 40, 32, 3, {8, 8, 8, 0}),
        maskedBmp("v5_32bit_fields_alpha", 124, 32, 3, {8, 8, 8, 8}),
        // ImageMagick widens fields narrower than 5 bits by shifting: a
        // 4-bit 15 reads as 240, a 1-bit 1 as 128.
        notForImageMagick(maskedBmp("v4_16bit_4444_fields", 108, 16, 3, {4, 4, 4, 4})),
        // The 56-byte header holds its four masks.
        notForImageMagick(maskedBmp("header56_16bit_1555_fields", 56, 16, 3, {5, 5, 5, 1})),
    };
    // A 32-bit file whose fourth bytes are all 0 stores no alpha: it is opaque.
    const TestBmp::Layout clear{40, 32, 0, false, {}, {}};
    files.push_back({"v3_32bit_alpha_all_zero",
                     TestBmp::file(clear, width, height,
                                   TestBmp::rows(clear, width, height,
                                                 [](int x, int y) { return packed(pictureAt(x, y)) & 0xFFFFFFu; })),
                     pictureAt, 4});
    expectEachReadsAsItsPicture(files, ".bmp");
}

// Indices past a short table used to take whatever memory held there, and
// two reads of one file could differ.
TEST(StoredBmps, IndicesPastAShortTableAreBlackEveryTime) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        int entries;
    };
    const Case cases[] = {
        {"OS/2 4-bit, 3 entries", 12, 4, 3},
        {"Windows 4-bit, 3 entries", 40, 4, 3},
        {"Windows 8-bit, 2 entries", 40, 8, 2},
        {"Windows 1-bit, 1 entry", 40, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestBmp::Layout layout{c.headerSize, c.bits, 0, false, {}, table(c.entries)};
        const int indices = 1 << c.bits;
        const auto index = [&](int x, int y) { return uint32_t((y * width + x) % indices); };
        const std::vector<uint8_t> bytes =
            TestBmp::file(layout, width, height, TestBmp::rows(layout, width, height, index));
        const std::vector<uint8_t> expected = expectedRgba([&](int x, int y) {
            const uint32_t i = index(x, y);
            return i < uint32_t(c.entries) ? table(c.entries)[i] : Color{0, 0, 0, 255};
        });
        const DecodedImage first = decodeImageBytes(bytes.data(), bytes.size(), ".bmp");
        const DecodedImage second = decodeImageBytes(bytes.data(), bytes.size(), ".bmp");
        ASSERT_EQ(first.failure, DecodeFailure::None);
        EXPECT_EQ(pixelDifferences(asRgba8(first.image), expected), "");
        EXPECT_EQ(asRgba8(second.image), asRgba8(first.image));
    }
}

// --- TGA ---------------------------------------------------------------------

// Runs of four equal pixels along each row, so run-length packets of both
// kinds occur.
Color runsAt(int x, int y) { return pictureAt(x / 4 * 4 + (x % 4 == 3), y); }

uint8_t greyAt(int x, int y) { return pictureAt(x, y).g; }

Stored trueColourTga(const char* name, uint8_t imageType, uint8_t bits, bool topDown, std::string id = {},
                     bool rightToLeft = false) {
    TestTga::Layout layout{imageType, bits, topDown, {}, 24, id};
    layout.rightToLeft = rightToLeft;
    const auto shown = [bits](int x, int y) {
        Color c = runsAt(x, y);
        if (bits == 32) c.a = uint8_t(x / 4 * 60 + y);
        return c;
    };
    return {name, TestTga::file(layout, width, height, [&](int x, int y) { return packed(shown(x, y)); }), shown,
            bits / 8};
}

Stored greyTga(const char* name, uint8_t imageType, uint8_t bits, bool topDown) {
    const TestTga::Layout layout{imageType, bits, topDown, {}, 24, {}};
    const auto alphaAt = [](int x, int y) { return uint8_t(255 - x * 9 - y); };
    const auto stored = [&](int x, int y) {
        return uint32_t(greyAt(x / 2 * 2, y)) | (bits == 16 ? uint32_t(alphaAt(x, y)) << 8 : 0);
    };
    const auto shown = [bits, alphaAt](int x, int y) {
        const uint8_t g = greyAt(x / 2 * 2, y);
        return Color{g, g, g, bits == 16 ? alphaAt(x, y) : uint8_t(255)};
    };
    return {name, TestTga::file(layout, width, height, stored), shown, bits / 8};
}

// How a colour-mapped TGA stores its map and its indices.
struct MapStyle {
    uint8_t imageType = 1;  // 1 plain, 9 run-length
    uint8_t mapBits = 24;   // 8 (grey), 15, 16, 24 or 32
    bool topDown = false;
    uint16_t firstIndex = 0;
    bool footer = false;
    uint8_t indexBits = 8;
    bool rightToLeft = false;
};

// A channel of 8 bits as a 15- or 16-bit map entry stores it and readers
// widen it back: its top 5 bits, scaled to full range.
uint8_t fiveBits(uint8_t v) { return uint8_t((v >> 3) * 255 / 31); }

Stored mappedTga(const char* name, const MapStyle& style) {
    std::vector<Color> map = table(200);
    if (style.mapBits == 32)
        for (size_t i = 0; i < map.size(); ++i) map[i].a = uint8_t(i);
    TestTga::Layout layout{uint8_t(style.imageType), style.indexBits, style.topDown, map, style.mapBits, {}};
    layout.firstIndex = style.firstIndex;
    layout.footer = style.footer;
    layout.rightToLeft = style.rightToLeft;
    const auto entry = [](int x, int y) { return indexAt(200, x / 3, y); };
    const auto shown = [map, bits = style.mapBits, entry](int x, int y) {
        const Color c = map[entry(x, y)];
        if (bits == 8) return Color{c.g, c.g, c.g, 255};
        if (bits <= 16) return Color{fiveBits(c.r), fiveBits(c.g), fiveBits(c.b), 255};
        return c;
    };
    const int channels = style.mapBits == 8 ? 1 : style.mapBits == 32 ? 4 : 3;
    return {name,
            TestTga::file(layout, width, height, [&](int x, int y) { return style.firstIndex + entry(x, y); }),
            shown, channels};
}

TEST(StoredTgas, EveryLayoutReadsAsThePictureItStores) {
    const std::vector<Stored> files = {
        trueColourTga("rgb_bottom_up", 2, 24, false),
        trueColourTga("rgb_top_down_with_id", 2, 24, true, "made by hand"),
        trueColourTga("rgba_top_down", 2, 32, true),
        trueColourTga("rgba_bottom_up", 2, 32, false),
        trueColourTga("rle_rgb_bottom_up", 10, 24, false),
        trueColourTga("rle_rgba_top_down", 10, 32, true),
        greyTga("grey_bottom_up", 3, 8, false),
        // ImageMagick reads 16-bit grey as 5-bit RGB.
        notForImageMagick(greyTga("grey_alpha_top_down", 3, 16, true)),
        greyTga("rle_grey_top_down", 11, 8, true),
        mappedTga("mapped_bottom_up", {}),
        mappedTga("mapped_alpha_top_down", {.mapBits = 32, .topDown = true}),
        mappedTga("rle_mapped_bottom_up", {.imageType = 9}),
        // Rows stored from their right end read mirrored back.
        trueColourTga("rgb_right_to_left", 2, 24, false, {}, true),
        trueColourTga("rle_rgba_top_down_right_to_left", 10, 32, true, {}, true),
        mappedTga("mapped_right_to_left", {.rightToLeft = true}),
        mappedTga("rle_mapped_top_down_right_to_left", {.imageType = 9, .topDown = true, .rightToLeft = true}),
    };
    expectEachReadsAsItsPicture(files, ".tga");
}

// A map whose first entry has an index past 0 was read shifted by that many
// bytes: wrong colours and no word with a footer behind the pixels, refused
// as damaged without one. Each kind of map users have reads as its picture
// and as ImageMagick's PNG of the same file, from index 0 or past it.
TEST(StoredTgas, ColourMapsReadFromTheirFirstIndex) {
    const std::vector<Stored> files = {
        mappedTga("first_2_footer", {.firstIndex = 2, .footer = true}),
        mappedTga("first_2", {.firstIndex = 2}),
        mappedTga("rle_top_down_first_40_footer", {.imageType = 9, .topDown = true, .firstIndex = 40, .footer = true}),
        mappedTga("rle_first_55", {.imageType = 9, .firstIndex = 55}),
        mappedTga("map32_first_9_footer", {.mapBits = 32, .firstIndex = 9, .footer = true}),
        mappedTga("rle_map32_top_down_first_3", {.imageType = 9, .mapBits = 32, .topDown = true, .firstIndex = 3}),
        mappedTga("map15", {.mapBits = 15}),
        mappedTga("map15_top_down_first_7", {.mapBits = 15, .topDown = true, .firstIndex = 7}),
        mappedTga("map16_footer", {.mapBits = 16, .footer = true}),
        mappedTga("rle_map16_first_20", {.imageType = 9, .mapBits = 16, .firstIndex = 20}),
        mappedTga("grey_map_first_1", {.mapBits = 8, .firstIndex = 1}),
        mappedTga("index16_first_300", {.firstIndex = 300, .indexBits = 16}),
        mappedTga("rle_index16_top_down_first_256_footer",
                  {.imageType = 9, .topDown = true, .firstIndex = 256, .footer = true, .indexBits = 16}),
    };
    expectEachReadsAsItsPicture(files, ".tga");
}

// An index outside the colour map, past its end or before its first index,
// reads as the map's first entry, every time.
TEST(StoredTgas, IndicesPastTheMapTakeItsFirstEntry) {
    for (const uint16_t first : {0, 4}) {
        SCOPED_TRACE("map from index " + std::to_string(first));
        TestTga::Layout layout{1, 8, false, table(3), 24, {}};
        layout.firstIndex = first;
        const auto index = [first](int x, int y) { return uint32_t((y * width + x) % (first + 6)); };
        const std::vector<uint8_t> bytes = TestTga::file(layout, width, height, index);
        const DecodedImage decoded = decodeImageBytes(bytes.data(), bytes.size(), ".tga");
        ASSERT_EQ(decoded.failure, DecodeFailure::None);
        EXPECT_EQ(pixelDifferences(asRgba8(decoded.image), expectedRgba([&](int x, int y) {
                                       const uint32_t i = index(x, y);
                                       return table(3)[i >= first && i < first + 3u ? i - first : 0];
                                   })),
                  "");
    }
}

// --- Cut files -----------------------------------------------------------------

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// A cut BMP or TGA used to be read as whole, its missing part black; like a
// cut PNG it is now refused as damaged, whole and by rows (the window's road).
TEST(StoredFiles, CutBmpAndTgaFilesAreRefusedAsDamaged) {
    const TestBmp::Layout rgbBmp{40, 24, 0, false, {}, {}};
    const std::vector<uint8_t> bmp =
        TestBmp::file(rgbBmp, width, height,
                      TestBmp::rows(rgbBmp, width, height, [](int x, int y) { return packed(pictureAt(x, y)); }));
    const std::vector<uint8_t> paletted = tableBmp("table", 40, 8, 256).bytes;
    const std::vector<uint8_t> tga = trueColourTga("rgb", 2, 24, false).bytes;
    const std::vector<uint8_t> rleTga = trueColourTga("rle", 10, 32, true).bytes;
    const std::vector<uint8_t> mapped = mappedTga("mapped", {}).bytes;
    const std::vector<uint8_t> rleMapped = mappedTga("rle mapped", {.imageType = 9, .firstIndex = 40}).bytes;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* extension;
        DecodeFailure failure;
    };
    const Case cases[] = {
        {"BMP cut to a half", cut(bmp, bmp.size() / 2), ".bmp", DecodeFailure::Damaged},
        {"BMP one byte short of its last pixel", cut(bmp, bmp.size() - 2), ".bmp", DecodeFailure::Damaged},
        {"BMP cut in its header", cut(bmp, 30), ".bmp", DecodeFailure::Damaged},
        {"BMP cut in its colour table", cut(paletted, 14 + 40 + 100), ".bmp", DecodeFailure::Damaged},
        {"8-bit BMP one byte short", cut(paletted, paletted.size() - 4), ".bmp", DecodeFailure::Damaged},
        // The last row's padding holds no pixel.
        {"BMP without its last padding byte", cut(bmp, bmp.size() - 1), ".bmp", DecodeFailure::None},
        {"TGA cut to a third", cut(tga, tga.size() / 3), ".tga", DecodeFailure::Damaged},
        {"TGA one byte short", cut(tga, tga.size() - 1), ".tga", DecodeFailure::Damaged},
        {"TGA header only", cut(tga, 18), ".tga", DecodeFailure::Damaged},
        {"run-length TGA one byte short", cut(rleTga, rleTga.size() - 1), ".tga", DecodeFailure::Damaged},
        {"run-length TGA cut to a half", cut(rleTga, rleTga.size() / 2), ".tga", DecodeFailure::Damaged},
        {"colour-mapped TGA cut in its map", cut(mapped, 18 + 300), ".tga", DecodeFailure::Damaged},
        {"colour-mapped TGA one byte short", cut(mapped, mapped.size() - 1), ".tga", DecodeFailure::Damaged},
        {"run-length colour-mapped TGA one byte short", cut(rleMapped, rleMapped.size() - 1), ".tga",
         DecodeFailure::Damaged},
        {"run-length colour-mapped TGA cut to a half", cut(rleMapped, rleMapped.size() / 2), ".tga",
         DecodeFailure::Damaged},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage decoded = decodeImageBytes(c.bytes.data(), c.bytes.size(), c.extension);
        EXPECT_EQ(decoded.failure, c.failure);
        EXPECT_EQ(decoded.image.empty(), c.failure != DecodeFailure::None);
        EXPECT_EQ(decoded.message, c.failure == DecodeFailure::None ? "" : "Could not read the image.");
        const std::filesystem::path file = folder / (std::string("cut") + c.extension);
        TestSupport::writeBytes(file, TestBmp::asText(c.bytes));
        DecodeFailure failure = DecodeFailure::None;
        rowsOf(file, failure);
        EXPECT_EQ(failure, c.failure) << "by rows";
    }
}

}  // namespace
