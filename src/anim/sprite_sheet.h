// Cutting a sprite sheet into animation frames on a grid of equal cells,
// with margins around the sheet and gaps between cells.
#pragma once

#include <atomic>
#include <string>

#include "anim/animation_load_result.h"
#include "anim/frame_recipe.h"
#include "platform/image.h"

struct SheetGrid {
    int columns = 0;
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;
};

// Works out the grid the recipe asks for on a sheet of that size. On failure
// returns false with the translated reason in `error` (when not null) and
// leaves `grid` untouched. Cells that do not fill the sheet leave the rest
// of it out.
bool checkSheetGrid(int sheetWidth, int sheetHeight, const FrameRecipe& recipe, SheetGrid& grid, std::string* error);

// The cells of an RGBA8 sheet, row by row and left to right, as frames of
// one new block; with skipEmpty, fully transparent cells are dropped. Every
// frame lasts recipe.delayMs. `cancel` may be null; it is read before each
// cell is copied.
AnimationLoadResult sliceSpriteSheet(const Image& sheet, const FrameRecipe& recipe, const std::atomic<bool>* cancel);
