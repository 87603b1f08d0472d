// The PNG decoder's two roads: 8-bit and palette images inflated whole and
// unfiltered here, everything else (and any stream that road gives back)
// streamed by libspng. Whatever the road, the pixels and the verdict are
// libspng's own, which the tests take as the reference.
#include "platform/png_decode.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/image_decode.h"
#include "platform/owned_image.h"
#include "platform/png_inflate.h"
#include "support/temp_folder.h"

namespace {

// Each value is one fault that makePng injects into the filtered rows, the zlib stream or the
// chunk sequence.
enum class Damage { None, BadChecksum, BadFilterType, CutShort, LongerStream, RunInterrupted, NoEnd, TrailingData };

// The defaults describe a 7x5 RGB image (colour type 2) at 8 bits per sample.
struct PngSpec {
    int width = 7;
    int height = 5;
    int colorType = 2;
    int bitDepth = 8;
    std::vector<uint8_t> palette;  // RGB triples
    std::vector<uint8_t> trns;     // the tRNS chunk's bytes
    int level = 6;                 // 0 stores the data uncompressed
    size_t idatBytes = 0;          // split the stream into IDATs of this size; 0: one IDAT
    bool indexPastPalette = false; // palette indices may point past the palette
    Damage damage = Damage::None;
};

// Writes big-endian, as PNG stores its integers: 258 becomes 00 00 01 02.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A chunk is length, type, data, then CRC-32. The CRC covers the type and data but not the length,
// so typeAt marks where it starts.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, libdeflate_crc32(0, out.data() + typeAt, data.size() + 4));
}

// Colour type 2 (RGB) has 3 samples, 4 (gray and alpha) 2, 6 (RGBA) 4, and gray (0) and palette
// (3) 1.
int samplesPerPixel(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// a is the byte to the left, b the one above, c the one above-left. Types 1 to 4 are Sub, Up,
// Average and Paeth, and any other type predicts 0 as None does. Paeth breaks ties toward a, then
// b.
int predictor(int type, int a, int b, int c) {
    switch (type) {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) / 2;
        case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        }
        default: return 0;
    }
}

// A PNG with random samples, row y filtered with filter y mod 5.
std::vector<uint8_t> makePng(const PngSpec& spec) {
    const int bits = samplesPerPixel(spec.colorType) * spec.bitDepth;
    // Rows round up to whole bytes: 13 pixels of 2-bit gray are 26 bits, so 4 bytes.
    const size_t rowBytes = (size_t(spec.width) * size_t(bits) + 7) / 8;
    // The left neighbour is one pixel back but never less than one byte, so depths below 8 use 1.
    const int bpp = bits >= 8 ? bits / 8 : 1;
    // The seed comes only from the spec, so each fixture is the same on every run.
    std::mt19937 rng(uint32_t(spec.width * 131 + spec.height * 7 + spec.colorType * 3 + spec.bitDepth));
    std::vector<uint8_t> raw;
    std::vector<uint8_t> previous(rowBytes, 0), row(rowBytes);
    const int paletteEntries = int(spec.palette.size() / 3);
    for (int y = 0; y < spec.height; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(rng());
        // For palette images the random bytes are replaced by packed indices, with the leftmost
        // pixel in the high bits. At depth 2, pixel 1 shifts by 8 - 2*2 = 4.
        if (spec.colorType == 3 && !spec.indexPastPalette) {
            // Every index within the palette.
            const int perByte = 8 / spec.bitDepth, mask = (1 << spec.bitDepth) - 1;
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < spec.width; ++x) {
                // The modulo keeps the index within the palette, and the mask keeps it within the
                // sample's bits.
                const int index = int(rng() % uint32_t(paletteEntries)) & mask;
                row[size_t(x / perByte)] |= uint8_t(index << (8 - spec.bitDepth * (x % perByte + 1)));
            }
        }
        const int type = y % 5;
        // Only the type byte of the middle row is damaged. That row is still filtered with type y
        // mod 5.
        raw.push_back(uint8_t(spec.damage == Damage::BadFilterType && y == spec.height / 2 ? 5 : type));
        for (size_t i = 0; i < rowBytes; ++i) {
            // Left of the first pixel a and c are 0, and the row above the first row is all zeros,
            // as the format defines.
            const int a = i >= size_t(bpp) ? row[i - size_t(bpp)] : 0;
            const int c = i >= size_t(bpp) ? previous[i - size_t(bpp)] : 0;
            // Filtering subtracts the prediction modulo 256, and unfiltering must add it back.
            raw.push_back(uint8_t(row[i] - predictor(type, a, previous[i], c)));
        }
        previous = row;
    }
    // Both changes are made before compression, so the zlib stream stays well formed. Only its
    // length no longer matches the rows: 40 zero bytes more, or the last 3 bytes of the last row
    // fewer.
    if (spec.damage == Damage::LongerStream) raw.insert(raw.end(), 40, 0);
    if (spec.damage == Damage::CutShort) raw.resize(raw.size() - 3);

    libdeflate_compressor* compressor = libdeflate_alloc_compressor(spec.level);
    // The bound is a worst case, and the vector is shrunk to the bytes actually written.
    std::vector<uint8_t> stream(libdeflate_zlib_compress_bound(compressor, raw.size()));
    stream.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), stream.data(), stream.size()));
    libdeflate_free_compressor(compressor);
    // The last byte of a zlib stream belongs to its Adler-32 checksum.
    if (spec.damage == Damage::BadChecksum) stream.back() ^= 0x5A;
    // The five bytes sit inside the IDAT data, after the end of the zlib stream.
    if (spec.damage == Damage::TrailingData) stream.insert(stream.end(), {1, 2, 3, 4, 5});

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(spec.width));
    put32(header, uint32_t(spec.height));
    // Compression, filter and interlace methods are all 0, so no fixture is interlaced.
    header.insert(header.end(), {uint8_t(spec.bitDepth), uint8_t(spec.colorType), 0, 0, 0});
    chunk(png, "IHDR", header);
    if (!spec.palette.empty()) chunk(png, "PLTE", spec.palette);
    if (!spec.trns.empty()) chunk(png, "tRNS", spec.trns);
    // With idatBytes 0, one piece holds the whole stream.
    const size_t piece = spec.idatBytes ? spec.idatBytes : stream.size();
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t end = std::min(stream.size(), at + piece);
        // The tEXt chunk goes just before the second IDAT, splitting the IDAT run. This needs at
        // least two pieces.
        if (spec.damage == Damage::RunInterrupted && at > 0 && at == piece) chunk(png, "tEXt", {'a', 0, 'b'});
        chunk(png, "IDAT", std::vector<uint8_t>(stream.begin() + long(at), stream.begin() + long(end)));
    }
    if (spec.damage != Damage::NoEnd) chunk(png, "IEND", {});
    return png;
}

