// What an undoable change to the document's textures touches beside the
// document: the active palette (which follows the active texture), the
// status line that reports the change and the history that records it.
// Every function that needs all four takes this one record (looks, presets,
// resets, settings slots, palettes added or made, masks, replaced images,
// Undo and Redo), built where the application's records meet
// (textureEditRefs). It refers to the records; it owns nothing.
#pragma once

#include <cstdint>

struct Document;
struct StatusLine;
struct UndoHistory;

struct TextureEditRefs {
    Document& document;
    int32_t& activePaletteIndex;
    StatusLine& status;
    UndoHistory& history;
};
