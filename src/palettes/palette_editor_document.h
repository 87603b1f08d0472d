// The palette editor's working copy: colours with a selection, the commands
// the editor offers, and its own undo and redo. The editor keeps 2 to 256
// colours; the commands never grow the palette past 256 or shrink it below 2.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "palettes/palette_ops.h"
#include "platform/image.h"

struct PaletteEditorDocument {
    static constexpr int maxColors = 256;
    static constexpr int minColors = 2;
    // Undo keeps at most this many colours over all its steps (one step is
    // always kept).
    static constexpr size_t undoColorBudget = 51200;

    struct Snapshot {
        std::vector<Color> colors;
        std::vector<uint8_t> selected;
        int32_t anchor = -1;
        int32_t lead = -1;
    };

    std::vector<Color> colors;
    std::vector<uint8_t> selected;  // 1 per selected colour; as long as colors
    int32_t anchor = -1;            // the colour the picker edits; -1 none
    int32_t lead = -1;              // where a range selection starts; -1 none
    bool coalescing = false;        // the last change was a mergeable colour edit
    uint64_t revision = 0;          // raised by every change
    std::deque<Snapshot> undoStack; // oldest first
    std::deque<Snapshot> redoStack; // oldest first

    // Records the current state as one undo step and clears redo.
    void pushUndo();
    // Copies the selection (as many as fit) right after its last colour and
    // selects the copies. Returns how many were made.
    int duplicateSelected();
    // Removes the selection unless fewer than 2 colours would remain.
    bool deleteSelected();
    // Moves the selected colours, as one block, before the first unselected
    // colour at or after `target`.
    bool moveSelection(int32_t target);
    // Sorts by a PaletteSortMode; the selection moves with its colours.
    bool sortColors(PaletteSortMode mode);
    // Appends the given colours that are new (up to 256 in all) and selects
    // them. Returns how many were added.
    int addColors(const std::vector<Color>& newColors);
    // Sets the anchor's colour. With `coalesce`, successive edits (a drag in
    // the picker) make one undo step.
    bool setSelectedColor(Color color, bool coalesce);
    bool undo();
    bool redo();

private:
    Snapshot snapshot() const;
    void restore(Snapshot&& s);
    // Undo and redo: the state now goes on `to` and the last of `from`
    // becomes the state. False when `from` is empty.
    bool step(std::deque<Snapshot>& from, std::deque<Snapshot>& to);
    // Keeps `selected` as long as `colors` when a caller replaced the colours.
    void fitSelection();
    bool anySelected() const;
};
