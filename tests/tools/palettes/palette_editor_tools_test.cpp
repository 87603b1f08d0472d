/*
 * Tests the palette editor's tool functions on editors loaded from small generated palettes: the
 * size limits behind reduce and ramp, ramp, reduce, merge and paste edits and their undo, the
 * cached tool preview, swatch selection by press and release, drop-slot placement for drags, and
 * the colour picker and hex field. Each test builds its editor through paletteToolsEditor, which
 * loads colours with PaletteEditors::load. Tests then call PaletteEditorTools functions and
 * inspect editor.document's colours, selection flags, anchor, lead and revision.
 */
#include "tools/palettes/palette_editor_tools.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/state/app_state.h"

namespace {

// Red is i, so for counts up to 256 no two colours are equal and nothing collapses as a duplicate;
// green is i/2 and blue counts down from 255, all fully opaque.
std::vector<Color> paletteToolsGreys(int count) {
    std::vector<Color> colors;
    for (int i = 0; i < count; ++i) colors.push_back(Color{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i % 256), 255});
    return colors;
}

// Loads the colours through PaletteEditors::load under the name "p", using a local AppState's
// focusedTool.
PaletteEditor paletteToolsEditor(std::vector<Color> colors) {
    AppState state;
    PaletteEditor editor;
    PaletteEditors::load(editor, state.focusedTool, "p", std::move(colors), "", {});
    return editor;
}

TEST(PaletteEditorTools, Ranges) {
    struct Row {
        int count;
        int reduceMaximum;
        int reduceStart;
        int ramp;
    };
    // Each row pairs a colour count with the expected reduce range and ramp size. The maximum is
    // the count capped at 256 (300 gives 256), and the start is half the count but never below 2
    // (250 gives 125, 3 gives 2). The ramp tops out at 32 for tiny palettes, is 7 at 250 colours
    // and 2 at 256 or more.
    const Row rows[] = {{3, 3, 2, 32}, {300, 256, 150, 2}, {250, 250, 125, 7}, {256, 256, 128, 2}, {2, 2, 2, 32}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        const auto range = PaletteEditorTools::reduceRange(row.count);
        EXPECT_EQ(range.maximum, row.reduceMaximum);
        EXPECT_EQ(range.start, row.reduceStart);
        EXPECT_EQ(PaletteEditorTools::largestRamp(row.count), row.ramp);
    }
    // A full 256-colour palette and an empty one both rule out a ramp, while 255 colours still
    // allow one.
    EXPECT_FALSE(PaletteEditorTools::rampPossible(paletteToolsEditor(paletteToolsGreys(256)).document));
    EXPECT_TRUE(PaletteEditorTools::rampPossible(paletteToolsEditor(paletteToolsGreys(255)).document));
    EXPECT_FALSE(PaletteEditorTools::rampPossible(paletteToolsEditor({}).document));
}

TEST(PaletteEditorTools, RampAtTwoHundredFiftyAddsAtMostSeven) {
    PaletteEditor editor = paletteToolsEditor(paletteToolsGreys(250));
    // Asks for 32 colours, far more than fit, so addRamp must clip to the space left below 256.
    editor.rampCount = 32;
    ASSERT_TRUE(PaletteEditorTools::addRamp(editor));
    EXPECT_EQ(editor.document.colors.size(), 256u);
    // Seven swatches end up selected, the anchor is 0, and a single undo returns the palette to
    // 250 colours.
    EXPECT_EQ(std::count(editor.document.selected.begin(), editor.document.selected.end(), 1), 7);
    EXPECT_EQ(editor.document.anchor, 0);
    EXPECT_TRUE(editor.document.undo());
    EXPECT_EQ(editor.document.colors.size(), 250u);
}

