/*
 * Keeps the palette being edited: its colours, one selection flag per colour, an anchor and lead
 * index, and undo and redo stacks of whole snapshots. Each edit first resizes the flags to the
 * colours with fitSelection. It returns without touching history when nothing would change;
 * otherwise it records a snapshot through pushUndo before changing anything. undo and redo move
 * snapshots between the stacks through step. revision grows with every recorded change, every
 * coalesced colour change and every undo or redo.
 */
#include "palettes/palette_editor_document.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "palettes/palette_ops.h"

namespace {

// The undo budget is measured in colours held across all snapshots, not in the number of
// snapshots.
size_t colorCount(const std::deque<PaletteEditorDocument::Snapshot>& steps) {
    size_t total = 0;
    for (const auto& s : steps) total += s.colors.size();
    return total;
}

}  // namespace

PaletteEditorDocument::Snapshot PaletteEditorDocument::snapshot() const {
    return Snapshot{colors, selected, anchor, lead};
}

void PaletteEditorDocument::restore(Snapshot&& s) {
    colors = std::move(s.colors);
    selected = std::move(s.selected);
    anchor = s.anchor;
    lead = s.lead;
    fitSelection();
}

void PaletteEditorDocument::fitSelection() {
    if (selected.size() != colors.size()) selected.resize(colors.size(), 0);
}

bool PaletteEditorDocument::anySelected() const {
    return std::any_of(selected.begin(), selected.end(), [](uint8_t s) { return s != 0; });
}

// Clearing redo makes a new edit discard the undone branch. The oldest snapshots are dropped while
// over budget, but the newest is always kept. Example: budget 1000 and snapshots of 400 colours
// give 1200 on the third push, so one is dropped, leaving 800. Resetting coalescing makes the next
// colour change start its own step.
void PaletteEditorDocument::pushUndo() {
    undoStack.push_back(snapshot());
    redoStack.clear();
    size_t total = colorCount(undoStack);
    while (total > undoColorBudget && undoStack.size() >= 2) {
        total -= undoStack.front().colors.size();
        undoStack.pop_front();
    }
    coalescing = false;
    ++revision;
}

int PaletteEditorDocument::duplicateSelected() {
    fitSelection();
    if (!anySelected() || colors.size() >= size_t(maxColors)) return 0;
    pushUndo();
    const size_t room = size_t(maxColors) - colors.size();
    std::vector<Color> copies;
    // Copies go after the last selected colour, in their original order, and only as many as fit.
    // With 3 selected and room for 2, the first two are copied. The copies become the selection,
    // and the anchor and lead move to the first copy.
    size_t last = 0;
    for (size_t i = 0; i < colors.size(); ++i) {
        if (!selected[i]) continue;
        last = i;
        if (copies.size() < room) copies.push_back(colors[i]);
    }
    const size_t at = last + 1;
    colors.insert(colors.begin() + std::ptrdiff_t(at), copies.begin(), copies.end());
    selected.assign(colors.size(), 0);
    std::fill(selected.begin() + std::ptrdiff_t(at), selected.begin() + std::ptrdiff_t(at + copies.size()), 1);
    anchor = lead = int32_t(at);
    return int(copies.size());
}

bool PaletteEditorDocument::deleteSelected() {
    fitSelection();
    const size_t removed = size_t(std::count_if(selected.begin(), selected.end(), [](uint8_t s) { return s != 0; }));
    // Refuses to leave fewer than minColors. After fitSelection, `removed` never exceeds the size,
    // so the subtraction cannot wrap.
    if (removed == 0 || colors.size() - removed < size_t(minColors)) return false;
    pushUndo();
    size_t firstRemoved = colors.size();
    std::vector<Color> remaining;
    remaining.reserve(colors.size() - removed);
    for (size_t i = 0; i < colors.size(); ++i) {
        if (selected[i]) firstRemoved = std::min(firstRemoved, i);
        else remaining.push_back(colors[i]);
    }
    colors = std::move(remaining);
    // Focus lands on the first removed position, or on the new last colour when the removal
    // reached the end. Example: five colours, removing 3 and 4 gives firstRemoved 3 and size 3, so
    // focus is 2.
    const size_t focus = std::min(firstRemoved, colors.size() - 1);
    selected.assign(colors.size(), 0);
    selected[focus] = 1;
    anchor = lead = int32_t(focus);
    coalescing = false;
    return true;
}

