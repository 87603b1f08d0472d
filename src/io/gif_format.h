// Byte-level pieces shared by the two GIF writers: little-endian fields, the
// looping extension and the packer that turns LZW codes into data
// sub-blocks.
#pragma once

#include <cstdint>
#include <vector>

namespace GifFormat {

constexpr int maxCodes = 4096;  // LZW codes are at most 12 bits wide

inline void appendU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Number of bits needed to write `value` (0 for 0).
inline int bitLength(uint32_t value) { return value == 0 ? 0 : 32 - __builtin_clz(value); }

// The loop count the "NETSCAPE2.0" extension stores for a play count
// (0 plays forever): one less, within 0..65535.
int loopCountForPlays(int playCount);

// 0x21 0xFF 0x0B "NETSCAPE2.0" 0x03 0x01, the loop count, 0x00.
void appendLoopExtension(std::vector<uint8_t>& out, int loopCount);

// On a finished file whose looping extension follows the global colour
// table: play count 1 removes the extension (the file plays once), any other
// stores its loop count.
void applyPlayCount(std::vector<uint8_t>& bytes, int playCount);

// The LZW string table: (pending code, index) pairs to codes, in 8192 slots
// of open addressing with linear probing. A slot packs the 20-bit key
// (pending x 256 + index) above its 12-bit code, so the table is 32 KB and a
// probe is one load. All bits set marks an empty slot; no entry looks like
// that, since pending 4095 only exists once code 4095 has been given out.
class LzwTable {
public:
    void clear() {
        for (uint32_t& slot : slots_) slot = empty;
    }

    // The code of the pair, -1 when absent.
    int find(uint32_t pending, uint32_t index) const {
        const uint32_t key = pending << 8 | index;
        for (uint32_t slot = slotOf(key);; slot = (slot + 1) & mask) {
            const uint32_t entry = slots_[slot];
            if (entry == empty) return -1;
            if ((entry >> 12) == key) return int(entry & 0xFFF);
        }
    }

    // Adds a pair that is not present.
    void insert(uint32_t pending, uint32_t index, uint32_t code) {
        const uint32_t key = pending << 8 | index;
        uint32_t slot = slotOf(key);
        while (slots_[slot] != empty) slot = (slot + 1) & mask;
        slots_[slot] = key << 12 | code;
    }

private:
    static constexpr uint32_t slotCount = 8192;  // under half full at 4096 codes
    static constexpr uint32_t mask = slotCount - 1;
    static constexpr uint32_t empty = 0xFFFFFFFF;
    static uint32_t slotOf(uint32_t key) { return (key * 2654435761u) >> 19; }

    uint32_t slots_[slotCount];
};

// Packs codes least significant bit first into bytes, and the bytes into
// sub-blocks of at most 255 bytes, each led by its length.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}

    void put(uint32_t code, int width) {
        bits_ |= uint64_t(code) << pending_;
        pending_ += width;
        while (pending_ >= 8) {
            block_[length_++] = uint8_t(bits_);
            bits_ >>= 8;
            pending_ -= 8;
            if (length_ == 255) flushBlock();
        }
    }

    // Writes the last partial byte and sub-block and the zero terminator.
    void finish() {
        if (pending_ > 0) {
            block_[length_++] = uint8_t(bits_);
            bits_ = 0;
            pending_ = 0;
            if (length_ == 255) flushBlock();
        }
        if (length_ > 0) flushBlock();
        out_.push_back(0);
    }

private:
    void flushBlock() {
        out_.push_back(uint8_t(length_));
        out_.insert(out_.end(), block_, block_ + length_);
        length_ = 0;
    }

    std::vector<uint8_t>& out_;
    uint64_t bits_ = 0;
    int pending_ = 0;
    int length_ = 0;
    uint8_t block_[255];
};

}  // namespace GifFormat
