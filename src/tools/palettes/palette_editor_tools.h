// The palette editor's tools, swatch selection and picker as functions on
// its record: what each button, click and field does, without the window.
#pragma once

#include <string>
#include <vector>

#include "palettes/palette_library.h"
#include "tools/palettes/palette_editor.h"

struct StatusLine;

namespace PaletteEditorTools {

// Reduce: targets 2..maximum, starting at `start`.
struct ReduceRange {
    int maximum = 2;
    int start = 2;
};
ReduceRange reduceRange(int count);
// The longest ramp that fits; a ramp is possible only with an anchor and
// room for at least 2 colours.
int largestRamp(int count);
bool rampPossible(const PaletteEditorDocument& doc);

bool canDuplicate(const PaletteEditorDocument& doc);
bool canDelete(const PaletteEditorDocument& doc);

// The tools; each is one undo step. Return what they did.
int removeNear(PaletteEditor& editor, StatusLine& status, float distance);  // colours removed
bool addRamp(PaletteEditor& editor);
bool reduceTo(PaletteEditor& editor, int target);
// Adds the colours not yet there and reports "Added colors: %d" (with the
// full note at 256). How many were added.
int mergeColors(PaletteEditor& editor, StatusLine& status, const std::vector<Color>& colors);
int pasteColors(PaletteEditor& editor, StatusLine& status);
// What near-duplicates (with the distance) or reduce (with the target) would
// leave; computed again only when the tool, parameter or colours change.
const std::vector<Color>& toolPreview(PaletteEditor& editor, PaletteToolPreview kind, float parameter);

// The swatch grid.
void pressSwatch(PaletteEditor& editor, int index, bool shift, bool ctrl);
void releaseSwatch(PaletteEditor& editor, bool dragged);
// "+": a copy of the anchor's colour (grey without one) as the only selection.
bool addColor(PaletteEditor& editor);
// The insertion slot under the pointer, relative to the grid's top-left.
int dropSlot(float x, float y, float pitch, int columns, int count);

// Where the picker's colour was set. The control it came from keeps what it
// holds (the HSV sliders their exact values, the hex field the text being
// typed); the others show the colour. Elsewhere (the RGB sliders, another
// swatch, a pick) updates them all.
enum class PickerSource : int { Square, HsvSliders, HexField, Elsewhere };
void syncPicker(PaletteEditor& editor, Color color, PickerSource source);
// A typed hex text: sets the anchor's colour when it reads.
bool applyHexText(PaletteEditor& editor);

}  // namespace PaletteEditorTools
