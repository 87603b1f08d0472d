#include "platform/bmp_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/image_limits.h"
#include "platform/little_endian.h"
#include "platform/pixel_memory.h"

namespace BmpDecode {

namespace {

constexpr size_t fileHeaderBytes = 14;

using LittleEndian::read16;
using LittleEndian::read32;

enum class Compression : uint32_t { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// One channel of a 16- or 32-bit pixel: its mask, the shift that brings the
// mask's top bit to bit 7, and its width in bits (at most 8).
struct ChannelField {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

ChannelField channelField(uint32_t mask) {
    if (mask == 0) return {};
    return ChannelField{mask, (31 - std::countl_zero(mask)) - 7, std::popcount(mask)};
}

// The channel widened to 8 bits by repeating its bits, so full scale stays
// full scale (5 bits: 31 becomes 255).
uint8_t channelValue(uint32_t pixel, const ChannelField& field) {
    static constexpr uint32_t repeat[9] = {0, 0xff, 0x55, 0x49, 0x11, 0x21, 0x41, 0x81, 0x01};
    static constexpr int drop[9] = {0, 0, 0, 1, 0, 2, 4, 6, 0};
    uint32_t v = pixel & field.mask;
    v = field.shift < 0 ? v << -field.shift : v >> field.shift;
    v >>= 8 - field.bits;
    return uint8_t((v * repeat[field.bits]) >> drop[field.bits]);
}

struct Layout {
    uint32_t headerSize = 0;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    Compression compression = Compression::None;
    uint32_t colorsUsed = 0;  // 0: as many as the depth allows
    uint32_t pixelOffset = 0;
    size_t headerEnd = 0;  // after the info header and any masks that follow it
    std::array<ChannelField, 4> fields{};  // red, green, blue, alpha
    // 32 bits without bit fields: a fourth byte that is 0 everywhere stores
    // no alpha, as most writers leave it.
    bool zeroAlphaIsOpaque = false;
};

bool knownHeaderSize(uint32_t size) { return size == 12 || size == 40 || size == 56 || size == 108 || size == 124; }

// The masks of a 16- or 32-bit file, or false for masks it cannot use.
bool readFields(const uint8_t* bytes, size_t size, Layout& layout) {
    std::array<uint32_t, 4> masks{};
    if (layout.compression == Compression::BitFields) {
        // After a 40-byte header the three masks follow it; the larger
        // headers hold all four.
        const size_t at = fileHeaderBytes + 40;
        if (layout.headerSize == 40) layout.headerEnd += 12;
        if (size < layout.headerEnd) return false;
        for (size_t c = 0; c < (layout.headerSize == 40 ? 3u : 4u); ++c) masks[c] = read32(bytes + at + 4 * c);
    } else if (layout.bitsPerPixel == 16) {
        masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else {
        masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        layout.zeroAlphaIsOpaque = true;
    }
    if (!masks[0] || !masks[1] || !masks[2] || (masks[0] == masks[1] && masks[1] == masks[2])) return false;
    for (size_t c = 0; c < 4; ++c) {
        layout.fields[c] = channelField(masks[c]);
        if (layout.fields[c].bits > 8) return false;
    }
    return true;
}

// The layout of the file's headers, or the cause it cannot be read.
DecodeFailure readLayout(const uint8_t* bytes, size_t size, Layout& layout) {
    if (size < fileHeaderBytes + 4) return DecodeFailure::Damaged;
    layout.pixelOffset = read32(bytes + 10);
    layout.headerSize = read32(bytes + 14);
    const bool os2 = layout.headerSize == 12;
    // The refusal of RLE has its own words, whatever else the header says.
    if (layout.headerSize >= 40 && size >= 34) {
        const uint32_t compression = read32(bytes + 30);
        if (compression == uint32_t(Compression::Rle8) || compression == uint32_t(Compression::Rle4))
            return DecodeFailure::RleBmp;
    }
    if (!knownHeaderSize(layout.headerSize) || size < fileHeaderBytes + layout.headerSize) return DecodeFailure::Damaged;
    layout.headerEnd = fileHeaderBytes + layout.headerSize;
    const uint8_t* info = bytes + fileHeaderBytes;
    int64_t height = 0;
    uint32_t planes = 0;
    if (os2) {
        layout.width = int(read16(info + 4));
        height = read16(info + 6);
        planes = read16(info + 8);
        layout.bitsPerPixel = int(read16(info + 10));
    } else {
        layout.width = int(int32_t(read32(info + 4)));
        height = int32_t(read32(info + 8));
        planes = read16(info + 12);
        layout.bitsPerPixel = int(read16(info + 14));
        const uint32_t compression = read32(info + 16);
        if (compression != uint32_t(Compression::None) && compression != uint32_t(Compression::BitFields))
            return DecodeFailure::Damaged;  // JPEG or PNG inside, or unknown
        layout.compression = Compression(compression);
        layout.colorsUsed = read32(info + 32);
    }
    layout.topDown = height < 0;
    height = height < 0 ? -height : height;
    const int bits = layout.bitsPerPixel;
    const bool tableDepth = bits == 1 || bits == 4 || bits == 8;
    const bool fieldDepth = !os2 && (bits == 16 || bits == 32);
    if (planes != 1 || !(tableDepth || fieldDepth || bits == 24)) return DecodeFailure::Damaged;
    if (layout.compression == Compression::BitFields && !fieldDepth) return DecodeFailure::Damaged;
    if (layout.width < 1 || height < 1 || height > INT32_MAX) return DecodeFailure::Damaged;
    layout.height = int(height);
    if (!ImageLimits::fits(layout.width, layout.height)) return DecodeFailure::TooLarge;
    if (fieldDepth && !readFields(bytes, size, layout)) return DecodeFailure::Damaged;
    return DecodeFailure::None;
}

// The colour table as RGB, black past its end; `entries` 0 when the file
// has none.
struct ColorTable {
    std::array<std::array<uint8_t, 3>, 256> colors{};
    uint32_t entries = 0;
    size_t end = 0;  // where the table ends in the file
};

ColorTable readTable(const uint8_t* bytes, size_t size, const Layout& layout) {
    ColorTable table;
    const size_t entryBytes = layout.headerSize == 12 ? 3 : 4;
    const size_t start = layout.headerEnd;
    if (layout.pixelOffset < start) return table;
    const uint32_t room = uint32_t(std::min<size_t>((layout.pixelOffset - start) / entryBytes, 256));
    const uint32_t declared = layout.colorsUsed ? layout.colorsUsed : 1u << layout.bitsPerPixel;
    table.entries = std::min({room, declared, 1u << layout.bitsPerPixel});
    table.end = start + table.entries * entryBytes;
    if (table.end > size) {
        table.entries = 0;
        return table;
    }
    for (uint32_t i = 0; i < table.entries; ++i) {
        const uint8_t* entry = bytes + start + i * entryBytes;
        table.colors[i] = {entry[2], entry[1], entry[0]};
    }
    return table;
}

void tableRow(const uint8_t* in, const Layout& layout, const ColorTable& table, uint8_t* out) {
    const int bits = layout.bitsPerPixel;
    const int perByte = 8 / bits;
    const uint32_t indexMask = (1u << bits) - 1;
    for (int x = 0; x < layout.width; ++x, out += 3) {
        const int shift = 8 - bits * (x % perByte + 1);
        const uint32_t index = (uint32_t(in[x / perByte]) >> shift) & indexMask;
        std::memcpy(out, table.colors[index].data(), 3);
    }
}

// 16- and 32-bit pixels through their masks; returns the OR of the alphas.
uint8_t fieldRow(const uint8_t* in, const Layout& layout, int channels, uint8_t* out) {
    uint8_t alphas = 0;
    const bool wide = layout.bitsPerPixel == 32;
    for (int x = 0; x < layout.width; ++x, out += channels) {
        const uint32_t pixel = wide ? read32(in + size_t(x) * 4) : read16(in + size_t(x) * 2);
        for (size_t c = 0; c < 3; ++c) out[c] = channelValue(pixel, layout.fields[c]);
        if (channels == 4) alphas |= out[3] = channelValue(pixel, layout.fields[3]);
    }
    return alphas;
}

}  // namespace

bool hasSignature(const uint8_t* bytes, size_t size) { return bytes && size >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

bool readSize(const uint8_t* bytes, size_t size, int& width, int& height) {
    Layout layout;
    if (!hasSignature(bytes, size)) return false;
    const DecodeFailure failure = readLayout(bytes, size, layout);
    if (failure != DecodeFailure::None && failure != DecodeFailure::TooLarge) return false;
    width = layout.width;
    height = layout.height;
    return true;
}

DecodedPixels decode(const uint8_t* bytes, size_t size) {
    DecodedPixels out;
    Layout layout;
    if (!hasSignature(bytes, size)) {
        out.failure = DecodeFailure::NotAnImage;
        return out;
    }
    if (out.failure = readLayout(bytes, size, layout); out.failure != DecodeFailure::None) return out;
    const bool tableDepth = layout.bitsPerPixel <= 8;
    ColorTable table;
    if (tableDepth) table = readTable(bytes, size, layout);
    // The pixels start after the headers and the table; the last row needs
    // its pixels, not its padding.
    const uint64_t stride = (uint64_t(layout.width) * uint64_t(layout.bitsPerPixel) + 31) / 32 * 4;
    const uint64_t lastRowBytes = (uint64_t(layout.width) * uint64_t(layout.bitsPerPixel) + 7) / 8;
    const uint64_t pixelEnd = uint64_t(layout.pixelOffset) + stride * uint64_t(layout.height - 1) + lastRowBytes;
    if ((tableDepth && table.entries == 0) || layout.pixelOffset < (tableDepth ? table.end : layout.headerEnd) ||
        pixelEnd > size) {
        out.failure = DecodeFailure::Damaged;
        return out;
    }
    const int channels = layout.fields[3].bits ? 4 : 3;
    const size_t outStride = size_t(layout.width) * size_t(channels);
    auto* pixels = static_cast<uint8_t*>(PixelMemory::allocatePixels(outStride * size_t(layout.height)));
    if (!pixels) {
        out.failure = DecodeFailure::OutOfMemory;
        return out;
    }
    uint8_t alphas = 0;
    for (int y = 0; y < layout.height; ++y) {
        const int stored = layout.topDown ? y : layout.height - 1 - y;
        const uint8_t* in = bytes + layout.pixelOffset + uint64_t(stored) * stride;
        uint8_t* row = pixels + size_t(y) * outStride;
        if (tableDepth) {
            tableRow(in, layout, table, row);
        } else if (layout.bitsPerPixel == 24) {
            for (int x = 0; x < layout.width; ++x, in += 3, row += 3) row[0] = in[2], row[1] = in[1], row[2] = in[0];
        } else {
            alphas |= fieldRow(in, layout, channels, row);
        }
    }
    if (channels == 4 && layout.zeroAlphaIsOpaque && alphas == 0)
        for (size_t i = 3; i < outStride * size_t(layout.height); i += 4) pixels[i] = 255;
    out.pixels = pixels;
    out.width = layout.width;
    out.height = layout.height;
    out.channels = channels;
    return out;
}

}  // namespace BmpDecode
