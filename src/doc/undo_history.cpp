/*
 * Keeps the undo and redo history of texture edits as labelled UndoEntry steps. Each step holds
 * before and after EditSnapshot pairs, one pair per texture. recordEdits drops pairs that changed
 * nothing, then either adds the rest to an open group or pushes them as a step of their own. A
 * group runs from beginUndoGroup to endUndoGroup, and endUndoGroup also compares document
 * settings. Every push clears redo and keeps at most maxUndoSteps steps, and trimUndoMemory drops
 * the oldest steps while shared image buffers, each counted once, exceed maxUndoImageBytes.
 */
#include "doc/undo_history.h"

#include <algorithm>
#include <unordered_set>

#include "core/member_count.h"

// The snapshot holds the texture's SharedImage handles rather than new pixels, so the comparisons
// below can tell an unchanged image by its owner pointer.
EditSnapshot makeEditSnapshot(const TextureEntry& texture) {
    EditSnapshot snapshot;
    snapshot.edit = texture.edit;
    snapshot.exportEnabled = texture.exportEnabled;
    snapshot.processAsColor = texture.processAsColor;
    snapshot.maskPath = texture.maskPath;
    snapshot.mask = texture.mask;
    snapshot.mask.durationMs = -1;
    snapshot.settingsSlots = texture.settingsSlots;
    snapshot.maskEditBase = texture.maskEditBase;
    snapshot.source = texture.source;
    snapshot.sourceEdits = texture.sourceEdits;
    snapshot.assignedPath = texture.assignedPath;
    snapshot.frames = texture.frames;
    snapshot.playCount = texture.playCount;
    snapshot.loadedImage = texture.loadedImage;
    snapshot.frameIndex = texture.frameIndex;
    snapshot.autoPixelSize = texture.autoPixelSize;
    return snapshot;
}

bool samePaletteReference(const EditSnapshot& a, const EditSnapshot& b) {
    if (a.edit.paletteId != b.edit.paletteId) return false;
    // Equal non-empty ids match whatever the indexes are. When both ids are empty, the indexes
    // must also match: for example, two empty ids with indexes 2 and 5 differ.
    return !a.edit.paletteId.empty() || a.edit.paletteIndex == b.edit.paletteIndex;
}

bool sameMask(const EditSnapshot& a, const EditSnapshot& b) {
    // Masks are compared by owner pointer, not by pixels, so reloading an identical mask file
    // still counts as a change.
    return a.maskPath == b.maskPath && a.mask.owner == b.mask.owner && a.maskEditBase == b.maskEditBase;
}

bool editSnapshotsDiffer(const EditSnapshot& a, const EditSnapshot& b) {
    // This covers settings, the colour switch, palette, mask and source owner. The recipe, the
    // export switch and the slots are checked only in editRecordUnchanged.
    return !settingsEqual(a.edit.settings, b.edit.settings) || a.processAsColor != b.processAsColor ||
           !samePaletteReference(a, b) || !sameMask(a, b) || a.source.owner != b.source.owner;
}

bool editRecordUnchanged(const EditRecord& record) {
    const EditSnapshot& a = record.before;
    const EditSnapshot& b = record.after;
    return !editSnapshotsDiffer(a, b) && a.edit.recipeId == b.edit.recipeId && a.exportEnabled == b.exportEnabled &&
           a.settingsSlots[0] == b.settingsSlots[0] && a.settingsSlots[1] == b.settingsSlots[1];
}

bool renderSettingsEqual(const RetroPreviewSettings& a, const RetroPreviewSettings& b) {
    return a.lowResFramebuffer == b.lowResFramebuffer && a.resolution == b.resolution &&
           a.framebufferDivisor == b.framebufferDivisor && a.nearestUpscale == b.nearestUpscale &&
           a.vertexSnap == b.vertexSnap && a.affineWarp == b.affineWarp && a.affineAmount == b.affineAmount &&
           a.light == b.light && a.lightAzimuth == b.lightAzimuth && a.lightElevation == b.lightElevation &&
           a.ambient == b.ambient && a.fog == b.fog && a.fogStart == b.fogStart && a.fogEnd == b.fogEnd &&
           a.fogColor.x == b.fogColor.x && a.fogColor.y == b.fogColor.y && a.fogColor.z == b.fogColor.z &&
           a.color15Bit == b.color15Bit && a.wireframeOverlay == b.wireframeOverlay;
}

bool documentSettingsEqual(const DocumentSettingsSnapshot& a, const DocumentSettingsSnapshot& b) {
    // Compilation fails when a member is added to DocumentSettingsSnapshot, until it is compared
    // here.
    static_assert(MemberCount::of<DocumentSettingsSnapshot>() == 4, "a document setting is not compared");
    return renderSettingsEqual(a.retroPreview, b.retroPreview) && a.exportOptions == b.exportOptions &&
           a.colorsBaked == b.colorsBaked && a.liveReimport == b.liveReimport;
}

std::string undoLabelForChange(const std::vector<EditRecord>& records) {
    const auto any = [&](auto test) { return std::any_of(records.begin(), records.end(), test); };
    // The order of these tests sets the priority. For example, a step that changes both the recipe
    // and the mask is labelled "Recipe".
    if (any([](const EditRecord& r) { return r.before.edit.recipeId != r.after.edit.recipeId; })) return "Recipe";
    if (any([](const EditRecord& r) { return !sameMask(r.before, r.after); })) return "Mask";
    if (any([](const EditRecord& r) { return !samePaletteReference(r.before, r.after); })) return "Palette";
    if (any([](const EditRecord& r) { return r.before.exportEnabled != r.after.exportEnabled; }))
        return "Export Toggle";
    return "Settings";
}

