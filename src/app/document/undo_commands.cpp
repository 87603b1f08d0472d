/*
 * Moves undo steps between the history's two lists and puts every texture a step recorded back
 * into its before or after snapshot, then restores the document-wide settings when the step
 * carries them. undoLast and redoLast do the list work and the snapshot application. undo and redo
 * wrap them: they bring the model's baked colours into line, re-apply the snapshots of textures a
 * re-bake recreated (undo only), set a status message, upload changed images and recompute the
 * dirty flag. applyEditSnapshot decides per texture whether only settings change or the source
 * image and its frames are swapped too. Groups capture the document-wide settings at both ends
 * through captureDocumentSettings.
 */
#include "app/document/undo_commands.h"

#include <algorithm>

#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "io/export_options.h"
#include "app/document/image_edits.h"
#include "core/member_count.h"
#include "platform/text.h"

// Both copies below name every member of the snapshot.
static_assert(MemberCount::of<DocumentSettingsSnapshot>() == 4, "a document setting is not copied");

// Three fields come through the refs and colorsBaked comes from the document;
// restoreDocumentSettings writes the same four back to the same places.
DocumentSettingsSnapshot captureDocumentSettings(const Document& document, DocumentSettingsRefs settings) {
    DocumentSettingsSnapshot s;
    s.retroPreview = settings.retroPreview;
    s.exportOptions = settings.exportOptions;
    s.colorsBaked = document.colorsBaked;
    s.liveReimport = settings.liveReimport;
    return s;
}

void restoreDocumentSettings(const DocumentSettingsSnapshot& s, Document& document, DocumentSettingsRefs settings) {
    settings.retroPreview = s.retroPreview;
    settings.exportOptions = s.exportOptions;
    document.colorsBaked = s.colorsBaked;
    settings.liveReimport = s.liveReimport;
}

// The settings are captured now as the group's before state and handed to the history's own
// beginUndoGroup.
void beginUndoGroup(UndoHistory& history, const Document& document, DocumentSettingsRefs settings,
                    const std::string& label) {
    beginUndoGroup(history, label, captureDocumentSettings(document, settings));
}

// The settings are captured again as the group's after state, so a step records the settings
// before and after every change made inside the group.
void endUndoGroup(UndoHistory& history, const Document& document, DocumentSettingsRefs settings) {
    endUndoGroup(history, captureDocumentSettings(document, settings));
}

namespace {

// An id takes precedence: the palette is looked up by id and indexOfId's answer is returned as is.
// Only an empty id falls back to the stored index, and only when it is in range. For example,
// index 5 with three palettes gives -1.
int resolvePaletteIndex(const EditSnapshot& snapshot, const PaletteLibrary& library) {
    if (!snapshot.edit.paletteId.empty()) return library.indexOfId(snapshot.edit.paletteId);
    const bool valid = snapshot.edit.paletteIndex >= 0 && size_t(snapshot.edit.paletteIndex) < library.palettes.size();
    return valid ? snapshot.edit.paletteIndex : -1;
}

// With no active texture, activePaletteIndex keeps its old value.
void setActivePaletteFromActiveTexture(const Document& document, int32_t& activePaletteIndex) {
    if (const TextureEntry* active = activeTextureEntry(document)) activePaletteIndex = active->edit.paletteIndex;
}

// A record whose source owner differs between before and after replaced the image, so applying it
// must also swap the source; this is the imageChanged argument of applyEditSnapshot.
bool sourceChanged(const EditRecord& record) { return record.before.source.owner != record.after.source.owner; }

// Keeps the user looking at what the step changed.
void selectSteppedTexture(Document& document, const UndoEntry& entry) {
    // A step with no records leaves the selection alone. If the active texture is among the
    // records it also stays; otherwise the first record's texture and its material become active,
    // but only if that index still holds a texture.
    if (entry.records.empty()) return;
    const bool activeTouched = std::any_of(entry.records.begin(), entry.records.end(), [&](const EditRecord& r) {
        return r.textureIndex == document.activeTexture;
    });
    if (activeTouched) return;
    const int first = entry.records.front().textureIndex;
    if (const TextureEntry* texture = textureEntryAt(document, first)) {
        document.activeTexture = first;
        document.activeMaterialIndex = texture->materialIndex;
    }
}

// colorsBaked was restored by the step; the model follows it. Without model
// support there is nothing to follow.
void syncBakedColors(Document& document, const AppServices& services) {
    const ModelHooks& model = services.modelHooks;
    // All three hooks are required. If the document says baked but the model does not hold a bake,
    // it bakes again, and a failed bake clears colorsBaked so the flag matches the model. If the
    // document is not baked but the model holds a bake, the model is restored.
    if (!model.bake || !model.restore || !model.bakeHeld) return;
    const bool held = model.bakeHeld();
    if (document.colorsBaked && !held) {
        if (!model.bake()) document.colorsBaked = false;
    } else if (!document.colorsBaked && held) {
        model.restore();
    }
}

// Empty texture slots are skipped. undo and redo use this to decide whether to report the step on
// the status line.
bool anyImageChanged(const Document& document) {
    return std::any_of(document.textures.begin(), document.textures.end(),
                       [](const auto& texture) { return texture && texture->imageChanged; });
}

}  // namespace

