// The document's undo steps. Every change of a texture's editable state is
// taken as a before and after snapshot of that texture; a step is a labelled
// list of such pairs, optionally with the document-wide settings from before
// and after. Snapshots share pixel buffers with the textures (one more owner,
// never a copy), so a settings step costs no image memory and an image step
// costs only the image it replaced.
//
// This half needs no AppState: the commands that read or write the document
// (groups, undo, redo, applying a snapshot) are in app/document/undo_commands.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/retro_preview_settings.h"
#include "doc/texture_entry.h"
#include "io/export_options.h"

// The editable state of one texture. Field names follow TextureEntry's.
struct EditSnapshot {
    TextureEdit edit;
    bool exportEnabled = true;
    bool processAsColor = false;
    std::string maskPath;
    SharedImage mask;  // frame duration not kept
    std::array<std::shared_ptr<const SettingsSlot>, 2> settingsSlots;  // A, B; compared by identity
    int32_t maskEditBase = 0;
    SharedImage source;
    std::vector<SourceEdit> sourceEdits;
    std::string assignedPath;
    std::shared_ptr<const std::vector<SharedImage>> frames;
    int32_t playCount = 0;
    SharedImage loadedImage;  // the whole image the frames came from, or the still image
    int32_t frameIndex = 0;
    int32_t autoPixelSize = 0;
};

struct EditRecord {
    int textureIndex = -1;  // position in the texture list when the step was made
    EditSnapshot before;
    EditSnapshot after;
};

// The document-wide settings that travel with a project and change as undo
// steps of their own. The defaults are placeholders nothing reads while an
// entry's hasDocumentSettings is false.
struct DocumentSettingsSnapshot {
    RetroPreviewSettings retroPreview;
    ExportOptions exportOptions;
    bool colorsBaked = false;
    bool liveReimport = true;
};

struct UndoEntry {
    std::string label;  // English (or already filled in); translated when shown
    std::vector<EditRecord> records;
    // One per texture in list order; only "Remove Baked Colors" fills it.
    std::vector<EditSnapshot> documentSnapshots;
    bool hasDocumentSettings = false;
    DocumentSettingsSnapshot before;
    DocumentSettingsSnapshot after;
};

struct UndoHistory {
    std::vector<UndoEntry> undo;  // oldest first; the next to undo is last
    std::vector<UndoEntry> redo;  // the next to redo is last
    bool groupOpen = false;
    UndoEntry pending;  // what an open group gathers
};

constexpr size_t maxUndoSteps = 100;
// After an image edit older steps go while the images held exceed this.
constexpr uint64_t maxUndoImageBytes = 2147483648ull;

EditSnapshot makeEditSnapshot(const TextureEntry& texture);
// Copies share the images; kept as a name so callers say what they mean.
inline EditSnapshot copyEditSnapshot(const EditSnapshot& snapshot) { return snapshot; }

// Palette references are equal when the ids are, and with both ids empty
// when the indices are too.
bool samePaletteReference(const EditSnapshot& a, const EditSnapshot& b);

// Same path, same mask pixel owner (identity, not content), same edit base.
bool sameMask(const EditSnapshot& a, const EditSnapshot& b);

// Anything the pipeline reads differs: settings, "Process as color", the
// palette reference, the mask or the source's pixel owner.
bool editSnapshotsDiffer(const EditSnapshot& a, const EditSnapshot& b);

// Nothing the user could undo changed: the snapshots do not differ and the
// recipe id, the export flag and both slot references are the same.
bool editRecordUnchanged(const EditRecord& record);

// Every field, floats with == (a NaN never equals).
bool renderSettingsEqual(const RetroPreviewSettings& a, const RetroPreviewSettings& b);
bool documentSettingsEqual(const DocumentSettingsSnapshot& a, const DocumentSettingsSnapshot& b);

// By the first rule any record meets: "Recipe", "Mask", "Palette",
// "Export Toggle", else "Settings".
std::string undoLabelForChange(const std::vector<EditRecord>& records);

// Drops unchanged records. With none left nothing happens (redo is kept).
// Inside an open group the rest join its step; otherwise they are pushed as
// one step labelled by undoLabelForChange.
void recordEdits(UndoHistory& history, std::vector<EditRecord>&& records);
void recordEdit(UndoHistory& history, EditRecord&& record);

// Opens a group (discarding what an open one had gathered) whose document
// settings before are `before`.
void beginUndoGroup(UndoHistory& history, const std::string& label, const DocumentSettingsSnapshot& before);
// Closes the group with the document settings `after`; pushes it when it has
// records or the document settings changed.
void endUndoGroup(UndoHistory& history, const DocumentSettingsSnapshot& after);

// Appends, drops the oldest past maxUndoSteps, empties redo.
void pushUndoEntry(UndoHistory& history, UndoEntry&& entry);
void popUndoEntry(UndoHistory& history);

// Bytes of the distinct pixel buffers (sources, whole images, frames; not
// masks) held by both lists: each owner counts once, as width x height x 4.
uint64_t undoImageBytes(const UndoHistory& history);

// With at least two steps, drops the oldest while undoImageBytes exceeds
// maxUndoImageBytes, keeping the newest. True when a step was dropped.
bool trimUndoMemory(UndoHistory& history);

// A continuous edit of one control amends its step instead of adding more:
// allowed when no group is open and the newest step holds no document
// settings and exactly one record, of texture `textureIndex`.
bool canAmendNewestEdit(const UndoHistory& history, int textureIndex);
// Replaces that record's after. A step that then changes nothing is removed
// (the edit went back to where it started); otherwise it is labelled anew.
void amendNewestEdit(UndoHistory& history, EditSnapshot after);

// The label of the newest undo or redo step; empty when that list is empty.
std::string undoLabel(const UndoHistory& history);
std::string redoLabel(const UndoHistory& history);
