// Threshold-matrix dithering: each pixel picks, by its matrix value, one
// entry of a short luma-ordered list of palette colours whose mix
// approximates the pixel's 6-bit colour cell. Lists are built once per cell
// that actually occurs.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/dither_internal.h"
#include "core/processing_settings.h"
#include "core/srgb.h"

namespace Dither {

namespace {

// 64 cells per channel, so 64 × 64 × 64 cells.
constexpr size_t colorCells = 262144;  // 6 bits per channel
// Marks a cell whose candidate list has not been built yet.
constexpr uint32_t notBuilt = 0xFFFFFFFFu;

// Packs the top 6 bits of each channel with red highest; for example (255, 0, 4) gives 63 << 12 |
// 0 | 1.
inline uint32_t cellOf(int r, int g, int b) { return uint32_t(r >> 2) << 12 | uint32_t(g >> 2) << 6 | uint32_t(b >> 2); }

}  // namespace

// Builds candidate lists lazily. index_ maps a cell to the offset in candidates_ where that cell's
// levels entries begin. listFor writes these members, so it cannot be const.
class PatternDither::Cache {
public:
    Cache(const PaletteMatcher& matcher, int levels, float strength, bool linearLight)
        : matcher_(matcher), levels_(levels), strength_(strength), linear_(linearLight), index_(colorCells, notBuilt) {
        // Rec. 709 luma of each palette colour, indexed like the palette and used only to order
        // lists.
        for (const Color& c : matcher.colors())
            luma_.push_back(0.2126f * float(c.r) + 0.7152f * float(c.g) + 0.0722f * float(c.b));
    }

    // The candidate list (levels palette indices, ascending luma) of a cell.
    const uint16_t* listFor(uint32_t cell) {
        uint32_t& slot = index_[cell];
        // The slot is set to the current end of candidates_ before build runs, because build
        // appends the cell's list exactly there.
        if (slot == notBuilt) {
            slot = uint32_t(candidates_.size());
            build(cell);
        }
        return candidates_.data() + slot;
    }

private:
    void build(uint32_t cell) {
        // Decodes the cell and maps each 0..63 value to a 0..255 centre; for example 63 maps to
        // 255 and 32 maps to 130.
        const int cellChannel[3] = {int(cell >> 12), int((cell >> 6) & 63), int(cell & 63)};
        int centre[3];
        for (int c = 0; c < 3; ++c) centre[c] = (cellChannel[c] * 255 + 31) / 63;
        const float* lin = srgbToLinearTable();
        const Color* palette = matcher_.colors().data();
        const bool luminance = matcher_.mode() == ColorMatch::Luminance;
        float e[3] = {0.0f, 0.0f, 0.0f};
        const size_t first = candidates_.size();
        // Each of the levels steps asks for the colour nearest to the centre shifted by strength
        // times the error so far. It then adds that step's error (centre minus chosen colour), so
        // later picks push the list's average back toward the centre. In linear-light mode the
        // error is kept in linear values from the table and converted back with linearToSrgb8.
        for (int i = 0; i < levels_; ++i) {
            int query[3];
            for (int c = 0; c < 3; ++c) {
                if (linear_) {
                    query[c] = linearToSrgb8(lin[centre[c]] + strength_ * e[c]);
                } else {
                    const float v = std::round(float(centre[c]) + strength_ * e[c]);
                    query[c] = int(std::clamp(v, 0.0f, 255.0f));
                }
            }
            const int index = matcher_.nearest(query[0], query[1], query[2]);
            candidates_.push_back(uint16_t(index));
            const Color& p = palette[index];
            const int pc[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c)
                e[c] += linear_ ? lin[centre[c]] - lin[pc[c]] : float(centre[c] - pc[c]);
            // In luminance mode the error is collapsed to its luma and put on all three channels.
            if (luminance) e[0] = e[1] = e[2] = 0.2126f * e[0] + 0.7152f * e[1] + 0.0722f * e[2];
        }
        // Sorting by luma lets matrix value k run from darkest to lightest; a stable sort keeps
        // equal-luma entries in the order they were picked.
        std::stable_sort(candidates_.begin() + std::ptrdiff_t(first), candidates_.end(),
                         [this](uint16_t a, uint16_t b) { return luma_[a] < luma_[b]; });
    }

