// Binary palette formats: RIFF palettes, colour tables (.act), swatch files
// (.aco) and swatch exchange files (.ase). Every offset and length read from
// the file is checked against the bytes that are really there.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "palettes/palette_formats.h"

namespace {

// Byte readers do no range checks. Callers first make sure the two or four bytes at `at` exist.
uint16_t be16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }

uint32_t be32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

uint16_t le16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

uint32_t le32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

float beFloat(std::string_view b, size_t at) {
    const uint32_t bits = be32(b, at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// True for the infinity and NaN patterns. It is tested on the raw bits before the value is used as
// a float.
bool exponentAllOnes(std::string_view b, size_t at) { return (be32(b, at) & 0x7F800000u) == 0x7F800000u; }

Color rgbAt(std::string_view b, size_t at) { return Color{uint8_t(b[at]), uint8_t(b[at + 1]), uint8_t(b[at + 2]), 255}; }

// Hue is in degrees; saturation and brightness run 0..1. Each channel is B − B·S·m, with k = (n +
// H/60) mod 6 and m = clamp(min(k, 4−k), 0, 1). Example: hue 0, S 1, B 1 gives red k=5, m=0 → 1;
// green k=3, m=1 → 0; blue k=1, m=1 → 0; the result is pure red.
Color hsbToColor(float hue, float saturation, float brightness) {
    float channel[3];
    const int n[3] = {5, 3, 1};
    for (int i = 0; i < 3; ++i) {
        const float k = std::fmod(float(n[i]) + hue / 60.0f, 6.0f);
        const float m = std::max(0.0f, std::min({k, 4.0f - k, 1.0f}));
        channel[i] = brightness - brightness * saturation * m;
    }
    return packUnitRgb(channel[0], channel[1], channel[2]);
}

constexpr size_t maxColors = size_t(maxPaletteColors);

}  // namespace

// Rounds to nearest, so 0.5 gives 0.5·255 + 0.5 → 128. Inputs at or below 0 give 0, inputs at or
// above 1 give 255, and alpha is always opaque.
Color packUnitRgb(float r, float g, float b) {
    const auto unit = [](float v) {
        if (!(v > 0.0f)) return uint8_t(0);  // also NaN, which no cast may see
        if (v >= 1.0f) return uint8_t(255);
        return uint8_t(v * 255.0f + 0.5f);
    };
    return Color{unit(r), unit(g), unit(b), 255};
}

// CIELAB to XYZ uses the standard piecewise inverse, cubic above 6/29 and linear below. X and Z
// are scaled by the white point, then a matrix gives linear RGB. Example: L=100, a=b=0 gives
// X=0.9642, Y=1, Z=0.8249, which yields linear red ≈1.0, i.e. white. L=0 gives fy = 16/116, which
// the linear branch maps to 0, i.e. black.
Color labToColor(float L, float a, float b) {
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = a / 500.0f + fy;
    const float fz = fy - b / 200.0f;
    const auto inverse = [](float t) { return t > 0.20689656f ? t * t * t : (t - 0.13793103f) * 0.12841856f; };
    const float X = inverse(fx) * 0.9642f;
    const float Y = inverse(fy);
    const float Z = inverse(fz) * 0.8249f;
    const float linear[3] = {3.1339f * X - 1.617f * Y - 0.4906f * Z, -0.9785f * X + 1.916f * Y + 0.0333f * Z,
                             0.072f * X - 0.229f * Y + 1.4057f * Z};
    float encoded[3];
    for (int i = 0; i < 3; ++i) {
        // Infinite inputs can give NaN here; it packs as 0.
        const float v = std::isnan(linear[i]) ? 0.0f : std::clamp(linear[i], 0.0f, 1.0f);
        // The sRGB transfer curve: linear up to 0.0031308, a 1/2.4 power above it.
        encoded[i] = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    }
    return packUnitRgb(encoded[0], encoded[1], encoded[2]);
}

namespace PaletteFormats {

// Walks the chunks after the 12-byte header. Each chunk is a four-byte id and a little-endian
// length, padded to an even size. The first "data" chunk holds two unread bytes, a 16-bit colour
// count, then four bytes per colour, of which rgbAt reads the first three.
bool readRiff(std::string_view bytes, Palette& out, PaletteImportInfo& info) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "PAL ") != 0) return false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        // The length is widened to 64 bits so that 4 + 4·count and the padding cannot wrap. dataAt
        // never exceeds the size here, so the subtraction is exact.
        const uint64_t length = le32(bytes, at + 4);
        const size_t dataAt = at + 8;
        if (length > bytes.size() - dataAt) return false;
        if (bytes.compare(at, 4, "data") == 0) {
            if (length < 4) return false;
            const uint64_t count = le16(bytes, dataAt + 2);
            // Example: a count of 3 needs a length of at least 16.
            if (4 + 4 * count > length) return false;
            for (uint64_t i = 0; i < count && out.colors.size() < maxColors; ++i) {
                out.colors.push_back(rgbAt(bytes, dataAt + 4 + 4 * size_t(i)));
            }
            // Colours past the limit are counted for the message but never read.
            if (count > maxColors) info.leftOut += int(count - maxColors);
            return !out.colors.empty();
        }
        // An odd length skips one pad byte: a length of 5 puts the next chunk at dataAt + 6. A
        // chunk running past the end ends the loop.
        at = dataAt + size_t(length) + size_t(length & 1);
    }
    return false;
}

