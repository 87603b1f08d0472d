// How an animation's frames were made, so that a project can make them
// again: cut from a sprite-sheet grid, read from numbered files, or neither
// (decoded from a GIF).
#pragma once

#include <string>
#include <vector>

enum class FrameRecipeKind : int { None = 0, SpriteSheet = 1, FileSequence = 2 };

struct FrameRecipe {
    FrameRecipeKind kind = FrameRecipeKind::None;
    // For the two counts and the two cell sizes 0 means "not given".
    int columns = 0;
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int gapX = 0;
    int gapY = 0;
    int marginX = 0;
    int marginY = 0;
    bool skipEmpty = true;
    int delayMs = 100;
    std::vector<std::string> paths;  // file sequences only

    FrameRecipe() = default;
    FrameRecipe(const FrameRecipe&) = default;
    FrameRecipe& operator=(const FrameRecipe&) = default;
    FrameRecipe(FrameRecipe&& other) noexcept { *this = std::move(other); }
    // Copies the numbers and moves the path list, leaving the source's empty.
    FrameRecipe& operator=(FrameRecipe&& other) noexcept {
        if (this == &other) return *this;
        kind = other.kind;
        columns = other.columns;
        rows = other.rows;
        cellWidth = other.cellWidth;
        cellHeight = other.cellHeight;
        gapX = other.gapX;
        gapY = other.gapY;
        marginX = other.marginX;
        marginY = other.marginY;
        skipEmpty = other.skipEmpty;
        delayMs = other.delayMs;
        paths = std::move(other.paths);
        other.paths.clear();
        return *this;
    }
};
