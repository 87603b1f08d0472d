/*
 * Checks the palette editor document's commands: duplicate, delete, move, sort, add, colour edits,
 * and undo and redo. Each test builds a document of distinct shades with a chosen selection mask
 * and anchor, runs one command, then checks the colours, the selected indices, anchor and lead,
 * the undo stack size and the revision. Commands that change nothing are expected to return false
 * or zero and to leave no undo step.
 */
#include "palettes/palette_editor_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/stage_fixtures.h"

namespace {

// The red channel alone is i, so shades 0 to 255 are all distinct even though i * 7 wraps in
// uint8_t; for example shade(1) is {1, 7, 254, 255}.
Color shade(int i) { return Color{uint8_t(i), uint8_t(i * 7), uint8_t(255 - i), 255}; }

std::vector<Color> shades(int n) {
    std::vector<Color> out;
    for (int i = 0; i < n; ++i) out.push_back(shade(i));
    return out;
}

// The selection mask has one 0 or 1 byte per colour, and anchor and lead start equal; -1 is the
// value these tests use for no anchor.
PaletteEditorDocument documentWith(int n, std::vector<int> selectedIndices = {}, int32_t anchor = -1) {
    PaletteEditorDocument doc;
    doc.colors = shades(n);
    doc.selected.assign(size_t(n), 0);
    for (int i : selectedIndices) doc.selected[size_t(i)] = 1;
    doc.anchor = anchor;
    doc.lead = anchor;
    return doc;
}

// Returns the indices of nonzero mask bytes in ascending order, so results compare directly
// against expected lists.
std::vector<int> selectedOf(const PaletteEditorDocument& doc) {
    std::vector<int> out;
    for (size_t i = 0; i < doc.selected.size(); ++i)
        if (doc.selected[i]) out.push_back(int(i));
    return out;
}

}  // namespace

TEST(PaletteEditorDocument, DuplicateSelected) {
    PaletteEditorDocument doc = documentWith(4, {1, 2});
    // The copies of 1 and 2 go in right after the last selected colour, at 3 and 4; the selection
    // moves to the copies, with anchor and lead on the first copy.
    EXPECT_EQ(doc.duplicateSelected(), 2);
    EXPECT_EQ(doc.colors, (std::vector<Color>{shade(0), shade(1), shade(2), shade(1), shade(2), shade(3)}));
    EXPECT_EQ(selectedOf(doc), (std::vector<int>{3, 4}));
    EXPECT_EQ(doc.anchor, 3);
    EXPECT_EQ(doc.lead, 3);
    EXPECT_EQ(doc.undoStack.size(), 1u);

    // With 255 colours and a 256-colour limit only one copy fits, so only the first selected
    // colour, shade 0, is copied, landing at 21, just after index 20.
    PaletteEditorDocument full = documentWith(255, {0, 10, 20});
    EXPECT_EQ(full.duplicateSelected(), 1);
    ASSERT_EQ(full.colors.size(), 256u);
    EXPECT_EQ(full.colors[21], shade(0));  // the first selected, after the last selected
    EXPECT_EQ(selectedOf(full), (std::vector<int>{21}));
    // A palette already at 256 colours copies nothing.
    EXPECT_EQ(full.duplicateSelected(), 0);

    PaletteEditorDocument none = documentWith(4);
    // With nothing selected, no undo step is pushed and the revision stays 0.
    EXPECT_EQ(none.duplicateSelected(), 0);
    EXPECT_TRUE(none.undoStack.empty());
    EXPECT_EQ(none.revision, 0u);
}

TEST(PaletteEditorDocument, DeleteSelected) {
    PaletteEditorDocument allButOne = documentWith(4, {0, 1, 3});
    // Deleting three of four would leave a single colour, so the command is refused and nothing
    // changes.
    EXPECT_FALSE(allButOne.deleteSelected());
    EXPECT_EQ(allButOne.colors.size(), 4u);
    EXPECT_TRUE(allButOne.undoStack.empty());

    PaletteEditorDocument middle = documentWith(5, {1, 3});
    // Removing 1 and 3 from five leaves shades 0, 2 and 4; the selection, anchor and lead go to
    // index 1, where the first removed colour was.
    EXPECT_TRUE(middle.deleteSelected());
    EXPECT_EQ(middle.colors, (std::vector<Color>{shade(0), shade(2), shade(4)}));
    EXPECT_EQ(selectedOf(middle), (std::vector<int>{1}));
    EXPECT_EQ(middle.anchor, 1);
    EXPECT_EQ(middle.lead, 1);

    PaletteEditorDocument tail = documentWith(5, {3, 4});
    // Removing 3 and 4 leaves three colours, so the position of the first removed one is past the
    // end and the selection falls back to the last index, 2.
    EXPECT_TRUE(tail.deleteSelected());
    EXPECT_EQ(selectedOf(tail), (std::vector<int>{2}));
    EXPECT_EQ(tail.anchor, 2);

    PaletteEditorDocument none = documentWith(5);
    EXPECT_FALSE(none.deleteSelected());
}

