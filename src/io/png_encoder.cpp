/*
 * Turns 8-bit RGBA images into PNG bytes. The true-colour path fills one PixelMemory buffer with
 * filtered rows and compresses it in zlibStream with libdeflate. writePngStream then wraps the
 * stream in chunks. Rows are all unfiltered when hasFewColors finds at most 256 values, and
 * otherwise each row gets the cheapest filter by filterCosts. The palette path builds its colour
 * table with buildIndexedPalette and packs indices at the smallest bit depth. It then adds PLTE
 * and tRNS. ColorTable is the 256-entry hash used by both the palette builder and the colour
 * count. Failures, bad_alloc included, come back as an empty vector.
 */
#include "io/png_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include <libdeflate.h>

#include "io/safe_file.h"
#include "platform/image_limits.h"
#include "platform/owned_image.h"
#include "platform/pixel_memory.h"
#include "platform/text.h"

namespace {

// PNG colour type numbers, written into IHDR byte 9.
constexpr int colorTypeTrueColorAlpha = 6;
constexpr int colorTypePalette = 3;
// Largest length a PNG chunk may declare, 2^31 - 1. The whole stream goes into one IDAT, so a
// longer stream is refused rather than split.
constexpr size_t maxChunkLength = 0x7FFFFFFF;

// Pixel buffers from PixelMemory::allocatePixels go back through releasePixels when the unique_ptr
// leaves scope, including when a bad_alloc is thrown.
struct PixelFree {
    void operator()(uint8_t* p) const { PixelMemory::releasePixels(p); }
};
using PixelBuffer = std::unique_ptr<uint8_t, PixelFree>;

// PNG and zlib store integers most significant byte first, so 0x0000001D appends 00 1D as its last
// two of four bytes.
void appendBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), bytes, bytes + 4);
}

