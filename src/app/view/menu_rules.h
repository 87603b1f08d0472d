// What the main menu bar decides without drawing: the compact layout of a
// small window, which items are enabled, the labels that change with the
// document, the recent-file click, the export options that record undo
// steps, and the normal-map strength drag that is one step per drag.
#pragma once

#include <functional>
#include <string>

#include "app/state/document_settings_refs.h"
#include "doc/undo_history.h"
#include "persist/recent_files.h"

struct Document;
struct ExportOptions;
struct StatusLine;

namespace MenuRules {

// The export items move into submenus when the window is small.
bool isCompactLayout(float width, float height, float fontSize, float itemSpacingY);

struct Enables {
    bool reload = false;        // a file is open
    bool saveProject = false;   // a file is open
    bool close = false;         // a model is loaded or there are textures
    bool copyImage = false;     // an active texture
    bool cropAndRotate = false;
    bool paletteEditor = false;
    bool exportTexture = false;  // textures
    bool exportModel = false;    // a model
    bool spriteAtlas = false;    // two textures or more
    bool compareSheet = false;   // an active texture
    bool indexedFormats = true;  // output of 256 colours or fewer
    bool paletteFile = false;    // a format other than PNG
    bool focusView = false;
};
Enables enables(const Document& document, const ExportOptions& exportOptions);

// "Save Project" or "Save Project *" (translated), with the shared id.
std::string saveProjectLabel(bool dirty);
// "Export PNG...", "Export TIM..." or "Export Aseprite..." by format.
const char* textureExportLabel(ExportFormat exportFormat);

// A click on a recent entry: a missing file is removed from the list (and
// the list saved to `listFile`) with the warning "File not found: %s.
// Removed from the list."; true when the file should be opened.
bool chooseRecentFile(StatusLine& status, RecentFiles& recent, const std::string& path, bool exists,
                      const std::string& listFile);

// Clear List of the recent files: empties the list and saves it to
// `listFile`; when the save fails, the status line says the list is cleared
// for this session only, and why.
void clearRecentFiles(StatusLine& status, RecentFiles& recent, const std::string& listFile);

// One undo step with the fixed English label around `change`; sets dirty.
// The export options, retro preview and auto-reload flag are the rest of
// what an undo step keeps; they are read again after `change`, which may
// set any of them (hence references, liveReimport too).
void documentSettingStep(Document& document, DocumentSettingsRefs settings, UndoHistory& history,
                         const std::string& label, const std::function<void()>& change);

// The "Export Size" items: no undo step, dirty set.
void chooseExportSize(Document& document, ExportOptions& exportOptions, int scale, bool source);

// The strength slider: call every frame it is drawn with the value before
// the frame, whether it became active, and whether it was released after an
// edit. One step "Normal Map Strength" per drag.
struct StrengthDrag {
    float strengthBeforeDrag = 1.0f;
    void step(Document& document, DocumentSettingsRefs settings, UndoHistory& history, float valueBeforeFrame,
              bool activated, bool releasedAfterEdit);
};

// Edit > "Bake colors to texture" is listed while colours are baked, or for
// an open model (not an image) without textures that has meshes and
// materials. Always enabled when listed; checked while baked.
bool bakeColorsShown(const Document& document);

}  // namespace MenuRules
