// The palette editor: a working copy of one palette with its own undo,
// previewed on the image while it is edited, saved as a user palette. The
// record is plain; the functions below are the window's logic, callable
// without a window. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/state/status_prompts.h"
#include "app/state/texture_edit_refs.h"
#include "doc/undo_history.h"
#include "palettes/palette_editor_document.h"
#include "palettes/palette_library.h"
#include "platform/image.h"

struct Document;
struct FocusedTool;
struct LivePreviewView;

// What the palette editor borrows from the application: the document whose
// textures use the palette, its active palette, the status line and the
// history that records a palette the textures take on save, the question
// queue, the focused tool (Undo/Redo and the colour pick) and the live
// preview that shows the working colours. The editor's questions keep it,
// so every record it refers to lives as long as the program.
struct PaletteEditorLinks {
    TextureEditRefs edits;
    PromptQueue& prompts;
    FocusedTool& focusedTool;
    LivePreviewView& livePreview;
};

// The editor's tools that preview the colours they would leave.
enum class PaletteToolPreview : int32_t {
    NearDuplicates = 0,  // its parameter is the distance
    Reduce = 1,          // its parameter is the target count
};

struct PaletteEditor {
    bool open = false;
    bool focusRequest = false;       // focus the window on its next draw
    std::string paletteId;           // the user palette edited; empty for a new palette or a copy
    std::string openedName;
    std::array<char, 128> nameBuffer{};
    std::vector<std::string> tags;   // carried over to a saved new palette
    std::vector<Color> savedColors;  // the colours as opened
    PaletteEditorDocument document;

    uint64_t postedRevision = 0;  // the working colours last posted to the live preview
    bool posted = false;

    // The picker.
    Color pickerColor{};
    int pickerIndex = -1;
    Color revertColor{};
    std::array<float, 3> pickerRgb{};
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    std::array<char, 16> hexText{};
    bool pickActive = false;  // this editor started the pending colour pick

    // The swatch grid.
    bool swatchesFocused = false;
    int columns = 1;
    bool dragging = false;
    int pendingSingleSelect = -1;

    // The tools.
    float nearDistance = 0.02f;
    int rampCount = 8;
    float rampHueShift = 20.0f;
    int reduceTarget = 16;
    // The near-duplicates and reduce previews, kept until the tool, its
    // parameter or the colours change.
    std::vector<Color> toolPreviewColors;
    uint64_t toolPreviewRevision = 0;
    std::optional<PaletteToolPreview> toolPreviewKind;  // empty until the first preview
    float toolPreviewParameter = 0.0f;
    std::array<char, 64> mergeSearch{};
    std::array<char, 8192> pasteText{};
};

namespace PaletteEditors {

// Starts editing: every earlier edit and the undo history are dropped; the
// editor gives up the focused tool's Undo/Redo until it claims it again.
void load(PaletteEditor& editor, FocusedTool& focusedTool, const std::string& name, std::vector<Color> colors,
          std::string id, std::vector<std::string> tags);
// Settles the palette now in the editor (asking when it has unsaved
// changes), then loads the new one: its name, colours, id (empty for a new
// palette) and tags.
void open(PaletteEditor& editor, PaletteEditorLinks links, PaletteLibrary& library, Palette palette);
void close(PaletteEditor& editor, FocusedTool& focusedTool, LivePreviewView& livePreview);
bool hasUnsavedChanges(const PaletteEditor& editor);
// The first reason the palette cannot be saved goes to `reason` (English).
bool validate(const PaletteEditor& editor, const char** reason = nullptr);

// With unsaved changes asks "Unsaved palette" (Save, Discard, Keep editing);
// else closes at once. `continuation` runs after Save or Discard (or at
// once). With `onlyWhenWritten` a Save whose user palettes file could not be
// written does not continue: quitting then would lose the palette.
void confirmClose(PaletteEditor& editor, PaletteEditorLinks links, PaletteLibrary& library,
                  std::function<void()> continuation, bool onlyWhenWritten = false);
// Saves when valid. False when it did not save, or saved for this session
// only because the user palettes file could not be written.
bool save(PaletteEditor& editor, PaletteEditorLinks links, PaletteLibrary& library);

// The editor's part of the quit guard (PaletteQuitGuard::check): false (the
// quit stops) when it asked about unsaved changes; their Save or Discard
// resumes the quit through `resume`.
bool guardQuit(PaletteEditor& editor, PaletteEditorLinks links, PaletteLibrary& library, std::function<void()> resume);

// Posts the working colours to the editor's preview slot when they changed
// since the last post.
void updatePreview(PaletteEditor& editor, LivePreviewView& view);

// Undo and redo of the palette for the program's shortcuts while the
// editor has focus.
void installUndoHook(PaletteEditor& editor, FocusedTool& focusedTool);

}  // namespace PaletteEditors
