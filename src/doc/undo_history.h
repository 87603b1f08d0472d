// The document's undo steps, reduced to what palette selection records: each
// step holds the before and after state of the textures it changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doc/texture_entry.h"

// The editable state of one texture that these steps restore.
struct EditSnapshot {
    ProcessingSettings settings;
    int32_t paletteIndex = -1;
    std::string paletteId;
    std::string recipeId;
};

struct EditRecord {
    int textureIndex = -1;
    EditSnapshot before;
    EditSnapshot after;
};

struct UndoEntry {
    std::string label;  // English; translated when shown
    std::vector<EditRecord> records;
};

struct UndoHistory {
    std::vector<UndoEntry> undo;  // oldest first
    std::vector<UndoEntry> redo;
};

constexpr size_t maxUndoSteps = 100;

EditSnapshot makeEditSnapshot(const TextureEntry& texture);

// Palette references are equal when the ids are, and with both ids empty
// when the indices are too.
bool samePaletteReference(const EditSnapshot& a, const EditSnapshot& b);

// Settings or palette reference differ: the texture must be processed again.
bool editSnapshotsDiffer(const EditSnapshot& a, const EditSnapshot& b);

// "Recipe", "Palette" or "Settings", by the first kind of change found.
std::string undoLabelForChange(const std::vector<EditRecord>& records);

// Drops unchanged records; pushes the rest as one step (at most 100 steps
// kept) and empties the redo list. Nothing happens when nothing changed.
void recordEdits(UndoHistory& history, std::vector<EditRecord>&& records);
