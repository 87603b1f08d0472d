// What the dither dispatcher hands to the two dither families, and their
// row engines: both dither an image a row at a time, top to bottom, so the
// same code serves a whole image and rows that arrive one by one.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "core/dither.h"

namespace Dither {

// Tone weights by luma index, or null when every weight is 1.
using ToneTable = const std::array<float, 256>*;

// What the dispatcher hands to either family; the matcher, the options and
// the tone table must outlive the engine built from them.
struct InputRefs {
    const PaletteMatcher& matcher;
    float strength;
    const DitherOptions& options;
    ToneTable tone;
};

// A small direct-mapped cache in front of PaletteMatcher::nearest: neighbours
// often ask for the same colour, and an OKLab query costs a conversion.
class NearestCache {
public:
    NearestCache(const PaletteMatcher& matcher, size_t pixels);
    int nearest(int r, int g, int b) {
        const uint32_t rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        uint64_t& slot = slots_[(rgb * 2654435761u) >> shift_];
        if (uint32_t(slot >> 32) == rgb + 1) return int(uint32_t(slot));
        const int index = matcher_.nearest(r, g, b);
        slot = uint64_t(rgb + 1) << 32 | uint32_t(index);
        return index;
    }

private:
    const PaletteMatcher& matcher_;
    std::vector<uint64_t> slots_;
    int shift_ = 32;
};

// Error diffusion with a kernel, one row at a time; strength is clamped to
// 0..1. The error of the rows below travels in three rows of floats.
class ErrorDiffusion {
public:
    ErrorDiffusion(const InputRefs& inputs, std::span<const KernelTap> kernel, int width, size_t pixels);
    // Dithers one row in place. `rowNumber` picks the scan direction;
    // `ring` counts rows processed so far and picks the error rows.
    void run(uint8_t* row, int rowNumber, uint64_t ring);

private:
    const PaletteMatcher& matcher_;
    NearestCache cache_;
    std::span<const KernelTap> kernel_;
    float strength_;
    bool serpentine_;
    bool wrap_;
    ToneTable tone_;
    int width_;
    bool luminance_;
    float low_[3];
    float high_[3];
    std::vector<float> errors_[3];
};

// Error diffusion over a whole image; with tile safe, from the image's tile
// anchor after a warm-up over its last rows.
void diffuseErrors(Image& image, const InputRefs& inputs, std::span<const KernelTap> kernel);

// Threshold dithering with `matrix`, one row at a time (in any order: each
// pixel depends only on itself and its position); `linearLight` builds the
// candidate lists in linear light (Knoll).
class PatternDither {
public:
    PatternDither(const InputRefs& inputs, const ThresholdMatrix& matrix, bool linearLight, int width, int height);
    ~PatternDither();
    void run(uint8_t* row, int y);

private:
    class Cache;
    const PaletteMatcher& matcher_;
    ThresholdMatrix matrix_;
    std::unique_ptr<Cache> cache_;
    std::vector<uint8_t> present_;
    std::vector<uint32_t> exact_;
    std::vector<uint16_t> remap_;
    std::vector<int32_t> columns_;
    std::vector<int32_t> rows_;
    int width_;
};

}  // namespace Dither
