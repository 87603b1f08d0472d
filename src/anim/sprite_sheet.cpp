/*
 * Cuts a sprite sheet into equal frames. checkSheetGrid turns the recipe's margins, gaps, cell
 * sizes and counts into a grid, one axis at a time, and rejects grids with no cell or only one.
 * sliceSpriteSheet then lists the cells to keep, optionally dropping fully transparent ones, and
 * checks them against the frame limits. It copies each kept cell row by row into one shared pixel
 * block and wraps that as an animation source.
 */
#include "anim/sprite_sheet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "anim/decoded_frames.h"
#include "core/frame_limits.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace {

struct AxisCut {
    int64_t count = 0;
    int64_t cell = 0;
};

// One axis of the grid: either the count splits the usable length, or a
// given cell size fits as many cells as it can (at most `count` when given).
AxisCut cutAxis(int64_t usable, int64_t gap, int64_t givenCell, int64_t givenCount) {
    // With 100 usable pixels and gap 2: a count of 4 with no cell size gives cells of (100 - 6) /
    // 4 = 23, and a cell of 20 fits (100 + 2) / 22 = 4, capped by a non-zero count. No count and
    // no size give 1.
    AxisCut cut;
    if (givenCell == 0) {
        cut.count = givenCount == 0 ? 1 : givenCount;
        cut.cell = (usable - gap * (cut.count - 1)) / cut.count;
    } else {
        const int64_t fits = (usable + gap) / (givenCell + gap);
        cut.count = (givenCount != 0 && givenCount < fits) ? givenCount : fits;
        cut.cell = givenCell;
    }
    return cut;
}

void storeError(std::string* error, const char* text) {
    if (error) *error = tr(text);
}

AnimationLoadResult failed(const char* text) {
    AnimationLoadResult result;
    result.error = tr(text);
    return result;
}

// A cell counts as empty only if every alpha byte in it is 0; rows are found from the sheet width
// at 4 bytes per pixel.
bool cellHasAlpha(const uint8_t* sheet, int sheetWidth, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = sheet + (size_t(y0 + y) * size_t(sheetWidth) + size_t(x0)) * 4;
        for (int x = 0; x < w; ++x)
            if (row[size_t(x) * 4 + 3] != 0) return true;
    }
    return false;
}

}  // namespace

bool checkSheetGrid(int sheetWidth, int sheetHeight, const FrameRecipe& recipe, SheetGrid& grid, std::string* error) {
    // Negatives are rejected before any arithmetic, which keeps the divisors in cutAxis positive.
    if (recipe.marginX < 0 || recipe.marginY < 0 || recipe.gapX < 0 || recipe.gapY < 0 || recipe.cellWidth < 0 ||
        recipe.cellHeight < 0 || recipe.columns < 0 || recipe.rows < 0) {
        storeError(error, "Sizes and counts cannot be below 0.");
        return false;
    }
    // Margins apply on both sides: a sheet 100 wide with margin 4 leaves 92.
    const int64_t usableWidth = int64_t(sheetWidth) - 2 * int64_t(recipe.marginX);
    const int64_t usableHeight = int64_t(sheetHeight) - 2 * int64_t(recipe.marginY);
    if (usableWidth < 1 || usableHeight < 1) {
        storeError(error, "The margin leaves nothing to slice. Lower it.");
        return false;
    }
    const AxisCut across = cutAxis(usableWidth, recipe.gapX, recipe.cellWidth, recipe.columns);
    const AxisCut down = cutAxis(usableHeight, recipe.gapY, recipe.cellHeight, recipe.rows);
    // Too many cells or gaps for the length leave a count or a cell size below 1 here.
    if (across.count < 1 || down.count < 1 || across.cell < 1 || down.cell < 1) {
        storeError(error, "The cells do not fit this sheet. Lower the cell size, gap or count.");
        return false;
    }
    if (across.count * down.count == 1) {
        storeError(error, "That makes one frame. Set more columns or rows, or a smaller cell.");
        return false;
    }
    // Every value is bounded by the sheet size here, so it fits an int.
    grid.columns = int(across.count);
    grid.rows = int(down.count);
    grid.cellWidth = int(across.cell);
    grid.cellHeight = int(down.cell);
    return true;
}

