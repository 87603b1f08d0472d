/*
 * Writes a GIF in which every pixel keeps its exact RGB value. collectGifFramePalette gathers each
 * frame's distinct colours. encodeGifExactPalette merges these into one global table when the
 * union, plus a slot for transparency, fits in 256 entries, and otherwise writes a local table for
 * each frame. Each frame is turned into palette indices through a ColorIndexMap and compressed by
 * writeLzw, which applies the scale as it goes. Transparent pixels always take index 0 and real
 * colours move up by one. The maps, the LZW scratch and the index buffer are allocated once per
 * call and reused for every frame.
 */
#include "io/gif_exact_encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "io/gif_format.h"
#include "platform/image_limits.h"

namespace {

// RGB to palette index, open addressing; room for far more than 257 colours.
class ColorIndexMap {
public:
    // Every stored key has the occupied bit set, so a zero key marks a free slot even though pure
    // black has rgb 0.
    ColorIndexMap() { std::memset(keys_, 0, sizeof keys_); }

    // -1 when absent.
    int find(uint32_t rgb) const {
        const uint32_t key = rgb | occupied;
        // Uses linear probing that wraps through the mask. Every caller here inserts at most 256
        // colours into 1024 slots, so a free slot always ends the search.
        for (uint32_t slot = slotOf(rgb);; slot = (slot + 1) & mask) {
            if (keys_[slot] == key) return values_[slot];
            if (keys_[slot] == 0) return -1;
        }
    }

    // Adds a colour that is not present yet; the caller keeps the count
    // below the capacity.
    void insert(uint32_t rgb, int index) {
        uint32_t slot = slotOf(rgb);
        while (keys_[slot] != 0) slot = (slot + 1) & mask;
        keys_[slot] = rgb | occupied;
        values_[slot] = uint16_t(index);
    }

private:
    static constexpr uint32_t slotCount = 1024;
    static constexpr uint32_t mask = slotCount - 1;
    static constexpr uint32_t occupied = 0x1000000;
    // Multiplicative hashing: the top 10 bits of the 32-bit product give a slot from 0 to 1023.
    static uint32_t slotOf(uint32_t rgb) { return (rgb * 2654435761u) >> 22; }

    uint32_t keys_[slotCount];
    uint16_t values_[slotCount];
};

// Packs the channels into the same R | G << 8 | B << 16 layout that GifFramePalette stores.
inline uint32_t rgbOf(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

// Smallest bits >= 1 with 2^bits >= max(entries, 2).
int tableBits(int entries) {
    // Examples: 1 entry gives 1 bit, 3 entries give 2 bits, 6 give 3 and 256 give 8. Callers never
    // pass more than 256 entries.
    int bits = 1;
    while ((1 << bits) < std::max(entries, 2)) ++bits;
    return bits;
}

void appendColorTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& colors, bool transparentFirst,
                      int bits) {
    const size_t start = out.size();
    // Index 0 becomes a black entry that the graphic control block marks as transparent.
    if (transparentFirst) out.insert(out.end(), 3, 0);
    for (uint32_t c : colors) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
    }
    // Pads with black up to 2^bits entries. For example, 5 colours plus the transparent slot need
    // 3 bits, so the table is 24 bytes and its last two entries are padding.
    out.resize(start + size_t(3) * (size_t(1) << bits), 0);
}