void recordEdits(UndoHistory& history, std::vector<EditRecord>&& records) {
    // No-op pairs are removed first, so a change that alters nothing adds no step and leaves redo
    // intact.
    records.erase(std::remove_if(records.begin(), records.end(), editRecordUnchanged), records.end());
    if (records.empty()) return;
    // While a group is open, records gather in `pending`, and the step takes the label given to
    // beginUndoGroup.
    if (history.groupOpen) {
        for (EditRecord& record : records) history.pending.records.push_back(std::move(record));
        return;
    }
    UndoEntry entry;
    entry.label = undoLabelForChange(records);
    entry.records = std::move(records);
    pushUndoEntry(history, std::move(entry));
}

void recordEdit(UndoHistory& history, EditRecord&& record) {
    std::vector<EditRecord> records;
    records.push_back(std::move(record));
    recordEdits(history, std::move(records));
}

void beginUndoGroup(UndoHistory& history, const std::string& label, const DocumentSettingsSnapshot& before) {
    history.groupOpen = true;
    // Records still pending from a group that was never ended are discarded.
    history.pending = UndoEntry{};
    history.pending.label = label;
    history.pending.before = before;
}

void endUndoGroup(UndoHistory& history, const DocumentSettingsSnapshot& after) {
    history.groupOpen = false;
    UndoEntry& pending = history.pending;
    pending.after = after;
    pending.hasDocumentSettings = !documentSettingsEqual(pending.before, pending.after);
    // A group with no records and unchanged document settings pushes nothing and leaves redo as it
    // was.
    if (pending.records.empty() && !pending.hasDocumentSettings) return;
    UndoEntry entry = std::move(pending);
    // `pending` is reset after the move, so it holds no moved-from state.
    pending = UndoEntry{};
    pushUndoEntry(history, std::move(entry));
}

void pushUndoEntry(UndoHistory& history, UndoEntry&& entry) {
    history.undo.push_back(std::move(entry));
    // Each push adds one entry, so erasing one oldest entry keeps the stack at maxUndoSteps.
    if (history.undo.size() > maxUndoSteps) history.undo.erase(history.undo.begin());
    // A new step ends the redo path.
    history.redo.clear();
}

void popUndoEntry(UndoHistory& history) {
    // The step is discarded, not moved to redo.
    if (!history.undo.empty()) history.undo.pop_back();
}

namespace {

// Counts 4 bytes per pixel for each distinct pixel owner, only once. For example, a 256x256 source
// shared by ten snapshots adds 262,144 bytes in total.
struct ImageByteCounter {
    std::unordered_set<const void*> seen;
    uint64_t bytes = 0;

    void add(const SharedImage& image) {
        // An image with no data, no owner or no area adds nothing.
        if (!image.image.data || !image.owner || image.image.width < 1 || image.image.height < 1) return;
        if (!seen.insert(image.owner.get()).second) return;
        bytes += uint64_t(image.image.width) * uint64_t(image.image.height) * 4u;
    }
    void add(const EditSnapshot& snapshot) {
        add(snapshot.source);
        add(snapshot.loadedImage);
        if (snapshot.frames)
            for (const SharedImage& frame : *snapshot.frames) add(frame);
    }
    void add(const std::vector<UndoEntry>& entries) {
        for (const UndoEntry& entry : entries) {
            for (const EditRecord& record : entry.records) {
                add(record.before);
                add(record.after);
            }
            // Document snapshots hold images too, so they count toward the same total.
            for (const EditSnapshot& snapshot : entry.documentSnapshots) add(snapshot);
        }
    }
};

}  // namespace

uint64_t undoImageBytes(const UndoHistory& history) {
    ImageByteCounter counter;
    counter.add(history.undo);
    // One counter covers both stacks, so a buffer held by both undo and redo is counted once.
    counter.add(history.redo);
    return counter.bytes;
}

bool trimUndoMemory(UndoHistory& history) {
    // With fewer than two steps nothing is trimmed; the loop below also always keeps the newest
    // step.
    if (history.undo.size() < 2) return false;
    bool dropped = false;
    // The whole history is counted again after each erase, because a dropped step's buffers may
    // still be held by other steps. Only undo steps are dropped; redo stays as it is.
    while (history.undo.size() > 1 && undoImageBytes(history) > maxUndoImageBytes) {
        history.undo.erase(history.undo.begin());
        dropped = true;
    }
    return dropped;
}

bool canAmendNewestEdit(const UndoHistory& history, int textureIndex) {
    if (history.groupOpen || history.undo.empty()) return false;
    const UndoEntry& newest = history.undo.back();
    // Amending is allowed only when no group is open and the newest step holds exactly one record,
    // for this texture, with no document settings.
    return !newest.hasDocumentSettings && newest.records.size() == 1 &&
           newest.records.front().textureIndex == textureIndex;
}

void amendNewestEdit(UndoHistory& history, EditSnapshot after) {
    // This repeats only the size check; the texture index is checked by canAmendNewestEdit.
    if (history.undo.empty() || history.undo.back().records.size() != 1) return;
    UndoEntry& newest = history.undo.back();
    newest.records.front().after = std::move(after);
    // If the amended record now changes nothing, the whole step is removed: for example, a value
    // set back to where it began leaves no step. Otherwise the label is worked out again, since
    // the kind of change may now differ.
    if (editRecordUnchanged(newest.records.front()))
        popUndoEntry(history);
    else
        newest.label = undoLabelForChange(newest.records);
}

std::string undoLabel(const UndoHistory& history) {
    // An empty history gives an empty label.
    return history.undo.empty() ? std::string() : history.undo.back().label;
}

std::string redoLabel(const UndoHistory& history) {
    return history.redo.empty() ? std::string() : history.redo.back().label;
}
