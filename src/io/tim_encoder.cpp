/*
 * Encodes an RGBA image as a little-endian TIM file. It converts every pixel with psxColor16 and
 * counts the distinct values. Above 256 values it writes 16-bit direct colour; otherwise it writes
 * a 16- or 256-entry colour table in ascending value order followed by 4-bit or 8-bit indices.
 */
#include "io/tim_encoder.h"

#include "platform/image_limits.h"
#include "platform/text.h"

namespace TimEncoder {
namespace {

// Low byte first, which also makes appendU32 little-endian.
void appendU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void appendU32(std::vector<uint8_t>& out, uint32_t v) {
    appendU16(out, v & 0xFFFF);
    appendU16(out, v >> 16);
}

void fail(std::string* message, const char* text) {
    if (message) *message = tr(text);
}

// Block header: length, x 0, y 0, width in 16-bit units, height.
void appendBlockHead(std::vector<uint8_t>& out, uint32_t dataBytes, int width, int height) {
    // The stored length counts the 12-byte header itself.
    appendU32(out, 12 + dataBytes);
    appendU16(out, 0);
    appendU16(out, 0);
    appendU16(out, uint32_t(width));
    appendU16(out, uint32_t(height));
}

}  // namespace

std::vector<uint8_t> encodeTim(const Image& image, std::string* message) {
    if (!hasRgba8Pixels(image)) {
        fail(message, "The image has no pixels to write.");
        return {};
    }
    if (image.width > MaxWidth || image.height > MaxHeight) {
        fail(message, "TIM images are at most 1024x512.");
        return {};
    }
    const int width = image.width;
    const int height = image.height;
    const uint8_t* px = static_cast<const uint8_t*>(image.data);
    const size_t count = size_t(width) * size_t(height);

    std::vector<uint16_t> colors(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = px + i * 4;
        colors[i] = psxColor16(p[0], p[1], p[2], p[3]);
    }

    // Distinct values in ascending order; counting stops past 256.
    std::vector<uint8_t> seen(65536, 0);
    int distinct = 0;
    // Counting stops at 257, which is enough to choose direct colour.
    for (size_t i = 0; i < count && distinct <= 256; ++i) {
        if (!seen[colors[i]]) {
            seen[colors[i]] = 1;
            ++distinct;
        }
    }

    std::vector<uint8_t> out;
    if (distinct > 256) {
        const uint32_t imageBytes = uint32_t(2 * count);
        out.reserve(8 + 12 + imageBytes);
        // The file opens with the TIM identifier and then the flag word: 2 for direct colour with
        // no table, 8 or 9 below for 4-bit or 8-bit indices.
        appendU32(out, 0x10);
        appendU32(out, 2);
        appendBlockHead(out, imageBytes, width, height);
        for (uint16_t c : colors) appendU16(out, c);
        return out;
    }

    const bool fourBit = distinct <= 16;
    const int tableSize = fourBit ? 16 : 256;
    std::vector<uint8_t> rank(65536, 0);
    std::vector<uint16_t> table;
    table.reserve(size_t(tableSize));
    // Indices follow ascending colour value. Table entries past the colours used are padded with
    // 0.
    for (uint32_t v = 0; v < 65536; ++v) {
        if (!seen[v]) continue;
        rank[v] = uint8_t(table.size());
        table.push_back(uint16_t(v));
    }
    table.resize(size_t(tableSize), 0);

    // Widths are in 16-bit units: 4 pixels each at 4-bit and 2 at 8-bit. A 5-wide 4-bit row uses 2
    // units (4 bytes), and its unused nibbles stay 0.
    const int unitsPerRow = fourBit ? (width + 3) / 4 : (width + 1) / 2;
    const size_t rowBytes = size_t(unitsPerRow) * 2;
    const uint32_t imageBytes = uint32_t(rowBytes * size_t(height));
    out.reserve(8 + 12 + size_t(tableSize) * 2 + 12 + imageBytes);
    appendU32(out, 0x10);
    appendU32(out, fourBit ? 8 : 9);
    appendBlockHead(out, uint32_t(tableSize * 2), tableSize, 1);
    for (uint16_t c : table) appendU16(out, c);
    appendBlockHead(out, imageBytes, unitsPerRow, height);

    const size_t rowsStart = out.size();
    // The rows start zeroed so that the 4-bit indices can be ORed in.
    out.resize(rowsStart + imageBytes, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.data() + rowsStart + size_t(y) * rowBytes;
        const uint16_t* src = colors.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint8_t index = rank[src[x]];
            // Even x fills the low nibble and odd x the high one: x = 3 goes to the high nibble of
            // row[1].
            if (fourBit)
                row[x / 2] |= uint8_t((x & 1) ? (index << 4) : index);
            else
                row[x] = index;
        }
    }
    return out;
}

}  // namespace TimEncoder
