// What an undoable change to the document's textures touches beside the
// document: the active palette (which follows the active texture), the
// status line that reports the change and the history that records it. The
// commands that apply looks, add palettes or replace images take this one
// record, built where they are called. It refers to the records; it owns
// nothing.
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
