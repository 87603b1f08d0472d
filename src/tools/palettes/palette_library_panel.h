// The palette block of the Settings window's Colors section: search, filter
// chips, favourites, the list with its None row, the hover preview on the
// image, the palette-from-image task and the palette editor it owns. The
// record is plain; its logic is free functions tests call without a window
// (the drawing is in palette_library_panel_ui.h). User-interface thread only,
// except the body of the palette-from-image task.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "app/state/texture_edit_refs.h"
#include "core/image_records.h"
#include "doc/undo_history.h"
#include "palettes/palette_files.h"
#include "palettes/palette_library.h"
#include "tools/palettes/palette_editor.h"

struct Document;
struct FocusedTool;
struct LivePreviewView;
struct StatusLine;
struct UiPreferences;
struct TextureEntry;

// The filter chips, in the order they are drawn (PaletteLibraryPanels::filters).
enum class PaletteFilter : int { All, UpTo8, Middle, Many, Retro, Modern, Mono, Favorites };

enum class PaletteDialogKind : int { None, PasteHex, FromImage, Rename };

// Rows: -2 no row, -1 the None row, 0 and up a library index.
constexpr int noPaletteRow = -2;
constexpr int nonePaletteRow = -1;

struct PaletteLibraryPanel {
    std::array<char, 128> searchText{};
    PaletteFilter filter = PaletteFilter::All;
    // The library indices the list shows, and what they were built from.
    std::vector<int> filteredRows;
    std::string filteredSearch;
    PaletteFilter filteredFilter = PaletteFilter::All;
    int64_t filteredGeneration = -1;
    size_t filteredFavorites = 0;

    bool scrollToSelection = false;
    bool changed = false;  // a row choice changed the active texture during this draw

    // Asked for by menus while the list is drawn; carried out after it.
    int duplicateRequest = -1;
    int deleteRequest = -1;
    int editRequest = -1;
    int exportRequest = -1;
    PaletteSaveForm exportType = PaletteSaveForm::Hex;

    // The shared dialog.
    PaletteDialogKind dialogKind = PaletteDialogKind::None;
    bool openDialogRequest = false;
    std::array<char, 128> dialogName{};
    std::array<char, 8192> dialogHex{};
    int renameIndex = -1;

    // The palette-from-image task.
    int fromImageColors = 16;
    bool fromImageAllTextures = false;
    std::future<std::vector<Color>> fromImageTask;  // destroyed last: waits for the task
    std::string fromImageName;
    int32_t fromImageGeneration = 0;
    // Starts the task; throws when it cannot. Empty: an asynchronous task
    // running runPaletteFromImageTask. Tests hold tasks back with their own.
    std::function<std::future<std::vector<Color>>(std::vector<SharedImage>, int)> launchFromImage;

    PaletteEditor editor;
    // The quit (FocusedTool::quit) whose "Don't save" lets it go past the
    // palettes that the user palettes file lacks, through all its later
    // questions; 0 for none.
    uint64_t quitPastUnwritten = 0;

    int hoveredRow = noPaletteRow;
    int keyboardRow = noPaletteRow;
    bool focusListRequest = false;
    float savedItemSpacingY = 0.0f;

    int previewedRow = noPaletteRow;
    uint64_t previewedGeneration = 0;
    int dwellRow = noPaletteRow;
    double dwellStart = 0.0;
};