// Picks whichever of a, b or c is closest to a + b - c, preferring a and then b on ties. Example:
// a=10, b=20, c=12 predicts 18, with distances 8, 2 and 6, so it returns b=20.
inline uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return uint8_t(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// One filtered byte of each filter, from unfiltered bytes only: a = left,
// b = above, c = above-left.
inline uint8_t filtered(int type, uint8_t x, uint8_t a, uint8_t b, uint8_t c) {
    // Types 0-4 are None, Sub, Up, Average and Paeth. The subtraction wraps modulo 256, the same
    // way the decoder adds the prediction back.
    switch (type) {
        case 1: return uint8_t(x - a);
        case 2: return uint8_t(x - b);
        case 3: return uint8_t(x - ((a + b) >> 1));
        case 4: return uint8_t(x - paeth(a, b, c));
        default: return x;
    }
}

// The absolute value of the byte read as signed: the PNG filter heuristic.
inline uint32_t byteCost(uint8_t d) { return uint32_t(std::abs(int(int8_t(d)))); }

// The cost of each of the five filters on one row, without writing any of
// them. `above` is the unfiltered row above, all zeros for the first row.
// The pixel left of the first one, and the one above-left, count as zero.
// Each loop reads only unfiltered bytes, so it has no carried dependency
// and vectorises.
void filterCosts(const uint8_t* row, const uint8_t* above, size_t n, uint32_t cost[5]) {
    // Four bytes per RGBA8 pixel, so the left neighbour of byte i is byte i - 4.
    constexpr size_t bpp = 4;
    uint32_t none = 0, sub = 0, up = 0, average = 0, paethCost = 0;
    // For the first pixel a and c are zero. Sub then costs the same as None, Up and Paeth both
    // subtract b, and Average subtracts b/2. Example: x=100 with b=60 costs 40 for Up and 70 for
    // Average.
    for (size_t i = 0; i < bpp && i < n; ++i) {
        none += byteCost(row[i]);
        sub += byteCost(row[i]);
        up += byteCost(uint8_t(row[i] - above[i]));
        average += byteCost(uint8_t(row[i] - (above[i] >> 1)));
        paethCost += byteCost(uint8_t(row[i] - above[i]));  // Paeth of (0, b, 0) predicts b
    }
    for (size_t i = bpp; i < n; ++i) {
        const uint8_t x = row[i], a = row[i - bpp], b = above[i], c = above[i - bpp];
        none += byteCost(x);
        sub += byteCost(uint8_t(x - a));
        up += byteCost(uint8_t(x - b));
        average += byteCost(uint8_t(x - ((a + b) >> 1)));
        paethCost += byteCost(uint8_t(x - paeth(a, b, c)));
    }
    cost[0] = none;
    cost[1] = sub;
    cost[2] = up;
    cost[3] = average;
    cost[4] = paethCost;
}

// Uses the same zero left and above-left values for the first pixel as filterCosts, so the row
// written matches the cost that chose its filter.
void writeFiltered(int type, const uint8_t* row, const uint8_t* above, size_t n, uint8_t* out) {
    constexpr size_t bpp = 4;
    for (size_t i = 0; i < bpp && i < n; ++i) out[i] = filtered(type, row[i], 0, above[i], 0);
    for (size_t i = bpp; i < n; ++i) out[i] = filtered(type, row[i], row[i - bpp], above[i], above[i - bpp]);
}

// The filter type of the smallest cost; the lower number on ties.
int cheapestFilter(const uint32_t cost[5]) {
    // Strict less-than keeps the earlier filter on ties: costs {5, 3, 3, 9, 4} choose Sub (1).
    int best = 0;
    for (int f = 1; f < 5; ++f)
        if (cost[f] < cost[best]) best = f;
    return best;
}

// Filtered scanlines of an RGBA8 image into `out`, (width x 4 + 1) x height
// bytes: each row led by its filter type, either the cheapest by the
// heuristic or None for all.
void filterInto(const Image& image, bool noneOnly, uint8_t* out) {
    // Each output row is rowBytes + 1 long for its leading filter byte. Width 3 gives 12 pixel
    // bytes and 13 output bytes per row.
    const size_t rowBytes = size_t(image.width) * 4;
    // The row above the first row counts as all zeros for every filter.
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* pixels = static_cast<const uint8_t*>(image.data);
    for (size_t y = 0; y < size_t(image.height); ++y) {
        const uint8_t* row = pixels + y * rowBytes;
        const uint8_t* above = y == 0 ? zeros.data() : row - rowBytes;
        uint8_t* target = out + y * (rowBytes + 1);
        int type = 0;
        if (!noneOnly) {
            uint32_t cost[5];
            filterCosts(row, above, rowBytes, cost);
            type = cheapestFilter(cost);
        }
        target[0] = uint8_t(type);
        // Type 0 is a plain copy and skips the per-byte switch.
        if (type == 0) std::memcpy(target + 1, row, rowBytes);
        else writeFiltered(type, row, above, rowBytes, target + 1);
    }
}

// Index of `color` in a table of at most 256 colours, added when new; -1
// when a 257th colour arrives. Open addressing over 1024 slots.
class ColorTable {
public:
    // -1 marks an empty slot. Entries are never removed, so probing can stop at the first empty
    // slot.
    ColorTable() { std::fill(std::begin(index_), std::end(index_), int16_t(-1)); }

    // Looks up and inserts in one call. The caller's colors vector holds the entries in first-seen
    // order, and index_ maps a slot to a position in it. The same vector must therefore be passed
    // on every call to one table.
    int find(uint32_t color, std::vector<uint32_t>& colors) {
        // The shift keeps the top 10 bits of the 32-bit product, a slot in 0..1023.
        uint32_t slot = (color * 2654435761u) >> 22;
        for (;;) {
            const int16_t at = index_[slot];
            if (at < 0) break;
            if (colors[size_t(at)] == color) return at;
            // Probing wraps at 1024. With at most 256 entries in 1024 slots an empty slot is
            // always reached.
            slot = (slot + 1) & 1023u;
        }
        // The 257th distinct colour is refused without being stored, so the table never holds more
        // than 256 entries.
        if (colors.size() >= 256) return -1;
        index_[slot] = int16_t(colors.size());
        colors.push_back(color);
        return int(colors.size() - 1);
    }

private:
    int16_t index_[1024];
};

// Each row is led by filter byte 0. The vector starts zeroed so the shifts below can OR into it,
// and unused low bits of a row's last byte stay 0.
std::vector<uint8_t> packIndexedRows(const IndexedImage& indexed, int width, int height, int bitDepth) {
    // Bytes per row round up: width 5 at depth 2 is (10 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (size_t(bitDepth) * size_t(width) + 7) / 8;
    std::vector<uint8_t> rows((rowBytes + 1) * size_t(height), 0);
    const int perByte = 8 / bitDepth;
    for (int y = 0; y < height; ++y) {
        uint8_t* out = rows.data() + size_t(y) * (rowBytes + 1);
        out[0] = 0;  // palette rows are never filtered
        const uint8_t* in = indexed.indices.data() + size_t(y) * size_t(width);
        if (bitDepth == 8) {
            std::memcpy(out + 1, in, size_t(width));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel takes the highest bits. At depth 2, x = 0..3 shift by 6, 4, 2 and
            // 0, and x = 5 goes into byte 1 at shift 4.
            const int shift = 8 - bitDepth * (x % perByte + 1);
            out[1 + size_t(x / perByte)] |= uint8_t(in[x] << shift);
        }
    }
    return rows;
}

// A zlib stream of `data` at a DEFLATE level, its header announcing the
// level. Large buffers come from PixelMemory: fresh small pages cost more
// to touch than the compressor takes to fill them.
std::vector<uint8_t> zlibStream(const uint8_t* data, size_t size, int level) {
    // A null pointer with a non-zero size is refused before anything is allocated.
    if (!data && size > 0) return {};
    // Each call makes its own compressor, so calls share no state. It is freed after the try
    // block.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (!compressor) return {};
    std::vector<uint8_t> out;
    try {
        // The worst-case compressed size, so the single compress call has room for any input.
        const size_t bound = libdeflate_deflate_compress_bound(compressor, size);
        const PixelBuffer deflated(static_cast<uint8_t*>(PixelMemory::allocatePixels(bound)));
        const size_t written =
            deflated ? libdeflate_deflate_compress(compressor, data, size, deflated.get(), bound) : 0;
        if (written > 0) {
            out.reserve(written + 6);
            // FLEVEL 0 fastest, 1 fast, 2 default (0x78 0x9C), 3 slowest; the
            // check bits make the pair a multiple of 31.
            const unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
            const unsigned header = 0x7800u | flevel << 6;
            out.push_back(0x78);
            // Level 6 gives 0x7880, whose remainder mod 31 is 3, so 28 is added and the byte is
            // 0x9C. pngFileCompressionLevel 2 gives FLEVEL 1: 0x7840 mod 31 is 1, so the byte is
            // 0x5E.
            out.push_back(uint8_t((header | (31 - header % 31) % 31) & 0xFF));
            out.insert(out.end(), deflated.get(), deflated.get() + written);
            // The zlib trailer is the Adler-32 of the uncompressed input, starting from 1, stored
            // big-endian.
            appendBigEndian32(out, libdeflate_adler32(1, data, size));
        }
    } catch (const std::bad_alloc&) {
        // A failed reserve or insert may leave a partly built stream. Clearing it gives callers
        // the empty result they test for.
        out.clear();
    }
    libdeflate_free_compressor(compressor);
    return out;
}

// True when the image has at most 256 distinct RGBA values: dithered and
// palette images. Their rows compress best unfiltered (the same few pixel
// patterns repeat, and a filter turns them into many); stops at the 257th.
bool hasFewColors(const Image& image) {
    auto table = std::make_unique<ColorTable>();
    std::vector<uint32_t> seen;
    seen.reserve(256);
    const uint32_t* px = static_cast<const uint32_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    uint32_t last = 0;
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t color = px[i];
        // A run of one colour skips the hash lookup. last is only compared once any is set, so a
        // first pixel of value 0 is still counted.
        if (any && color == last) continue;
        // The scan ends at the 257th distinct value instead of reading the rest of the image.
        if (table->find(color, seen) < 0) return false;
        last = color;
        any = true;
    }
    return true;
}

}  // namespace