// Palette indices of one frame: colours found through `map`, shifted by one
// when index 0 is the transparent entry. False when a colour is missing or a
// transparent pixel has no entry to go to.
bool indexFrame(const Image& frame, const ColorIndexMap& map, bool transparentFirst, std::vector<uint8_t>& indices) {
    const size_t count = size_t(frame.width) * size_t(frame.height);
    indices.resize(count);
    const auto* p = static_cast<const uint8_t*>(frame.data);
    const int shift = transparentFirst ? 1 : 0;
    // No packed RGB value reaches the top byte, so the first opaque pixel always looks up its
    // colour. Later pixels in a run of the same colour reuse the last index.
    uint32_t lastRgb = 0xFFFFFFFF;
    int lastIndex = 0;
    for (size_t i = 0; i < count; ++i, p += 4) {
        if (p[3] < GifExact::alphaThreshold) {
            // A transparent pixel fails the frame when its table has no index 0 slot set aside.
            if (!transparentFirst) return false;
            indices[i] = 0;
            continue;
        }
        const uint32_t rgb = rgbOf(p);
        if (rgb != lastRgb) {
            const int found = map.find(rgb);
            if (found < 0) return false;
            lastRgb = rgb;
            lastIndex = found + shift;
        }
        indices[i] = uint8_t(lastIndex);
    }
    return true;
}

// What writeLzw reuses from frame to frame: the string table and one
// scaled row of indices.
struct LzwScratch {
    // The 32 KB string table lives in scratch that is allocated once and reset by writeLzw for
    // each frame.
    GifFormat::LzwTable table;
    std::vector<uint8_t> scaledRow;
};

// GIF89a LZW of the indices, each source row repeated `scale` times and each
// index `scale` times within a row, so the scaled frame is never stored.
void writeLzw(std::vector<uint8_t>& out, const std::vector<uint8_t>& indices, int width, int height, int scale,
              int minCodeSize, LzwScratch& scratch) {
    GifFormat::LzwTable& table = scratch.table;
    std::vector<uint8_t>& scaledRow = scratch.scaledRow;
    // The minimum code size byte comes before the data sub-blocks.
    out.push_back(uint8_t(minCodeSize));
    GifFormat::CodeWriter writer(out);
    // For example, minCodeSize 2 gives clear code 4, end code 5, first free code 6 and a starting
    // width of 3 bits.
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    uint32_t nextCode = clearCode + 2;
    int codeWidth = minCodeSize + 1;
    writer.put(clearCode, codeWidth);
    table.clear();

    const size_t scaledWidth = size_t(width) * size_t(scale);
    scaledRow.resize(scaledWidth);
    // −1 means no string has started; this is only true before the first pixel.
    int32_t pending = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = indices.data() + size_t(y) * size_t(width);
        if (scale > 1) {
            // Each source row is widened once, for example a, b, c at scale 2 becomes a, a, b, b,
            // c, c. The repeat loop then sends that row `scale` times.
            for (int x = 0; x < width; ++x) std::memset(&scaledRow[size_t(x) * size_t(scale)], row[x], size_t(scale));
            row = scaledRow.data();
        }
        // The LZW string carries on across row ends and repeated rows, so one string can span
        // several rows.
        for (int repeat = 0; repeat < scale; ++repeat) {
            for (size_t x = 0; x < scaledWidth; ++x) {
                const int32_t index = row[x];
                if (pending < 0) {
                    pending = index;
                    continue;
                }
                const int found = table.find(uint32_t(pending), uint32_t(index));
                if (found >= 0) {
                    pending = found;
                    continue;
                }
                writer.put(uint32_t(pending), codeWidth);
                // Code 4096 does not fit in 12 bits, so the table is cleared and a clear code is
                // sent at the current width, which is 12 at that point.
                if (nextCode == GifFormat::maxCodes) {
                    writer.put(clearCode, codeWidth);
                    table.clear();
                    nextCode = clearCode + 2;
                    codeWidth = minCodeSize + 1;
                } else {
                    table.insert(uint32_t(pending), uint32_t(index), nextCode);
                    // The width grows right after code 2^codeWidth is assigned. With minCodeSize
                    // 2, the width goes from 3 to 4 once code 8 exists, and it stops growing at
                    // 12.
                    if (nextCode == (1u << codeWidth) && codeWidth < 12) ++codeWidth;
                    ++nextCode;
                }
                pending = index;
            }
        }
    }
    writer.put(uint32_t(pending), codeWidth);
    // The end code uses the width that one more entry would need; with nextCode 8 and width 3 it
    // goes out at 4 bits.
    if (nextCode == (1u << codeWidth) && codeWidth < 12) ++codeWidth;
    writer.put(endCode, codeWidth);
    writer.finish();
}

}  // namespace