bool PaletteEditorDocument::moveSelection(int32_t target) {
    fitSelection();
    if (!anySelected()) return false;
    const size_t count = colors.size();
    // The target is an index in the old order, clamped to 0..count.
    const size_t to = size_t(std::clamp<int64_t>(target, 0, int64_t(count)));

    std::vector<Color> block;
    std::vector<Color> rest;
    std::vector<size_t> restOldIndex;
    int32_t anchorInBlock = -1;
    for (size_t i = 0; i < count; ++i) {
        if (selected[i]) {
            if (int32_t(i) == anchor) anchorInBlock = int32_t(block.size());
            block.push_back(colors[i]);
        } else {
            rest.push_back(colors[i]);
            restOldIndex.push_back(i);
        }
    }
    // Before the first unselected colour whose old index is at or after the
    // target; at the end when there is none.
    size_t insertAt = rest.size();
    // Example: A B C D E with B and D selected and target 4. The rest is A C E with old indexes 0
    // 2 4; E is the first at or after 4, so the result is A C B D E.
    for (size_t r = 0; r < rest.size(); ++r) {
        if (restOldIndex[r] >= to) {
            insertAt = r;
            break;
        }
    }
    std::vector<Color> moved(rest.begin(), rest.begin() + std::ptrdiff_t(insertAt));
    moved.insert(moved.end(), block.begin(), block.end());
    moved.insert(moved.end(), rest.begin() + std::ptrdiff_t(insertAt), rest.end());

    std::vector<uint8_t> newSelection(count, 0);
    std::fill(newSelection.begin() + std::ptrdiff_t(insertAt), newSelection.begin() + std::ptrdiff_t(insertAt + block.size()), 1);
    // A move that changes neither order nor selection leaves history alone.
    if (moved == colors && newSelection == selected) return false;

    pushUndo();
    colors = std::move(moved);
    selected = std::move(newSelection);
    // The anchor keeps its place within the block; an anchor outside the selection goes to the
    // block's start.
    anchor = lead = int32_t(insertAt) + std::max(anchorInBlock, 0);
    return true;
}

bool PaletteEditorDocument::sortColors(PaletteSortMode mode) {
    fitSelection();
    // order[i] is the old index of the colour that ends up at position i. An identity order means
    // no change and no undo step.
    const std::vector<int32_t> order = sortPaletteColors(colors, mode);
    bool identity = true;
    for (size_t i = 0; i < order.size(); ++i) identity = identity && order[i] == int32_t(i);
    if (identity) return false;
    pushUndo();
    std::vector<Color> sortedColors(colors.size());
    std::vector<uint8_t> sortedSelection(colors.size());
    std::vector<int32_t> newIndexOf(colors.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sortedColors[i] = colors[size_t(order[i])];
        sortedSelection[i] = selected[size_t(order[i])];
        newIndexOf[size_t(order[i])] = int32_t(i);
    }
    colors = std::move(sortedColors);
    selected = std::move(sortedSelection);
    // Anchor and lead follow their colours to new positions. An index outside the palette, such as
    // -1, is left as it is.
    auto follow = [&](int32_t index) {
        return index >= 0 && size_t(index) < newIndexOf.size() ? newIndexOf[size_t(index)] : index;
    };
    anchor = follow(anchor);
    lead = follow(lead);
    return true;
}

// Skips colours already in the palette or repeated in the list, and stops at maxColors. Example:
// palette [red] with red, blue, blue added gives only blue, and returns 1. The added colours are
// appended and become the selection.
int PaletteEditorDocument::addColors(const std::vector<Color>& newColors) {
    fitSelection();
    std::vector<Color> taken;
    for (const Color& c : newColors) {
        if (colors.size() + taken.size() >= size_t(maxColors)) break;
        if (std::find(colors.begin(), colors.end(), c) != colors.end()) continue;
        if (std::find(taken.begin(), taken.end(), c) != taken.end()) continue;
        taken.push_back(c);
    }
    if (taken.empty()) return 0;
    pushUndo();
    const size_t first = colors.size();
    colors.insert(colors.end(), taken.begin(), taken.end());
    selected.assign(colors.size(), 0);
    std::fill(selected.begin() + std::ptrdiff_t(first), selected.end(), 1);
    anchor = lead = int32_t(first);
    return int(taken.size());
}

// Changes only the anchor's colour. While `coalesce` stays true across calls, no new snapshot is
// taken, so a dragged picker becomes one undo step; revision still grows.
bool PaletteEditorDocument::setSelectedColor(Color color, bool coalesce) {
    fitSelection();
    if (anchor < 0 || size_t(anchor) >= colors.size() || colors[size_t(anchor)] == color) return false;
    if (coalesce && coalescing) ++revision;
    else pushUndo();
    colors[size_t(anchor)] = color;
    coalescing = coalesce;
    return true;
}

// The current state goes onto the other stack before restoring, so each step can be reversed.
// restore also re-fits the selection to the restored colours.
bool PaletteEditorDocument::step(std::deque<Snapshot>& from, std::deque<Snapshot>& to) {
    if (from.empty()) return false;
    to.push_back(snapshot());
    Snapshot state = std::move(from.back());
    from.pop_back();
    restore(std::move(state));
    coalescing = false;
    ++revision;
    return true;
}

bool PaletteEditorDocument::undo() { return step(undoStack, redoStack); }

bool PaletteEditorDocument::redo() { return step(redoStack, undoStack); }
