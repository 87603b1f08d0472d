/*
 * Builds the NETSCAPE2.0 looping extension from a play count and, in a finished file, either
 * rewrites its loop count in place or removes it.
 */
#include "io/gif_format.h"

#include <algorithm>
#include <cstring>

namespace GifFormat {

namespace {
const uint8_t loopExtensionHead[16] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C',
                                       'A',  'P',  'E',  '2', '.', '0', 0x03, 0x01};
constexpr size_t loopExtensionSize = 19;
}  // namespace

// Play count 0 gives clamp(−1), which is 0 (play forever); a play count of 3 gives 2 loops.
int loopCountForPlays(int playCount) { return std::clamp(playCount - 1, 0, 65535); }

void appendLoopExtension(std::vector<uint8_t>& out, int loopCount) {
    out.insert(out.end(), loopExtensionHead, loopExtensionHead + sizeof loopExtensionHead);
    appendU16(out, uint32_t(std::clamp(loopCount, 0, 65535)));
    out.push_back(0);
}

void applyPlayCount(std::vector<uint8_t>& bytes, int playCount) {
    if (bytes.size() < 13) return;
    size_t at = 13;
    // The header is 13 bytes. When bit 7 of byte 10 is set, a global table of 3·2^(n+1) bytes
    // follows, for example 768 bytes when the low bits are 7.
    if (bytes[10] & 0x80) at += size_t(3) << ((bytes[10] & 7) + 1);
    if (bytes.size() < at + loopExtensionSize) return;
    // If no extension sits right after the header and table, the file is left as it is.
    if (std::memcmp(bytes.data() + at, loopExtensionHead, sizeof loopExtensionHead) != 0) return;
    if (playCount == 1) {
        bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + loopExtensionSize));
        return;
    }
    const int loops = loopCountForPlays(playCount);
    // Bytes 16 and 17 of the 19-byte block hold the loop count, low byte first.
    bytes[at + 16] = uint8_t(loops);
    bytes[at + 17] = uint8_t(loops >> 8);
}

}  // namespace GifFormat