// libspng alone, streaming RGBA8 rows with tRNS applied, as the decoder
// used to read every PNG. Empty when it refuses the file.
std::vector<uint8_t> libspngRgba(const std::vector<uint8_t>& png) {
    // libspng ignores the stream's Adler-32, which is why the BadChecksum fixture decodes here.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
    spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_png_buffer(ctx, png.data(), png.size());
    std::vector<uint8_t> pixels;
    spng_ihdr ihdr{};
    size_t bytes = 0;
    if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes) == 0 &&
        spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) == 0) {
        // bytes covers the whole RGBA8 image, so dividing by the height gives one row of width *
        // 4.
        const size_t rowBytes = bytes / ihdr.height;
        std::vector<uint8_t> row(rowBytes);
        for (uint32_t y = 0; y < ihdr.height; ++y) {
            const int status = spng_decode_row(ctx, row.data(), row.size());
            // SPNG_EOI on the last row means the data ended just as the image did, which counts as
            // success. Any other nonzero status empties the pixels, so a failure always reads as
            // an empty result.
            if (status != 0 && !(status == SPNG_EOI && y == ihdr.height - 1)) {
                pixels.clear();
                break;
            }
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    spng_ctx_free(ctx);
    return pixels;
}

// The decoder keeps the file's layout. Widening it to RGBA8 makes it comparable with libspngRgba,
// and an empty decode gives an empty vector as libspng's refusal does.
std::vector<uint8_t> rgbaOf(const DecodedImage& decoded) {
    if (decoded.image.empty()) return {};
    const OwnedImage rgba = copyAsRgba8(decoded.image.image);
    const auto* p = static_cast<const uint8_t*>(rgba.image.data);
    return std::vector<uint8_t>(p, p + size_t(rgba.width()) * size_t(rgba.height()) * 4);
}

// The first callback records the width, and the second appends width * 4 bytes per row. On failure
// the result is empty even if some rows arrived.
std::vector<uint8_t> fileRowsRgba(const std::string& path, bool& ok) {
    std::vector<uint8_t> pixels;
    int width = 0;
    const RgbaRowSink sink{[&](int w, int) {
                               width = w;
                               return true;
                           },
                           [&](int, const uint8_t* rgba) {
                               pixels.insert(pixels.end(), rgba, rgba + size_t(width) * 4);
                               return true;
                           }};
    ok = decodeImageFileRows(path, sink) == DecodeFailure::None;
    return ok ? pixels : std::vector<uint8_t>{};
}

// Palette entries as RGB triples derived from the index, wrapping modulo 256: entry 2 is {74, 233,
// 10}.
std::vector<uint8_t> greys(int n) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < n; ++i) rgb.insert(rgb.end(), {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5)});
    return rgb;
}

