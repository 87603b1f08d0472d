/*
 * Builds a comparison sheet image. render checks the source and the export scale, and picks a cap
 * from cellCaps when the planned sheet would break the image limits. It then processes each look,
 * scales each picture with scaleCellImage and collects it with its label. The layout is recomputed
 * from the cells actually made; each cell gets a border, a body, a label bar coloured by
 * labelColor and a label shortened by fitLabelToWidth. Every failure, allocation included, yields
 * an empty image.
 */
#include "doc/look_sheet.h"

#include <algorithm>
#include <array>
#include <new>

#include "core/image_records.h"
#include "core/image_resize.h"
#include "core/named_image_list.h"
#include "core/process_image.h"
#include "doc/texture_entry.h"
#include "palettes/palette_library.h"
#include "platform/bitmap_font.h"
#include "platform/image_draw.h"
#include "platform/text.h"

namespace {

constexpr Color backgroundColor{16, 16, 18, 255};
constexpr Color borderColor{52, 52, 58, 255};
constexpr Color bodyColor{26, 26, 30, 255};
constexpr Color textColor{250, 250, 252, 255};
constexpr int margin = 10;
constexpr int maxColumns = 3;
// Tried from largest to smallest; the first cap below the longer cell side whose sheet fits is the
// one used.
constexpr std::array<int, 5> cellCaps = {4096, 2048, 1024, 512, 256};

// Cell images that are freed however the render ends.
int textWidth(const std::string& text) {
    return BitmapFont::measureText(text, LookSheet::labelFontSize, LookSheet::labelSpacing);
}

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Drops the last byte and then any lead byte left without all of its
// continuation bytes, so the text never ends inside a character.
void dropLastCharacter(std::string& text) {
    if (text.empty()) return;
    text.pop_back();
    size_t lead = text.size();
    size_t continuation = 0;
    // Steps back over up to four trailing continuation bytes to find the byte that should lead
    // them.
    while (lead > 0 && continuation < 4 && isContinuationByte(static_cast<unsigned char>(text[lead - 1]))) {
        --lead;
        ++continuation;
    }
    if (lead == 0) return;
    const auto c = static_cast<unsigned char>(text[lead - 1]);
    size_t expected = 1;
    if ((c & 0xE0) == 0xC0) expected = 2;
    else if ((c & 0xF0) == 0xE0) expected = 3;
    else if ((c & 0xF8) == 0xF0) expected = 4;
    // Example: "a" followed by a two-byte character loses its last byte. The lead byte 0xC3 then
    // expects 2 bytes but has no continuation bytes, so it is dropped too, leaving "a".
    if (expected > 1 && continuation + 1 < expected) text.resize(lead - 1);
}

}  // namespace

std::string fitLabelToWidth(const std::string& text, int maxWidth) {
    if (text.empty() || maxWidth <= 0) return "";
    if (textWidth(text) <= maxWidth) return text;
    std::string candidate = text;
    // Shortens one character at a time until the text plus "..." fits. Once three or fewer bytes
    // remain, "..." is returned even if it is wider than maxWidth.
    while (candidate.size() > 3) {
        dropLastCharacter(candidate);
        const std::string shortened = candidate + "...";
        if (textWidth(shortened) <= maxWidth) return shortened;
    }
    return "...";
}

