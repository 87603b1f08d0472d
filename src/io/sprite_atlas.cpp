/*
 * Builds sprite sheets in two ways and names their frames. buildAtlas enlarges each source by its
 * extrusion and padding, has RectPacker place the cells, allocates a zeroed sheet, copies every
 * image in with blitExtruded and records where each image's own pixels landed. buildFrameSheet
 * lets GridSheet compose equal cells and works out each frame's position from its index and the
 * column count. Both give frames unique names by passing a growing set of names taken to
 * uniqueFrameName. atlasJsonPath and atlasImagePath derive the paired file names.
 */
#include "io/sprite_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "core/image_records.h"
#include "io/grid_sheet.h"
#include "io/rect_packer.h"

namespace Atlas {
namespace {

// Copies the image with its edge pixels repeated `extrude` times outward;
// (ox, oy) is where the image's own top-left pixel lands.
void blitExtruded(uint8_t* sheet, int sheetWidth, const Image& image, int ox, int oy, int extrude) {
    const int w = image.width;
    const int h = image.height;
    const uint32_t* src = static_cast<const uint32_t*>(image.data);
    // Rows run from -extrude to h+extrude-1, and the clamp maps the outer rows onto the first or
    // last source row: with extrude 2 and h 3, rows -2 and -1 read row 0, and rows 3 and 4 read
    // row 2.
    for (int r = -extrude; r < h + extrude; ++r) {
        const uint32_t* srcRow = src + size_t(std::clamp(r, 0, h - 1)) * size_t(w);
        uint8_t* rowBytes = sheet + (size_t(oy + r) * size_t(sheetWidth) + size_t(ox)) * 4;
        std::memcpy(rowBytes, srcRow, size_t(w) * 4);
        // Repeats the row's first and last pixel sideways. Because srcRow is already clamped, the
        // corners of the border take the image's corner pixels.
        for (int c = 1; c <= extrude; ++c) {
            std::memcpy(rowBytes - size_t(c) * 4, &srcRow[0], 4);
            std::memcpy(rowBytes + size_t(w - 1 + c) * 4, &srcRow[w - 1], 4);
        }
    }
}

// Pads the index to the digit count of the last index. With count 12, index 3 gives "03"; with
// count 10 the last index is "9", so there is no padding.
std::string frameLabel(size_t index, size_t count) {
    const std::string last = std::to_string(count - 1);
    std::string label = std::to_string(index);
    if (label.size() < last.size()) label.insert(0, last.size() - label.size(), '0');
    return label;
}

}  // namespace

std::string uniqueFrameName(const std::unordered_set<std::string>& taken, const std::string& name) {
    if (!taken.count(name)) return name;
    for (int k = 2;; ++k) {
        std::string candidate = name + "_" + std::to_string(k);
        if (!taken.count(candidate)) return candidate;
    }
}

// Each cell carries its padding on the right and bottom only. The sheet adds one more padding
// strip at the left and top. For a 32-wide image with extrude 2 and padding 4, the cell is 40 wide
// and the image lands at the cell's x + 6.
SpriteAtlas buildAtlas(const std::vector<AtlasSource>& sources, int padding, int extrude) {
    padding = std::clamp(padding, 0, MaxPadding);
    extrude = std::clamp(extrude, 0, MaxExtrude);
    std::vector<PackSize> cells;
    cells.reserve(sources.size());
    for (const AtlasSource& source : sources) {
        const Image* image = source.image;
        if (!image || !hasRgba8Pixels(*image)) return SpriteAtlas{};
        cells.push_back({image->width + 2 * extrude + padding, image->height + 2 * extrude + padding});
    }
    PackedLayout layout;
    // The packer's side limit leaves room for the extra left and top padding, so the finished
    // sheet stays within ImageLimits::maxSide.
    if (!RectPacker::packRects(cells, ImageLimits::maxSide - padding, layout)) return SpriteAtlas{};

    const int width = layout.width + padding;
    const int height = layout.height + padding;
    if (!ImageLimits::fits(width, height)) return SpriteAtlas{};
    SpriteAtlas atlas;
    // calloc zeroes the pixels, so padding and gaps are transparent. A failed allocation leaves
    // the sheet empty, and the next line returns the empty atlas.
    atlas.sheet.reset(Image{std::calloc(size_t(width) * size_t(height), 4), width, height, 1, PixelFormat::Rgba8});
    if (atlas.sheet.empty()) return SpriteAtlas{};
    atlas.width = width;
    atlas.height = height;
    atlas.padding = padding;
    atlas.extrude = extrude;

    std::unordered_set<std::string> names;
    atlas.frames.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const Image& image = *sources[i].image;
        const int ox = layout.positions[i].x + padding + extrude;
        const int oy = layout.positions[i].y + padding + extrude;
        // The extruded border starts extrude pixels before (ox, oy), which is still at or after
        // the padding strip, so it stays inside the sheet.
        blitExtruded(static_cast<uint8_t*>(atlas.sheet.image.data), width, image, ox, oy, extrude);
        AtlasFrame frame;
        frame.name = uniqueFrameName(names, sources[i].name);
        names.insert(frame.name);
        frame.x = ox;
        frame.y = oy;
        frame.w = image.width;
        frame.h = image.height;
        atlas.frames.push_back(std::move(frame));
    }
    return atlas;
}