namespace PaletteLibraryPanels {

// Seconds the pointer rests on a row before the image previews it.
constexpr double previewDwellSeconds = 0.15;

struct FilterRow {
    PaletteFilter value;
    const char* label;    // the chip's text (English)
    const char* tooltip;  // English; nullptr for none
};

// Every chip, in number order.
std::span<const FilterRow> filters();

// English chip label and tooltip (nullptr for none).
const char* filterLabel(PaletteFilter filter);
const char* filterTooltip(PaletteFilter filter);
// Whether the filter keeps the palette; tags compare exactly.
bool keepsPalette(PaletteFilter filter, const Palette& palette, const std::vector<std::string>& favorites);
bool isFavorite(const std::vector<std::string>& favorites, const std::string& id);
// A favourite loses every entry of its id; any other palette is appended.
void toggleFavorite(std::vector<std::string>& favorites, const std::string& id);

// Where a palette row draws its parts, in pixels from the row's left edge.
struct PaletteRowLayout {
    float markerX = 0.0f;     // the unsaved marker's centre; used only when shown
    float nameX = 0.0f;
    float nameWidth = 0.0f;   // the name is cut with an ellipsis beyond it
    float stripX = 0.0f;
    float cellWidth = 0.0f;   // below 1 on a long palette in a narrow row; 0 without colours
    float stripLength = 0.0f;
    float countRight = 0.0f;  // the colour count is right-aligned here
    float starX = 0.0f;
};
// A row `width` wide at font size `fontSize`, for a palette of `colors`
// colours; `textWidth` measures a text. The count column holds the widest
// count a palette can have, so no count reaches into the strip; `marked`
// makes room for the unsaved marker before the name.
PaletteRowLayout paletteRowLayout(float width, float fontSize, size_t colors, bool marked,
                                  const std::function<float(const char*)>& textWidth);

// The scroll that shows list row `row` (rows `rowHeight` tall, the first
// after the list's top padding `padding`) in a list `height` tall scrolled
// to `scroll`: its top at the list's top when it is above, its bottom a
// little above the list's bottom when it is below, else unchanged.
float scrollToShowRow(int row, float rowHeight, float padding, float height, float scroll, float fontSize);

// Rebuilds filteredRows when the search, filter, library generation or
// favourite count changed (the favourites are the preferences').
void refreshFilter(PaletteLibraryPanel& panel, const UiPreferences& preferences, const PaletteLibrary& library);

// Applies a row (-1 the None row) to the active texture; true on a change.
// `livePreview` is the image's preview slots: a change lets the hover slot go.
bool selectRow(PaletteLibraryPanel& panel, Document& document, int32_t& activePaletteIndex, LivePreviewView& livePreview,
               PaletteLibrary& library, UndoHistory& undo, int row);
// Moves the keyboard highlight, clamped to None and the last row.
// Starts from the active texture's palette when there is no highlight.
void moveKeyboardRow(PaletteLibraryPanel& panel, const Document& document, int step);
// The palette shortcut: the active texture's palette steps through the
// list, stopping at None and the last row. True on a change.
bool stepPalette(PaletteLibraryPanel& panel, Document& document, int32_t& activePaletteIndex, PaletteLibrary& library,
                 UndoHistory& undo, int step);

// The pointer's or keyboard's resting row previews on the image after
// previewDwellSeconds (the library's slot of `livePreview`); none while a
// colour is being picked (`focusedTool`).
struct HoverInput {
    double now = 0.0;
    bool mouseMoved = false;
    bool wheelMoved = false;
};
void hoverPreview(PaletteLibraryPanel& panel, const FocusedTool& focusedTool, const Document& document,
                  LivePreviewView& livePreview, const PaletteLibrary& library, const HoverInput& input);

// Turns the palette off on the listed textures (index and id kept) as one
// undo step when `undo` is given. True when any texture changed.
bool disableTexturePalette(Document& document, int32_t& activePaletteIndex, UndoHistory* undo,
                           const std::vector<int>& textures);

// The palette "New..." starts from: black and white, named in the current
// language.
Palette newPalette();

// The menu item "Palette Editor...": the active palette, or a new one.
void openEditorFromMenu(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library);

// Palette from image ---------------------------------------------------------

// The name "From image..." offers: "%s Palette" with the texture's name
// without its image extension.
std::string fromImageDefaultName(const TextureEntry& texture);
// Appends what one texture gives: its animation frames (sampled to at most
// 16,000,000 pixels) or its source image, shared; nothing when unusable.
void collectPaletteSources(std::vector<SharedImage>& list, const TextureEntry* texture);
// The task's body; empty on failure.
std::vector<Color> runPaletteFromImageTask(std::vector<SharedImage> images, int colors);
void startFromImage(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library, const std::string& name);
// Once per frame: a finished task's palette is added, unless the document
// changed meanwhile (then it is dropped silently).
void pollFromImage(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library);
void collectFromImage(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library,
                      const std::string& name, std::vector<Color> colors);
bool fromImageRunning(const PaletteLibraryPanel& panel);

}  // namespace PaletteLibraryPanels
