/*
 * Checks UTF-8 by reading each lead byte, which fixes how many continuation bytes follow and the
 * range allowed for the first of them, then skipping the whole sequence.
 */
#include "persist/utf8_check.h"

#include <cstddef>
#include <cstdint>

bool isValidUtf8(std::string_view bytes) {
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t lead = uint8_t(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int continuations = 0;
        uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            if (lead == 0xF0) low = 0x90;   // overlong below U+10000
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            // Continuation bytes used as leads, C0 and C1 (always overlong), and F5 to FF end up
            // here.
            return false;
        }
        // Counts the bytes left after the lead; since i < n, this cannot wrap.
        if (n - i - 1 < size_t(continuations)) return false;
        for (int k = 1; k <= continuations; ++k) {
            const uint8_t byte = uint8_t(bytes[i + size_t(k)]);
            if (byte < low || byte > high) return false;
            // Only the first continuation has a narrowed range; E0 80 80 fails there because 80 is
            // below A0.
            low = 0x80;
            high = 0xBF;
        }
        i += size_t(continuations) + 1;
    }
    return true;
}