// Works in two passes. The first maps every pixel to a first-seen index through ColorTable. The
// second sorts the colours by alpha and rewrites the indices through remap.
bool buildIndexedPalette(const Image& image, IndexedImage& out) {
    // Cleared first, so a false return never leaves the previous image's colours. indices may
    // still be partly filled then.
    out.colors.clear();
    out.indices.clear();
    if (!hasRgba8Pixels(image)) return false;
    const size_t count = size_t(image.width) * size_t(image.height);
    out.indices.resize(count);
    std::vector<uint32_t> seen;
    seen.reserve(256);
    auto table = std::make_unique<ColorTable>();
    const uint8_t* px = static_cast<const uint8_t*>(image.data);
    uint32_t lastColor = 0;
    int lastIndex = -1;
    for (size_t i = 0; i < count; ++i, px += 4) {
        // Bytes R, G, B, A become bits 0-7 up to 24-31, the IndexedImage packing.
        uint32_t color = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
        // Every alpha-0 pixel becomes colour 0, so invisible pixels with different RGB share one
        // entry.
        if (px[3] == 0) color = 0;
        // lastIndex < 0 marks the first pixel. After it, a run of equal colours reuses the
        // previous index.
        if (lastIndex < 0 || color != lastColor) {
            lastIndex = table->find(color, seen);
            if (lastIndex < 0) return false;
            lastColor = color;
        }
        out.indices[i] = uint8_t(lastIndex);
    }
    // Stable order by alpha, so the entries that need tRNS come first.
    std::vector<uint8_t> order(seen.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint8_t(i);
    // Example: seen = {opaque red, transparent 0, half-alpha blue} sorts to order {1, 2, 0}.
    std::stable_sort(order.begin(), order.end(), [&](uint8_t a, uint8_t b) { return (seen[a] >> 24) < (seen[b] >> 24); });
    uint8_t remap[256] = {};
    out.colors.resize(seen.size());
    for (size_t position = 0; position < order.size(); ++position) {
        out.colors[position] = seen[order[position]];
        // remap goes from first-seen index to sorted position. With order {1, 2, 0}, remap is {2,
        // 0, 1}.
        remap[order[position]] = uint8_t(position);
    }
    for (uint8_t& index : out.indices) index = remap[index];
    return true;
}

std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size) {
    return zlibStream(data, size, pngCompressionLevel);
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& input) {
    return zlibCompress(input.data(), input.size());
}