TEST(PaletteEditorTools, ReduceAndMerge) {
    AppState state;
    PaletteEditor editor = paletteToolsEditor(paletteToolsGreys(3));
    // Reducing to the current count is refused as a no-op; reducing 3 colours to 2 succeeds.
    EXPECT_FALSE(PaletteEditorTools::reduceTo(editor, 3));
    EXPECT_TRUE(PaletteEditorTools::reduceTo(editor, 2));
    EXPECT_EQ(editor.document.colors.size(), 2u);

    // Merge reports what it added, and the full palette.
    EXPECT_EQ(PaletteEditorTools::mergeColors(editor, state.status, editor.document.colors), 0);
    EXPECT_EQ(state.status.text, "Added colors: 0");
    PaletteEditor full = paletteToolsEditor(paletteToolsGreys(250));
    std::vector<Color> more;
    for (int i = 0; i < 10; ++i) more.push_back(Color{9, 200, uint8_t(i), 255});
    // Ten new colours offered to a 250-colour palette: only six fit before 256, and the status
    // says the palette is full.
    EXPECT_EQ(PaletteEditorTools::mergeColors(full, state.status, more), 6);
    EXPECT_EQ(state.status.text, "Added colors: 6. The palette is full at 256 colors.");

    // Four lines, with and without '#', plus one that is not hex: three colours are added (2
    // becomes 5) and the paste buffer is emptied afterwards.
    std::strcpy(editor.pasteText.data(), "FF0000\n#00FF00\nnope\n123456");
    EXPECT_EQ(PaletteEditorTools::pasteColors(editor, state.status), 3);
    EXPECT_EQ(editor.document.colors.size(), 5u);
    EXPECT_EQ(editor.pasteText[0], '\0');
}

TEST(PaletteEditorTools, ToolPreviewFollowsKindParameterAndColors) {
    PaletteEditor editor = paletteToolsEditor({Color{0, 0, 0, 255}, Color{0, 0, 1, 255}, Color{255, 255, 255, 255}});
    // With threshold 0 all three colours stay apart; at 0.05 black and {0,0,1} count as near
    // duplicates, so the result has two entries.
    EXPECT_EQ(PaletteEditorTools::toolPreview(editor, PaletteToolPreview::NearDuplicates, 0.0f).size(), 3u);
    EXPECT_EQ(PaletteEditorTools::toolPreview(editor, PaletteToolPreview::NearDuplicates, 0.05f).size(), 2u);
    // A colour added behind the document's back: the same revision keeps the result.
    editor.document.colors.push_back(Color{128, 128, 128, 255});
    EXPECT_EQ(PaletteEditorTools::toolPreview(editor, PaletteToolPreview::NearDuplicates, 0.05f).size(), 2u);
    EXPECT_EQ(PaletteEditorTools::toolPreview(editor, PaletteToolPreview::Reduce, 3.0f).size(), 3u);
    // Bumping the revision makes the preview recompute over all four colours, so the new grey adds
    // a third entry.
    ++editor.document.revision;
    EXPECT_EQ(PaletteEditorTools::toolPreview(editor, PaletteToolPreview::NearDuplicates, 0.05f).size(), 3u);
}

TEST(PaletteEditorTools, SwatchSelection) {
    PaletteEditor editor = paletteToolsEditor(paletteToolsGreys(6));
    auto& doc = editor.document;
    // Returns a copy of the selection flags so each check compares a snapshot.
    const auto selection = [&] { return doc.selected; };
    // Plain click on an unselected swatch.
    PaletteEditorTools::pressSwatch(editor, 2, false, false);
    EXPECT_EQ(selection(), (std::vector<uint8_t>{0, 0, 1, 0, 0, 0}));
    // Shift: the range from the lead.
    PaletteEditorTools::pressSwatch(editor, 4, true, false);
    // Shift selects from the lead (2) through the clicked swatch (4); the anchor follows the click
    // while the lead stays put.
    EXPECT_EQ(selection(), (std::vector<uint8_t>{0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(doc.anchor, 4);
    EXPECT_EQ(doc.lead, 2);
    // Ctrl toggles; the anchor moves to the first selected when it goes.
    PaletteEditorTools::pressSwatch(editor, 4, false, true);
    EXPECT_EQ(selection(), (std::vector<uint8_t>{0, 0, 1, 1, 0, 0}));
    // Deselecting the anchor at 4 moves it to 2, the lowest selected index.
    EXPECT_EQ(doc.anchor, 2);
    PaletteEditorTools::pressSwatch(editor, 0, false, true);
    EXPECT_EQ(selection(), (std::vector<uint8_t>{1, 0, 1, 1, 0, 0}));
    // Ctrl-adding a swatch makes it the anchor.
    EXPECT_EQ(doc.anchor, 0);
    // A plain click on a selected swatch keeps the selection for a drag...
    PaletteEditorTools::pressSwatch(editor, 3, false, false);
    EXPECT_EQ(selection(), (std::vector<uint8_t>{1, 0, 1, 1, 0, 0}));
    // A release after a drag (true) leaves the multi-selection as it was.
    PaletteEditorTools::releaseSwatch(editor, true);
    EXPECT_EQ(selection(), (std::vector<uint8_t>{1, 0, 1, 1, 0, 0}));
    // ...and, released without one, leaves that swatch alone selected.
    PaletteEditorTools::pressSwatch(editor, 3, false, false);
    PaletteEditorTools::releaseSwatch(editor, false);
    EXPECT_EQ(selection(), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0}));
    // Ctrl on the only selected swatch keeps it.
    PaletteEditorTools::pressSwatch(editor, 3, false, true);
    EXPECT_EQ(selection(), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0}));
}