SpriteAtlas buildFrameSheet(const std::vector<Image>& frames, int columns, const std::string& baseName,
                            const std::vector<std::string>& frameNames, double fps) {
    if (frames.empty() || !frames[0].data) return SpriteAtlas{};
    SpriteAtlas atlas;
    atlas.sheet = GridSheet::composeGridSheet(frames, columns);
    if (atlas.sheet.empty()) return SpriteAtlas{};
    const size_t count = frames.size();
    // Columns are clamped to 1..count: 0 columns gives 1, and 10 columns for 4 frames gives 4.
    // Frame 5 with 4 columns sits at (cellW, cellH).
    const int cols = int(std::clamp<int64_t>(columns, 1, int64_t(count)));
    const int cellW = frames[0].width;
    const int cellH = frames[0].height;
    // At 30 fps, 1000 / 30 rounds to 33 ms. At 0.5 fps, or when fps is NaN, the comparison fails
    // and the frame has no duration.
    const int32_t durationMs = fps >= 1.0 ? int32_t(std::lround(1000.0 / fps)) : 0;

    std::unordered_set<std::string> names;
    atlas.frames.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // When frameNames is shorter than frames, the remaining frames fall back to their
        // zero-padded numbers.
        const std::string label = i < frameNames.size() ? frameNames[i] : frameLabel(i, count);
        AtlasFrame frame;
        // Repeated labels would collide as JSON keys and drop frames.
        frame.name = uniqueFrameName(names, baseName + "_" + label);
        names.insert(frame.name);
        frame.x = cellW * int(i % size_t(cols));
        frame.y = cellH * int(i / size_t(cols));
        frame.w = cellW;
        frame.h = cellH;
        frame.durationMs = durationMs;
        atlas.frames.push_back(std::move(frame));
    }
    atlas.width = atlas.sheet.width();
    atlas.height = atlas.sheet.height();
    return atlas;
}

// A dot counts as an extension only after the last slash: "out/sheet.png" gives "out/sheet.json",
// and "dir.v2/sheet" gives "dir.v2/sheet.json".
std::string atlasJsonPath(const std::string& pngPath) {
    const size_t slash = pngPath.rfind('/');
    const size_t dot = pngPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return pngPath + ".json";
    return pngPath.substr(0, dot) + ".json";
}

// "Sheet.PNG" is kept as it is, "sheet.json" gives "sheet.png" and "sheet" gives "sheet.png".
std::string atlasImagePath(const std::string& chosenPath) {
    const size_t slash = chosenPath.rfind('/');
    const size_t dot = chosenPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return chosenPath + ".png";
    std::string extension = chosenPath.substr(dot);
    for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == ".png") return chosenPath;
    return chosenPath.substr(0, dot) + ".png";
}

}  // namespace Atlas
