/*
 * Reads colour-mapped TGA images, plain or run-length, into top-down rows in the map's channel
 * count, and answers header questions such as size and right-to-left storage. decode reads and
 * checks the header, checks the size against ImageLimits before allocating, and turns the colour
 * map into output pixels. forEachIndex then hands every stored index to a lambda that looks it up
 * and writes it to the next output position. A file that ends inside the map or the indices has
 * its buffer released and is reported Damaged.
 */
#include "platform/tga_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/image_limits.h"
#include "platform/little_endian.h"
#include "platform/pixel_memory.h"

namespace TgaDecode {

namespace {

using LittleEndian::read16;

// The values are the file's image-type byte; each run-length type is its plain type plus 8, which
// runLength tests with >= 8.
enum class ImageType : uint8_t {
    Mapped = 1,
    TrueColour = 2,
    Grey = 3,
    RunLengthMapped = 9,
    RunLengthTrueColour = 10,
    RunLengthGrey = 11,
};

struct Header {
    size_t idBytes = 0;
    bool hasMap = false;
    ImageType type = ImageType::Mapped;
    uint32_t firstIndex = 0;
    uint32_t mapEntries = 0;
    int mapBits = 0;
    int width = 0;
    int height = 0;
    int pixelBits = 0;
    // Bit 5 of the descriptor byte; when it is clear, rows are stored from the bottom up.
    bool topDown = false;
    bool rightToLeft = false;  // each row stored from its right end