TEST(PaletteEditorTools, DragTwoToTheFrontIsOneStep) {
    PaletteEditor editor = paletteToolsEditor(paletteToolsGreys(5));
    const std::vector<Color> before = editor.document.colors;
    // Selects swatches 2 and 4, the ones the drag carries.
    PaletteEditorTools::pressSwatch(editor, 2, false, false);
    PaletteEditorTools::pressSwatch(editor, 4, false, true);
    const float pitch = 30.0f;
    // With a 30-pixel pitch, a point left of the first column and above the grid maps to slot 0.
    const int slot = PaletteEditorTools::dropSlot(2.0f, -10.0f, pitch, 3, 5);
    EXPECT_EQ(slot, 0);
    // 1.6 pitches across and 1.2 down gives slot 5, one past the last of five colours. 1.2 pitches
    // across on the top row gives slot 1.
    EXPECT_EQ(PaletteEditorTools::dropSlot(pitch * 1.6f, pitch * 1.2f, pitch, 3, 5), 5);
    EXPECT_EQ(PaletteEditorTools::dropSlot(pitch * 1.2f, 0.0f, pitch, 3, 5), 1);
    // Moving the selection to slot 0 puts old colours 2 and 4 at the front in their original
    // order, and a single undo restores the whole list.
    ASSERT_TRUE(editor.document.moveSelection(slot));
    EXPECT_EQ(editor.document.colors[0], before[2]);
    EXPECT_EQ(editor.document.colors[1], before[4]);
    EXPECT_TRUE(editor.document.undo());
    EXPECT_EQ(editor.document.colors, before);
}

TEST(PaletteEditorTools, AddColorAndHexField) {
    PaletteEditor editor = paletteToolsEditor({Color{10, 20, 30, 128}, Color{1, 1, 1, 255}});
    // The appended colour copies the first swatch, alpha 128 included, and becomes the anchor at
    // index 2.
    ASSERT_TRUE(PaletteEditorTools::addColor(editor));
    EXPECT_EQ(editor.document.colors.back(), (Color{10, 20, 30, 128}));
    EXPECT_EQ(editor.document.anchor, 2);
    std::strcpy(editor.hexText.data(), "#FF8000");
    // The hex text replaces the anchor's colour; 0x80 reads back as 128 in green.
    ASSERT_TRUE(PaletteEditorTools::applyHexText(editor));
    EXPECT_EQ(editor.document.colors[2].r, 255);
    EXPECT_EQ(editor.document.colors[2].g, 128);
    std::strcpy(editor.hexText.data(), "zz");
    // Text that is not hex is rejected.
    EXPECT_FALSE(PaletteEditorTools::applyHexText(editor));
    // Syncing from elsewhere rewrites the hex field as "#RRGGBB" and sets pickerRgb on a 0 to 1
    // scale, so 255 becomes 1.0.
    PaletteEditorTools::syncPicker(editor, Color{255, 0, 0, 255}, PaletteEditorTools::PickerSource::Elsewhere);
    EXPECT_STREQ(editor.hexText.data(), "#FF0000");
    EXPECT_FLOAT_EQ(editor.pickerRgb[0], 1.0f);
    PaletteEditorTools::syncPicker(editor, Color{128, 128, 128, 255}, PaletteEditorTools::PickerSource::Elsewhere);
    EXPECT_FLOAT_EQ(editor.hue, 0.0f);  // a grey keeps the hue
    EXPECT_FLOAT_EQ(editor.saturation, 0.0f);
    PaletteEditor empty = paletteToolsEditor({});
    // An empty palette has no anchor to copy, so addColor appends the mid-grey {130,130,130,255}.
    ASSERT_TRUE(PaletteEditorTools::addColor(empty));
    EXPECT_EQ(empty.document.colors.back(), (Color{130, 130, 130, 255}));
}

}  // namespace