// Unlike encodePngRgba, this never forces None for few-colour images.
std::vector<uint8_t> filterScanlines(const Image& image) {
    if (!hasRgba8Pixels(image)) return {};
    std::vector<uint8_t> out((size_t(image.width) * 4 + 1) * size_t(image.height));
    filterInto(image, false, out.data());
    return out;
}

// The CRC covers the type and the data but not the length, so it runs from typeAt over length + 4
// bytes.
void writePngChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length) {
    appendBigEndian32(out, uint32_t(length));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (length > 0) out.insert(out.end(), data, data + length);
    const uint32_t crc = libdeflate_crc32(0, out.data() + typeAt, length + 4);
    appendBigEndian32(out, crc);
}

namespace {

// Chunk order is fixed: IHDR, then PLTE before tRNS, both before IDAT, and IEND last. An empty
// stream means compression failed and gives an empty result.
std::vector<uint8_t> writePngStream(int width, int height, int bitDepth, int colorType,
                                    const std::vector<uint8_t>& palette, const std::vector<uint8_t>& transparency,
                                    const std::vector<uint8_t>& stream) {
    if (stream.empty() || stream.size() > maxChunkLength) return {};
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> out;
    // Each chunk adds 12 bytes of length, type and CRC around its data. IHDR carries 13 data
    // bytes.
    out.reserve(sizeof signature + (12 + 13) + (12 + palette.size()) + (12 + transparency.size()) +
                (12 + stream.size()) + 12 + 64);
    out.insert(out.end(), signature, signature + sizeof signature);
    uint8_t header[13];
    for (int i = 0; i < 4; ++i) {
        // Width and height go big-endian into header bytes 0-3 and 4-7.
        header[i] = uint8_t(uint32_t(width) >> (24 - 8 * i));
        header[4 + i] = uint8_t(uint32_t(height) >> (24 - 8 * i));
    }
    header[8] = uint8_t(bitDepth);
    header[9] = uint8_t(colorType);
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    writePngChunk(out, "IHDR", header, sizeof header);
    if (!palette.empty()) writePngChunk(out, "PLTE", palette.data(), palette.size());
    if (!transparency.empty()) writePngChunk(out, "tRNS", transparency.data(), transparency.size());
    writePngChunk(out, "IDAT", stream.data(), stream.size());
    writePngChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

std::vector<uint8_t> writePng(int width, int height, int bitDepth, int colorType, const std::vector<uint8_t>& palette,
                              const std::vector<uint8_t>& transparency, const std::vector<uint8_t>& scanlines) {
    try {
        // A bad_alloc from compression or from the output vector becomes an empty result.
        return writePngStream(width, height, bitDepth, colorType, palette, transparency, zlibCompress(scanlines));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::vector<uint8_t> encodePngRgba(const Image& image) {
    if (!hasRgba8Pixels(image)) return {};
    try {
        // The same layout as filterScanlines, but held in a PixelMemory buffer that PixelBuffer
        // frees.
        const size_t bytes = (size_t(image.width) * 4 + 1) * size_t(image.height);
        const PixelBuffer rows(static_cast<uint8_t*>(PixelMemory::allocatePixels(bytes)));
        if (!rows) return {};
        filterInto(image, hasFewColors(image), rows.get());
        return writePngStream(image.width, image.height, 8, colorTypeTrueColorAlpha, {}, {},
                              zlibStream(rows.get(), bytes, pngFileCompressionLevel));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::vector<uint8_t> encodeIndexedPng(const Image& image, std::string* message) {
    auto fail = [&](const char* text) {
        if (message) *message = tr(text);
        return std::vector<uint8_t>{};
    };
    if (!hasRgba8Pixels(image)) return fail("The image has no pixels to write.");
    try {
        IndexedImage indexed;
        if (!buildIndexedPalette(image, indexed)) return fail("More than 256 colors. Turn on a palette or a color limit.");
        const size_t n = indexed.colors.size();
        // The smallest depth that holds the palette: 3 colours need 2 bits, 17 colours need 8.
        const int bitDepth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> transparency;
        palette.reserve(n * 3);
        for (const uint32_t color : indexed.colors) {
            palette.push_back(uint8_t(color));
            palette.push_back(uint8_t(color >> 8));
            palette.push_back(uint8_t(color >> 16));
            // tRNS entries match palette entries by position, so only a leading run can be listed.
            // The alpha sort puts every non-opaque colour first, and the opaque ones after them
            // need no entry. Example: alphas {0, 128, 255} give tRNS {0, 128}.
            if ((color >> 24) != 255) transparency.push_back(uint8_t(color >> 24));
        }
        const std::vector<uint8_t> rows = packIndexedRows(indexed, image.width, image.height, bitDepth);
        return writePngStream(image.width, image.height, bitDepth, colorTypePalette, palette, transparency,
                              zlibStream(rows.data(), rows.size(), pngFileCompressionLevel));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

WriteResult savePng(const Image& image, const std::string& path) {
    // A null image writes nothing. Other layouts are converted on a copy by copyAsRgba8.
    if (!image.data) return writeNotTried;
    std::vector<uint8_t> bytes;
    if (hasRgba8Pixels(image)) {
        bytes = encodePngRgba(image);
    } else {
        bytes = encodePngRgba(copyAsRgba8(image).image);
    }
    // An encoding failure returns writeNotTried before any file is touched.
    if (bytes.empty()) return writeNotTried;
    return writeFileAtomic(path, bytes);
}
