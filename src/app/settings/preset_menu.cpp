/*
 * Carries out the preset menu's actions on the PresetStore: saving the active texture's settings
 * under the typed name, renaming, updating, deleting with a way to restore, importing and
 * exporting JSON files, and the export suggestion a Target or Mood look leaves in the LooksPanel.
 * The typed name lives in the panel's fixed nameBuffer, filled by setNameBuffer and read back by
 * namedBuffer. Each change to the list is written to the presets path and reported on the status
 * line through ListSaveReports. Saving over a name in use goes through a queued prompt whose
 * buttons call savePreset later through stored pointers, so the panel, document, status line,
 * library and store must outlive the prompt.
 */
#include "app/settings/preset_menu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "app/state/app_services.h"
#include "app/state/list_save_reports.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "io/export_options.h"
#include "app/document/undo_commands.h"
#include "io/app_paths.h"
#include "io/export_names.h"
#include "io/file_types.h"
#include "platform/text.h"

namespace {

std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

const Palette* texturePalette(const PaletteLibrary& library, const TextureEntry& texture) {
    // A negative or out-of-range palette index gives null, and the preset is saved without a
    // palette.
    if (texture.edit.paletteIndex < 0 || size_t(texture.edit.paletteIndex) >= library.palettes.size()) return nullptr;
    return &library.palettes[size_t(texture.edit.paletteIndex)];
}

std::string namedBuffer(const LooksPanel& panel) {
    // strnlen stops at the buffer's end, so a buffer without a terminator still yields at most 128
    // bytes.
    return std::string(panel.nameBuffer.data(), strnlen(panel.nameBuffer.data(), panel.nameBuffer.size()));
}

}  // namespace

