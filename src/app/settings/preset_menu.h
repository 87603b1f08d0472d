// What the preset menu of the look combo does, without a window: save the
// active texture as a preset (asking about a name in use), rename, update,
// export, delete with an Undo on the status line, import and export the
// preset files, and the export options a Target or Mood look suggests.
// Every change is saved to presets.json at once; a change that cannot be
// saved stays for the session and the status says so.
// User-interface thread only.
#pragma once

#include <string>

#include "app/state/document_settings_refs.h"
#include "app/settings/looks_section.h"
#include "app/state/status_prompts.h"
#include "palettes/name_clash.h"

struct Document;
struct ExportOptions;

struct Document;
struct ExportOptions;
struct FileDialogs;

namespace PresetMenu {

// Saves the presets file. Success: `message` as a success. Failure: the
// warning "%s for this session. Could not save it to user data.". True when
// saved.
bool savePresetsAndReport(StatusLine& status, PresetStore& presets, const std::string& message);

// The active texture's settings and palette as a preset named by nameBuffer;
// `answer` settles a name already in use.
void savePreset(LooksPanel& panel, const Document& document, StatusLine& status, const PaletteLibrary& library,
                PresetStore& presets, NameClash answer);
// Save in the Save preset modal: "Name in use" asked when a preset has
// exactly the typed name, else saved at once.
void confirmSavePreset(LooksPanel& panel, const Document& document, StatusLine& status, PromptQueue& prompts,
                       const PaletteLibrary& library, PresetStore& presets);
// Rename in the Rename preset modal, for the preset at renameIndex.
void confirmRenamePreset(LooksPanel& panel, StatusLine& status, PresetStore& presets);

// The name into nameBuffer, at most 127 bytes.
void setNameBuffer(LooksPanel& panel, const std::string& name);
// True when the name holds a character other than blanks and tabs.
bool presetNameTyped(const char* name);

void updatePresetFromCurrent(const Document& document, StatusLine& status, const PaletteLibrary& library,
                             PresetStore& presets, int index);

// The file name the Export dialog suggests: the preset's name and ".json",
// kept to one path component of at most 80 bytes ("preset.json" when
// nothing is left).
std::string presetExportFileName(const std::string& presetName);
// Asks where (through `dialogs`), writes the one preset and reports the file
// written.
void exportPreset(FileDialogs& dialogs, StatusLine& status, const PresetStore& presets, int index);

// Removes the preset, saves and offers Undo on the status line; a failed
// save keeps its warning there. False for an index outside the presets.
bool deletePreset(StatusLine& status, PresetStore& presets, int index);
void restoreDeletedPreset(StatusLine& status, PresetStore& presets, const Preset& preset, int position);

// Asks for a preset file and adds what is new.
void importPresets(FileDialogs& dialogs, StatusLine& status, PresetStore& presets);
// The import of a chosen file, reported.
void importPresetsFrom(StatusLine& status, PresetStore& presets, const std::string& path);
// Asks where and writes every preset there.
void exportAllPresets(FileDialogs& dialogs, StatusLine& status, PresetStore& presets);

// "Suggests %s folders, %dx." for the panel's suggestion (translated).
std::string exportSuggestionText(const LooksPanel& panel);
// Hides the suggestion when the export options already match it; true
// while it is still to be shown.
bool exportSuggestionShown(LooksPanel& panel, const ExportOptions& exportOptions);
// "Use": the suggested folder layout and scale into exportOptions in one
// step "Export Options" (the retro preview and auto-reload flag are the rest
// of what a step keeps); the document is marked dirty.
void useExportSuggestion(LooksPanel& panel, Document& document, DocumentSettingsRefs settings, UndoHistory& history);

}  // namespace PresetMenu
