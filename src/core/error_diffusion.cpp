// Error-diffusion dithering and the tile anchor of its tile-safe variant.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/dither_internal.h"
#include "core/processing_settings.h"

namespace Dither {

namespace {

constexpr uint64_t hashPrime = 2147483647u;  // 2^31 - 1
constexpr uint64_t rowMultiplier = 48271u;
constexpr uint64_t columnMultiplier = 16807u;

// base^exponent modulo hashPrime by repeated squaring; operands stay below 2^31, so each product
// fits in 64 bits.
uint64_t powMod(uint64_t base, uint64_t exponent) {
    uint64_t result = 1;
    base %= hashPrime;
    while (exponent > 0) {
        if (exponent & 1) result = result * base % hashPrime;
        base = base * base % hashPrime;
        exponent >>= 1;
    }
    return result;
}

inline uint64_t pixelHashValue(const uint8_t* px) {
    // Every fully transparent pixel hashes to 0 whatever its colour, so hidden RGB does not move
    // the anchor.
    if (px[3] == 0) return 0;
    const uint32_t v = uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3];
    return v % hashPrime;
}

// The rows of the image before and the ones after the anchor swap places:
// work(x, y) = image((x + ax) mod w, (y + ay) mod h). `back` undoes it.
void shiftCyclic(const uint8_t* from, uint8_t* to, int width, int height, TileAnchor anchor, bool back) {
    // Forward, work row y is image row (y + ay) mod h with its first ax pixels moved to the end;
    // for width 4 and ax 1, a row a b c d becomes b c d a. back writes the same pieces in reverse.
    // anchor.x must not exceed width.
    const size_t rowBytes = size_t(width) * 4;
    const size_t headBytes = size_t(anchor.x) * 4;
    for (int y = 0; y < height; ++y) {
        const int other = (y + anchor.y) % height;
        if (!back) {
            const uint8_t* src = from + size_t(other) * rowBytes;
            uint8_t* dst = to + size_t(y) * rowBytes;
            std::memcpy(dst, src + headBytes, rowBytes - headBytes);
            std::memcpy(dst + rowBytes - headBytes, src, headBytes);
        } else {
            const uint8_t* src = from + size_t(y) * rowBytes;
            uint8_t* dst = to + size_t(other) * rowBytes;
            std::memcpy(dst + headBytes, src, rowBytes - headBytes);
            std::memcpy(dst, src + rowBytes - headBytes, headBytes);
        }
    }
}

}  // namespace

// Strength is clamped to 0 .. 1 here, so run never scales error beyond its full value.
ErrorDiffusion::ErrorDiffusion(const InputRefs& inputs, std::span<const KernelTap> kernel, int width, size_t pixels)
    : matcher_(inputs.matcher),
      cache_(inputs.matcher, pixels),
      kernel_(kernel),
      strength_(std::clamp(inputs.strength, 0.0f, 1.0f)),
      serpentine_(inputs.options.serpentine),
      wrap_(inputs.options.tileSafe),
      tone_(inputs.tone),
      width_(width),
      luminance_(inputs.matcher.mode() == ColorMatch::Luminance) {
    // Each channel's allowed range is the palette's span widened by 32, which limits how far
    // accumulated error can push a value past every palette colour.
    for (int c = 0; c < 3; ++c) {
        low_[c] = 255.0f;
        high_[c] = 0.0f;
    }
    for (const Color& p : matcher_.colors()) {
        const float v[3] = {float(p.r), float(p.g), float(p.b)};
        for (int c = 0; c < 3; ++c) {
            low_[c] = std::min(low_[c], v[c]);
            high_[c] = std::max(high_[c], v[c]);
        }
    }
    for (int c = 0; c < 3; ++c) {
        low_[c] -= 32.0f;
        high_[c] += 32.0f;
    }
    for (auto& row : errors_) row.assign(size_t(width) * 3, 0.0f);
}

void ErrorDiffusion::run(uint8_t* row, int rowNumber, uint64_t ring) {
    // current is the row being dithered and below[1], below[2] the next two; a tap's dy indexes
    // below directly, so dy 0 adds to later pixels of this row.
    float* current = errors_[ring % 3].data();
    float* below[3] = {current, errors_[(ring + 1) % 3].data(), errors_[(ring + 2) % 3].data()};
    // On odd rows of a serpentine scan the pass runs right to left and every tap's dx is mirrored.
    const bool mirrored = serpentine_ && (rowNumber & 1);
    const Color* palette = matcher_.colors().data();
    for (int step = 0; step < width_; ++step) {
        const int x = mirrored ? width_ - 1 - step : step;
        uint8_t* px = row + size_t(x) * 4;
        // Transparent pixels are neither quantized nor pass error on; any error that reached them
        // is discarded when the row is cleared.
        if (px[3] == 0) continue;
        // The optional tone table, indexed by the pixel's luma, scales both the error it receives
        // and the error it passes on; without it the factor is 1.
        const float o = tone_ ? (*tone_)[size_t(lumaIndex(px[0], px[1], px[2]))] : 1.0f;
        float v[3];
        int query[3];
        for (int c = 0; c < 3; ++c) {
            // The unrounded, range-limited value feeds the error term, while a rounded copy
            // limited to 0 .. 255 queries the nearest palette colour.
            v[c] = std::clamp(float(px[c]) + o * current[size_t(x) * 3 + size_t(c)], low_[c], high_[c]);
            query[c] = int(std::clamp(v[c], 0.0f, 255.0f) + 0.5f);
        }
        const Color& p = palette[cache_.nearest(query[0], query[1], query[2])];
        px[0] = p.r;
        px[1] = p.g;
        px[2] = p.b;
        const float scale = strength_ * o;
        float e[3] = {(v[0] - float(p.r)) * scale, (v[1] - float(p.g)) * scale, (v[2] - float(p.b)) * scale};
        // In luminance matching the error collapses to one grey value using luma weights, so
        // diffusion shifts brightness but not hue.
        if (luminance_) e[0] = e[1] = e[2] = 0.2126f * e[0] + 0.7152f * e[1] + 0.0722f * e[2];
        for (const KernelTap& tap : kernel_) {
            int tx = mirrored ? x - tap.dx : x + tap.dx;
            // Taps past a side are dropped unless tile-safe, where they wrap to the opposite side.
            if (tx < 0 || tx >= width_) {
                if (!wrap_) continue;
                tx = ((tx % width_) + width_) % width_;
            }
            float* target = below[tap.dy] + size_t(tx) * 3;
            target[0] += e[0] * tap.weight;
            target[1] += e[1] * tap.weight;
            target[2] += e[2] * tap.weight;
        }
    }
    // Clearing the finished row lets it serve as the row two below: on the next call, with ring +
    // 1, it is index (ring + 1 + 2) mod 3.
    std::fill(errors_[ring % 3].begin(), errors_[ring % 3].end(), 0.0f);
}

