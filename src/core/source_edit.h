// One geometric edit of a texture's source image, as kept in the texture's
// edit list and stored under "sourceEdits".
#pragma once

#include <array>
#include <cstdint>

// Each ends in its count; "sourceEdits" stores them by the words of
// core/source_edit_json.cpp.
enum class SourceEditOp : int32_t { Rip = 0, Crop = 1, Rotate = 2, FlipHorizontal = 3, FlipVertical = 4, Count };

// Sampling kernel of the perspective rip. Values outside the list sample as
// bicubic, the default.
enum class WarpFilter : int32_t { Bilinear = 0, Bicubic = 1, Nearest = 2, Count };

struct SourceEdit {
    SourceEditOp op = SourceEditOp::Rip;
    int32_t x = 0;            // crop: left edge of the kept rectangle
    int32_t y = 0;            // crop: top edge
    int32_t width = 0;        // crop: kept width; rip: output width
    int32_t height = 0;       // crop: kept height; rip: output height
    int32_t quarterTurns = 1; // rotate: quarter turns clockwise, 1..3
    std::array<double, 4> cornersX{};  // rip: source corners, in the order
    std::array<double, 4> cornersY{};  // top-left, top-right, bottom-right, bottom-left
    WarpFilter filter = WarpFilter::Bicubic;

    bool operator==(const SourceEdit&) const = default;
};
