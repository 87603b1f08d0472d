/*
 * Writes a single-frame, single-layer sprite file from an RGBA8 image. planColours picks the
 * depth: 8-bit indexed when buildIndexedPalette succeeds, keeping index 0 for transparency unless
 * 256 opaque colours fill the palette, otherwise 32-bit RGBA with an informational palette.
 * encodeAseprite compresses either the indices or the raw pixels, then assembles colour-profile,
 * palette, layer and cel chunks into a body whose chunk sizes openChunk and closeChunk patch in
 * afterwards. A 128-byte file header and a 16-byte frame header, both sized from the finished
 * body, go in front. Errors set an optional translated message and return an empty vector.
 */
#include "io/aseprite_encoder.h"

#include <unordered_set>

#include "io/byte_append.h"
#include "io/png_encoder.h"
#include "platform/image_limits.h"
#include "platform/text.h"

using ExportBytes::appendU32Le;

namespace AsepriteEncoder {
namespace {

// Chunk type codes written into each chunk's header.
constexpr uint16_t ChunkColorProfile = 0x2007;
constexpr uint16_t ChunkPalette = 0x2019;
constexpr uint16_t ChunkLayer = 0x2004;
constexpr uint16_t ChunkCel = 0x2005;
constexpr uint16_t LayerVisibleEditable = 3;
constexpr uint16_t LayerBackground = 11;  // visible, editable, background
constexpr int64_t MaxPixels = 536870911;

// Low 16 bits, little-endian: 0x1234 becomes 34 12.
void appendU16Le(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void appendZeros(std::vector<uint8_t>& out, size_t count) { out.insert(out.end(), count, 0); }

// Starts a chunk with a zero size to be filled by closeChunk.
size_t openChunk(std::vector<uint8_t>& out, uint16_t type) {
    // The returned offset marks the 4-byte size placeholder; a chunk is size, 2-byte type, then
    // payload.
    const size_t start = out.size();
    appendU32Le(out, 0);
    appendU16Le(out, type);
    return start;
}

void closeChunk(std::vector<uint8_t>& out, size_t start) {
    // The size counts the size and type fields too: a 10-byte payload records 16, written
    // little-endian over the placeholder.
    const uint32_t size = uint32_t(out.size() - start);
    for (int i = 0; i < 4; ++i) out[start + size_t(i)] = uint8_t(size >> (8 * i));
}

// Pixels are read as 32-bit values with alpha in the top byte.
uint32_t alphaOf(uint32_t packed) { return packed >> 24; }

// What goes into the file: the colour depth, the palette, the cel's bytes and
// the layer.
struct Plan {
    bool indexed = false;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;  // indexed mode only
    bool background = false;
};

// Tries three indexed layouts in turn, then falls back to RGBA; a palette of exactly 256 colours
// that has translucent entries but no transparent first entry ends in RGBA mode.
Plan planColours(const Image& image) {
    Plan plan;
    IndexedImage built;
    const bool fits = buildIndexedPalette(image, built);
    if (fits && !built.colors.empty() && alphaOf(built.colors[0]) == 0) {
        // Fully transparent pixels exist: they are index 0.
        plan.indexed = true;
        plan.palette = std::move(built.colors);
        plan.indices = std::move(built.indices);
        return plan;
    }
    if (fits && built.colors.size() == 256) {
        bool opaque = true;
        for (uint32_t c : built.colors) opaque = opaque && alphaOf(c) == 255;
        if (opaque) {
            // No room for a transparent entry: index 0 is an ordinary colour
            // of a background layer.
            plan.indexed = true;
            plan.background = true;
            plan.palette = std::move(built.colors);
            plan.indices = std::move(built.indices);
            return plan;
        }
    } else if (fits) {
        // Keep index 0 free as the transparent colour.
        plan.indexed = true;
        // Shifting by one: a 3-colour palette becomes 4 entries with 0 first, and a pixel at index
        // 2 becomes 3.
        plan.palette.reserve(built.colors.size() + 1);
        plan.palette.push_back(0);
        plan.palette.insert(plan.palette.end(), built.colors.begin(), built.colors.end());
        plan.indices = std::move(built.indices);
        for (uint8_t& index : plan.indices) ++index;
        return plan;
    }
    // RGBA mode: the palette only lists the first 256 visible colours.
    const uint32_t* px = static_cast<const uint32_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    std::unordered_set<uint32_t> seen;
    for (size_t i = 0; i < count && plan.palette.size() < 256; ++i) {
        const uint32_t c = px[i];
        // insert returns false in `second` for a colour already listed, which skips duplicates.
        if (alphaOf(c) == 0 || !seen.insert(c).second) continue;
        plan.palette.push_back(c);
    }
    return plan;
}

// The message is optional; a null pointer only drops the text.
void fail(std::string* message, const char* text) {
    if (message) *message = tr(text);
}

}  // namespace

// Both sides must fit the 16-bit size fields, and the product is taken in 64 bits so it cannot
// overflow int.
bool sizeAllowed(int width, int height) {
    return width <= 65535 && height <= 65535 && int64_t(width) * int64_t(height) <= MaxPixels;
}

std::vector<uint8_t> encodeAseprite(const Image& image, std::string* message) {
    if (!hasRgba8Pixels(image)) {
        fail(message, "The image has no pixels to write.");
        return {};
    }
    if (!sizeAllowed(image.width, image.height)) {
        fail(message, "Aseprite files are at most 65535x65535 and 500 million pixels. Lower Export Scale.");
        return {};
    }
    const Plan plan = planColours(image);
    // Indexed cels store one byte per pixel, RGBA cels the image's four.
    const std::vector<uint8_t> compressed =
        plan.indexed ? zlibCompress(plan.indices.data(), plan.indices.size())
                     : zlibCompress(static_cast<const uint8_t*>(image.data), ImageOps::dataSize(image));
    if (compressed.empty()) {
        fail(message, "The image could not be compressed.");
        return {};
    }
    const uint32_t n = uint32_t(plan.palette.size());

    std::vector<uint8_t> body;
    // Capacity estimate: fixed chunk sizes plus six bytes per palette entry plus the compressed
    // data.
    body.reserve(22 + 26 + 6 * size_t(n) + 40 + 26 + compressed.size());
    size_t chunk = openChunk(body, ChunkColorProfile);
    appendU16Le(body, 1);  // sRGB
    appendU16Le(body, 0);
    appendU32Le(body, 0);  // fixed gamma, unused
    appendZeros(body, 8);
    closeChunk(body, chunk);

    chunk = openChunk(body, ChunkPalette);
    // Entry count, first index 0 and last index n - 1, then per colour a zero 16-bit field and the
    // four colour bytes.
    appendU32Le(body, n);
    appendU32Le(body, 0);
    appendU32Le(body, n - 1);
    appendZeros(body, 8);
    for (uint32_t c : plan.palette) {
        appendU16Le(body, 0);
        appendU32Le(body, c);  // R, G, B, A in memory order
    }
    closeChunk(body, chunk);

    // Only the case with 256 opaque colours has no transparent index and uses a background layer.
    const char* layerName = plan.background ? "Background" : "Layer 1";
    const uint32_t nameLength = uint32_t(std::char_traits<char>::length(layerName));
    chunk = openChunk(body, ChunkLayer);
    appendU16Le(body, plan.background ? LayerBackground : LayerVisibleEditable);
    for (int i = 0; i < 5; ++i) appendU16Le(body, 0);  // type, child level, default size, blend mode
    // Layer opacity 255.
    body.push_back(255);
    appendZeros(body, 3);
    appendU16Le(body, nameLength);
    body.insert(body.end(), layerName, layerName + nameLength);
    closeChunk(body, chunk);

    // The cel sits on layer 0 at position 0,0 with opacity 255 and holds the compressed block.
    chunk = openChunk(body, ChunkCel);
    appendU16Le(body, 0);  // layer index
    appendU16Le(body, 0);
    appendU16Le(body, 0);
    body.push_back(255);
    appendU16Le(body, 2);  // compressed image
    appendU16Le(body, 0);  // z-index
    appendZeros(body, 5);
    appendU16Le(body, uint32_t(image.width));
    appendU16Le(body, uint32_t(image.height));
    body.insert(body.end(), compressed.begin(), compressed.end());
    closeChunk(body, chunk);

    std::vector<uint8_t> out;
    out.reserve(144 + body.size());
    // The file size is the 128-byte header plus the 16-byte frame header plus the body.
    appendU32Le(out, uint32_t(144 + body.size()));
    appendU16Le(out, 0xA5E0);
    appendU16Le(out, 1);  // frames
    appendU16Le(out, uint32_t(image.width));
    appendU16Le(out, uint32_t(image.height));
    // Bits per pixel, matching the cel's layout.
    appendU16Le(out, plan.indexed ? 8 : 32);
    appendU32Le(out, 1);  // layer opacity is valid
    appendU16Le(out, 100);
    appendU32Le(out, 0);
    appendU32Le(out, 0);
    out.push_back(0);  // transparent index
    appendZeros(out, 3);
    appendU16Le(out, n);
    out.push_back(1);  // pixel width and height
    out.push_back(1);
    appendU16Le(out, 0);  // grid x, y
    appendU16Le(out, 0);
    appendU16Le(out, 16);  // grid width, height
    appendU16Le(out, 16);
    appendZeros(out, 84);

    // The frame's size counts its own 16 header bytes plus the body; the 4 written in both count
    // fields matches the four chunks in the body.
    appendU32Le(out, uint32_t(16 + body.size()));
    appendU16Le(out, 0xF1FA);
    appendU16Le(out, 4);
    appendU16Le(out, 100);
    appendZeros(out, 2);
    appendU32Le(out, 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace AsepriteEncoder