    const PaletteMatcher& matcher_;
    int levels_;
    float strength_;
    bool linear_;
    std::vector<uint32_t> index_;
    std::vector<uint16_t> candidates_;
    std::vector<float> luma_;
};

// Only the matcher is kept by reference from inputs; matrix values must lie in 0..levels-1 because
// run uses them directly as list indices.
PatternDither::PatternDither(const InputRefs& inputs, const ThresholdMatrix& matrix, bool linearLight, int width,
                             int height)
    : matcher_(inputs.matcher),
      matrix_(matrix),
      cache_(std::make_unique<Cache>(inputs.matcher, matrix.levels, inputs.strength, linearLight)),
      present_(colorCells, 0),
      width_(width) {
    // Pixels that already hold a palette colour stay as they are; the cell
    // map rules most pixels out before the exact test.
    for (const Color& c : matcher_.colors()) {
        // Marks the palette colour's cell and records its exact 0xRRGGBB key.
        present_[cellOf(c.r, c.g, c.b)] = 1;
        exact_.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
    std::sort(exact_.begin(), exact_.end());

    // With tone weights, weaker weights pull the matrix values toward the
    // middle of the list.
    const int levels = matrix.levels;
    // remap_ holds one row of levels entries per luma value v: k becomes round((k - middle) ×
    // tone[v] + middle), clamped to the level range. For example, with 4 levels (middle 1.5) and
    // tone 0.5, k = 0 becomes 1 and k = 3 becomes 2.
    if (const ToneTable tone = inputs.tone) {
        remap_.resize(size_t(256) * size_t(levels));
        const float middle = float(levels - 1) / 2.0f;
        for (int v = 0; v < 256; ++v)
            for (int k = 0; k < levels; ++k) {
                const int r = int((float(k) - middle) * (*tone)[size_t(v)] + middle + 0.5f);
                remap_[size_t(v) * size_t(levels) + size_t(k)] = uint16_t(std::clamp(r, 0, levels - 1));
            }
    }
    // columns_ and rows_ give, for each image x and y, the matrix column and row to read.
    columns_ = axisMap(width, matrix.width, inputs.options.patternScale, inputs.options.tileSafe);
    rows_ = axisMap(height, matrix.height, inputs.options.patternScale, inputs.options.tileSafe);
}

PatternDither::~PatternDither() = default;

// Dithers one row in place. It skips pixels with alpha 0 and pixels already equal to a palette
// RGB, and never changes alpha. Every other pixel takes entry k of its cell's list, where k is the
// matrix value, remapped by the pixel's luma when tone weights exist.
void PatternDither::run(uint8_t* row, int y) {
    const int levels = matrix_.levels;
    const Color* palette = matcher_.colors().data();
    const int32_t* matrixRow = matrix_.values.data() + size_t(rows_[size_t(y)]) * size_t(matrix_.width);
    uint8_t* px = row;
    for (int x = 0; x < width_; ++x, px += 4) {
        if (px[3] == 0) continue;
        const uint32_t cell = cellOf(px[0], px[1], px[2]);
        // The cell flag is checked first, so the binary search runs only for pixels whose cell
        // holds a palette colour.
        if (present_[cell] &&
            std::binary_search(exact_.begin(), exact_.end(), uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]))
            continue;
        int k = matrixRow[columns_[size_t(x)]];
        if (!remap_.empty()) k = remap_[size_t(lumaIndex(px[0], px[1], px[2])) * size_t(levels) + size_t(k)];
        const Color& c = palette[cache_->listFor(cell)[k]];
        px[0] = c.r;
        px[1] = c.g;
        px[2] = c.b;
    }
}

}  // namespace Dither