namespace PresetMenu {

void setNameBuffer(LooksPanel& panel, const std::string& name) {
    panel.nameBuffer.fill('\0');
    // The cap of size - 1 (127 bytes) keeps the last byte a terminator.
    size_t length = std::min(name.size(), panel.nameBuffer.size() - 1);
    // Never cut inside a UTF-8 character.
    while (length > 0 && length < name.size() && (uint8_t(name[length]) & 0xC0) == 0x80) --length;
    // Example: 126 ASCII bytes and then a 3-byte character: the cap of 127 falls on a continuation
    // byte, the loop steps back to 126, and the character is dropped whole.
    std::memcpy(panel.nameBuffer.data(), name.data(), length);
}

bool savePresetsAndReport(StatusLine& status, PresetStore& presets, const std::string& message) {
    const bool saved = presets.savePresets(AppPaths::presetsPath());
    // Returns whatever reportSave returns, which importPresetsFrom uses to decide whether to raise
    // the status to a warning.
    return ListSaveReports::reportSave(status, presets.presetsStore, saved, message);
}

void savePreset(LooksPanel& panel, const Document& document, StatusLine& status, const PaletteLibrary& library,
                PresetStore& presets, NameClash answer) {
    const TextureEntry* texture = activeTextureEntry(document);
    if (!texture) return;
    const std::string name = namedBuffer(panel);
    // The clash callback ignores the clashing name and always gives the fixed answer.
    switch (presets.savePreset(name, texture->edit.settings, texturePalette(library, *texture),
                               texture->edit.paletteIndex, [answer](const std::string&) { return answer; })) {
        case PresetSaveOutcome::Added:
            savePresetsAndReport(status, presets, formatText(tr("Saved %s"), name.c_str()));
            break;
        case PresetSaveOutcome::Replaced:
            savePresetsAndReport(status, presets, formatText(tr("Replaced %s"), name.c_str()));
            break;
        case PresetSaveOutcome::BlankName:
        // A blank name or a cancelled save writes nothing to disk and leaves the status alone.
        case PresetSaveOutcome::Cancelled: break;
    }
}

bool presetNameTyped(const char* name) {
    // True as soon as any character is neither a space nor a tab; an empty name gives false.
    for (const char* c = name; *c; ++c)
        if (*c != ' ' && *c != '\t') return true;
    return false;
}

void confirmSavePreset(LooksPanel& panel, const Document& document, StatusLine& status, PromptQueue& prompts,
                       const PaletteLibrary& library, PresetStore& presets) {
    const std::string name = namedBuffer(panel);
    const bool inUse = std::any_of(presets.presets.begin(), presets.presets.end(),
                                   [&](const Preset& preset) { return preset.name == name; });
    // When no preset has exactly this name, the save runs at once without a prompt.
    if (!inUse) {
        savePreset(panel, document, status, library, presets, NameClash::Replace);
        return;
    }
    // The answer runs later, with the panel, stores and document of the program.
    LooksPanel* panelRef = &panel;
    const Document* documentRef = &document;
    StatusLine* statusRef = &status;
    const PaletteLibrary* libraryRef = &library;
    PresetStore* presetsRef = &presets;
    Prompt prompt;
    prompt.title = "Name in use";
    prompt.message = formatText(tr("A preset named %s already exists."), name.c_str());
    // Each answer rereads nameBuffer in savePreset, so the saved name is whatever the buffer holds
    // when the button is pressed, not necessarily the name shown in the message.
    prompt.buttons = {
        {"Replace",
         [=] { savePreset(*panelRef, *documentRef, *statusRef, *libraryRef, *presetsRef, NameClash::Replace); }},
        {"Keep both",
         [=] { savePreset(*panelRef, *documentRef, *statusRef, *libraryRef, *presetsRef, NameClash::KeepBoth); }},
        {"Cancel", {}},
    };
    // Enter picks Replace; Escape does nothing.
    prompt.defaultButton = 0;
    prompt.escapeAnswer = EscapeAnswer::Nothing;
    enqueuePrompt(prompts, std::move(prompt));
}

void confirmRenamePreset(LooksPanel& panel, StatusLine& status, PresetStore& presets) {
    // renameIndex must name an existing preset; otherwise nothing happens.
    if (panel.renameIndex < 0 || size_t(panel.renameIndex) >= presets.presets.size()) return;
    Preset& preset = presets.presets[size_t(panel.renameIndex)];
    const std::string name = trimText(namedBuffer(panel));
    if (name.empty()) return;
    // An unchanged name skips uniquePresetName, but the list is still saved and reported; a
    // changed name may be adjusted, and the status reports the name actually stored.
    if (name != preset.name) preset.name = presets.uniquePresetName(name);
    savePresetsAndReport(status, presets, formatText(tr("Renamed to %s"), preset.name.c_str()));
}

void updatePresetFromCurrent(const Document& document, StatusLine& status, const PaletteLibrary& library,
                             PresetStore& presets, int index) {
    const TextureEntry* texture = activeTextureEntry(document);
    if (!texture || index < 0 || size_t(index) >= presets.presets.size()) return;
    // The name is copied before the save, which always replaces the preset of that name.
    const std::string name = presets.presets[size_t(index)].name;
    presets.savePreset(name, texture->edit.settings, texturePalette(library, *texture), texture->edit.paletteIndex,
                       [](const std::string&) { return NameClash::Replace; });
    savePresetsAndReport(status, presets, formatText(tr("Updated %s"), name.c_str()));
}

std::string presetExportFileName(const std::string& presetName) {
    // The name as the user wrote it, but one path component: a slash or a
    // control byte cannot stand in a file name, nor can "." or "..".
    std::string name;
    size_t pos = 0;
    // Walks whole UTF-8 sequences; a byte that does not start a valid sequence (n == 0) counts as
    // one byte and becomes '_'.
    while (pos < presetName.size()) {
        const int n = ExportNames::utf8SequenceLength(presetName, pos);
        const size_t step = n == 0 ? 1 : size_t(n);
        // Stops before the name would exceed MaxFileNameBytes; the ".json" suffix is added after
        // this limit check.
        if (name.size() + step > ExportNames::MaxFileNameBytes) break;
        const unsigned char b = static_cast<unsigned char>(presetName[pos]);
        if (n == 0 || (n == 1 && (b < 0x20 || b == 0x7F || b == '/'))) name.push_back('_');
        else name.append(presetName, pos, step);
        pos += step;
    }
    // Example: "a/b" becomes "a_b.json"; "..", or a name that came out empty, becomes
    // "preset.json".
    if (name.empty() || name == "." || name == "..") name = "preset";
    return name + ".json";
}

void exportPreset(FileDialogs& dialogs, StatusLine& status, const PresetStore& presets, int index) {
    if (index < 0 || size_t(index) >= presets.presets.size()) return;
    const std::string name = presets.presets[size_t(index)].name;
    const std::string suggested = presetExportFileName(name);
    const std::optional<std::string> path =
        saveFileDialog(dialogs, "Export Preset", suggested, {"*.json"}, "Preset JSON");
    // A cancelled dialog or an empty path ends quietly.
    if (!path || path->empty()) return;
    // The file written, whatever name was typed; the folder is where it went.
    if (const WriteResult written = presets.exportPreset(index, *path))
        setStatusWithFolder(status, formatText(tr("Saved %s"), displayName(*path).c_str()), folderOf(*path));
    else
        setStatus(status, writeFailureOr(written, formatText(tr("Could not export %s"), name.c_str())),
                  StatusKind::Error);
}

void restoreDeletedPreset(StatusLine& status, PresetStore& presets, const Preset& preset, int position) {
    // The old position is clamped to the current list, so if it shrank the preset goes at the end:
    // position 7 among 3 presets inserts at 3.
    const int at = std::clamp(position, 0, int(presets.presets.size()));
    presets.presets.insert(presets.presets.begin() + at, preset);
    savePresetsAndReport(status, presets, formatText(tr("Restored %s"), preset.name.c_str()));
}

bool deletePreset(StatusLine& status, PresetStore& presets, int index) {
    if (index < 0 || size_t(index) >= presets.presets.size()) return false;
    // A copy is taken before the erase, for the messages and the restore action.
    const Preset removed = presets.presets[size_t(index)];
    presets.presets.erase(presets.presets.begin() + index);
    const bool saved = presets.savePresets(AppPaths::presetsPath());
    // The merge kept another copy's change to it, and it comes back into the list.
    if (ListSaveReports::reportKeptByAnotherCopy(
            status, presets.presetsStore, saved, removed.id,
            formatText("%s was not deleted: another copy of Quorvel changed it meanwhile.", removed.name.c_str())))
        return true;
    StatusLine* statusRef = &status;
    PresetStore* presetsRef = &presets;
    // The restore action holds the removed copy and its old index, used later by
    // restoreDeletedPreset.
    ListSaveReports::reportDeletion(status, presets.presetsStore, saved,
                                    formatText(tr("Deleted %s"), removed.name.c_str()),
                                    [=] { restoreDeletedPreset(*statusRef, *presetsRef, removed, index); });
    return true;
}

void importPresetsFrom(StatusLine& status, PresetStore& presets, const std::string& path) {
    int duplicates = 0;
    int leftOut = 0;
    const int added = presets.importPresetsFile(path, &duplicates, &leftOut);
    // The warning kind replaces the report's kind only when reportSave returned true.
    if (added > 0 && leftOut > 0) {
        const std::string message =
            formatText("Presets imported: %d. The list is full: presets left out: %d.", added, leftOut);
        if (savePresetsAndReport(status, presets, message)) status.kind = StatusKind::Warning;
    } else if (added > 0) {
        savePresetsAndReport(status, presets, formatText(tr("Presets imported: %d"), added));
    } else if (leftOut > 0) {
        setStatus(status, formatText("The list is full: presets left out: %d.", leftOut), StatusKind::Warning);
    } else if (duplicates > 0) {
        setStatus(status, formatText(tr("Presets already here: %d. Nothing to import."), duplicates), StatusKind::Info);
    } else {
        setStatus(status, "No presets found in that file.", StatusKind::Warning);
    }
}

void importPresets(FileDialogs& dialogs, StatusLine& status, PresetStore& presets) {
    const std::optional<std::string> path = openFileDialog(dialogs, "Import Presets", {"*.json"}, "Preset JSON", false);
    if (!path || path->empty()) return;
    importPresetsFrom(status, presets, *path);
}

void exportAllPresets(FileDialogs& dialogs, StatusLine& status, PresetStore& presets) {
    const std::optional<std::string> path =
        saveFileDialog(dialogs, "Export Presets", "quorvel-presets.json", {"*.json"}, "Preset JSON");
    if (!path || path->empty()) return;
    // Writes the whole store to the chosen path, bypassing the presets path and ListSaveReports.
    if (presets.savePresets(*path))
        setStatusWithFolder(status, formatText("Saved %s", displayName(*path).c_str()), folderOf(*path));
    else
        setStatus(status, "Could not export the presets.", StatusKind::Error);
}

std::string exportSuggestionText(const LooksPanel& panel) {
    const char* layout = ExportNames::engineLayoutRow(panel.suggestionLayout).caption;
    std::string text = formatText(tr("Suggests %s folders, %dx."), tr(layout), panel.suggestionScale);
    // The text is capped at 191 bytes.
    if (text.size() > 191) text.resize(191);
    return text;
}

bool exportSuggestionShown(LooksPanel& panel, const ExportOptions& exportOptions) {
    if (!panel.suggestionVisible) return false;
    // Once the export options already have both the suggested layout and scale, the suggestion
    // hides for good; later changes to the options do not bring it back.
    if (panel.suggestionLayout == exportOptions.profile && panel.suggestionScale == exportOptions.scale)
        panel.suggestionVisible = false;
    return panel.suggestionVisible;
}

void useExportSuggestion(LooksPanel& panel, Document& document, DocumentSettingsRefs settings, UndoHistory& history) {
    // Layout and scale change together as one undo step named "Export Options", and the document
    // becomes dirty.
    beginUndoGroup(history, document, settings, "Export Options");
    settings.exportOptions.profile = panel.suggestionLayout;
    settings.exportOptions.scale = panel.suggestionScale;
    document.dirty = true;
    endUndoGroup(history, document, settings);
    panel.suggestionVisible = false;
}

}  // namespace PresetMenu