namespace LookSheet {

bool Geometry::fits() const { return ImageLimits::fits(width, height); }

Geometry sheetGeometry(int cells, int cellWidth, int cellHeight) {
    Geometry g;
    if (cells < 1) return g;
    g.columns = std::min(cells, maxColumns);
    // Rows round up. For example, 5 cells of 64x64 give 3 columns and 2 rows, and a sheet of 3 x
    // (64 + 10) + 10 = 232 by 2 x (64 + 18 + 10) + 10 = 194. The 64-bit sizes keep large cells
    // from overflowing before fits() rejects them.
    g.rows = (cells + g.columns - 1) / g.columns;
    g.width = int64_t(g.columns) * (int64_t(cellWidth) + margin) + margin;
    g.height = int64_t(g.rows) * (int64_t(cellHeight) + labelBarHeight + margin) + margin;
    return g;
}

Color labelColor(int cellIndex) {
    // k lies in 0..119, so the channels stay in 70..189, 90..209 and 106..225. Cell 0 is (70, 90,
    // 106) and cell 1 is (97, 117, 133); the colours repeat every 40 cells.
    const int k = int((27 * int64_t(cellIndex)) % 120);
    return Color{uint8_t(70 + k), uint8_t(90 + k), uint8_t(106 + k), 255};
}

OwnedImage scaleCellImage(const Image& image, int scale, int cap) {
    if (!isValidRgba8(image) || scale < 1) return OwnedImage{};
    const int64_t scaledWidth = int64_t(image.width) * scale;
    const int64_t scaledHeight = int64_t(image.height) * scale;
    const int64_t longer = std::max(scaledWidth, scaledHeight);
    if (cap <= 0 || longer <= cap) return upscaleInteger(image, scale);
    // Both sides shrink by cap / longer, to at least 1 pixel. For example, a 100x50 image at scale
    // 8 (800x400) with cap 512 becomes 512x256.
    const int32_t width = int32_t(std::max<int64_t>(1, scaledWidth * cap / longer));
    const int32_t height = int32_t(std::max<int64_t>(1, scaledHeight * cap / longer));
    OwnedImage out = allocImage(width, height);
    if (out.empty()) return out;
    // Nearest-neighbour sampling of the upscaled image, mapped back to the
    // source pixel it would have copied.
    const auto* in = static_cast<const Color*>(image.data);
    auto* px = static_cast<Color*>(out.image.data);
    std::vector<int32_t> sourceColumn(static_cast<size_t>(width));
    // Each output column maps back through the upscaled width to a source column, computed once
    // for all rows. In the example above, x = 511 gives 511 x 800 / 512 = 798, and 798 / 8 = 99.
    for (int32_t x = 0; x < width; ++x) sourceColumn[size_t(x)] = int32_t(int64_t(x) * scaledWidth / width / scale);
    for (int32_t y = 0; y < height; ++y) {
        const int64_t sy = int64_t(y) * scaledHeight / height / scale;
        const Color* row = in + size_t(sy) * size_t(image.width);
        Color* outRow = px + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) outRow[x] = row[sourceColumn[size_t(x)]];
    }
    return out;
}

