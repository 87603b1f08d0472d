/*
 * Implements the palette editor's buttons, swatch clicks and picker fields as functions on the
 * editor record and its PaletteEditorDocument. Tools that rebuild the colours go through
 * replaceColors, which pushes one undo step, resets the selection to a single colour and advances
 * doc.revision. addRamp and addColor make the same changes by hand. toolPreview caches its result
 * against that revision, so any edit that bumps it forces a recompute. The 256-colour ceiling and
 * the 2-colour floor are checked here before a document method is called.
 */
#include "tools/palettes/palette_editor_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/state/status_prompts.h"
#include "core/color_math.h"
#include "palettes/palette_ops.h"
#include "palettes/palette_reader.h"
#include "platform/text.h"

namespace PaletteEditorTools {

namespace {

// The selection becomes the one colour at the anchor's old index.
void selectAtOldAnchor(PaletteEditorDocument& doc) {
    // Clamps the old anchor into the new range. With 10 colours reduced to 6, an anchor of 9
    // becomes 5; a missing anchor (-1) becomes 0; an empty palette leaves nothing selected (-1).
    const int count = int(doc.colors.size());
    const int at = count == 0 ? -1 : std::clamp(doc.anchor < 0 ? 0 : doc.anchor, 0, count - 1);
    doc.selected.assign(doc.colors.size(), 0);
    if (at >= 0) doc.selected[size_t(at)] = 1;
    // Anchor and lead both move to the kept colour, and coalescing is cleared, as in every
    // structural change in this file.
    doc.anchor = doc.lead = at;
    doc.coalescing = false;
}

// The undo step is pushed before the swap so Undo restores the colours as they were; the bumped
// revision invalidates toolPreview's cache.
void replaceColors(PaletteEditorDocument& doc, std::vector<Color>&& colors) {
    doc.pushUndo();
    doc.colors = std::move(colors);
    selectAtOldAnchor(doc);
    ++doc.revision;
}

bool validAnchor(const PaletteEditorDocument& doc) {
    return doc.anchor >= 0 && size_t(doc.anchor) < doc.colors.size();
}

}  // namespace

// The slider runs from 2 to the count (at most 256) and opens at half the count. 40 colours give
// 2..40 starting at 20; 3 colours give 2..3 starting at 2; 0 or 1 colours still give 2..2.
ReduceRange reduceRange(int count) {
    ReduceRange range;
    range.maximum = std::clamp(count, 2, 256);
    range.start = std::min(std::clamp(count / 2, 2, 256), range.maximum);
    return range;
}

// A ramp replaces the anchor colour, so count - 1 + length must stay at or under 256, hence 257 -
// count. 250 colours allow a ramp of 7, and any count of 225 or fewer hits the cap of 32.
int largestRamp(int count) { return std::clamp(257 - count, 2, 32); }

// Needs at most 255 colours, since even the shortest ramp (2) replacing one colour adds one.
bool rampPossible(const PaletteEditorDocument& doc) {
    return validAnchor(doc) && 257 - int(doc.colors.size()) >= 2;
}

// Requires room for one more colour and at least one selected swatch.
bool canDuplicate(const PaletteEditorDocument& doc) {
    return doc.colors.size() < 256 && std::find(doc.selected.begin(), doc.selected.end(), 1) != doc.selected.end();
}

// Deleting must leave at least 2 colours: with 5 colours, 3 selected is allowed and 4 is not.
bool canDelete(const PaletteEditorDocument& doc) {
    const size_t selected = size_t(std::count(doc.selected.begin(), doc.selected.end(), 1));
    return selected >= 1 && doc.colors.size() - selected >= 2;
}

int removeNear(PaletteEditor& editor, StatusLine& status, float distance) {
    PaletteEditorDocument& doc = editor.document;
    std::vector<Color> kept = removeNearDuplicates(doc.colors, distance);
    const int removed = int(doc.colors.size()) - int(kept.size());
    // When nothing would go, the palette is untouched and no undo step is pushed.
    if (removed < 1) return 0;
    replaceColors(doc, std::move(kept));
    setStatus(status, formatText("Removed colors: %d", removed), StatusKind::Success);
    return removed;
}

bool addRamp(PaletteEditor& editor) {
    PaletteEditorDocument& doc = editor.document;
    if (!rampPossible(doc)) return false;
    const int count = int(doc.colors.size());
    // The requested length is clamped to what fits: 250 colours with rampCount 8 give a ramp of 7.
    const int length = std::clamp(editor.rampCount, 2, largestRamp(count));
    std::vector<Color> ramp = makeColorRamp(doc.colors[size_t(doc.anchor)], length, editor.rampHueShift);
    // k guards against makeColorRamp returning more than fits. The anchor colour is then erased
    // and the k ramp colours take its place.
    const int k = std::min(int(ramp.size()), 257 - count);
    if (k < 1) return false;
    doc.pushUndo();
    const int at = doc.anchor;
    doc.colors.erase(doc.colors.begin() + at);
    doc.colors.insert(doc.colors.begin() + at, ramp.begin(), ramp.begin() + k);
    doc.selected.assign(doc.colors.size(), 0);
    // The inserted run becomes the selection. 10 colours, anchor 3 and a ramp of 8 leave 17
    // colours with 3..10 selected and the anchor on the first.
    for (int i = 0; i < k; ++i) doc.selected[size_t(at + i)] = 1;
    doc.anchor = doc.lead = at;
    doc.coalescing = false;
    ++doc.revision;
    return true;
}

bool reduceTo(PaletteEditor& editor, int target) {
    PaletteEditorDocument& doc = editor.document;
    // The target is clamped to 2..256. A target not below the current count does nothing, so
    // reducing 10 colours to 12 returns false without an undo step.
    const int t = std::clamp(target, 2, 256);
    if (t >= int(doc.colors.size())) return false;
    replaceColors(doc, reducePalette(doc.colors, t));
    return true;
}

int mergeColors(PaletteEditor& editor, StatusLine& status, const std::vector<Color>& colors) {
    // The status is set even when addColors added nothing, reporting 0. The full note appears
    // whenever the palette ends at 256 or more.
    const int added = editor.document.addColors(colors);
    if (editor.document.colors.size() < 256)
        setStatus(status, formatText("Added colors: %d", added), StatusKind::Success);
    else
        setStatus(status, formatText("Added colors: %d. The palette is full at 256 colors.", added),
                  StatusKind::Success);
    return added;
}

int pasteColors(PaletteEditor& editor, StatusLine& status) {
    int skipped = 0;
    // strnlen keeps the read inside the fixed buffer even if it holds no terminator.
    const std::string text(editor.pasteText.data(), strnlen(editor.pasteText.data(), editor.pasteText.size()));
    const std::vector<Color> colors = parseHexColorLines(text, skipped);
    // Text with no readable colour adds nothing and is left in the field.
    if (colors.empty()) return 0;
    const int added = editor.document.addColors(colors);
    // The field is cleared only after colours were read, so the next paste starts empty.
    editor.pasteText.fill('\0');
    setStatus(status, formatText("Added colors: %d", added), StatusKind::Success);
    return added;
}

const std::vector<Color>& toolPreview(PaletteEditor& editor, PaletteToolPreview kind, float parameter) {
    const PaletteEditorDocument& doc = editor.document;
    // The cache key is tool, parameter and revision. toolPreviewKind starts empty and never
    // compares equal to a kind, so the first call always computes.
    if (editor.toolPreviewKind == kind && editor.toolPreviewParameter == parameter &&
        editor.toolPreviewRevision == doc.revision)
        return editor.toolPreviewColors;
    editor.toolPreviewKind = kind;
    editor.toolPreviewParameter = parameter;
    editor.toolPreviewRevision = doc.revision;
    // Reduce takes the float parameter as an int target clamped to 2..256, matching reduceTo.
    editor.toolPreviewColors = kind == PaletteToolPreview::NearDuplicates
                                   ? removeNearDuplicates(doc.colors, parameter)
                                   : reducePalette(doc.colors, std::clamp(int(parameter), 2, 256));
    return editor.toolPreviewColors;
}

void pressSwatch(PaletteEditor& editor, int index, bool shift, bool ctrl) {
    PaletteEditorDocument& doc = editor.document;
    const int count = int(doc.colors.size());
    // Indices off the grid are ignored. selected is resized first so it matches the colours before
    // it is indexed.
    if (index < 0 || index >= count) return;
    doc.selected.resize(doc.colors.size(), 0);
    doc.coalescing = false;
    // Shift selects the run between the lead and the clicked swatch and moves only the anchor.
    // With lead 2, a Shift-click on 5 selects 2..5 with the anchor at 5, so a second Shift-click
    // still extends from 2.
    if (shift) {
        const int from = doc.lead >= 0 && doc.lead < count ? doc.lead : index;
        doc.selected.assign(doc.colors.size(), 0);
        for (int i = std::min(from, index); i <= std::max(from, index); ++i) doc.selected[size_t(i)] = 1;
        doc.anchor = index;
        return;
    }
    if (ctrl) {
        const long selectedCount = std::count(doc.selected.begin(), doc.selected.end(), 1);
        const bool wasSelected = doc.selected[size_t(index)] != 0;
        // Ctrl toggles the swatch, except that the last selected swatch stays selected. The
        // clicked swatch always becomes the lead.
        if (!(wasSelected && selectedCount == 1)) doc.selected[size_t(index)] = wasSelected ? 0 : 1;
        doc.lead = index;
        if (!wasSelected) {
            doc.anchor = index;
        } else if (doc.anchor == index && !doc.selected[size_t(index)]) {
            // Deselecting the anchor moves it to the first swatch still selected, or to -1 if none
            // is.
            const auto first = std::find(doc.selected.begin(), doc.selected.end(), 1);
            doc.anchor = first == doc.selected.end() ? -1 : int(first - doc.selected.begin());
        }
        return;
    }
    // A plain press on an already selected swatch waits for the release, so dragging a multiple
    // selection does not first collapse it. releaseSwatch does the collapse when no drag happened.
    if (doc.selected[size_t(index)]) {
        editor.pendingSingleSelect = index;
        return;
    }
    doc.selected.assign(doc.colors.size(), 0);
    doc.selected[size_t(index)] = 1;
    doc.anchor = doc.lead = index;
}

void releaseSwatch(PaletteEditor& editor, bool dragged) {
    PaletteEditorDocument& doc = editor.document;
    const int index = editor.pendingSingleSelect;
    editor.pendingSingleSelect = -1;
    // A drag, no pending press, or an index no longer in the palette leaves the selection as it
    // is. The pending index is cleared in every case.
    if (dragged || index < 0 || size_t(index) >= doc.colors.size()) return;
    doc.selected.assign(doc.colors.size(), 0);
    doc.selected[size_t(index)] = 1;
    doc.anchor = doc.lead = index;
    doc.coalescing = false;
}

bool addColor(PaletteEditor& editor) {
    PaletteEditorDocument& doc = editor.document;
    if (doc.colors.size() >= 256) return false;
    // Copies the anchor's colour, or a mid grey when there is no anchor, and appends it at the end
    // as the only selection.
    const Color color = validAnchor(doc) ? doc.colors[size_t(doc.anchor)] : Color{130, 130, 130, 255};
    doc.pushUndo();
    doc.colors.push_back(color);
    doc.selected.assign(doc.colors.size(), 0);
    doc.selected.back() = 1;
    doc.anchor = doc.lead = int(doc.colors.size()) - 1;
    doc.coalescing = false;
    ++doc.revision;
    return true;
}

int dropSlot(float x, float y, float pitch, int columns, int count) {
    // A zero pitch or no columns gives slot 0 rather than dividing by zero.
    if (pitch <= 0.0f || columns < 1) return 0;
    const int c = std::clamp(int(std::floor(x / pitch)), 0, columns - 1);
    const int r = std::max(0, int(std::floor(y / pitch)));
    int slot = r * columns + c;
    // A point in the right half of a cell inserts after it. With pitch 30 and 4 columns, (50, 40)
    // is column 1, row 1, slot 5; being 20 past the cell's left edge is over half, giving slot 6.
    if (x - float(c) * pitch > pitch * 0.5f) ++slot;
    // Slots run 0..count, so a point past the last swatch appends.
    return std::clamp(slot, 0, count);
}

void syncPicker(PaletteEditor& editor, Color color, PickerSource source) {
    editor.pickerColor = color;
    // The square keeps its own float RGB; every other source rewrites it from the 8-bit colour.
    if (source != PickerSource::Square) editor.pickerRgb = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f};
    if (source != PickerSource::HsvSliders) {
        const Hsv hsv = rgbToHsv(color);
        editor.value = hsv.v;
        // Saturation is kept at black, and hue at black or grey, where HSV leaves them undefined.
        // This stops the sliders jumping as a colour passes through grey.
        if (hsv.v > 0.0f) editor.saturation = hsv.s;
        if (hsv.v > 0.0f && hsv.s > 0.0f) editor.hue = hsv.h;
    }
    if (source != PickerSource::HexField) {
        const std::string hex = colorToHex(color);
        // The hex text is zero-filled and truncated so a terminator always remains.
        editor.hexText.fill('\0');
        std::memcpy(editor.hexText.data(), hex.data(), std::min(hex.size(), editor.hexText.size() - 1));
    }
}

bool applyHexText(PaletteEditor& editor) {
    PaletteEditorDocument& doc = editor.document;
    if (!validAnchor(doc)) return false;
    // Starts from the anchor's colour. Unreadable text returns false and changes nothing.
    Color color = doc.colors[size_t(doc.anchor)];
    if (!parseColorString(std::string(editor.hexText.data()), color)) return false;
    doc.setSelectedColor(color, true);
    // HexField keeps the text being typed instead of rewriting it from the parsed colour.
    syncPicker(editor, color, PickerSource::HexField);
    return true;
}

}  // namespace PaletteEditorTools
