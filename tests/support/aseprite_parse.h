// Walks an Aseprite file as a reader would, checking every header field and
// chunk size the encoder writes (one frame, one layer, one cel), and returns
// the parts tests compare: colour depth, palette, layer and inflated cel.
#pragma once

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace TestSupport {

// Little-endian 32-bit read at byte offset `at`; the caller must make sure bytes at to at+3 exist.
inline uint32_t asepriteU32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t asepriteU16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The parts of a written file a reader walks through.
struct ParsedAseprite {
    // Read from header offset 12; depth 32 means four cel bytes per pixel, any other depth one.
    uint16_t depth = 0;
    uint16_t colorCount = 0;
    std::vector<Color> palette;
    uint16_t layerFlags = 0;
    std::string layerName;
    std::vector<uint8_t> celPixels;  // inflated
    // Chunk types in file order; the walk compares them with one fixed sequence at the end.
    std::vector<uint16_t> chunkTypes;
};

// Each EXPECT reports a mismatch but the walk carries on. A file shorter than the 128-byte header
// plus the 16-byte frame header returns an empty result.
inline ParsedAseprite parseAseprite(const std::vector<uint8_t>& file) {
    ParsedAseprite out;
    EXPECT_GE(file.size(), 144u);
    if (file.size() < 144) return out;
    EXPECT_EQ(asepriteU32(file, 0), file.size());
    EXPECT_EQ(asepriteU16(file, 4), 0xA5E0);
    EXPECT_EQ(asepriteU16(file, 6), 1);
    EXPECT_EQ(asepriteU32(file, 14), 1u);
    EXPECT_EQ(asepriteU16(file, 18), 100);
    EXPECT_EQ(file[34], 1);
    EXPECT_EQ(asepriteU16(file, 40), 16);
    out.depth = asepriteU16(file, 12);
    out.colorCount = asepriteU16(file, 32);
    // The frame's size field counts from offset 128 to the end, so the single frame must fill the
    // rest of the file.
    EXPECT_EQ(asepriteU32(file, 128), file.size() - 128);
    EXPECT_EQ(asepriteU16(file, 132), 0xF1FA);
    EXPECT_EQ(asepriteU16(file, 134), 4);
    EXPECT_EQ(asepriteU16(file, 136), 100);
    EXPECT_EQ(asepriteU32(file, 140), 4u);
    const uint16_t width = asepriteU16(file, 8), height = asepriteU16(file, 10);

    size_t at = 144;
    // Each chunk begins with a 4-byte size that includes its 6-byte prefix, followed by a 2-byte
    // type. A size under 6, or one running past the end, stops the walk so it cannot loop forever
    // or read out of range.
    while (at + 6 <= file.size()) {
        const uint32_t size = asepriteU32(file, at);
        const uint16_t type = asepriteU16(file, at + 4);
        EXPECT_GE(size, 6u);
        EXPECT_LE(at + size, file.size());
        if (size < 6 || at + size > file.size()) break;
        out.chunkTypes.push_back(type);
        const size_t data = at + 6;
        if (type == 0x2007) {
            EXPECT_EQ(size, 22u);
            EXPECT_EQ(asepriteU16(file, data), 1);
        } else if (type == 0x2019) {
            const uint32_t n = asepriteU32(file, data);
            // For n entries the chunk is 26 + 6n bytes, e.g. 38 for two colours. Entries begin 20
            // bytes into the data, each a 2-byte zero followed by r, g, b, a.
            EXPECT_EQ(size, 26 + 6 * n);
            EXPECT_EQ(asepriteU32(file, data + 4), 0u);
            EXPECT_EQ(asepriteU32(file, data + 8), n - 1);
            for (uint32_t i = 0; i < n; ++i) {
                const size_t e = data + 20 + 6 * i;
                EXPECT_EQ(asepriteU16(file, e), 0);
                out.palette.push_back(Color{file[e + 2], file[e + 3], file[e + 4], file[e + 5]});
            }
        } else if (type == 0x2004) {
            out.layerFlags = asepriteU16(file, data);
            EXPECT_EQ(file[data + 12], 255);
            // The name's length sits at data+16 with its bytes right after, so the chunk is 6 + 18
            // + length bytes.
            const uint16_t length = asepriteU16(file, data + 16);
            out.layerName.assign(reinterpret_cast<const char*>(&file[data + 18]), length);
            EXPECT_EQ(size, 6 + 18 + length);
        } else if (type == 0x2005) {
            EXPECT_EQ(file[data + 6], 255);
            EXPECT_EQ(asepriteU16(file, data + 7), 2);
            EXPECT_EQ(asepriteU16(file, data + 16), width);
            EXPECT_EQ(asepriteU16(file, data + 18), height);
            // A 4 x 2 cel at depth 32 inflates to 32 bytes, at other depths to 8. The compressed
            // stream starts 20 bytes into the data, so its length is size minus 26.
            const size_t expected = size_t(width) * height * (out.depth == 32 ? 4 : 1);
            out.celPixels.resize(expected);
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            size_t actual = 0;
            const libdeflate_result r = libdeflate_zlib_decompress(d, &file[data + 20], size - 26, out.celPixels.data(),
                                                                   out.celPixels.size(), &actual);
            libdeflate_free_decompressor(d);
            EXPECT_EQ(r, LIBDEFLATE_SUCCESS);
            EXPECT_EQ(actual, expected);
        }
        at += size;
    }
    // Ending exactly at the file size proves the chunk sizes add up with no trailing bytes.
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(out.chunkTypes, (std::vector<uint16_t>{0x2007, 0x2019, 0x2004, 0x2005}));
    EXPECT_EQ(out.palette.size(), out.colorCount);
    return out;
}

}  // namespace TestSupport
