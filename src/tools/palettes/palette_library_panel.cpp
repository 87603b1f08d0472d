/*
 * The palette panel's logic, without drawing. refreshFilter turns the library and the favourites
 * into filteredRows, and caches what it built them from. The row, keyboard and shortcut functions
 * move through those rows and apply a choice to the active texture through undoable calls, setting
 * panel.changed. hoverPreview runs once per frame: it consumes hoveredRow and writes the
 * PaletteLibraryHover preview slot once a row has been rested on. startFromImage launches a
 * future; pollFromImage checks it each frame and hands its colours to collectFromImage.
 */
#include "tools/palettes/palette_library_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "anim/color_cache.h"
#include "app/state/focused_tool.h"
#include "app/state/live_preview_view.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "gpu/ui_units.h"
#include "persist/app_settings.h"
#include "app/document/palette_references.h"
#include "app/jobs/live_preview.h"
#include "app/document/settings_operations.h"
#include "core/palette_generation.h"
#include "io/export_names.h"
#include "platform/choice_table.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "tools/palettes/palette_actions.h"

namespace PaletteLibraryPanels {

namespace {

// True when any tag equals any wanted string exactly, so case and spacing count: a tag "Retro"
// does not match "retro".
bool hasTag(const Palette& palette, std::initializer_list<const char*> tags) {
    for (const std::string& tag : palette.tags)
        for (const char* wanted : tags)
            if (tag == wanted) return true;
    return false;
}

// A null texture is not in use. Both the enable flag and a non-negative index are required, so an
// enabled texture with index -1 counts as showing no palette.
bool paletteInUse(const TextureEntry* texture) {
    return texture && texture->edit.settings.paletteEnabled && texture->edit.paletteIndex >= 0;
}

// Returns -1 when the index is absent, which is the same position the None row takes after
// clamping. So a palette hidden by the filter, or the None row itself, starts stepping from None.
int positionOf(const std::vector<int>& rows, int index) {
    const auto it = std::find(rows.begin(), rows.end(), index);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

// Only sets the held flag, and only while a request is outstanding. Unlike releasePreview, it
// leaves the request and panel.previewedRow as they are.
void releaseHoverSlot(LivePreviewView& livePreview) {
    if (livePreview.previewRequested[PreviewSlot::PaletteLibraryHover])
        livePreview.previewHeld[PreviewSlot::PaletteLibraryHover] = true;
}

// Forgetting previewedRow makes the next settled hover send a fresh request, even for the same
// row.
void releasePreview(PaletteLibraryPanel& panel, LivePreviewView& livePreview) {
    LivePreviews::releasePreviewSlot(livePreview, PreviewSlot::PaletteLibraryHover);
    panel.previewedRow = noPaletteRow;
}

}  // namespace

namespace {

// Entries must follow the enum's numbering and end at Favorites; the two static_asserts below
// check this, and filterRow relies on it.
constexpr FilterRow filterRows[] = {
    {PaletteFilter::All, "All", nullptr},
    {PaletteFilter::UpTo8, "2-8", "Up to 8 colors"},
    {PaletteFilter::Middle, "16", "9 to 31 colors"},
    {PaletteFilter::Many, "32+", "32 colors or more"},
    {PaletteFilter::Retro, "Retro", nullptr},
    {PaletteFilter::Modern, "Modern", nullptr},
    {PaletteFilter::Mono, "Mono", "One hue, or black and white"},
    {PaletteFilter::Favorites, "   ##favorites", "Favorites. Click the star on a row to add one."},
};

static_assert(ChoiceTable::inNumberOrder(filterRows), "filter rows out of number order");
static_assert(ChoiceTable::index(PaletteFilter::Favorites) + 1 == std::size(filterRows), "a filter has no row");

// An unmatched value falls back to the All row, so a label lookup always has a row to read.
const FilterRow& filterRow(PaletteFilter filter) {
    const FilterRow* found = ChoiceTable::find(filterRows, filter);
    return found ? *found : filterRows[0];
}

}  // namespace

std::span<const FilterRow> filters() { return filterRows; }

const char* filterLabel(PaletteFilter filter) { return filterRow(filter).label; }

const char* filterTooltip(PaletteFilter filter) { return filterRow(filter).tooltip; }

// Counts are of palette.colors. For example, 16 colours pass only All and Middle (9 to 31), and 32
// colours pass Many. A value outside the switch returns false.
bool keepsPalette(PaletteFilter filter, const Palette& palette, const std::vector<std::string>& favorites) {
    const size_t n = palette.colors.size();
    switch (filter) {
    case PaletteFilter::All: return true;
    case PaletteFilter::UpTo8: return n <= 8;
    case PaletteFilter::Middle: return n >= 9 && n <= 31;
    case PaletteFilter::Many: return n >= 32;
    case PaletteFilter::Retro: return hasTag(palette, {"retro", "console", "handheld", "computer", "crt"});
    case PaletteFilter::Modern: return hasTag(palette, {"modern"});
    case PaletteFilter::Mono: return hasTag(palette, {"monochrome", "grayscale", "2-color"});
    case PaletteFilter::Favorites: return isFavorite(favorites, palette.id);
    }
    return false;
}

PaletteRowLayout paletteRowLayout(float width, float fontSize, size_t colors, bool marked,
                                  const std::function<float(const char*)>& textWidth) {
    const float u = UiUnits::unitForFontSize(fontSize);
    const float gap = 6.0f * u;
    const float star = fontSize;
    const float countColumn = std::ceil(textWidth(std::to_string(maxPaletteColors).c_str()));
    const float marker = marked ? 0.8f * fontSize : 0.0f;
    const float stripRoom = std::floor(0.34f * width);
    PaletteRowLayout layout;
    // With no colours, or no room for a strip, cellWidth stays 0 and the strip takes the whole
    // stripRoom.
    if (colors > 0 && stripRoom > 0.0f) {
        layout.cellWidth = std::min(10.0f * u, stripRoom / float(colors));
        // Widths of 1 or more are floored to whole pixels; smaller ones stay fractional so many
        // cells still fit. Example: width 300 gives stripRoom 102; 16 colours with 10*u at 10 give
        // min(10, 6.375) floored to 6, a strip of 96; 256 colours give about 0.398, a strip of
        // 102.
        if (layout.cellWidth >= 1.0f) layout.cellWidth = std::floor(layout.cellWidth);
    }
    layout.stripLength = layout.cellWidth > 0.0f ? layout.cellWidth * float(colors) : stripRoom;
    layout.markerX = gap + 0.3f * fontSize;
    layout.nameX = gap + marker;
    // The name takes whatever the three gaps, marker, strip, count column and star leave, floored
    // at 1 so a very narrow row still gets a positive width.
    layout.nameWidth = std::max(1.0f, width - 3.0f * gap - marker - layout.stripLength - countColumn - star);
    layout.stripX = layout.nameX + layout.nameWidth + gap;
    layout.countRight = layout.stripX + layout.stripLength + gap + countColumn;
    layout.starX = width - star;
    return layout;
}

// Top ignores padding while bottom adds it plus 4 units. Example: rowHeight 20, padding 4, height
// 100, scroll 0, one unit of 1, row 6: top is 120 and bottom is 148, so the function returns 48.
// Row 0 at scroll 10 returns 0.
float scrollToShowRow(int row, float rowHeight, float padding, float height, float scroll, float fontSize) {
    const float top = float(row) * rowHeight;
    const float bottom = padding + float(row + 1) * rowHeight + 4.0f * UiUnits::unitForFontSize(fontSize);
    if (top < scroll) return top;
    if (bottom - height > scroll) return bottom - height;
    return scroll;
}

bool isFavorite(const std::vector<std::string>& favorites, const std::string& id) {
    return std::find(favorites.begin(), favorites.end(), id) != favorites.end();
}

// Removal erases every duplicate of the id; adding always appends at the end.
void toggleFavorite(std::vector<std::string>& favorites, const std::string& id) {
    if (isFavorite(favorites, id))
        favorites.erase(std::remove(favorites.begin(), favorites.end(), id), favorites.end());
    else
        favorites.push_back(id);
}

// The cache key is the search text up to its first null, the filter, the library generation and
// the favourites count. When all four match, filteredRows is kept as it is.
void refreshFilter(PaletteLibraryPanel& panel, const UiPreferences& preferences, const PaletteLibrary& library) {
    const std::string search(panel.searchText.data(), strnlen(panel.searchText.data(), panel.searchText.size()));
    const std::vector<std::string>& favorites = preferences.favoritePalettes;
    if (search == panel.filteredSearch && panel.filter == panel.filteredFilter &&
        panel.filteredGeneration == int64_t(library.generation) && panel.filteredFavorites == favorites.size())
        return;
    panel.filteredSearch = search;
    panel.filteredFilter = panel.filter;
    panel.filteredGeneration = int64_t(library.generation);
    panel.filteredFavorites = favorites.size();
    panel.filteredRows.clear();
    // The order is library.search's; the filter only drops entries.
    for (int index : library.search(search))
        if (keepsPalette(panel.filter, library.palettes[size_t(index)], favorites)) panel.filteredRows.push_back(index);
}

// Only the enable flag is cleared, so paletteIndex survives and re-enabling brings back the same
// palette.
bool disableTexturePalette(Document& document, int32_t& activePaletteIndex, UndoHistory* undo,
                           const std::vector<int>& textures) {
    return applyToTexturesWithUndo(document, activePaletteIndex, undo, textures,
                                   [](TextureEntry& texture) { texture.edit.settings.paletteEnabled = false; });
}

bool selectRow(PaletteLibraryPanel& panel, Document& document, int32_t& activePaletteIndex, LivePreviewView& livePreview,
               PaletteLibrary& library, UndoHistory& undo, int row) {
    // The highlight is cleared before applying, so the list falls back to showing the texture's
    // real selection.
    panel.keyboardRow = noPaletteRow;
    const bool changed = row == nonePaletteRow
                             ? disableTexturePalette(document, activePaletteIndex, &undo, {document.activeTexture})
                             : selectLibraryPalette(document, activePaletteIndex, library, undo, row);
    // On a change the hover slot is marked held through releaseHoverSlot, and panel.changed tells
    // the current draw.
    if (changed) {
        panel.changed = true;
        releaseHoverSlot(livePreview);
    }
    return changed;
}

// Example: filteredRows {3,7,9}, no highlight, texture on palette 7 gives p=1; step +1 highlights
// 9, and step -5 clamps to None. A palette missing from the list gives p=-1, so +1 lands on 3.
void moveKeyboardRow(PaletteLibraryPanel& panel, const Document& document, int step) {
    int start = panel.keyboardRow;
    if (start == noPaletteRow) {
        const TextureEntry* texture = activeTextureEntry(document);
        start = texture && texture->edit.settings.paletteEnabled ? texture->edit.paletteIndex : nonePaletteRow;
    }
    const int p = positionOf(panel.filteredRows, start);
    const int q = std::clamp(p + step, -1, int(panel.filteredRows.size()) - 1);
    panel.keyboardRow = q < 0 ? nonePaletteRow : panel.filteredRows[size_t(q)];
    panel.scrollToSelection = true;
}

// Unlike moveKeyboardRow, this always starts from the texture's palette and applies the result. If
// that palette is filtered out, c is -1, so step -1 clamps back to -1 and nothing changes even
// while a palette is enabled.
bool stepPalette(PaletteLibraryPanel& panel, Document& document, int32_t& activePaletteIndex, PaletteLibrary& library,
                 UndoHistory& undo, int step) {
    const TextureEntry* texture = activeTextureEntry(document);
    const int c = texture && texture->edit.settings.paletteEnabled
                      ? positionOf(panel.filteredRows, texture->edit.paletteIndex)
                      : -1;
    const int q = std::clamp(c + step, -1, int(panel.filteredRows.size()) - 1);
    // Returns false at either end, for example +1 on the last row, without requesting a scroll.
    if (q == c) return false;
    panel.scrollToSelection = true;
    const bool changed = q < 0 ? disableTexturePalette(document, activePaletteIndex, &undo, {document.activeTexture})
                               : selectLibraryPalette(document, activePaletteIndex, library, undo,
                                                      panel.filteredRows[size_t(q)]);
    if (changed) panel.changed = true;
    return changed;
}

void hoverPreview(PaletteLibraryPanel& panel, const FocusedTool& focusedTool, const Document& document,
                  LivePreviewView& livePreview, const PaletteLibrary& library, const HoverInput& input) {
    // Pointer movement over a row hands control back from the keyboard highlight to the hover.
    if (panel.hoveredRow != noPaletteRow && input.mouseMoved) panel.keyboardRow = noPaletteRow;
    int target = panel.keyboardRow != noPaletteRow ? panel.keyboardRow : panel.hoveredRow;
    if (FocusedTools::picking(focusedTool)) target = noPaletteRow;
    // hoveredRow is consumed here, so the list has to set it again every frame for the hover to
    // persist.
    panel.hoveredRow = noPaletteRow;
    // A new target, or a wheel scroll that slides rows under the pointer, restarts the dwell
    // timer.
    if (target != panel.dwellRow || input.wheelMoved) {
        panel.dwellRow = target;
        panel.dwellStart = input.now;
    }
    const bool settled = panel.dwellRow != noPaletteRow && input.now - panel.dwellStart >= previewDwellSeconds;
    const TextureEntry* texture = activeTextureEntry(document);
    if (target == noPaletteRow || !texture) {
        releasePreview(panel, livePreview);
        return;
    }
    if (!settled) return;
    const bool inUse = paletteInUse(texture);
    // current means the texture already shows the target. The None row is current when no palette
    // is in use.
    const bool current = target == nonePaletteRow ? !inUse : inUse && texture->edit.paletteIndex == target;
    // An open editor forces a preview even of the current row.
    if (!current || panel.editor.open) {
        // A request for the same row and library generation is not resent.
        if (target == panel.previewedRow && library.generation == panel.previewedGeneration) return;
        // An index past the library's end, for example after a delete, releases the slot instead
        // of reading out of range.
        if (target >= int(library.palettes.size())) {
            releasePreview(panel, livePreview);
            return;
        }
        PreviewRequest request;
        request.paletteEnabled = target != nonePaletteRow;
        // For the None row only paletteEnabled=false is sent, with no palette.
        if (target >= 0) {
            request.usePalette = true;
            request.palette = library.palettes[size_t(target)];
        }
        LivePreviewView& view = livePreview;
        LivePreviews::copyPreviewRequest(view.previewRequests[PreviewSlot::PaletteLibraryHover], request);
        view.previewRequested[PreviewSlot::PaletteLibraryHover] = true;
        view.previewHeld[PreviewSlot::PaletteLibraryHover] = false;
        panel.previewedRow = target;
        panel.previewedGeneration = library.generation;
        return;
    }
    // While the texture is being reprocessed the slot is kept, but previewedRow is forgotten so a
    // later preview is sent again.
    if (texture->needsProcessing || texture->processing) {
        panel.previewedRow = noPaletteRow;
        return;
    }
    releasePreview(panel, livePreview);
}

Palette newPalette() {
    Palette palette;
    palette.name = tr("Custom Palette");
    palette.colors = {Color{0, 0, 0, 255}, Color{255, 255, 255, 255}};
    return palette;
}

// A valid active index edits that palette; otherwise, including -1, the editor opens on
// newPalette's black and white.
void openEditorFromMenu(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library) {
    const int index = links.edits.activePaletteIndex;
    if (index >= 0 && size_t(index) < library.palettes.size()) {
        PaletteActions::editPalette(panel, links, library, index);
        return;
    }
    PaletteEditors::open(panel.editor, links, library, newPalette());
}

// Palette from image -----------------------------------------------------------

std::string fromImageDefaultName(const TextureEntry& texture) {
    return formatText("%s Palette", ExportNames::stripImageExtension(texture.name).c_str());
}

// Only RGBA8 sources within ImageLimits are used. Animated textures give the frames
// sampleFrameIndices picks for their per-frame pixel count, and out-of-range indices are skipped.
void collectPaletteSources(std::vector<SharedImage>& list, const TextureEntry* texture) {
    if (!texture) return;
    const Image& image = texture->source.image;
    if (!image.data || !ImageLimits::fits(image.width, image.height) || image.format != PixelFormat::Rgba8) return;
    if (texture->frames && !texture->frames->empty()) {
        const std::vector<SharedImage>& frames = *texture->frames;
        const uint64_t pixelsPerFrame = uint64_t(image.width) * uint64_t(image.height);
        for (int index : sampleFrameIndices(int(frames.size()), pixelsPerFrame))
            if (index >= 0 && size_t(index) < frames.size()) list.push_back(frames[size_t(index)]);
        return;
    }
    list.push_back(texture->source);
}

// Images are taken by value so the task holds its own shared handles. Any std::exception becomes
// an empty result, which collectFromImage reports as an error.
std::vector<Color> runPaletteFromImageTask(std::vector<SharedImage> images, int colors) {
    try {
        std::vector<Image> views;
        views.reserve(images.size());
        for (const SharedImage& image : images) views.push_back(image.image);
        return generatePaletteFromImages(views, colors);
    } catch (const std::exception&) {
        return {};
    }
}

bool fromImageRunning(const PaletteLibraryPanel& panel) { return panel.fromImageTask.valid(); }

void startFromImage(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library,
                    const std::string& name) {
    std::vector<SharedImage> sources;
    if (panel.fromImageAllTextures) {
        for (const auto& texture : refs.document.textures) collectPaletteSources(sources, texture.get());
    } else {
        collectPaletteSources(sources, activeTextureEntry(refs.document));
    }
    setStatus(refs.status, formatText("Making %s", name.c_str()), StatusKind::Info);
    panel.fromImageName = name;
    // The document generation is recorded so pollFromImage can drop a result that arrives after
    // the document changed.
    panel.fromImageGeneration = refs.document.generation;
    const int colors = std::clamp(panel.fromImageColors, 2, 256);
    // If launching throws (std::async can throw std::system_error), the task runs right here and
    // its result is collected at once.
    try {
        if (panel.launchFromImage) panel.fromImageTask = panel.launchFromImage(sources, colors);
        else panel.fromImageTask = std::async(std::launch::async, runPaletteFromImageTask, sources, colors);
    } catch (const std::exception&) {
        collectFromImage(panel, refs, library, name, runPaletteFromImageTask(std::move(sources), colors));
    }
}

// wait_for with zero seconds checks without blocking. get() leaves the future invalid, so
// fromImageRunning turns false even when the result is dropped.
void pollFromImage(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library) {
    if (!panel.fromImageTask.valid() ||
        panel.fromImageTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::vector<Color> colors = panel.fromImageTask.get();
    if (refs.document.generation != panel.fromImageGeneration) return;
    collectFromImage(panel, refs, library, panel.fromImageName, std::move(colors));
}

void collectFromImage(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library,
                      const std::string& name, std::vector<Color> colors) {
    // An empty result only sets an error status; nothing is added.
    if (colors.empty()) {
        setStatus(refs.status, "Could not build a palette from that image.", StatusKind::Error);
        return;
    }
    Palette palette;
    palette.name = name;
    palette.colors = std::move(colors);
    PaletteActions::addAndSelect(panel, refs, library, std::move(palette), formatText("Added %s", name.c_str()));
}

}  // namespace PaletteLibraryPanels
