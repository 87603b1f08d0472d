// Builds the bytes of binary palette files for tests, field by field, the way
// the image editors that write them lay them out.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace TestSupport {

struct ByteWriter {
    std::string bytes;

    ByteWriter& raw(const std::string& text) {
        bytes += text;
        return *this;
    }
    ByteWriter& u8(unsigned v) {
        bytes += char(uint8_t(v));
        return *this;
    }
    ByteWriter& be16(unsigned v) { return u8(v >> 8).u8(v); }
    ByteWriter& be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    ByteWriter& le16(unsigned v) { return u8(v).u8(v >> 8); }
    ByteWriter& le32(uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
    ByteWriter& f32be(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return be32(bits);
    }
    ByteWriter& be32bits(uint32_t bits) { return be32(bits); }
    // UTF-16 big-endian text from ASCII, with or without a closing zero.
    ByteWriter& utf16be(const std::string& ascii, bool terminated) {
        for (char c : ascii) be16(uint8_t(c));
        if (terminated) be16(0);
        return *this;
    }
};

// A swatch exchange colour entry (block type 1): name, model, values, type.
inline std::string aseColorBlock(const std::string& name, const std::string& model,
                                 std::initializer_list<float> values) {
    ByteWriter body;
    body.be16(unsigned(name.size() + 1)).utf16be(name, true).raw(model);
    for (float v : values) body.f32be(v);
    body.be16(2);  // colour type: normal
    ByteWriter block;
    block.be16(0x0001).be32(uint32_t(body.bytes.size())).raw(body.bytes);
    return block.bytes;
}

inline std::string aseFile(const std::string& blocks, uint32_t count) {
    ByteWriter file;
    file.raw("ASEF").be16(1).be16(0).be32(count).raw(blocks);
    return file.bytes;
}

}  // namespace TestSupport