bool readPal(std::string_view bytes, Palette& out, PaletteImportInfo& info) {
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "PAL ") == 0) {
        return readRiff(bytes, out, info);
    }
    return readJasc(bytes, out, info);
}

bool readAct(std::string_view bytes, Palette& out, PaletteImportInfo&) {
    // 768 bytes are 256 RGB triples. 772 adds a big-endian count at offset 768, used only when it
    // is 1..255; otherwise all 256 are read.
    if (bytes.size() != 768 && bytes.size() != 772) return false;
    size_t count = 256;
    if (bytes.size() == 772) {
        const uint16_t declared = be16(bytes, 768);
        if (declared >= 1 && declared <= 255) count = declared;
    }
    for (size_t i = 0; i < count; ++i) out.colors.push_back(rgbAt(bytes, 3 * i));
    return true;
}

// A header of version 1 or 2 and a count, then 10 bytes per colour: a space number and four 16-bit
// words. Version 2 follows each colour with a 32-bit character count and two bytes per character,
// which are skipped.
bool readAco(std::string_view bytes, Palette& out, PaletteImportInfo& info) {
    if (bytes.size() < 4) return false;
    const uint16_t version = be16(bytes, 0);
    const uint16_t count = be16(bytes, 2);
    if ((version != 1 && version != 2) || count == 0) return false;
    int skipped = 0, approximate = 0;
    size_t at = 4;
    for (uint16_t i = 0; i < count; ++i) {
        // Every advance of `at` has been checked, so `at` never exceeds the size and this
        // subtraction cannot wrap.
        if (bytes.size() - at < 10) return false;
        const uint16_t space = be16(bytes, at);
        const float w1 = be16(bytes, at + 2) / 65535.0f;
        const float w2 = be16(bytes, at + 4) / 65535.0f;
        const float w3 = be16(bytes, at + 6) / 65535.0f;
        const float w4 = be16(bytes, at + 8) / 65535.0f;
        const uint16_t grey = be16(bytes, at + 2);
        at += 10;
        if (version == 2) {
            if (bytes.size() - at < 4) return false;
            const uint64_t nameBytes = 2ull * be32(bytes, at);
            at += 4;
            if (nameBytes > bytes.size() - at) return false;
            at += size_t(nameBytes);
        }
        // Space 0 is RGB. Space 1 is HSB with hue scaled to degrees. Space 2 multiplies the first
        // three words by the fourth and is counted as approximate. Space 8 reads the first word as
        // ten-thousandths of grey, so 5000 gives 0.5 → 128. Any other space is skipped and
        // counted.
        switch (space) {
            case 0: out.colors.push_back(packUnitRgb(w1, w2, w3)); break;
            case 1: out.colors.push_back(hsbToColor(w1 * 360.0f, w2, w3)); break;
            case 2:
                out.colors.push_back(packUnitRgb(w1 * w4, w2 * w4, w3 * w4));
                ++approximate;
                break;
            case 8: {
                const float v = grey / 10000.0f;
                out.colors.push_back(packUnitRgb(v, v, v));
                break;
            }
            default: ++skipped; break;
        }
    }
    // Every entry is read first and the excess trimmed afterwards, unlike the RIFF and ASE
    // readers, which stop at the limit.
    if (out.colors.size() > maxColors) {
        info.leftOut += int(out.colors.size() - maxColors);
        out.colors.resize(maxColors);
    }
    return finishRead(out, info, skipped, approximate);
}