void applyEditSnapshot(Document& document, const PaletteLibrary& library, int index, const EditSnapshot& snapshot,
                       bool imageChanged) {
    TextureEntry* texture = textureEntryAt(document, index);
    if (!texture) return;
    TextureEntry& t = *texture;
    // The index is resolved before any field is overwritten, so it comes from the library rather
    // than from the snapshot's stored index.
    const int paletteIndex = resolvePaletteIndex(snapshot, library);
    // This is the texture's state before the call; it is compared below to decide what to replace
    // and how to mark the change.
    const EditSnapshot current = makeEditSnapshot(t);
    EditSnapshot target = snapshot;
    // Copying the current source makes the owner comparison below find no difference, so the whole
    // source block is skipped.
    if (!imageChanged) target.source = current.source;

    t.edit = target.edit;
    // This overrides the index that came with edit: -1 when the palette is gone, while the id
    // stays as stored.
    t.edit.paletteIndex = paletteIndex;
    t.exportEnabled = target.exportEnabled;
    t.processAsColor = target.processAsColor;
    t.settingsSlots = target.settingsSlots;

    // The mask is replaced only when it differs. maskGeneration is bumped so anything keyed on it
    // sees a new mask.
    if (!sameMask(current, target)) {
        t.maskPath = target.maskPath;
        t.mask = target.mask;
        t.mask.durationMs = -1;
        t.maskEditBase = target.maskEditBase;
        ++t.maskGeneration;
    }

    // For a source swap the image, its edits, path and frames come back. Transparency is reset to
    // Unknown. The processed result is reset to a copy of the raw source, with its cells, edges
    // and cell mask emptied.
    if (target.source.owner != current.source.owner) {
        t.source = target.source;
        t.source.durationMs = -1;
        t.sourceTransparency = SourceTransparency::Unknown;
        t.sourceEdits = target.sourceEdits;
        t.assignedPath = target.assignedPath;
        if (target.frames != t.frames) {
            // A job still running on the old frames must not land.
            ++document.generation;
            t.processing = false;
            t.colorCache.reset();
        }
        t.frames = target.frames;
        t.playCount = target.playCount;
        t.loadedImage = target.loadedImage;
        t.frameIndex = target.frameIndex;
        t.autoPixelSize = target.autoPixelSize;
        t.processed.image = t.source;
        t.processed.image.durationMs = -1;
        resetSharedImage(t.processed.cells);
        t.processed.xEdges.clear();
        t.processed.yEdges.clear();
        t.processed.cellMask.clear();
        // This is the flag anyImageChanged looks for after undo and redo.
        t.imageChanged = true;
    }

    // The change is marked Processed when editSnapshotsDiffer finds the old state and the target
    // differ, and SavedOnly otherwise.
    markTextureChanged(document, t,
                       editSnapshotsDiffer(current, target) ? TextureChange::Processed : TextureChange::SavedOnly);
}

// Records are applied newest first, so when one texture appears several times in a grouped step,
// its earliest before state is applied last and wins. redoLast walks forward so that the latest
// after state wins. The entry is moved, not copied, to the other list. dirty is set
// unconditionally; undo and redo recompute it afterwards.
void undoLast(UndoHistory& history, Document& document, DocumentSettingsRefs settings, int32_t& activePaletteIndex,
              const PaletteLibrary& library) {
    if (history.undo.empty()) return;
    UndoEntry entry = std::move(history.undo.back());
    history.undo.pop_back();
    for (auto record = entry.records.rbegin(); record != entry.records.rend(); ++record)
        applyEditSnapshot(document, library, record->textureIndex, record->before, sourceChanged(*record));
    // Only steps that captured document-wide settings restore them.
    if (entry.hasDocumentSettings)
        restoreDocumentSettings(entry.before, document, settings);
    selectSteppedTexture(document, entry);
    setActivePaletteFromActiveTexture(document, activePaletteIndex);
    document.dirty = true;
    history.redo.push_back(std::move(entry));
}

