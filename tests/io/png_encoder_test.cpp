/*
 * Checks the PNG encoder from several sides. True-colour and indexed files must round-trip through
 * a decoder and pngcheck, and the indexed path must refuse some images with set messages. The
 * palette order and the per-row filter choice are checked against plain reference rules, along
 * with the zlib and chunk framing, unfiltered rows for images of at most 256 colours, and
 * savePng's atomic write under an injected fault. The test images are OwnedPixels buffers filled
 * from a per-pixel function or from seeded noise. Each is handed to the encoder through view().
 */
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "platform/owned_image.h"
#include "platform/process_state.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <random>

namespace {

using TestSupport::decodePng;
using TestSupport::TempFolder;

// An RGBA8 image that owns its pixels.
struct OwnedPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    // The buffer is width × height × 4 zero bytes. The size is computed in size_t so large sizes
    // cannot overflow int.
    OwnedPixels(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    // Image takes a non-const pointer, so the const buffer is cast for a read-only view.
    Image view() const { return Image{const_cast<uint8_t*>(pixels.data()), width, height, 1, PixelFormat::Rgba8}; }
    void set(int x, int y, Color c) {
        // The byte offset is (y·width + x)·4. For example, x=2, y=1, width=9 gives (9+2)·4 = 44.
        uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
};

// The pixel function is called in row-major order, top row first.
OwnedPixels makeImage(int w, int h, const std::function<Color(int, int)>& pixel) {
    OwnedPixels image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.set(x, y, pixel(x, y));
    return image;
}

OwnedPixels noiseImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    // Each pixel takes one 32-bit draw split into four bytes, low byte to red. The same seed
    // always gives the same image, so the cases repeat exactly.
    return makeImage(w, h, [&](int, int) {
        const uint32_t v = rng();
        return Color{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    });
}

// Fully transparent pixels all read back as (0, 0, 0, 0) from a palette PNG.
std::vector<uint8_t> withTransparentMerged(std::vector<uint8_t> rgba) {
    // The vector is taken by value, so the caller's pixels stay intact. Every alpha-0 pixel has
    // its RGB cleared, which is what an indexed decode yields.
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    return rgba;
}

// The file goes through writeFileAtomic and then pngcheck, whose report is printed on failure. A
// failing ASSERT here returns only from this helper.
void expectValidFile(const std::vector<uint8_t>& bytes, const TempFolder& folder, const std::string& name) {
    const std::string path = (folder / name).string();
    ASSERT_TRUE(writeFileAtomic(path, bytes));
    std::string report;
    EXPECT_TRUE(TestSupport::pngcheckPasses(path, &report)) << report;
}

// Expected properties of each case's indexed file. paletteSize and transparencyCount are the
// decoded palette length and the number of transparency entries.
struct RoundTripCase {
    const char* name;
    OwnedPixels image;
    int indexedBitDepth;  // expected, 0 when the indexed encoder must refuse
    int paletteSize;
    int transparencyCount;
};

std::vector<RoundTripCase> roundTripCases() {
    std::vector<RoundTripCase> cases;
    // The cases expect the smallest of 1, 2, 4 or 8 bits that indexes the palette: 1–2 colours
    // take 1 bit, 3 take 2, 16 take 4, and 17 or more take 8.
    cases.push_back({"one_pixel", makeImage(1, 1, [](int, int) { return Color{10, 20, 30, 255}; }), 1, 1, 0});
    cases.push_back({"two_opaque_width_9",
                     makeImage(9, 3, [](int x, int y) { return (x + y) % 2 ? Color{255, 0, 0, 255} : Color{0, 0, 255, 255}; }),
                     1, 2, 0});
    // All twenty pixels have alpha 0 but different RGB. They collapse into the single entry
    // (0,0,0,0), which gives one palette entry and one transparency entry.
    cases.push_back({"all_transparent_varied_rgb",
                     makeImage(5, 4, [](int x, int y) { return Color{uint8_t(x * 40), uint8_t(y * 50), 7, 0}; }), 1, 1,
                     1});
    cases.push_back({"alpha_only_differs",
                     makeImage(4, 1, [](int x, int) { return Color{90, 90, 90, uint8_t(x % 2 ? 128 : 255)}; }), 1, 2, 1});
    cases.push_back({"three_colours", makeImage(7, 5, [](int x, int) { return Color{uint8_t(x % 3 * 100), 0, 0, 255}; }),
                     2, 3, 0});
    cases.push_back({"sixteen_colours", makeImage(17, 3, [](int x, int) { return Color{0, uint8_t(x % 16 * 16), 0, 255}; }),
                     4, 16, 0});
    // A 16-colour sprite with transparency: 17 entries no longer fit 4 bits.
    cases.push_back({"sixteen_and_transparent",
                     makeImage(17, 2, [](int x, int) { return x == 16 ? Color{9, 9, 9, 0} : Color{0, uint8_t(x * 16), 0, 255}; }),
                     8, 17, 1});
    // Seventeen reds at two alphas make 34 colours. The 17 translucent ones give 17 transparency
    // entries.
    cases.push_back({"seventeen_with_alpha",
                     makeImage(17, 2, [](int x, int y) { return Color{uint8_t(x * 15), 0, 0, uint8_t(y ? 255 : 60)}; }), 8,
                     34, 17});
    // x·16 + y runs over 0..255 once each, so exactly 256 colours must still fit a palette.
    cases.push_back({"exactly_256", makeImage(16, 16, [](int x, int y) { return Color{uint8_t(x * 16 + y), 3, 9, 255}; }),
                     8, 256, 0});
    // Noise and the 300-column gradient each have more than 256 colours, so the indexed encoder
    // must refuse them.
    cases.push_back({"noise_odd_size", noiseImage(37, 19, 7), 0, 0, 0});
    cases.push_back({"gradient_wide", makeImage(300, 2, [](int x, int y) { return Color{uint8_t(x), uint8_t(x / 2 + y), 200, 255}; }),
                     0, 0, 0});
    return cases;
}

TEST(PngEncoder, RoundTripsThroughLibpngAndPngcheck) {
    TempFolder folder;
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const Image image = c.image.view();

        const std::vector<uint8_t> rgbaFile = encodePngRgba(image);
        const auto rgba = decodePng(rgbaFile);
        ASSERT_TRUE(rgba.ok) << rgba.error;
        EXPECT_EQ(rgba.colorType, 6);
        EXPECT_EQ(rgba.bitDepth, 8);
        EXPECT_EQ(rgba.width, uint32_t(c.image.width));
        EXPECT_EQ(rgba.height, uint32_t(c.image.height));
        EXPECT_EQ(rgba.rgba, c.image.pixels);
        expectValidFile(rgbaFile, folder, std::string(c.name) + ".png");

        // The message is preset so the test can prove that a successful indexed encode leaves it
        // untouched.
        std::string message = "untouched";
        const std::vector<uint8_t> indexedFile = encodeIndexedPng(image, &message);
        if (c.indexedBitDepth == 0) {
            EXPECT_TRUE(indexedFile.empty());
            EXPECT_EQ(message, "More than 256 colors. Turn on a palette or a color limit.");
            continue;
        }
        EXPECT_EQ(message, "untouched");
        const auto indexed = decodePng(indexedFile);
        ASSERT_TRUE(indexed.ok) << indexed.error;
        EXPECT_EQ(indexed.colorType, 3);
        EXPECT_EQ(indexed.bitDepth, c.indexedBitDepth);
        EXPECT_EQ(indexed.paletteSize, c.paletteSize);
        EXPECT_EQ(indexed.transparencyCount, c.transparencyCount);
        // The indexed decode must equal the source except that transparent pixels read back as all
        // zero.
        EXPECT_EQ(indexed.rgba, withTransparentMerged(c.image.pixels));
        expectValidFile(indexedFile, folder, std::string(c.name) + "-indexed.png");
    }
}

TEST(PngEncoder, IndexedRefusals) {
    // 257 distinct opaque colours: one over the limit.
    const OwnedPixels tooMany = makeImage(257, 1, [](int x, int) { return Color{uint8_t(x), uint8_t(x >> 8), 0, 255}; });
    std::string message;
    EXPECT_TRUE(encodeIndexedPng(tooMany.view(), &message).empty());
    EXPECT_EQ(message, "More than 256 colors. Turn on a palette or a color limit.");
    // With nullptr for the message, the refusal must still return an empty result.
    EXPECT_TRUE(encodeIndexedPng(tooMany.view(), nullptr).empty());

    // An Rgb8 image and a null pixel pointer are both refused with the same message. The RGBA
    // encoder and the filter step also return empty for them.
    OwnedImage rgb = ImageOps::generateColor(2, 2, Color{1, 2, 3, 255});
    ImageOps::convert(rgb.image, PixelFormat::Rgb8);
    const Image noPixels{nullptr, 4, 4, 1, PixelFormat::Rgba8};
    for (const Image& bad : {rgb.image, noPixels}) {
        message.clear();
        EXPECT_TRUE(encodeIndexedPng(bad, &message).empty());
        EXPECT_EQ(message, "The image has no pixels to write.");
        EXPECT_TRUE(encodePngRgba(bad).empty());
        EXPECT_TRUE(filterScanlines(bad).empty());
    }
}

// The palette is sorted by alpha, lowest first, and by first appearance within each alpha. Both
// alpha-0 pixels share the zero entry at index 0. The two 128s come next, then the two opaque
// colours, so pixel 0 (alpha 255, seen first) gets index 3.
TEST(PngEncoder, PaletteOrderIsByAlphaThenFirstSeen) {
    const Color seq[] = {{5, 5, 5, 255}, {1, 1, 1, 128}, {9, 9, 9, 0}, {7, 7, 7, 255}, {2, 2, 2, 128}, {3, 3, 3, 0}};
    const OwnedPixels image = makeImage(6, 1, [&](int x, int) { return seq[x]; });
    IndexedImage indexed;
    ASSERT_TRUE(buildIndexedPalette(image.view(), indexed));
    // Packs red into the low byte and alpha into the high byte, so the alpha-0 entry packs to 0.
    auto pack = [](Color c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24; };
    const std::vector<uint32_t> expected = {0u, pack(seq[1]), pack(seq[4]), pack(seq[0]), pack(seq[3])};
    EXPECT_EQ(indexed.colors, expected);
    EXPECT_EQ(indexed.indices, (std::vector<uint8_t>{3, 1, 0, 4, 2, 0}));
}

// The filter rule written out plainly, to check the fast one against.
std::vector<uint8_t> referenceFilter(const OwnedPixels& image) {
    // For each row, all five PNG filter types are tried with a four-byte pixel step. A missing
    // left neighbour or row above counts as zero. The cost is the sum of the bytes read as signed
    // values (b < 128 counts as b, otherwise as 256 − b). The strict < keeps the lowest-numbered
    // filter on a tie, and the chosen type byte is put in front of the row.
    const size_t rowBytes = size_t(image.width) * 4;
    std::vector<uint8_t> out;
    std::vector<uint8_t> zero(rowBytes, 0);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = &image.pixels[size_t(y) * rowBytes];
        const uint8_t* up = y ? row - rowBytes : zero.data();
        std::vector<uint8_t> best;
        long bestCost = -1;
        for (int f = 0; f < 5; ++f) {
            std::vector<uint8_t> cand(rowBytes);
            long cost = 0;
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= 4 ? row[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
                int predicted = 0;
                if (f == 1) predicted = a;
                if (f == 2) predicted = b;
                // The Average prediction floors the sum halved, for example (3 + 4)/2 = 3.
                if (f == 3) predicted = (a + b) / 2;
                if (f == 4) {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    // On a Paeth tie the left byte wins over the one above, and that one over the
                    // upper-left.
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                cand[i] = uint8_t(row[i] - predicted);
                cost += cand[i] < 128 ? cand[i] : 256 - cand[i];
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = cand;
                best.insert(best.begin(), uint8_t(f));
            }
        }
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

TEST(PngEncoder, FilterChoiceFollowsTheSmallestSignedSum) {
    const OwnedPixels images[] = {
        noiseImage(1, 1, 1),
        noiseImage(13, 9, 2),
        makeImage(33, 17, [](int x, int y) { return Color{uint8_t(x * 7), uint8_t(y * 9), uint8_t(x * y), 255}; }),
        makeImage(8, 8, [](int x, int y) { return Color{uint8_t(y * 30), uint8_t(y * 30), 0, 255}; }),
        makeImage(8, 8, [](int x, int) { return Color{uint8_t(x * 30), 0, uint8_t(x * 3), uint8_t(255 - x)}; }),
    };
    for (const OwnedPixels& image : images) {
        const std::vector<uint8_t> rows = filterScanlines(image.view());
        EXPECT_EQ(rows, referenceFilter(image)) << image.width << "x" << image.height;
        // On the first row Up ties with None and Paeth with Sub.
        EXPECT_TRUE(rows[0] == 0 || rows[0] == 1 || rows[0] == 3);
    }
    // In a 1×1 image every predictor is 0, so all five costs are equal and the tie goes to filter
    // 0 (None).
    EXPECT_EQ(filterScanlines(noiseImage(1, 1, 5).view())[0], 0);
}

TEST(PngEncoder, ZlibStreamAndChunkFraming) {
    const std::string text = "the quick brown fox jumps over the lazy dog, again and again and again";
    const std::vector<uint8_t> input(text.begin(), text.end());
    const std::vector<uint8_t> stream = zlibCompress(input);
    // A zlib stream needs at least a 2-byte header and a 4-byte Adler-32 checksum.
    ASSERT_GT(stream.size(), 6u);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], 0x9C);
    // libdeflate's zlib reader checks the header and the Adler-32 too.
    auto inflate = [](const std::vector<uint8_t>& zlib, size_t size) {
        // The buffer is one byte larger than the expected size. A stream that inflates to too much
        // then shows up as a size mismatch, not as a silent cut.
        std::vector<uint8_t> back(size + 1);
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        size_t got = 0;
        const auto rc = libdeflate_zlib_decompress(d, zlib.data(), zlib.size(), back.data(), back.size(), &got);
        libdeflate_free_decompressor(d);
        // On failure the bytes are dropped, so the comparison reports the failure flag.
        back.resize(rc == LIBDEFLATE_SUCCESS ? got : 0);
        return std::make_pair(rc == LIBDEFLATE_SUCCESS, back);
    };
    EXPECT_EQ(inflate(stream, input.size()), std::make_pair(true, input));
    // Empty input must still produce a valid zlib stream that inflates to nothing.
    EXPECT_EQ(inflate(zlibCompress(std::vector<uint8_t>{}), 0), std::make_pair(true, std::vector<uint8_t>{}));

    std::vector<uint8_t> chunk;
    writePngChunk(chunk, "IEND", nullptr, 0);
    // An empty chunk is four zero length bytes, the type, then the CRC computed over the type
    // alone.
    EXPECT_EQ(chunk, (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

// The rows inside a true-colour file's IDAT, inflated.
std::vector<uint8_t> idatRows(const std::vector<uint8_t>& png, size_t rowsSize, uint8_t header[2]) {
    // Signature, IHDR (25 bytes): the single IDAT follows.
    const size_t at = 8 + 25;
    // Chunk lengths are big-endian. The test relies on the whole stream sitting in this one IDAT.
    const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    EXPECT_EQ(std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8), "IDAT");
    const uint8_t* stream = png.data() + at + 8;
    header[0] = stream[0];
    header[1] = stream[1];
    std::vector<uint8_t> rows(rowsSize);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    // With a null size output, libdeflate succeeds only when the output fills the buffer exactly,
    // so success proves the row byte count.
    const auto rc = libdeflate_zlib_decompress(d, stream, length, rows.data(), rows.size(), nullptr);
    libdeflate_free_decompressor(d);
    EXPECT_EQ(rc, LIBDEFLATE_SUCCESS);
    return rows;
}

// A file of at most 256 colours (a palette or dither result) goes out with
// every row unfiltered, which compresses such images smaller and faster;
// any other with the heuristic's filters. The stream's header names the
// level written, and the pixels read back the same either way.
TEST(PngEncoder, FewColoursGoUnfilteredOthersByTheHeuristic) {
    struct Case {
        const char* name;
        OwnedPixels image;
        bool unfiltered;
    };
    // 32 reds times 8 greens gives exactly 256 colours. In the 257-colour case, x=256 differs from
    // x=0 only in green.
    const Case cases[] = {
        {"256 colours", makeImage(32, 24, [](int x, int y) { return Color{uint8_t(x * 8), uint8_t(y % 8 * 32), 0, 255}; }),
         true},
        {"two colours", makeImage(9, 7, [](int x, int y) { return (x + y) % 2 ? Color{255, 0, 0, 255} : Color{0, 0, 255, 128}; }),
         true},
        {"257 colours", makeImage(257, 3, [](int x, int) { return Color{uint8_t(x), uint8_t(x / 256), 7, 255}; }), false},
        {"noise", noiseImage(40, 11, 3), false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = encodePngRgba(c.image.view());
        // Each stored row carries one filter-type byte in front, so a width of 9 gives 37 bytes.
        const size_t rowBytes = size_t(c.image.width) * 4 + 1;
        uint8_t header[2] = {};
        const std::vector<uint8_t> rows = idatRows(file, rowBytes * size_t(c.image.height), header);
        std::vector<uint8_t> expected = referenceFilter(c.image);
        // An unfiltered expectation is filter byte 0 followed by the raw row. Source rows are
        // rowBytes − 1 bytes apart.
        if (c.unfiltered)
            for (int y = 0; y < c.image.height; ++y) {
                expected[size_t(y) * rowBytes] = 0;
                std::memcpy(&expected[size_t(y) * rowBytes + 1], &c.image.pixels[size_t(y) * (rowBytes - 1)],
                            rowBytes - 1);
            }
        EXPECT_EQ(rows, expected) << c.name;
        // FLEVEL 1 ("fast") for level 2, and a header that is a multiple of 31.
        EXPECT_EQ(header[0], 0x78) << c.name;
        // FLEVEL is the top two bits of the second header byte, mapped from
        // pngFileCompressionLevel as the test expects.
        EXPECT_EQ(header[1] >> 6, pngFileCompressionLevel < 2 ? 0 : pngFileCompressionLevel < 6 ? 1 : 2) << c.name;
        // The header is checked as a 16-bit number. For example, 0x789C is 30876 = 31 × 996.
        EXPECT_EQ((header[0] * 256 + header[1]) % 31, 0) << c.name;
        const auto back = decodePng(file);
        ASSERT_TRUE(back.ok) << c.name << ": " << back.error;
        EXPECT_EQ(back.rgba, c.image.pixels) << c.name;
    }
}

TEST(PngEncoder, SavePngConvertsACopyAndWritesAtomically) {
    TempFolder folder;
    OwnedImage rgb = ImageOps::generateColor(3, 2, Color{200, 100, 50, 255});
    ImageOps::convert(rgb.image, PixelFormat::Rgb8);
    const std::string path = (folder / "out.png").string();
    // savePng accepts an Rgb8 image, but the caller's image must keep its format, and the file
    // must decode as six opaque RGBA pixels.
    ASSERT_TRUE(savePng(rgb.image, path));
    EXPECT_EQ(rgb.image.format, PixelFormat::Rgb8);
    const auto decoded = decodePng([&] {
        const std::string bytes = TestSupport::readBytes(path);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }());
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.rgba, (std::vector<uint8_t>{200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255,
                                                   200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255}));
    EXPECT_TRUE(TestSupport::pngcheckPasses(path));

    // A default Image has nothing to write, so the save is refused.
    EXPECT_FALSE(savePng(Image{}, path));
    // A failed write keeps the old file and leaves nothing else behind.
    const std::string before = TestSupport::readBytes(path);
    {
        // The hook answers true only at the Write step, which makes that save fail. It is held by
        // a scoped object inside these braces.
        ProcessState::Scoped fault(SafeFileFaults::setHook, [](SafeFileFaults::Step s, const std::filesystem::path&) {
            return s == SafeFileFaults::Step::Write;
        });
        EXPECT_FALSE(savePng(noiseImage(4, 4, 3).view(), path));
    }
    EXPECT_EQ(TestSupport::readBytes(path), before);
    // Only the original file remains in the folder, with no leftover temporary file.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.png"});
}

}  // namespace