bool readAse(std::string_view bytes, Palette& out, PaletteImportInfo& info) {
    // Needs the 12-byte header: "ASEF" and a big-endian block count at offset 8. Each block is a
    // 16-bit type, a 32-bit length and its bytes. Type 0x0001 holds a name length in two-byte
    // units, the name, a four-character model and big-endian floats.
    if (bytes.size() <= 11 || bytes.compare(0, 4, "ASEF") != 0) return false;
    const uint32_t blocks = be32(bytes, 8);
    int skipped = 0, approximate = 0;
    size_t at = 12;
    uint32_t block = 0;
    for (; block < blocks && out.colors.size() < maxColors; ++block) {
        if (bytes.size() - at < 6) return false;
        const uint16_t type = be16(bytes, at);
        const uint64_t length = be32(bytes, at + 2);
        at += 6;
        if (length > bytes.size() - at) return false;
        const std::string_view entry = bytes.substr(at, size_t(length));
        at += size_t(length);
        // Other block types and entries too short for a name length are passed over without being
        // counted as skipped.
        if (type != 0x0001 || entry.size() < 2) continue;

        const uint64_t nameBytes = 2ull * be16(entry, 0);
        if (nameBytes > entry.size() - 2) return false;
        size_t p = 2 + size_t(nameBytes);
        if (entry.size() - p < 4) {
            ++skipped;
            continue;
        }
        const std::string_view model = entry.substr(p, 4);
        p += 4;
        // Floats per model: RGB and LAB take 3, CMYK takes 4, Gray takes 1. Any other model gives
        // 0 and the colour is skipped.
        const size_t values = model == "RGB " || model == "LAB " ? 3 : model == "CMYK" ? 4 : model == "Gray" ? 1 : 0;
        if (values == 0 || entry.size() - p < 4 * values) {
            ++skipped;
            continue;
        }
        float v[4] = {};
        bool finite = true;
        for (size_t k = 0; k < values; ++k) {
            if (exponentAllOnes(entry, p + 4 * k)) finite = false;
            v[k] = beFloat(entry, p + 4 * k);
        }
        if (!finite) {
            ++skipped;
            continue;
        }
        if (model == "RGB ") {
            out.colors.push_back(packUnitRgb(v[0], v[1], v[2]));
        } else if (model == "Gray") {
            out.colors.push_back(packUnitRgb(v[0], v[0], v[0]));
        } else if (model == "CMYK") {
            // Each channel is (1 − ink)·(1 − key), with no colour profile, hence counted as
            // approximate.
            out.colors.push_back(
                packUnitRgb((1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3])));
            ++approximate;
        } else {
            // L is stored 0..1 and scaled to 0..100. a and b are used as read.
            out.colors.push_back(labToColor(100.0f * v[0], v[1], v[2]));
            ++approximate;
        }
    }
    // The colour entries past the limit, counted for the import's message.
    for (; block < blocks && bytes.size() - at >= 6; ++block) {
        const uint64_t length = be32(bytes, at + 2);
        // The loop test guarantees that at + 6 ≤ size, so this subtraction cannot wrap.
        if (length > bytes.size() - at - 6) break;
        if (be16(bytes, at) == 0x0001) ++info.leftOut;
        at += 6 + size_t(length);
    }
    return finishRead(out, info, skipped, approximate);
}

}  // namespace PaletteFormats