TileAnchor findTileAnchor(const Image& image) {
    const int w = image.width, h = image.height;
    TileAnchor anchor;
    // An image without pixels keeps the default anchor.
    if (!image.data || w < 1 || h < 1) return anchor;
    const uint8_t* pixels = static_cast<const uint8_t*>(image.data);
    // rowHash[k * h + y]: row y rotated left by k.
    std::vector<uint32_t> rowHash(size_t(w) * size_t(h));
    // Rotating a polynomial hash left by one pixel gives hash x m + v0 x (1 - m^w); rowRoll is 1 -
    // m^w modulo the prime, kept non-negative.
    const uint64_t rowRoll = (hashPrime + 1 - powMod(rowMultiplier, uint64_t(w))) % hashPrime;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = pixels + size_t(y) * size_t(w) * 4;
        uint64_t hash = 0;
        for (int x = 0; x < w; ++x) hash = (hash * rowMultiplier + pixelHashValue(row + size_t(x) * 4)) % hashPrime;
        for (int k = 0; k < w; ++k) {
            rowHash[size_t(k) * size_t(h) + size_t(y)] = uint32_t(hash);
            hash = (hash * rowMultiplier + pixelHashValue(row + size_t(k) * 4) * rowRoll) % hashPrime;
        }
    }
    // The same rolling runs down each column of row hashes, so the hash at (k, s) covers the image
    // rotated left by k and up by s. The smallest over all w x h rotations picks the anchor, so
    // cyclically shifted copies of one texture start from the same content, barring hash
    // collisions.
    const uint64_t columnRoll = (hashPrime + 1 - powMod(columnMultiplier, uint64_t(h))) % hashPrime;
    uint64_t bestHash = UINT64_MAX;
    for (int k = 0; k < w; ++k) {
        const uint32_t* column = rowHash.data() + size_t(k) * size_t(h);
        uint64_t hash = 0;
        for (int y = 0; y < h; ++y) hash = (hash * columnMultiplier + column[y]) % hashPrime;
        for (int s = 0; s < h; ++s) {
            // Vertical shifts are the outer order: a tie goes to the smaller
            // vertical shift, then to the smaller horizontal one.
            if (hash < bestHash || (hash == bestHash && (s < anchor.y || (s == anchor.y && k < anchor.x)))) {
                bestHash = hash;
                anchor = TileAnchor{k, s};
            }
            hash = (hash * columnMultiplier + uint64_t(column[s]) * columnRoll) % hashPrime;
        }
    }
    return anchor;
}

void diffuseErrors(Image& image, const InputRefs& inputs, std::span<const KernelTap> kernel) {
    const int w = image.width, h = image.height;
    const size_t rowBytes = size_t(w) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    ErrorDiffusion diffuser(inputs, kernel, w, size_t(w) * size_t(h));
    // Without tile safety, rows go top to bottom and the ring index is the row number.
    if (!inputs.options.tileSafe) {
        for (int y = 0; y < h; ++y) diffuser.run(pixels + size_t(y) * rowBytes, y, uint64_t(y));
        return;
    }
    // Dither the texture from its anchor, after a warm-up over its last rows
    // so that the error leaving the bottom enters the top.
    const TileAnchor anchor = findTileAnchor(image);
    // Dithering runs on a rotated copy so the anchor becomes the top-left corner; the result is
    // rotated back at the end.
    std::vector<uint8_t> work(rowBytes * size_t(h));
    shiftCyclic(pixels, work.data(), w, h, anchor, false);
    std::vector<uint8_t> scratch(rowBytes);
    uint64_t ring = 0;
    for (int y = std::max(0, h - 16); y < h; ++y, ++ring) {
        // Warm-up rows are dithered in a scratch copy whose pixels are thrown away, keeping only
        // the error they push forward; with 16 rows or fewer the whole image serves as the
        // warm-up.
        std::memcpy(scratch.data(), work.data() + size_t(y) * rowBytes, rowBytes);
        diffuser.run(scratch.data(), y, ring);
    }
    // ring keeps counting from the warm-up so the error rows stay in sequence, and the last
    // warm-up row's error lands in row 0.
    for (int y = 0; y < h; ++y, ++ring) diffuser.run(work.data() + size_t(y) * rowBytes, y, ring);
    shiftCyclic(work.data(), pixels, w, h, anchor, true);
}

}  // namespace Dither