OwnedImage render(const TextureEntry& texture, const PaletteLibrary& library, const std::vector<Preset>& looks,
                  const std::vector<std::string>& labels, int exportScale, const Image& blueNoise) {
    const Image& source = texture.source.image;
    if (!isValidRgba8(source)) return OwnedImage{};
    if (exportScale != 1 && exportScale != 2 && exportScale != 4 && exportScale != 8) return OwnedImage{};
    const int64_t scaledWidth = int64_t(source.width) * exportScale;
    const int64_t scaledHeight = int64_t(source.height) * exportScale;
    // Compares against maxPixels / height so the pixel-count test cannot overflow.
    if (scaledWidth > ImageLimits::maxSide || scaledHeight > ImageLimits::maxSide ||
        scaledWidth > ImageLimits::maxPixels / scaledHeight)
        return OwnedImage{};

    // Plan with every look present; a cap shrinks the cells when the sheet
    // would not fit.
    const int plannedCells = int(std::min<size_t>(looks.size() + 1, size_t(INT32_MAX)));
    int cap = 0;
    if (!sheetGeometry(plannedCells, int(scaledWidth), int(scaledHeight)).fits()) {
        const int64_t longer = std::max(scaledWidth, scaledHeight);
        for (int candidate : cellCaps) {
            if (candidate >= longer) continue;
            const int w = int(std::max<int64_t>(1, scaledWidth * candidate / longer));
            const int h = int(std::max<int64_t>(1, scaledHeight * candidate / longer));
            if (sheetGeometry(plannedCells, w, h).fits()) {
                cap = candidate;
                break;
            }
        }
        if (cap == 0) return OwnedImage{};
    }

    try {
        const Image* mask = isValidRgba8(texture.mask.image) ? &texture.mask.image : nullptr;
        NamedImageList cells;
        OwnedImage original = scaleCellImage(source, exportScale, cap);
        if (original.empty()) return OwnedImage{};
        cells.add(std::move(original), tr("Original"));

        for (size_t i = 0; i < looks.size(); ++i) {
            const Preset& look = looks[i];
            const int paletteIndex = resolvePresetPalette(look, library);
            const Palette* palette = paletteIndex >= 0 ? &library.palettes[size_t(paletteIndex)] : nullptr;
            OwnedImage picture;
            {
                ProcessInputs inputs;
                inputs.palette = palette;
                inputs.maskImage = mask;
                inputs.blueNoise = &blueNoise;
                const ProcessOutput out = processImage(source, look.settings, inputs);
                // A look that yields no pixels, or whose scaled picture is empty, gets no cell,
                // and the next look takes its place.
                if (out.expanded.empty()) continue;
                picture = scaleCellImage(out.expanded.image, exportScale, cap);
            }
            if (picture.empty()) continue;
            const bool ownLabel = i < labels.size() && !labels[i].empty();
            cells.add(std::move(picture), ownLabel ? labels[i] : look.name);
        }

        // Cells can differ in size, so the grid uses the largest width and height and centres each
        // picture within its cell.
        int cellWidth = 0;
        int cellHeight = 0;
        for (const OwnedImage& cell : cells.images) {
            cellWidth = std::max(cellWidth, cell.width());
            cellHeight = std::max(cellHeight, cell.height());
        }
        const int count = int(cells.images.size());
        const Geometry geometry = sheetGeometry(count, cellWidth, cellHeight);
        if (!geometry.fits()) return OwnedImage{};

        OwnedImage owned = ImageOps::generateColor(int(geometry.width), int(geometry.height), backgroundColor);
        if (owned.empty()) return OwnedImage{};
        Image& sheet = owned.image;
        for (int i = 0; i < count; ++i) {
            const int x0 = margin + (i % geometry.columns) * (cellWidth + margin);
            const int y0 = margin + (i / geometry.columns) * (cellHeight + labelBarHeight + margin);
            const Image& picture = cells.images[size_t(i)].image;
            // The draw order matters: a 2-pixel border first, then the body over it, then the
            // label bar across the cell's top, then the picture centred in the space below the
            // bar.
            ImageDraw::fillRect(sheet, x0 - 2, y0 - 2, cellWidth + 4, cellHeight + labelBarHeight + 4, borderColor);
            ImageDraw::fillRect(sheet, x0, y0, cellWidth, cellHeight + labelBarHeight, bodyColor);
            ImageDraw::fillRect(sheet, x0, y0, cellWidth, labelBarHeight, labelColor(i));
            ImageDraw::drawImage(sheet, picture, x0 + (cellWidth - picture.width) / 2,
                                 y0 + labelBarHeight + (cellHeight - picture.height) / 2);
            // Leaves 4 pixels on each side. The text never starts less than 4 pixels in, even when
            // the shortened label is wider than the space.
            const std::string text = fitLabelToWidth(cells.names[size_t(i)], cellWidth - 8);
            const int x = x0 + std::max(4, (cellWidth - textWidth(text)) / 2);
            BitmapFont::drawText(sheet, text, x, y0 + 4, labelFontSize, labelSpacing, textColor);
        }
        return owned;
    } catch (const std::bad_alloc&) {
        return OwnedImage{};
    }
}

}  // namespace LookSheet