struct PngCase {
    const char* name;
    PngSpec spec;
    PixelFormat format;  // what decodeImageBytes gives: the file's layout
    bool decodes;
};

// The list covers each 8-bit layout, tRNS on gray, RGB and palette images, every palette depth,
// edge sizes, and IDAT splits with compression levels. It also covers the two layouts left to
// libspng, and every Damage on one RGB fixture.
std::vector<PngCase> pngCases() {
    auto spec = [](int w, int h, int type, int depth) {
        PngSpec s;
        s.width = w;
        s.height = h;
        s.colorType = type;
        s.bitDepth = depth;
        return s;
    };
    std::vector<PngCase> list;
    list.push_back({"RGB", spec(9, 11, 2, 8), PixelFormat::Rgb8, true});
    list.push_back({"RGBA", spec(9, 11, 6, 8), PixelFormat::Rgba8, true});
    list.push_back({"gray", spec(13, 6, 0, 8), PixelFormat::Grayscale, true});
    list.push_back({"gray and alpha", spec(13, 6, 4, 8), PixelFormat::GrayAlpha, true});
    {
        PngSpec s = spec(13, 6, 0, 8);
        // A tRNS chunk adds alpha, so gray becomes GrayAlpha and RGB becomes Rgba8.
        s.trns = {0, 77};
        list.push_back({"gray with a transparent value", s, PixelFormat::GrayAlpha, true});
    }
    {
        PngSpec s = spec(13, 6, 2, 8);
        s.trns = {0, 10, 0, 20, 0, 30};
        list.push_back({"RGB with a transparent colour", s, PixelFormat::Rgba8, true});
    }
    for (int depth : {1, 2, 4, 8}) {
        PngSpec s = spec(13, 7, 3, depth);
        // The palette has 2, 4, 16 or 200 entries by depth, so every index drawn fits. tRNS {0,
        // 128} gives alpha only to entries 0 and 1.
        s.palette = greys(std::min(1 << depth, 200));
        list.push_back({"palette", s, PixelFormat::Rgb8, true});
        s.trns = {0, 128};
        list.push_back({"palette with alpha", s, PixelFormat::Rgba8, true});
    }
    {
        PngSpec s = spec(16, 4, 3, 8);
        s.palette = greys(5);
        // At depth 8, most random indices point past the 5 entries. libspng's pixels for them are
        // what both roads must give.
        s.indexPastPalette = true;
        list.push_back({"palette indices past the palette are opaque black", s, PixelFormat::Rgb8, true});
    }
    list.push_back({"one pixel", spec(1, 1, 2, 8), PixelFormat::Rgb8, true});
    list.push_back({"one column", spec(1, 9, 6, 8), PixelFormat::Rgba8, true});
    {
        PngSpec s = spec(40, 30, 2, 8);
        s.idatBytes = 64;
        list.push_back({"many small IDAT chunks", s, PixelFormat::Rgb8, true});
        s.level = 0;
        list.push_back({"stored, uncompressed blocks", s, PixelFormat::Rgb8, true});
        // 12 is libdeflate's highest level, and an idatBytes of 1 gives every stream byte an IDAT
        // of its own.
        s.level = 12;
        s.idatBytes = 1;
        list.push_back({"one byte per IDAT", s, PixelFormat::Rgb8, true});
    }
    // 16-bit RGBA is reported as Rgba8.
    list.push_back({"16-bit stays with libspng", spec(9, 5, 6, 16), PixelFormat::Rgba8, true});
    list.push_back({"gray below 8 bits stays with libspng", spec(9, 5, 0, 2), PixelFormat::Grayscale, true});

    // Damage: the verdict and the pixels are libspng's.
    const struct {
        const char* name;
        Damage damage;
        bool decodes;
    } damages[] = {
        {"a wrong checksum still reads", Damage::BadChecksum, true},
        {"an unknown filter type fails", Damage::BadFilterType, false},
        {"a stream cut short fails", Damage::CutShort, false},
        {"a stream longer than the image reads", Damage::LongerStream, true},
        {"image data broken by another chunk fails", Damage::RunInterrupted, false},
        {"no IEND reads", Damage::NoEnd, true},
        {"bytes after the stream read", Damage::TrailingData, true},
    };
    for (const auto& d : damages) {
        // Every damage uses the same 20x12 RGB fixture in 50-byte IDATs, so RunInterrupted has a
        // second piece to break into.
        PngSpec s = spec(20, 12, 2, 8);
        s.idatBytes = 50;
        s.damage = d.damage;
        list.push_back({d.name, s, PixelFormat::Rgb8, d.decodes});
    }
    return list;
}

