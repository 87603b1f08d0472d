/*
 * Keeps the texture settings window's undo and rule arithmetic apart from its drawing.
 * trackChanges runs once per frame with the settings read before the window changed them. It
 * records a single edit at once, or holds the start of a drag in the EditTracker until the item is
 * released, when endContinuousEdit records it. The colour-replace helpers store rule 0 in its own
 * fields and the further rules in colorReplaceMore, with colorReplaceMoreCount saying how many are
 * used. The export helpers work out the output size and its tooltip.
 */
#include "app/view/settings_window_rules.h"

#include <algorithm>
#include <cmath>

#include "doc/document.h"
#include "io/export_options.h"
#include "app/view/image_view_rules.h"
#include "app/state/status_prompts.h"
#include "core/cell_grid.h"
#include "platform/text.h"

namespace SettingsWindowRules {

namespace {

bool validIndex(const Document& document, int32_t index) {
    // A null entry counts as invalid.
    return index >= 0 && size_t(index) < document.textures.size() && document.textures[size_t(index)];
}

EditSnapshot snapshotWithSettings(const TextureEntry& texture, const ProcessingSettings& settings) {
    // The texture as it is, but holding the older settings: the before state when the texture
    // already carries this frame's change.
    EditSnapshot snapshot = makeEditSnapshot(texture);
    snapshot.edit.settings = settings;
    return snapshot;
}

void endContinuousEdit(EditTracker& tracker, Document& document, UndoHistory& history, double now) {
    tracker.editing = false;
    if (document.generation != tracker.editGeneration || !validIndex(document, tracker.editTexture)) {
        // An undo, reload or close happened meanwhile: the start no longer
        // describes the texture.
        tracker.editTexture = -1;
        return;
    }
    EditRecord record{tracker.editTexture, tracker.editStart,
                      makeEditSnapshot(*document.textures[size_t(tracker.editTexture)])};
    // Only a real change becomes the target of a later double-click merge.
    if (!editRecordUnchanged(record)) {
        tracker.lastEditTexture = tracker.editTexture;
        tracker.lastEditTime = now;
    }
    recordEdit(history, std::move(record));
}

}  // namespace

void trackChanges(EditTracker& tracker, Document& document, UndoHistory& history,
                  std::optional<ProcessingSettings> settingsBefore, const FrameFacts& facts) {
    TextureEntry* texture = activeTextureEntry(document);
    if (!texture) {
        // With no active texture a pending drag is still ended once its item is released.
        if (!facts.itemActive && tracker.editing) endContinuousEdit(tracker, document, history, facts.now);
        return;
    }
    // A handled frame or a missing baseline makes the current settings the baseline, so this frame
    // shows no change and the drag start is taken again.
    if (facts.handled || !settingsBefore) {
        settingsBefore = texture->edit.settings;
        tracker.editStart = makeEditSnapshot(*texture);
    }
    const bool changed = !settingsEqual(texture->edit.settings, *settingsBefore);
    // Marked on every frame that differs, during a drag too.
    if (changed) markTextureChanged(document, *texture);
    if (facts.itemActive) {
        if (tracker.editing) return;
        // The start uses the settings before this frame, so the activation frame's own change
        // belongs to the drag.
        tracker.editStart = snapshotWithSettings(*texture, *settingsBefore);
        tracker.editTexture = document.activeTexture;
        tracker.editGeneration = document.generation;
        tracker.editing = true;
        return;
    }
    if (tracker.editing) {
        endContinuousEdit(tracker, document, history, facts.now);
        return;
    }
    if (!changed) return;
    EditSnapshot before = snapshotWithSettings(*texture, *settingsBefore);
    EditSnapshot after = makeEditSnapshot(*texture);
    // A double-click soon after a drag on the same texture folds its change into the drag's step.
    // The tracker is cleared, so only one such amend follows each drag, and single edits never set
    // it again.
    const bool mergeable = facts.doubleClicked && document.activeTexture == tracker.lastEditTexture &&
                           facts.now - tracker.lastEditTime <= facts.doubleClickTime;
    tracker.lastEditTexture = -1;
    if (mergeable && canAmendNewestEdit(history, document.activeTexture)) {
        amendNewestEdit(history, std::move(after));
        return;
    }
    recordEdit(history, EditRecord{document.activeTexture, std::move(before), std::move(after)});
}

bool colorSectionsShown(const TextureEntry& texture) {
    return MapSlots::holdsColour(texture.mapType) || texture.processAsColor;
}

// A non-positive auto size falls back to 4.
int pixelSizeDefault(const TextureEntry& texture) { return texture.autoPixelSize > 0 ? texture.autoPixelSize : 4; }

// Kept within 1..source side, a source side below 1 counting as 1: 0 → 1, and 5000 on a 1024
// source → 1024.
int clampTargetSide(int value, int sourceSide) { return std::clamp(value, 1, std::max(sourceSide, 1)); }

void applyTargetPreset(ProcessingSettings& settings, int n, int sourceWidth, int sourceHeight) {
    // Each side is capped by its source: preset 256 on a 200x400 source gives 200x256.
    settings.targetWidth = std::min(n, std::max(sourceWidth, 1));
    settings.targetHeight = std::min(n, std::max(sourceHeight, 1));
}

int colorLevelsAfterChange(int before, int after) {
    if (after != 1) return after;
    // The value 1 is skipped: moving to 1 from 0 gives 2, and from any other value gives 0, so a
    // step down from 2 lands on 0.
    return before == 0 ? 2 : 0;
}

// Black and white points always stay at least 0.01 apart.
float blackPointMaximum(const ProcessingSettings& settings) { return settings.whitePoint - 0.01f; }
float whitePointMinimum(const ProcessingSettings& settings) { return settings.blackPoint + 0.01f; }

int replaceRuleCount(const ProcessingSettings& settings) {
    // Between 1 and 1 + colorReplaceMoreSlots, counting rule 0.
    return 1 + std::clamp(settings.colorReplaceMoreCount, 0, colorReplaceMoreSlots);
}

ColorReplaceRule replaceRule(const ProcessingSettings& settings, int index) {
    if (index <= 0)
        return ColorReplaceRule{settings.colorReplaceFrom, settings.colorReplaceTo, settings.colorReplaceTolerance};
    // Indices above the slot count read the last slot.
    return settings.colorReplaceMore[size_t(std::min(index, colorReplaceMoreSlots) - 1)];
}

void setReplaceRule(ProcessingSettings& settings, int index, const ColorReplaceRule& rule) {
    if (index <= 0) {
        settings.colorReplaceFrom = rule.from;
        settings.colorReplaceTo = rule.to;
        settings.colorReplaceTolerance = rule.tolerance;
        return;
    }
    settings.colorReplaceMore[size_t(std::min(index, colorReplaceMoreSlots) - 1)] = rule;
}

void addReplaceRule(ProcessingSettings& settings) {
    const int count = replaceRuleCount(settings);
    if (count >= colorReplaceMaxRules) return;
    // The new rule goes to index `count`, slot count - 1, and the extra count becomes `count`.
    setReplaceRule(settings, count, ColorReplaceRule{});
    settings.colorReplaceMoreCount = count;
}

void deleteReplaceRule(ProcessingSettings& settings, int index) {
    const int count = replaceRuleCount(settings);
    if (index < 0 || index >= count) return;
    // The only rule is not removed: replacement is turned off instead.
    if (count == 1) {
        settings.colorReplaceEnabled = false;
        return;
    }
    for (int k = index; k + 1 < count; ++k) setReplaceRule(settings, k, replaceRule(settings, k + 1));
    setReplaceRule(settings, count - 1, ColorReplaceRule{});
    // Rules above `index` shift down and the last one is cleared. With three rules, deleting 0
    // moves 1→0 and 2→1, clears 2, and sets the extra count to 1.
    settings.colorReplaceMoreCount = count - 2;
}

bool setPickedRuleColor(Document& document, UndoHistory& history, int index, const TextureEntry* texture, int rule,
                        Color picked) {
    // The pick reports later, so the index must still hold the same texture object.
    if (!validIndex(document, index) || document.textures[size_t(index)].get() != texture) return false;
    TextureEntry& entry = *document.textures[size_t(index)];
    if (!entry.edit.settings.colorReplaceEnabled || rule < 0 || rule >= replaceRuleCount(entry.edit.settings))
        return false;
    EditSnapshot before = makeEditSnapshot(entry);
    ColorReplaceRule changed = replaceRule(entry.edit.settings, rule);
    // Only the source colour is replaced, from 0..255 to 0..1; target and tolerance stay.
    changed.from = Vec3{picked.r / 255.0f, picked.g / 255.0f, picked.b / 255.0f};
    setReplaceRule(entry.edit.settings, rule, changed);
    markTextureChanged(document, entry);
    recordEdit(history, EditRecord{index, std::move(before), makeEditSnapshot(entry)});
    return true;
}

void startRulePick(Document& document, FocusedTool& focusedTool, StatusLine& status, UndoHistory& history, int index,
                   const TextureEntry* texture, int rule) {
    // Document and history are captured by reference and must still exist when the pick reports;
    // index and texture are checked again then.
    ImageView::beginColorPick(focusedTool, status, [&document, &history, index, texture, rule](Color picked) {
        setPickedRuleColor(document, history, index, texture, rule, picked);
    });
}

void applyDetectedGrid(Document& document, StatusLine& status, ProcessingSettings& settings,
                       const PixelGridResult& grid) {
    if (!grid.found) {
        setStatus(status, tr("No grid found. Nothing changed."), StatusKind::Info);
        return;
    }
    settings.sizeMode = SizeMode::PixelSize;
    settings.pixelSize = grid.cellWidth;
    // Square cells store pixelHeight 0.
    settings.pixelHeight = grid.cellHeight == grid.cellWidth ? 0 : grid.cellHeight;
    settings.gridOffsetX = grid.offsetX;
    settings.gridOffsetY = grid.offsetY;
    settings.downscaleMethod = DownscaleMethod::Mode;
    document.pixelSizeTouched = true;
    // Tile safe keeps the grid, but its offset is ignored, so the status is a warning.
    if (settings.tileSafe && (grid.offsetX != 0 || grid.offsetY != 0))
        setStatus(status,
                  formatText(tr("Found a %d x %d grid, but Tile safe ignores its offset. Turn Tile safe off to line it up."),
                             grid.cellWidth, grid.cellHeight),
                  StatusKind::Warning);
    else
        setStatus(status, formatText(tr("Found a %d x %d grid"), grid.cellWidth, grid.cellHeight), StatusKind::Success);
}

bool slotMatchesTexture(const TextureEntry& texture, SettingsSlotName slot) {
    if (size_t(slot) >= texture.settingsSlots.size() || !texture.settingsSlots[size_t(slot)]) return false;
    const SettingsSlot& stored = *texture.settingsSlots[size_t(slot)];
    if (!settingsEqual(stored.settings, texture.edit.settings) || stored.paletteId != texture.edit.paletteId)
        return false;
    // The palette index counts only when both palette ids are empty.
    return !stored.paletteId.empty() || stored.paletteIndex == texture.edit.paletteIndex;
}

const char* exportButtonLabel(ExportFormat exportFormat) { return ExportFormats::row(exportFormat).exportLabel; }

void exportSize(const ExportOptions& exportOptions, const TextureEntry& texture, int& width, int& height) {
    width = texture.source.image.width;
    height = texture.source.image.height;
    if (texture.edit.settings.enabled && exportOptions.size == ExportSize::Native) {
        const CellGrid grid = buildCellGrid(width, height, texture.edit.settings);
        // Native size uses the cell grid's columns and rows when it has at least one of each. For
        // 512x512 with 64x64 cells and scale 2, the result is 128x128.
        if (grid.columns() >= 1 && grid.rows() >= 1) {
            width = grid.columns();
            height = grid.rows();
        }
    }
    const int scale = std::max(exportOptions.scale, 1);
    width *= scale;
    height *= scale;
}

std::string exportSizeTooltip(const ExportOptions& exportOptions) {
    const int scale = std::max(exportOptions.scale, 1);
    if (exportOptions.size == ExportSize::Source)
        return formatText(tr("Source size, %dx. Change it in File > Export Size."), scale);
    if (scale > 1) return formatText(tr("Output size, %dx. Change it in File > Export Size."), scale);
    // Native size at 1x has no tooltip.
    return {};
}

}  // namespace SettingsWindowRules
