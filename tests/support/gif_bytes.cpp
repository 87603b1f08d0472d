/*
 * Writes GIF files from a layout and reads them back at three depths: layoutOf finds block offsets
 * in files such as build writes, walk checks and records every block's header fields without
 * decoding pixels, and decodeImageDataStrictly decompresses one frame's LZW data and rejects
 * whatever the format does not allow. build's image data holds only literal codes at one fixed
 * width, with clear codes placed so the decoder's width never grows. The functions share no state;
 * each works only on the bytes and offsets it is given.
 */
#include "support/gif_bytes.h"

#include <algorithm>
#include <cstring>

namespace TestGif {
namespace {

// Low byte first, as every GIF size field is stored.
void u16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Smallest exponent, at least 1, whose 2^bits slots hold `entries` colours: 3 entries give 2 (4
// slots), 1 entry gives 1, since the format has no 1-slot table.
int tableBits(size_t entries) {
    int bits = 1;
    while ((size_t(1) << bits) < entries) ++bits;
    return bits;
}

// Writes exactly 2^bits RGB triples, padding past the given colours with black, because the packed
// byte can only declare a power-of-two size.
void table(std::vector<uint8_t>& out, const std::vector<Rgb>& colors, int bits) {
    for (size_t i = 0; i < (size_t(1) << bits); ++i) {
        const Rgb c = i < colors.size() ? colors[i] : Rgb{0, 0, 0};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
}

// Emits the minimum code size byte, the codes packed least significant bit first, then sub-blocks
// of at most 255 bytes and the zero terminator.
void imageData(std::vector<uint8_t>& out, const std::vector<uint8_t>& indices, int bits) {
    // The format's minimum code size is at least 2, so a 1-bit table still gets codes of width 3.
    const int m = bits < 2 ? 2 : bits;
    out.push_back(uint8_t(m));
    const uint32_t clear = 1u << m;
    const int width = m + 1;
    std::vector<uint8_t> packed;
    uint32_t acc = 0;
    int count = 0;
    // Appends `width` bits above the `count` pending bits in acc and moves every whole byte out,
    // leaving fewer than 8 bits pending.
    auto put = [&](uint32_t code) {
        acc |= code << count;
        count += width;
        while (count >= 8) {
            packed.push_back(uint8_t(acc));
            acc >>= 8;
            count -= 8;
        }
    };
    // The decoder adds an entry per code after the first following a clear
    // and widens the codes once 2^(m+1) entries exist; clearing every
    // 2^m - 2 codes keeps the width at m + 1.
    const size_t run = (size_t(1) << m) - 2;
    for (size_t i = 0; i < indices.size(); ++i) {
        // A clear goes before index 0 and before every `run`-th index after it: m = 2 gives run 2,
        // so 5 indices are written as clear, a, b, clear, c, d, clear, e, end.
        if (i % run == 0) put(clear);
        put(indices[i]);
    }
    put(clear + 1);
    // The leftover bits are flushed with zeros above them.
    if (count > 0) packed.push_back(uint8_t(acc));
    // Each sub-block is its length byte followed by up to 255 data bytes.
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
    }
    out.push_back(0);
}

}  // namespace

std::vector<uint8_t> build(const GifLayout& layout) {
    std::vector<uint8_t> out;
    const char* signature = layout.version87 ? "GIF87a" : "GIF89a";
    out.insert(out.end(), signature, signature + 6);
    u16(out, layout.width);
    u16(out, layout.height);
    const int globalBits = layout.globalTable.empty() ? 0 : tableBits(layout.globalTable.size());
    // The top bit flags a global table and the low 3 bits hold bits - 1, so a 4-colour table gives
    // 0x81; the two zero bytes after it are the background index and aspect ratio.
    out.push_back(uint8_t(layout.globalTable.empty() ? 0 : 0x80 | (globalBits - 1)));
    out.push_back(0);
    out.push_back(0);
    if (!layout.globalTable.empty()) table(out, layout.globalTable, globalBits);
    if (layout.loopCount >= 0) {
        out.insert(out.end(), {0x21, 0xFF, 0x0B});
        out.insert(out.end(), {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
        out.insert(out.end(), {0x03, 0x01});
        u16(out, layout.loopCount);
        out.push_back(0);
    }
    for (const FrameSpec& f : layout.frames) {
        if (f.control) {
            out.insert(out.end(), {0x21, 0xF9, 0x04});
            // Disposal sits in bits 2 to 4 and bit 0 flags a transparent index; without
            // transparency the index byte is written as 0.
            out.push_back(uint8_t((f.disposal << 2) | (f.transparentIndex >= 0 ? 1 : 0)));
            u16(out, f.delay);
            out.push_back(uint8_t(f.transparentIndex >= 0 ? f.transparentIndex : 0));
            out.push_back(0);
        }
        out.push_back(0x2C);
        u16(out, f.left);
        u16(out, f.top);
        u16(out, f.width);
        u16(out, f.height);
        // A frame without a local table codes against the global table's size; with neither, bits
        // is 0 and imageData raises it to 2.
        int bits = globalBits;
        if (!f.localTable.empty()) {
            bits = tableBits(f.localTable.size());
            out.push_back(uint8_t(0x80 | (bits - 1)));
            table(out, f.localTable, bits);
        } else {
            out.push_back(0);
        }
        imageData(out, f.indices, bits);
    }
    if (layout.trailer) out.push_back(0x3B);
    return out;
}

// Skips the 13-byte header and the global table, then steps over extensions and records each image
// descriptor's offset and the offset just past its minimum code size byte. It reads header and
// descriptor bytes without checking the size, so it expects a complete file such as build writes;
// it stops at the trailer, a zero byte or any other unknown tag.
Layout layoutOf(const std::vector<uint8_t>& bytes) {
    Layout layout;
    size_t pos = 13;
    // A table of 2^(n+1) entries takes 3 << (n+1) bytes: n = 1 gives 12.
    if (bytes[10] & 0x80) pos += size_t(3) << ((bytes[10] & 7) + 1);
    // Steps over length-prefixed sub-blocks and then past their zero terminator.
    auto skip = [&](size_t& p) {
        while (p < bytes.size() && bytes[p] != 0) p += size_t(bytes[p]) + 1;
        ++p;
    };
    while (pos < bytes.size() && bytes[pos] != 0x3B) {
        if (bytes[pos] == 0x21) {
            // Past the introducer and label, an extension is only sub-blocks.
            pos += 2;
            skip(pos);
        } else if (bytes[pos] == 0x2C) {
            layout.descriptors.push_back(pos);
            const uint8_t packed = bytes[pos + 9];
            pos += 10;
            if (packed & 0x80) pos += size_t(3) << ((packed & 7) + 1);
            ++pos;  // minimum code size
            layout.dataStarts.push_back(pos);
            skip(pos);
        } else {
            break;
        }
    }
    return layout;
}

// Checks each block against the remaining size and stops with a short reason at the first problem;
// only the GIF89a signature is accepted. A control extension is kept in `pending`, handed to the
// next image descriptor and then reset, so a frame without one gets packed -1.
Walk walk(const std::vector<uint8_t>& b) {
    Walk w;
    auto fail = [&](const char* why) {
        w.ok = false;
        w.error = why;
        return w;
    };
    if (b.size() < 13 || std::memcmp(b.data(), "GIF89a", 6) != 0) return fail("signature");
    w.width = b[6] | b[7] << 8;
    w.height = b[8] | b[9] << 8;
    w.packed = b[10];
    size_t pos = 13;
    if (w.packed & 0x80) {
        w.globalEntries = 1 << ((w.packed & 7) + 1);
        if (b.size() < pos + size_t(w.globalEntries) * 3) return fail("global table");
        w.globalTable.assign(b.begin() + long(pos), b.begin() + long(pos + size_t(w.globalEntries) * 3));
        pos += size_t(w.globalEntries) * 3;
    }
    auto skipBlocks = [&](size_t& p) -> bool {
        while (p < b.size()) {
            const size_t n = b[p++];
            if (n == 0) return true;
            p += n;
        }
        return false;
    };
    ControlBlock pending;
    while (pos < b.size()) {
        const uint8_t tag = b[pos];
        if (tag == 0x3B) {
            // Success needs the trailer to be the very last byte.
            w.ok = pos + 1 == b.size();
            if (!w.ok) w.error = "bytes after the trailer";
            return w;
        }
        if (tag == 0x21) {
            if (pos + 2 >= b.size()) return fail("extension");
            const uint8_t label = b[pos + 1];
            if (label == 0xF9) {
                // A control extension is a fixed 8 bytes: introducer, label, size 4, packed byte,
                // two delay bytes, transparent index and terminator.
                if (pos + 8 > b.size() || b[pos + 2] != 4) return fail("control");
                pending.packed = b[pos + 3];
                pending.delay = b[pos + 4] | b[pos + 5] << 8;
                pending.transparentIndex = b[pos + 6];
                if (b[pos + 7] != 0) return fail("control terminator");
                pos += 8;
                continue;
            }
            // The count sits 16 bytes past the introducer, after the 11-byte identifier, the
            // sub-block size and its first byte; the blocks are still skipped below like any other
            // extension.
            if (label == 0xFF && pos + 19 <= b.size() && std::memcmp(&b[pos + 3], "NETSCAPE2.0", 11) == 0) {
                w.hasLoop = true;
                w.loopOffset = pos;
                w.loopCount = b[pos + 16] | b[pos + 17] << 8;
            }
            pos += 2;
            if (!skipBlocks(pos)) return fail("extension data");
            continue;
        }
        if (tag != 0x2C) return fail("unknown block");
        if (pos + 10 > b.size()) return fail("descriptor");
        FrameBlock f;
        f.control = pending;
        pending = ControlBlock{};
        f.left = b[pos + 1] | b[pos + 2] << 8;
        f.top = b[pos + 3] | b[pos + 4] << 8;
        f.width = b[pos + 5] | b[pos + 6] << 8;
        f.height = b[pos + 7] | b[pos + 8] << 8;
        f.packed = b[pos + 9];
        pos += 10;
        if (f.packed & 0x80) {
            f.localEntries = 1 << ((f.packed & 7) + 1);
            if (b.size() < pos + size_t(f.localEntries) * 3) return fail("local table");
            f.localTable.assign(b.begin() + long(pos), b.begin() + long(pos + size_t(f.localEntries) * 3));
            pos += size_t(f.localEntries) * 3;
        }
        if (pos >= b.size()) return fail("code size");
        f.dataOffset = pos;
        f.minCodeSize = b[pos++];
        if (!skipBlocks(pos)) return fail("image data");
        w.frames.push_back(std::move(f));
    }
    // The bytes ran out before a trailer.
    return fail("no trailer");
}

// Joins the sub-blocks into one bit string, then decodes LZW with a table of at most 4096 entries,
// checking every code against what the table holds at that moment.
bool decodeImageDataStrictly(const std::vector<uint8_t>& bytes, size_t dataOffset, size_t pixelCount,
                             std::vector<uint8_t>& indices, std::string& error) {
    indices.clear();
    if (dataOffset >= bytes.size()) return error = "no data", false;
    const int m = bytes[dataOffset];
    if (m < 2 || m > 8) return error = "code size " + std::to_string(m), false;
    std::vector<uint8_t> data;
    size_t pos = dataOffset + 1;
    for (;;) {
        if (pos >= bytes.size()) return error = "data runs past the file", false;
        const size_t n = bytes[pos++];
        if (n == 0) break;
        if (pos + n > bytes.size()) return error = "sub-block runs past the file", false;
        data.insert(data.end(), bytes.begin() + long(pos), bytes.begin() + long(pos + n));
        pos += n;
    }

    size_t bitPos = 0;
    // Reads `width` bits least significant first, failing rather than reading past the joined
    // data.
    auto read = [&](int width, uint32_t& code) {
        if (bitPos + size_t(width) > data.size() * 8) return false;
        code = 0;
        for (int i = 0; i < width; ++i, ++bitPos) code |= uint32_t(data[bitPos / 8] >> (bitPos % 8) & 1) << i;
        return true;
    };
    const uint32_t clear = 1u << m;
    const uint32_t end = clear + 1;
    std::vector<std::vector<uint8_t>> table(4096);
    for (uint32_t i = 0; i < clear; ++i) table[i] = {uint8_t(i)};
    int width = m + 1;
    uint32_t next = clear + 2;
    int32_t previous = -1;
    bool first = true;
    for (;;) {
        uint32_t code = 0;
        if (!read(width, code)) return error = "no end code", false;
        // Even an end code is refused if it comes before any clear.
        if (first && code != clear) return error = "no clear code first", false;
        first = false;
        // Example: m = 2 gives clear 4, end 5, next 6 and width 3; the width grows to 4 once next
        // reaches 8, two entries later.
        if (code == clear) {
            width = m + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) break;
        std::vector<uint8_t> entry;
        if (previous < 0) {
            // No entry exists yet to build on, so only a literal index is valid here.
            if (code >= clear) return error = "first code after a clear is not a literal", false;
            entry = table[code];
        } else {
            if (code < next && code != clear && code != end) {
                entry = table[code];
            } else if (code == next && next < 4096) {
                entry = table[size_t(previous)];
                entry.push_back(entry[0]);
            } else {
                return error = "undefined code " + std::to_string(code), false;
            }
            // Each code after the first adds previous plus the first index of the current entry;
            // once next reaches 4096 no entries are added and the width stays at 12.
            if (next < 4096) {
                table[next] = table[size_t(previous)];
                table[next].push_back(entry[0]);
                ++next;
                if (next == (1u << width) && width < 12) ++width;
            }
        }
        indices.insert(indices.end(), entry.begin(), entry.end());
        // Stops as soon as the frame would overflow, before decoding further.
        if (indices.size() > pixelCount) return error = "more indices than pixels", false;
        previous = int32_t(code);
    }
    if (indices.size() != pixelCount) return error = "fewer indices than pixels", false;
    // Only the padding of the last byte may follow the end code.
    if ((bitPos + 7) / 8 != data.size()) return error = "bytes after the end code", false;
    // Every padding bit after the end code must be zero.
    for (size_t bit = bitPos; bit < data.size() * 8; ++bit)
        if (data[bit / 8] >> (bit % 8) & 1) return error = "padding bits set", false;
    return true;
}

}  // namespace TestGif