bool collectGifFramePalette(const Image& frame, GifFramePalette& out) {
    // Reset first, so a false result leaves only what was read before the limit was hit.
    out = GifFramePalette{};
    if (!hasRgba8Pixels(frame)) return false;
    auto map = std::make_unique<ColorIndexMap>();
    const size_t count = size_t(frame.width) * size_t(frame.height);
    const auto* p = static_cast<const uint8_t*>(frame.data);
    uint32_t lastRgb = 0xFFFFFFFF;
    for (size_t i = 0; i < count; ++i, p += 4) {
        if (p[3] < GifExact::alphaThreshold) {
            if (!out.hasTransparent) {
                out.hasTransparent = true;
                // Transparency takes its own slot, so a frame that already has 256 colours fails
                // at its first transparent pixel.
                if (out.colors.size() + 1 > 256) return false;
            }
            continue;
        }
        const uint32_t rgb = rgbOf(p);
        // A run of one colour does a single hash lookup.
        if (rgb == lastRgb) continue;
        lastRgb = rgb;
        if (map->find(rgb) >= 0) continue;
        // Counts the transparent slot when one exists: 255 colours plus transparency is the most a
        // frame can hold.
        if (out.colors.size() + 1 + (out.hasTransparent ? 1 : 0) > 256) return false;
        map->insert(rgb, int(out.colors.size()));
        out.colors.push_back(rgb);
    }
    return true;
}