    bool mapped() const { return type == ImageType::Mapped || type == ImageType::RunLengthMapped; }
    bool runLength() const { return uint8_t(type) >= 8; }
};

// The bit depths accepted for a map entry or for a true-colour or grey pixel.
bool isEntryDepth(int bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// The header, or false when it is not one the readers take: a map goes with
// a mapped image and 8- or 16-bit indices, other images have no map.
bool readHeader(const uint8_t* bytes, size_t size, Header& header) {
    // bytes[1] is the map flag; any value other than 0 or 1 is refused.
    if (!bytes || size < headerBytes || bytes[1] > 1) return false;
    header.idBytes = bytes[0];
    header.hasMap = bytes[1] == 1;
    header.type = ImageType(bytes[2]);
    header.firstIndex = read16(bytes + 3);
    header.mapEntries = read16(bytes + 5);
    header.mapBits = bytes[7];
    header.width = int(read16(bytes + 12));
    header.height = int(read16(bytes + 14));
    header.pixelBits = bytes[16];
    header.topDown = (bytes[17] & 0x20) != 0;
    header.rightToLeft = (bytes[17] & 0x10) != 0;
    switch (header.type) {
        case ImageType::Mapped:
        case ImageType::RunLengthMapped:
            if (!header.hasMap || !isEntryDepth(header.mapBits)) return false;
            if (header.pixelBits != 8 && header.pixelBits != 16) return false;
            break;
        case ImageType::TrueColour:
        case ImageType::Grey:
        case ImageType::RunLengthTrueColour:
        case ImageType::RunLengthGrey:
            if (header.hasMap || !isEntryDepth(header.pixelBits)) return false;
            break;
        // Any other type byte is refused.
        default: return false;
    }
    return header.width >= 1 && header.height >= 1;
}

// The map as pixels of the output's channel count, and where it ends in
// the file.
struct ColourMap {
    std::vector<uint8_t> entries;
    int channels = 0;
    size_t end = 0;
};

// Scales 0..31 to 0..255: 31 gives 255, and 16 gives 4080 / 31 = 131.
uint8_t fiveBits(uint32_t v) { return uint8_t((v & 31) * 255 / 31); }

// The map's entries from `at`, or false when the file ends inside it.
bool readMap(const uint8_t* bytes, size_t size, size_t at, const Header& header, ColourMap& map) {
    const size_t entryBytes = size_t(header.mapBits + 7) / 8;
    // size < at is tested first so size - at cannot wrap, and dividing rather than multiplying
    // avoids overflow; for example, 256 entries of 24 bits need 768 bytes from at.
    if (size < at || (size - at) / entryBytes < header.mapEntries) return false;
    // 8-bit entries become grey, 32-bit entries keep alpha, and 15-, 16- and 24-bit entries become
    // RGB.
    map.channels = header.mapBits == 8 ? 1 : header.mapBits == 32 ? 4 : 3;
    map.entries.resize(size_t(header.mapEntries) * size_t(map.channels));
    map.end = at + size_t(header.mapEntries) * entryBytes;
    uint8_t* out = map.entries.data();
    for (const uint8_t* in = bytes + at; in != bytes + map.end; in += entryBytes, out += map.channels) {
        switch (header.mapBits) {
            case 8: out[0] = in[0]; break;
            case 15:
            case 16: {
                const uint32_t v = read16(in);
                // 15- and 16-bit entries are read the same way, with bit 15 ignored: red from bits
                // 10..14, green from 5..9, blue from 0..4.
                out[0] = fiveBits(v >> 10), out[1] = fiveBits(v >> 5), out[2] = fiveBits(v);
                break;
            }
            default:
                // 24- and 32-bit entries are stored blue, green, red (then alpha) and are swapped
                // to RGB(A) here.
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
                if (map.channels == 4) out[3] = in[3];
        }
    }
    return true;
}

// Hands the stored indices from `at` to `put` in file order, plain or in
// run-length packets that may run across rows; false when the file ends
// before the last.
template <typename Put>
bool forEachIndex(const uint8_t* bytes, size_t size, size_t at, const Header& header, Put&& put) {
    // For a mapped image readHeader allows only 8- or 16-bit indices, so this is 1 or 2.
    const size_t indexBytes = size_t(header.pixelBits) / 8;
    const auto indexAt = [&](size_t where) { return indexBytes == 1 ? uint32_t(bytes[where]) : read16(bytes + where); };
    const uint64_t pixels = uint64_t(header.width) * uint64_t(header.height);
    if (!header.runLength()) {
        if (size < at || (size - at) / indexBytes < pixels) return false;
        for (uint64_t i = 0; i < pixels; ++i, at += indexBytes) put(indexAt(at));
        return true;
    }
    for (uint64_t done = 0; done < pixels;) {
        if (at >= size) return false;
        const uint8_t packet = bytes[at++];
        // Packet 0x83 repeats one index 4 times, and 0x03 holds 4 stored indices. The count is
        // clamped to the pixels still owed, so no more than width times height indices are handed
        // out.
        const uint64_t count = std::min<uint64_t>(1 + (packet & 127u), pixels - done);
        const bool repeated = (packet & 0x80) != 0;
        // A repeated packet needs one index in the file and a raw packet needs count of them; this
        // is checked before any are read.
        if ((size - at) / indexBytes < (repeated ? 1 : count)) return false;
        for (uint64_t k = 0; k < count; ++k) {
            put(indexAt(at));
            if (!repeated) at += indexBytes;
        }
        if (repeated) at += indexBytes;
        done += count;
    }
    return true;
}

}  // namespace

bool readSize(const uint8_t* bytes, size_t size, int& width, int& height) {
    Header header;
    // width and height are written only when the header is accepted.
    if (!readHeader(bytes, size, header)) return false;
    width = header.width;
    height = header.height;
    return true;
}

bool storedRightToLeft(const uint8_t* bytes, size_t size) {
    Header header;
    return readHeader(bytes, size, header) && header.rightToLeft;
}

// Swaps pixels pairwise from the two ends of each row: with width 5, pixels 0 and 4, then 1 and 3,
// are swapped and 2 stays.
void mirrorRows(DecodedPixels& decoded) {
    const size_t channels = size_t(decoded.channels);
    for (int y = 0; y < decoded.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(decoded.pixels) + size_t(y) * size_t(decoded.width) * channels;
        for (int left = 0, right = decoded.width - 1; left < right; ++left, --right)
            std::swap_ranges(row + size_t(left) * channels, row + size_t(left + 1) * channels,
                             row + size_t(right) * channels);
    }
}

// Looks only at the map flag and the type byte, so decode may still refuse a file picked here.
bool isColourMapped(const uint8_t* bytes, size_t size) {
    return bytes && size >= 3 && bytes[1] == 1 &&
           (ImageType(bytes[2]) == ImageType::Mapped || ImageType(bytes[2]) == ImageType::RunLengthMapped);
}

DecodedPixels decode(const uint8_t* bytes, size_t size) {
    const auto refused = [](DecodeFailure failure) { return DecodedPixels{nullptr, 0, 0, 0, failure}; };
    Header header;
    // With no entries, no index could be looked up in the map, so such a file is refused.
    if (!readHeader(bytes, size, header) || !header.mapped() || header.mapEntries == 0)
        return refused(DecodeFailure::Damaged);
    if (!ImageLimits::fits(header.width, header.height)) return refused(DecodeFailure::TooLarge);
    ColourMap map;
    if (!readMap(bytes, size, headerBytes + header.idBytes, header, map)) return refused(DecodeFailure::Damaged);
    const int channels = map.channels;
    const size_t rowBytes = size_t(header.width) * size_t(channels);
    // Allocated only after ImageLimits has accepted the size and the whole map has been read.
    auto* pixels = static_cast<uint8_t*>(PixelMemory::allocatePixels(rowBytes * size_t(header.height)));
    if (!pixels) return refused(DecodeFailure::OutOfMemory);
    // Stored rows run from the top or the bottom, each from its left or right
    // end; each pixel comes once, in order.
    int x = 0, stored = 0;
    // Bottom-up files start at the last output row, so the output is top-down either way.
    uint8_t* row = pixels + size_t(header.topDown ? 0 : header.height - 1) * rowBytes;
    const auto put = [&](uint32_t index) {
        // An index is the map's first index plus the entry's place in it.
        const uint32_t entry = index - header.firstIndex < header.mapEntries ? index - header.firstIndex : 0;
        const int column = header.rightToLeft ? header.width - 1 - x : x;
        std::memcpy(row + size_t(column) * size_t(channels), map.entries.data() + entry * size_t(channels),
                    size_t(channels));
        if (++x < header.width) return;
        x = 0;
        // After the last row the pointer is not moved, so it never points past the buffer.
        if (++stored < header.height)
            row = pixels + size_t(header.topDown ? stored : header.height - 1 - stored) * rowBytes;
    };
    if (!forEachIndex(bytes, size, map.end, header, put)) {
        PixelMemory::releasePixels(pixels);
        return refused(DecodeFailure::Damaged);
    }
    return DecodedPixels{pixels, header.width, header.height, channels, DecodeFailure::None};
}

}  // namespace TgaDecode