TEST(PngDecode, BothRoadsGiveLibspngsPixels) {
    TestSupport::TempFolder folder;
    int index = 0;
    for (const PngCase& c : pngCases()) {
        const std::string label = std::string(c.name) + " (depth " + std::to_string(c.spec.bitDepth) + ")";
        const std::vector<uint8_t> png = makePng(c.spec);
        const std::vector<uint8_t> expected = libspngRgba(png);
        // libspng must accept or refuse the fixture as the case says, or the comparisons below
        // prove nothing.
        ASSERT_EQ(!expected.empty(), c.decodes) << label << ": the fixture itself";

        // The in-memory road must match libspng both in verdict and in pixels widened to RGBA8.
        const DecodedImage decoded = decodeImageBytes(png.data(), png.size(), ".png");
        EXPECT_EQ(!decoded.image.empty(), c.decodes) << label;
        if (!decoded.image.empty()) EXPECT_EQ(decoded.image.image.format, c.format) << label;
        EXPECT_EQ(rgbaOf(decoded), expected) << label;

        // Each case gets its own file in the temporary folder for the row-sink road.
        const std::string path = (folder / ("case" + std::to_string(index++) + ".png")).string();
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(png.data(), 1, png.size(), file);
        std::fclose(file);
        bool ok = false;
        EXPECT_EQ(fileRowsRgba(path, ok), expected) << label;
        EXPECT_EQ(ok, c.decodes) << label;
    }
}

// The road's own verdicts: it takes only a stream that inflates to exactly
// the rows, with its checksum, and gives back everything else.
TEST(PngInflate, TakesOnlyExactStreams) {
    struct InflateCase {
        const char* name;
        Damage damage;
        size_t idatBytes;
        bool inflates;
    };
    const InflateCase inflateCases[] = {
        {"one IDAT", Damage::None, 0, true},
        {"many IDATs", Damage::None, 33, true},
        {"bytes after the stream", Damage::TrailingData, 0, true},
        {"a wrong checksum", Damage::BadChecksum, 33, false},
        {"cut short", Damage::CutShort, 0, false},
        {"longer than the rows", Damage::LongerStream, 0, false},
        {"interrupted", Damage::RunInterrupted, 33, false},
    };
    TestSupport::TempFolder folder;
    for (const InflateCase& c : inflateCases) {
        PngSpec spec;
        spec.width = 20;
        spec.height = 12;
        spec.idatBytes = c.idatBytes;
        spec.damage = c.damage;
        const std::vector<uint8_t> png = makePng(spec);
        // Each row is 20 * 3 bytes plus one filter byte, so 61 * 12 = 732 bytes.
        const size_t inflated = size_t(20 * 3 + 1) * 12;
        // A null buffer means the stream was given back to libspng.
        const PngInflate::Buffer fromMemory = PngInflate::inflateFromMemory(png.data(), png.size(), inflated);
        EXPECT_EQ(fromMemory != nullptr, c.inflates) << c.name;

        const std::string path = (folder / "inflate.png").string();
        FILE* file = std::fopen(path.c_str(), "w+b");
        ASSERT_NE(file, nullptr);
        // A PNG that starts further into the file.
        std::fwrite("junk", 1, 4, file);
        std::fwrite(png.data(), 1, png.size(), file);
        const PngInflate::Buffer fromFile = PngInflate::inflateFromFile(file, 4, inflated);
        std::fclose(file);
        EXPECT_EQ(fromFile != nullptr, c.inflates) << c.name;
        // When both roads take the stream, they must inflate to identical bytes.
        if (fromMemory && fromFile) EXPECT_EQ(std::memcmp(fromMemory.get(), fromFile.get(), inflated), 0) << c.name;
    }
    // Past the limit nothing is even read.
    PngSpec spec;
    const std::vector<uint8_t> png = makePng(spec);
    // The requested size alone makes this null, whatever the data holds.
    EXPECT_EQ(PngInflate::inflateFromMemory(png.data(), png.size(), PngInflate::wholeStreamLimit + 1), nullptr);
}

TEST(PngInflate, BufferHoldsTheRowsAnEighthMoreOrTheInput) {
    // With 800 bytes of rows and 100 of input, the expected size is 800 + 800/8 = 900, plus 64
    // KiB. With 5000 of input, the input is larger and is used.
    EXPECT_EQ(PngInflate::bufferBytes(800, 100), 900u + (64u << 10));
    EXPECT_EQ(PngInflate::bufferBytes(800, 5000), 5000u + (64u << 10));
}

}  // namespace