std::vector<uint8_t> encodeGifExactPalette(const std::vector<Image>& frames,
                                           const std::vector<GifFramePalette>& palettes,
                                           const std::vector<int>& delays, int playCount, int scale,
                                           const EncodeProgress& progress) {
    if (frames.empty() || palettes.size() != frames.size() || delays.size() != frames.size()) return {};
    if (!isSupportedEncodeScale(scale)) return {};
    std::vector<RgbaFrame> working;
    if (!prepareRgbaFrames(frames, 1, working)) return {};
    const int width = working[0].image.width;
    const int height = working[0].image.height;
    if (width * scale > ImageLimits::maxSide || height * scale > ImageLimits::maxSide) return {};
    // Each palette must fit a local table, even if the global table is used in the end.
    for (const GifFramePalette& palette : palettes)
        if (palette.colors.size() + (palette.hasTransparent ? 1 : 0) > 256) return {};

    // The union of all palettes, frame 0's colours first.
    std::vector<uint32_t> globalColors;
    bool anyTransparent = false;
    bool fitsGlobal = true;
    {
        auto seen = std::make_unique<ColorIndexMap>();
        for (const GifFramePalette& palette : palettes) {
            anyTransparent = anyTransparent || palette.hasTransparent;
            for (uint32_t rgb : palette.colors) {
                // Colours are masked to 24 bits. Once the union has overflowed, gathering stops
                // and only anyTransparent keeps being updated.
                if (!fitsGlobal || seen->find(rgb & 0xFFFFFF) >= 0) continue;
                if (globalColors.size() >= 256) {
                    fitsGlobal = false;
                    continue;
                }
                seen->insert(rgb & 0xFFFFFF, int(globalColors.size()));
                globalColors.push_back(rgb & 0xFFFFFF);
            }
        }
        // The union can fit with 256 colours only when no frame needs the transparent slot.
        fitsGlobal = fitsGlobal && globalColors.size() + (anyTransparent ? 1 : 0) <= 256;
    }

    std::vector<uint8_t> out;
    out.reserve(1024 + size_t(width) * size_t(height) * size_t(scale) * size_t(scale));
    out.insert(out.end(), {'G', 'I', 'F', '8', '9', 'a'});
    GifFormat::appendU16(out, uint32_t(width * scale));
    GifFormat::appendU16(out, uint32_t(height * scale));
    int globalBits = 0;
    if (fitsGlobal) {
        globalBits = tableBits(int(globalColors.size()) + (anyTransparent ? 1 : 0));
        // 0xF0 sets the global-table flag and an 8-bit colour resolution; the low three bits give
        // the table size as bits − 1. Writing 0x70 means there is no global table.
        out.push_back(uint8_t(0xF0 | (globalBits - 1)));
    } else {
        out.push_back(0x70);
    }
    out.push_back(0);  // background index
    out.push_back(0);  // aspect
    if (fitsGlobal) appendColorTable(out, globalColors, anyTransparent, globalBits);
    // The loop extension is always written right after the global table, where applyPlayCount
    // looks for it. For play count 1 it is removed again at the end.
    GifFormat::appendLoopExtension(out, GifFormat::loopCountForPlays(playCount));

    auto globalMap = std::make_unique<ColorIndexMap>();
    if (fitsGlobal)
        for (size_t i = 0; i < globalColors.size(); ++i) globalMap->insert(globalColors[i], int(i));
    auto localMap = std::make_unique<ColorIndexMap>();
    auto lzwScratch = std::make_unique<LzwScratch>();
    std::vector<uint8_t> indices;

    for (size_t f = 0; f < working.size(); ++f) {
        const GifFramePalette& palette = palettes[f];
        // A shared table sets aside index 0 for every frame once any frame is transparent, so
        // every frame then shifts its indices by one.
        const bool transparent = fitsGlobal ? anyTransparent : palette.hasTransparent;
        const ColorIndexMap* map = globalMap.get();
        if (!fitsGlobal) {
            *localMap = ColorIndexMap{};
            for (size_t i = 0; i < palette.colors.size(); ++i) {
                const uint32_t rgb = palette.colors[i] & 0xFFFFFF;
                if (localMap->find(rgb) < 0) localMap->insert(rgb, int(i));
            }
            map = localMap.get();
        }
        if (!indexFrame(working[f].image, *map, transparent, indices)) return {};

        // 0x09 means disposal 2 (restore to background) with the transparent flag set; 0x04 means
        // disposal 1 (leave in place) with no transparency.
        out.insert(out.end(), {0x21, 0xF9, 0x04, uint8_t(transparent ? 0x09 : 0x04)});
        GifFormat::appendU16(out, uint32_t(delays[f]) & 0xFFFF);
        // Transparent index 0, followed by the terminator of the extension block.
        out.push_back(0);  // transparent index
        out.push_back(0);

        // Each image descriptor covers the whole scaled canvas, starting at 0, 0.
        out.push_back(0x2C);
        GifFormat::appendU16(out, 0);
        GifFormat::appendU16(out, 0);
        GifFormat::appendU16(out, uint32_t(width * scale));
        GifFormat::appendU16(out, uint32_t(height * scale));
        int bits = globalBits;
        if (fitsGlobal) {
            // Packed byte 0: no local table and no interlacing.
            out.push_back(0);
        } else {
            bits = tableBits(int(palette.colors.size()) + (transparent ? 1 : 0));
            out.push_back(uint8_t(0x80 | (bits - 1)));
            appendColorTable(out, palette.colors, transparent, bits);
        }
        // GIF needs a minimum code size of at least 2, so a 1-bit, 2-entry table still compresses
        // with size 2.
        writeLzw(out, indices, width, height, scale, std::max(2, bits), *lzwScratch);
        // progress receives the number of frames finished; a false return throws away everything
        // written so far.
        if (progress && !progress(int(f) + 1)) return {};
    }
    out.push_back(0x3B);
    // Keeps the extension and writes the loop count, or removes it when the file should play once.
    GifFormat::applyPlayCount(out, playCount);
    return out;
}
