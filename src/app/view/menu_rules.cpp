/*
 * Turns document and export state into the main menu's decisions: enabled flags, changing labels,
 * and the small actions behind some items. The recent-file functions edit the list and report
 * through the status line. The undo helpers wrap a settings change between beginUndoGroup and
 * endUndoGroup, so that one menu action becomes one undo step, and each of those actions marks the
 * document dirty.
 */
#include "app/view/menu_rules.h"

#include "app/document/color_bake_document.h"
#include "app/document/undo_commands.h"
#include "app/state/status_prompts.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "io/export_options.h"
#include "io/file_types.h"
#include "platform/text.h"

namespace MenuRules {

bool isCompactLayout(float width, float height, float fontSize, float itemSpacingY) {
    // Compact when the window is narrow, when it is both under 1000 wide and under 700 tall, or
    // when fewer than 28 menu rows fit: with font size 13 and spacing 4 that height limit is 28 ×
    // 17 = 476.
    return width < 700.0f || (width < 1000.0f && height < 700.0f) || height < 28.0f * (fontSize + itemSpacingY);
}

Enables enables(const Document& document, const ExportOptions& exportOptions) {
    Enables e;
    const bool fileOpen = !document.filePath.empty();
    const bool textures = !document.textures.empty();
    const TextureEntry* active = activeTextureEntry(document);
    e.reload = e.saveProject = fileOpen;
    e.close = document.modelLoaded || textures;
    e.copyImage = e.cropAndRotate = e.paletteEditor = e.compareSheet = active != nullptr;
    e.exportTexture = textures;
    e.exportModel = document.modelLoaded;
    e.spriteAtlas = document.textures.size() >= 2;
    // With no active texture the indexed formats stay enabled; otherwise they need a processed
    // image of at most 256 colours.
    e.indexedFormats = !active || active->processed.colorCount <= 256;
    e.paletteFile = ExportFormats::row(exportOptions.format).palette;
    e.focusView = document.modelLoaded || textures;
    return e;
}

std::string saveProjectLabel(bool dirty) {
    // The id suffix is added after translation, so only the visible words pass through tr.
    return std::string(tr(dirty ? "Save Project *" : "Save Project")) + "###saveproject";
}

const char* textureExportLabel(ExportFormat exportFormat) { return ExportFormats::row(exportFormat).exportLabel; }

bool chooseRecentFile(StatusLine& status, RecentFiles& recent, const std::string& path, bool exists,
                      const std::string& listFile) {
    // An existing file leaves the list untouched, and the caller opens it.
    if (exists) return true;
    // Copied first: `path` may be an entry of the list being edited.
    const std::string missing = path;
    forgetRecentFile(recent, missing, listFile);
    setStatus(status, formatText("File not found: %s. Removed from the list.", displayName(missing).c_str()),
              StatusKind::Warning);
    return false;
}

void clearRecentFiles(StatusLine& status, RecentFiles& recent, const std::string& listFile) {
    // The list is emptied in memory before the save, so it stays empty for this session even when
    // writing fails.
    recent.clear();
    if (const WriteResult saved = saveRecentFiles(recent, listFile); !saved)
        setStatus(status, userDataFailureText(tr("Recent files cleared"), saved.failure), StatusKind::Warning);
}

void documentSettingStep(Document& document, DocumentSettingsRefs settings, UndoHistory& history,
                         const std::string& label, const std::function<void()>& change) {
    beginUndoGroup(history, document, settings, label);
    change();
    endUndoGroup(history, document, settings);
    // Dirty is set whatever `change` did.
    document.dirty = true;
}

void chooseExportSize(Document& document, ExportOptions& exportOptions, int scale, bool source) {
    exportOptions.size = source ? ExportSize::Source : ExportSize::Native;
    // Source size always exports at scale 1; Native keeps the chosen scale.
    exportOptions.scale = source ? 1 : scale;
    document.dirty = true;
}

void StrengthDrag::step(Document& document, DocumentSettingsRefs settings, UndoHistory& history, float valueBeforeFrame,
                        bool activated,
                        bool releasedAfterEdit) {
    if (activated) strengthBeforeDrag = valueBeforeFrame;
    if (!releasedAfterEdit) return;
    const float final = settings.exportOptions.normalMapStrength;
    // The pre-drag value is put back only while beginUndoGroup reads the before state, and the
    // final value is restored for endUndoGroup. A drag from 1.0 to 2.5 is one step 1.0 → 2.5, and
    // the frames between activation and release record nothing.
    settings.exportOptions.normalMapStrength = strengthBeforeDrag;
    beginUndoGroup(history, document, settings, "Normal Map Strength");
    settings.exportOptions.normalMapStrength = final;
    endUndoGroup(history, document, settings);
    document.dirty = true;
}

bool bakeColorsShown(const Document& document) {
    return document.colorsBaked || (document.textures.empty() && ColorBake::bakeable(document));
}

}  // namespace MenuRules