// The target is an insertion point in the old order, from 0 to the colour count; selected colours
// are gathered in order and placed before it.
TEST(PaletteEditorDocument, MoveSelection) {
    struct Case {
        const char* name;
        std::vector<int> selected;
        int32_t anchor;
        int32_t target;
        bool changed;
        std::vector<int> order;  // old indices in the new order
        // Expected anchor afterwards: it follows its colour when that colour is selected,
        // otherwise it goes to the first moved colour, as in the cases with anchor -1 and 0.
        int32_t newAnchor;
    };
    // In "gathers a split selection" only unselected colour 1 lies before target 2, so the order
    // is 1, 0, 4, 2, 3; in "just after itself" target 4 is the block's own end, so nothing moves.
    const std::vector<Case> cases = {
        {"to the front", {2, 3}, 3, 0, true, {2, 3, 0, 1, 4}, 1},
        {"to the end", {0}, 0, 5, true, {1, 2, 3, 4, 0}, 4},
        {"past the end clamps", {1}, 1, 99, true, {0, 2, 3, 4, 1}, 4},
        {"gathers a split selection", {0, 4}, -1, 2, true, {1, 0, 4, 2, 3}, 1},
        {"onto itself", {2, 3}, 2, 2, false, {0, 1, 2, 3, 4}, 2},
        {"just after itself", {2, 3}, 2, 4, false, {0, 1, 2, 3, 4}, 2},
        {"anchor not selected", {3}, 0, 1, true, {0, 3, 1, 2, 4}, 1},
        {"nothing selected", {}, 1, 0, false, {0, 1, 2, 3, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteEditorDocument doc = documentWith(5, c.selected, c.anchor);
        EXPECT_EQ(doc.moveSelection(c.target), c.changed);
        std::vector<Color> expected;
        for (int i : c.order) expected.push_back(shade(i));
        EXPECT_EQ(doc.colors, expected);
        EXPECT_EQ(doc.anchor, c.newAnchor);
        // An undo step exists only when the order actually changed.
        EXPECT_EQ(doc.undoStack.size(), c.changed ? 1u : 0u);
        if (c.changed) {
            EXPECT_EQ(doc.lead, c.newAnchor);
            // A move never changes how many colours are selected.
            EXPECT_EQ(selectedOf(doc).size(), c.selected.size());
        }
    }

    // Equal colours that already form the block need no step, but a
    // scattered selection over equal colours is gathered.
    PaletteEditorDocument same;
    same.colors.assign(4, shade(9));
    same.selected = {1, 0, 1, 0};
    // Colours 1 and 3 are identical to the rest, yet the scattered selection still counts as a
    // change.
    EXPECT_TRUE(same.moveSelection(0));
    EXPECT_EQ(selectedOf(same), (std::vector<int>{0, 1}));
    // The selection is now the block 0 and 1 at target 0.
    EXPECT_FALSE(same.moveSelection(0));
}

TEST(PaletteEditorDocument, SortMovesSelectionAndAnchor) {
    PaletteEditorDocument doc;
    // Lightness order is black, grey, white, so every index moves.
    doc.colors = {Color{255, 255, 255, 255}, Color{0, 0, 0, 255}, Color{128, 128, 128, 255}};
    doc.selected = {1, 0, 0};
    doc.anchor = 0;
    doc.lead = 2;
    EXPECT_TRUE(doc.sortColors(PaletteSortMode::Lightness));
    EXPECT_EQ(doc.colors, (std::vector<Color>{Color{0, 0, 0, 255}, Color{128, 128, 128, 255}, Color{255, 255, 255, 255}}));
    // Selection, anchor and lead follow their colours: white moves from 0 to 2, grey from 2 to 1.
    EXPECT_EQ(selectedOf(doc), (std::vector<int>{2}));
    EXPECT_EQ(doc.anchor, 2);
    EXPECT_EQ(doc.lead, 1);
    const uint64_t revision = doc.revision;
    // A sort that keeps the order returns false, bumps no revision and pushes no second undo step.
    EXPECT_FALSE(doc.sortColors(PaletteSortMode::Lightness));  // already sorted
    EXPECT_EQ(doc.revision, revision);
    EXPECT_EQ(doc.undoStack.size(), 1u);
}

TEST(PaletteEditorDocument, AddColors) {
    PaletteEditorDocument doc = documentWith(3, {0}, 0);
    // shade(1) is already present and the second shade(50) repeats the first, so only shade(50)
    // and {1, 2, 3, 4} are appended, and they become the selection.
    EXPECT_EQ(doc.addColors({shade(1), shade(50), shade(50), Color{1, 2, 3, 4}}), 2);
    EXPECT_EQ(doc.colors.size(), 5u);
    EXPECT_EQ(doc.colors[3], shade(50));
    EXPECT_EQ(selectedOf(doc), (std::vector<int>{3, 4}));
    EXPECT_EQ(doc.anchor, 3);
    // A colour already in the palette is not added, and no undo step is pushed for it.
    EXPECT_EQ(doc.addColors({shade(0)}), 0);
    EXPECT_EQ(doc.undoStack.size(), 1u);

    PaletteEditorDocument nearlyFull = documentWith(254);
    // 254 colours leave room for two, so the third distinct colour is dropped.
    EXPECT_EQ(nearlyFull.addColors({Color{1, 1, 1, 1}, Color{2, 2, 2, 2}, Color{3, 3, 3, 3}}), 2);
    EXPECT_EQ(nearlyFull.colors.size(), 256u);
}

TEST(PaletteEditorDocument, DragCoalescesIntoOneUndoStep) {
    PaletteEditorDocument doc = documentWith(4, {2}, 2);
    // Coalescing edits of the anchor colour share one undo step while each still bumps the
    // revision, giving 30 revisions.
    for (int v = 0; v < 30; ++v) EXPECT_TRUE(doc.setSelectedColor(Color{uint8_t(v), 1, 2, 255}, true));
    EXPECT_EQ(doc.undoStack.size(), 1u);
    EXPECT_EQ(doc.revision, 30u);
    EXPECT_EQ(doc.colors[2], (Color{29, 1, 2, 255}));
    // A plain edit after the drag is its own step; so is a new drag after it.
    EXPECT_TRUE(doc.setSelectedColor(Color{9, 9, 9, 255}, false));
    EXPECT_TRUE(doc.setSelectedColor(Color{8, 8, 8, 255}, true));
    EXPECT_TRUE(doc.setSelectedColor(Color{7, 7, 7, 255}, true));
    // The plain edit at 9 ends the first drag, and the drag at 8 and 7 starts the third step.
    EXPECT_EQ(doc.undoStack.size(), 3u);

    EXPECT_TRUE(doc.undo());
    // Undoing the newest step returns to the state before the second drag.
    EXPECT_EQ(doc.colors[2], (Color{9, 9, 9, 255}));
    EXPECT_TRUE(doc.undo());
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.colors[2], shade(2));
    EXPECT_FALSE(doc.undo());

    EXPECT_FALSE(doc.setSelectedColor(shade(2), false));  // unchanged colour
    doc.anchor = 4;
    // With four colours, anchor 4 is out of range, so the edit is refused.
    EXPECT_FALSE(doc.setSelectedColor(Color{}, false));  // anchor outside
    doc.anchor = -1;
    EXPECT_FALSE(doc.setSelectedColor(Color{}, false));
}

TEST(PaletteEditorDocument, UndoAndRedoRestoreTheSelection) {
    PaletteEditorDocument doc = documentWith(5, {1, 3}, 3);
    const std::vector<Color> before = doc.colors;
    // Undo and redo restore the selection mask and anchor along with the colours.
    ASSERT_TRUE(doc.deleteSelected());
    const std::vector<Color> after = doc.colors;
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.colors, before);
    EXPECT_EQ(selectedOf(doc), (std::vector<int>{1, 3}));
    EXPECT_EQ(doc.anchor, 3);
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.colors, after);
    EXPECT_EQ(selectedOf(doc), (std::vector<int>{1}));
    EXPECT_FALSE(doc.redo());
    // A new change clears redo.
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.redoStack.size(), 1u);
    // pushUndo stands for a new change here: it empties the redo stack and ends any coalescing
    // drag.
    doc.pushUndo();
    EXPECT_TRUE(doc.redoStack.empty());
    EXPECT_FALSE(doc.coalescing);
}