AnimationLoadResult sliceSpriteSheet(const Image& sheet, const FrameRecipe& recipe, const std::atomic<bool>* cancel) {
    if (!hasRgba8Pixels(sheet)) return failed("There is no image to slice.");
    AnimationLoadResult result;
    SheetGrid grid;
    if (!checkSheetGrid(sheet.width, sheet.height, recipe, grid, &result.error)) return result;

    // Every cell kept can only pass the limits that all of them pass; the
    // cells are listed only then (a grid of a million cells has no list).
    const uint64_t cellCount = uint64_t(grid.columns) * uint64_t(grid.rows);
    // Asked without an error first; only when empties cannot be skipped is it asked again for the
    // message.
    const bool allFit = checkFrameLimits(grid.cellWidth, grid.cellHeight, cellCount, nullptr);
    if (!allFit && !recipe.skipEmpty) {
        checkFrameLimits(grid.cellWidth, grid.cellHeight, cellCount, &result.error);
        return result;
    }

    const auto* pixels = static_cast<const uint8_t*>(sheet.data);
    struct Cell {
        int x, y;
    };
    std::vector<Cell> kept;
    uint64_t keptCount = 0;  // past the frame limit only counted, for the message
    try {
        kept.reserve(size_t(std::min<uint64_t>(cellCount, FrameLimits::maxFrames)));
        for (int r = 0; r < grid.rows; ++r) {
            for (int c = 0; c < grid.columns; ++c) {
                // Cell origins step by cell size plus gap from the margin and stay within the
                // sheet, because the grid was cut to fit it.
                const int x = recipe.marginX + c * (grid.cellWidth + recipe.gapX);
                const int y = recipe.marginY + r * (grid.cellHeight + recipe.gapY);
                if (recipe.skipEmpty && !cellHasAlpha(pixels, sheet.width, x, y, grid.cellWidth, grid.cellHeight))
                    continue;
                if (++keptCount <= FrameLimits::maxFrames) kept.push_back(Cell{x, y});
            }
        }
    } catch (const std::bad_alloc&) {
        // A failed reserve or push_back ends the slice with the memory message.
        return failed("Not enough memory for the frames.");
    }
    if (keptCount == 0) return failed("Every cell is empty. Turn off Skip empty cells or check the grid.");
    // Now the real count is checked, so too many kept cells are reported with their full number.
    if (!checkFrameLimits(grid.cellWidth, grid.cellHeight, keptCount, &result.error)) return result;

    DecodedFrames decoded;
    if (!allocateFrameBlock(decoded, grid.cellWidth, grid.cellHeight, kept.size()))
        return failed("Not enough memory for the frames.");

    // Kept cells are copied row by row, one after another, into the block in the order they were
    // listed.
    const size_t rowBytes = size_t(grid.cellWidth) * 4;
    auto* out = static_cast<uint8_t*>(decoded.pixels);
    for (const Cell& cell : kept) {
        // Checked once per cell; a cancel returns a result with no source and no error.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            AnimationLoadResult canceled;
            canceled.canceled = true;
            return canceled;
        }
        for (int y = 0; y < grid.cellHeight; ++y) {
            std::memcpy(out, pixels + (size_t(cell.y + y) * size_t(sheet.width) + size_t(cell.x)) * 4, rowBytes);
            out += rowBytes;
        }
    }

    try {
        // Every frame gets the recipe's delay, with a negative delay taken as 0.
        decoded.delaysMs.assign(kept.size(), uint32_t(recipe.delayMs < 0 ? 0 : recipe.delayMs));
        decoded.playCount = 0;
        decoded.recipe = recipe;
        decoded.recipe.kind = FrameRecipeKind::SpriteSheet;
    } catch (const std::bad_alloc&) {
        return failed("Not enough memory for the frames.");
    }
    result.source = makeAnimationSource(decoded, int(kept.size()));
    if (!result.source) return failed("Not enough memory for the frames.");
    return result;
}