void redoLast(UndoHistory& history, Document& document, DocumentSettingsRefs settings, int32_t& activePaletteIndex,
              const PaletteLibrary& library) {
    if (history.redo.empty()) return;
    UndoEntry entry = std::move(history.redo.back());
    history.redo.pop_back();
    // Records are applied in recorded order, the reverse of undoLast.
    for (const EditRecord& record : entry.records)
        applyEditSnapshot(document, library, record.textureIndex, record.after, sourceChanged(record));
    if (entry.hasDocumentSettings)
        restoreDocumentSettings(entry.after, document, settings);
    selectSteppedTexture(document, entry);
    setActivePaletteFromActiveTexture(document, activePaletteIndex);
    document.dirty = true;
    history.undo.push_back(std::move(entry));
}

void undo(TextureEditRefs refs, DocumentSettingsRefs settings, AppServices& services, const PaletteLibrary& library) {
    if (refs.history.undo.empty()) return;
    // The label is read before undoLast moves the entry off the undo list; after that, undoLabel
    // would describe the next step.
    const std::string label = tr(undoLabel(refs.history).c_str());
    undoLast(refs.history, refs.document, settings, refs.activePaletteIndex, library);
    syncBakedColors(refs.document, services);
    // This is the entry undoLast has just pushed onto the redo list.
    const UndoEntry& undone = refs.history.redo.back();
    if (!undone.documentSnapshots.empty()) {
        // Removing baked colours dropped the baked textures; the re-bake made
        // new ones, which take back the state they had.
        for (size_t i = 0; i < undone.documentSnapshots.size(); ++i)
            applyEditSnapshot(refs.document, library, int(i), undone.documentSnapshots[i], true);
        // This runs again because these snapshots may have changed the active texture's palette.
        setActivePaletteFromActiveTexture(refs.document, refs.activePaletteIndex);
    }
    // The status message is shown only when some texture's image came back, not for a
    // settings-only step.
    if (anyImageChanged(refs.document))
        setStatus(refs.status, formatText("Undid %s.", label.c_str()), StatusKind::Info);
    uploadChangedImages(refs.document, services);
    // This replaces the unconditional dirty flag set by undoLast with the signature comparison.
    refreshDirtyFlag(refs.document, services);
}

void redo(TextureEditRefs refs, DocumentSettingsRefs settings, AppServices& services, const PaletteLibrary& library) {
    if (refs.history.redo.empty()) return;
    // The label is read before the entry moves, as in undo. Redo has no snapshots of re-baked
    // textures to re-apply.
    const std::string label = tr(redoLabel(refs.history).c_str());
    redoLast(refs.history, refs.document, settings, refs.activePaletteIndex, library);
    syncBakedColors(refs.document, services);
    if (anyImageChanged(refs.document))
        setStatus(refs.status, formatText("Redid %s.", label.c_str()), StatusKind::Info);
    uploadChangedImages(refs.document, services);
    refreshDirtyFlag(refs.document, services);
}

namespace {

// With no label, the result is the translated bare word plus the id, for example "Undo" +
// "###undo". Otherwise the format is filled with the translated label. Both forms end in the same
// "###" suffix.
std::string menuLabel(const std::string& label, const char* format, const char* bare, const char* id) {
    if (label.empty()) return std::string(tr(bare)) + id;
    return formatText(format, tr(label.c_str()));
}

}  // namespace

std::string undoMenuLabel(const UndoHistory& history) {
    return menuLabel(undoLabel(history), "Undo %s###undo", "Undo", "###undo");
}

std::string redoMenuLabel(const UndoHistory& history) {
    return menuLabel(redoLabel(history), "Redo %s###redo", "Redo", "###redo");
}

void refreshDirtyFlag(Document& document, const AppServices& services) {
    // Without a stored clean signature or a signature hook, nothing can show that the document
    // matches its saved state, so it counts as dirty.
    if (document.cleanSignature.empty() || !services.projectSignature) {
        document.dirty = true;
        return;
    }
    // For example, undoing back to the saved state makes the signatures equal again and clears
    // dirty.
    document.dirty = services.projectSignature() != document.cleanSignature;
}

void resetHistoryForNewDocument(Document& document, int32_t& activePaletteIndex, WindowRequests& requests,
                                UndoHistory& history) {
    // Clearing groupOpen and the pending entry drops any group left open by the previous document.
    history.undo.clear();
    history.redo.clear();
    history.groupOpen = false;
    history.pending = UndoEntry{};
    // Requests and stamps captured before the bump, such as the atlas request's generation and
    // DocumentStamp, no longer match.
    ++document.generation;
    if (const TextureEntry* active = activeTextureEntry(document)) {
        activePaletteIndex = active->edit.paletteIndex;
        document.activeMaterialIndex = active->materialIndex;
    } else {
        document.activeTexture = -1;
        activePaletteIndex = -1;
    }
    requests.focusWindowRequest = document.isImage ? "Image###Image" : "3D###3D";
}