TEST(PaletteEditorDocument, UndoKeepsAtMost51200Colours) {
    PaletteEditorDocument doc = documentWith(256, {0}, 0);
    for (int step = 0; step < 250; ++step) doc.pushUndo();
    // 256 colours times 200 steps is the 51200-colour budget, so 50 of the 250 steps are dropped
    // while the revision counts every push.
    EXPECT_EQ(doc.undoStack.size(), 200u);
    EXPECT_EQ(doc.revision, 250u);

    PaletteEditorDocument huge;
    huge.colors.assign(60000, Color{1, 2, 3, 255});
    // A single 60000-colour snapshot is over the budget by itself, yet one step is kept, and a
    // second push leaves the stack at one step.
    huge.pushUndo();
    EXPECT_EQ(huge.undoStack.size(), 1u);
    huge.pushUndo();
    EXPECT_EQ(huge.undoStack.size(), 1u);
}

TEST(PaletteEditorDocument, CommandsCopeWithReplacedColours) {
    // The window replaces the colours after pushUndo; a selection of the old
    // length must not be read past its end.
    PaletteEditorDocument doc = documentWith(3, {0, 2}, 2);
    doc.pushUndo();
    doc.colors = shades(6);
    // The three-entry mask still marks 0 and 2, the three new colours count as unselected, so
    // exactly two are copied and the mask grows to the new length.
    EXPECT_EQ(doc.duplicateSelected(), 2);
    EXPECT_EQ(doc.selected.size(), doc.colors.size());
}
