/*
 * Drives the palette editor window. load fills the editor and its undoable document from a
 * palette, and open goes through confirmClose so unsaved work is offered for saving first. save
 * writes the colours back to the library, either as a new palette or over the one with the
 * editor's id. Unsaved means the colours or name differ from the snapshot taken by load. Prompt
 * buttons capture raw pointers to the editor and library, so both must outlive the queued prompt.
 * updatePreview posts colours to the live preview only when the document revision changed, and
 * installUndoHook sends focused-tool undo and redo to the editor's document.
 */
#include "tools/palettes/palette_editor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/state/focused_tool.h"
#include "app/state/live_preview_view.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "app/document/palette_references.h"
#include "app/jobs/live_preview.h"
#include "core/color_math.h"
#include "io/app_paths.h"
#include "platform/text.h"
#include "tools/palettes/palette_actions.h"

namespace PaletteEditors {

namespace {

// Reads up to the first NUL, bounded by the buffer size.
std::string nameText(const PaletteEditor& editor) {
    return std::string(editor.nameBuffer.data(), strnlen(editor.nameBuffer.data(), editor.nameBuffer.size()));
}

// Only spaces and tabs count as blank here.
bool blankName(const std::string& name) { return name.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

void load(PaletteEditor& editor, FocusedTool& focusedTool, const std::string& name, std::vector<Color> colors,
          std::string id, std::vector<std::string> tags) {
    editor.open = true;
    editor.focusRequest = true;
    editor.paletteId = std::move(id);
    editor.tags = std::move(tags);
    editor.nameBuffer.fill('\0');
    // Truncated to the buffer size minus one with the last byte NUL; openedName is read back from
    // the buffer, so a cut long name does not count as an unsaved change.
    std::memcpy(editor.nameBuffer.data(), name.data(), std::min(name.size(), editor.nameBuffer.size() - 1));
    editor.openedName = nameText(editor);
    editor.savedColors = colors;
    PaletteEditorDocument& doc = editor.document;
    doc.colors = std::move(colors);
    // One selection flag per colour; the first colour becomes anchor, lead and selected, and an
    // empty palette sets anchor and lead to -1.
    doc.selected.assign(doc.colors.size(), 0);
    if (doc.colors.empty()) {
        doc.anchor = doc.lead = -1;
    } else {
        doc.anchor = doc.lead = 0;
        doc.selected[0] = 1;
    }
    doc.coalescing = false;
    doc.undoStack.clear();
    doc.redoStack.clear();
    // The revision bump makes updatePreview post the new colours even when they equal the old
    // ones.
    ++doc.revision;
    editor.posted = false;
    editor.pickerIndex = -1;
    editor.pendingSingleSelect = -1;
    editor.dragging = false;
    // Released so installUndoHook claims the tool again with a hook for this document.
    FocusedTools::release(focusedTool, ToolId::PaletteEditor);
}

void open(PaletteEditor& editor, PaletteEditorLinks links, PaletteLibrary& library, Palette palette) {
    PaletteEditor* target = &editor;
    // The palette is moved into the continuation, which loads it right away when nothing is
    // unsaved, or later when the user picks Save or Discard.
    confirmClose(editor, links, library, [target, links, palette = std::move(palette)] {
        load(*target, links.focusedTool, palette.name, palette.colors, palette.id, palette.tags);
    });
}

void close(PaletteEditor& editor, FocusedTool& focusedTool, LivePreviewView& livePreview) {
    editor.open = false;
    LivePreviews::releasePreviewSlot(livePreview, PreviewSlot::PaletteEditor);
    FocusedTools::release(focusedTool, ToolId::PaletteEditor);
    // An active colour pick is cancelled so it cannot land in a closed editor.
    if (editor.pickActive) FocusedTools::cancelPick(focusedTool);
    editor.pickActive = false;
    editor.posted = false;
}

bool hasUnsavedChanges(const PaletteEditor& editor) {
    // A closed editor never has unsaved changes, so confirmClose closes it and continues at once.
    if (!editor.open) return false;
    return editor.document.colors != editor.savedColors || nameText(editor) != editor.openedName;
}

bool validate(const PaletteEditor& editor, const char** reason) {
    const char* failed = nullptr;
    const size_t count = editor.document.colors.size();
    // The checks run in order and the first failure is the reason; a blank name with one colour
    // reports the name.
    if (blankName(nameText(editor))) failed = "Type a name first.";
    else if (count < 2) failed = "A palette needs at least 2 colors.";
    else if (count > 256) failed = "Reduce to 256 colors or fewer first.";
    // `reason` may be null when only the verdict is wanted.
    if (reason) *reason = failed;
    return failed == nullptr;
}

void confirmClose(PaletteEditor& editor, PaletteEditorLinks links, PaletteLibrary& library,
                  std::function<void()> continuation, bool onlyWhenWritten) {
    if (!hasUnsavedChanges(editor)) {
        close(editor, links.focusedTool, links.livePreview);
        if (continuation) continuation();
        return;
    }
    PaletteEditor* target = &editor;
    PaletteLibrary* lib = &library;
    Prompt prompt;
    prompt.id = "palette-editor-close";
    prompt.title = "Unsaved palette";
    prompt.message = formatText("Save the changes to %s?", nameText(editor).c_str());
    // Save is offered only when the editor passes validate; otherwise the default button becomes
    // Keep editing.
    const bool canSave = validate(editor);
    if (canSave) {
        prompt.buttons.push_back({"Save", [target, links, lib, continuation, onlyWhenWritten] {
                                      const std::string name = nameText(*target);
                                      const bool written = save(*target, links, *lib);
                                      // With onlyWhenWritten, a failed file write stops the
                                      // continuation; without it the continuation runs even then.
                                      if (!written && onlyWhenWritten) {
                                          setStatus(links.edits.status,
                                                    formatText("Could not save %s to user data. The program "
                                                               "stays open so the palette is not lost.",
                                                               name.c_str()),
                                                    StatusKind::Error);
                                          return;
                                      }
                                      if (continuation) continuation();
                                  }});
    }
    prompt.buttons.push_back({"Discard", [target, links, continuation] {
                                  close(*target, links.focusedTool, links.livePreview);
                                  if (continuation) continuation();
                              }});
    // An empty action: Keep editing only dismisses the prompt.
    prompt.buttons.push_back({"Keep editing", {}});
    // Index 0 is Save when it is offered; otherwise the last button, Keep editing, is the default.
    prompt.defaultButton = canSave ? 0 : int(prompt.buttons.size()) - 1;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(links.prompts, std::move(prompt));
}

bool save(PaletteEditor& editor, PaletteEditorLinks links, PaletteLibrary& library) {
    if (!validate(editor)) return false;
    const std::string name = nameText(editor);
    // An empty id or one the library no longer has makes this a new palette.
    int index = editor.paletteId.empty() ? -1 : library.indexOfId(editor.paletteId);
    if (index < 0) {
        Palette palette;
        palette.name = name;
        palette.colors = editor.document.colors;
        palette.tags = editor.tags;
        index = library.addPalette(std::move(palette));
        repairPaletteReferences(links.edits.document, links.edits.activePaletteIndex, library);
    } else {
        library.replaceColors(index, std::vector<Color>(editor.document.colors));
        const int renamed = library.renamePalette(index, name);
        // Renaming can move the palette, so the index follows the rename's result.
        if (renamed >= 0) index = renamed;
        repairPaletteReferences(links.edits.document, links.edits.activePaletteIndex, library);
        // Textures that use this palette by id with the palette on are marked changed so they show
        // the new colours.
        for (const auto& texture : links.edits.document.textures)
            if (texture && texture->edit.paletteId == editor.paletteId && texture->edit.settings.paletteEnabled)
                markTextureChanged(links.edits.document, *texture);
    }
    const TextureEntry* active = activeTextureEntry(links.edits.document);
    // The palette is selected on the active texture only when it is not already that texture's
    // enabled palette, so no needless undo step is recorded.
    if (index >= 0 && size_t(index) < library.palettes.size() && active &&
        (active->edit.paletteIndex != index || !active->edit.settings.paletteEnabled))
        selectLibraryPalette(links.edits.document, links.edits.activePaletteIndex, library, links.edits.history, index);
    // The editor closes before the file is written; the return value reports only the write, and
    // the library change stays either way.
    close(editor, links.focusedTool, links.livePreview);
    return PaletteActions::saveUserPalettes(links.edits.status, library, formatText("Saved %s", name.c_str()));
}

bool guardQuit(PaletteEditor& editor, PaletteEditorLinks links, PaletteLibrary& library, std::function<void()> resume) {
    // True means the quit can go on now; false means a prompt was queued and `resume` runs from
    // its Save or Discard button.
    if (!hasUnsavedChanges(editor)) return true;
    confirmClose(editor, links, library, std::move(resume), true);
    return false;
}

void updatePreview(PaletteEditor& editor, LivePreviewView& view) {
    // Nothing is posted again until the document's revision moves on.
    if (editor.posted && editor.postedRevision == editor.document.revision) return;
    editor.posted = true;
    editor.postedRevision = editor.document.revision;
    PreviewRequest request;
    request.paletteEnabled = true;
    // An empty colour list posts with usePalette off.
    request.usePalette = !editor.document.colors.empty();
    request.palette.colors = editor.document.colors;
    LivePreviews::copyPreviewRequest(view.previewRequests[PreviewSlot::PaletteEditor], request);
    view.previewRequested[PreviewSlot::PaletteEditor] = true;
    view.previewHeld[PreviewSlot::PaletteEditor] = false;
}

void installUndoHook(PaletteEditor& editor, FocusedTool& focusedTool) {
    // Claimed only once; the ownership check stops the hook being replaced on every call.
    if (FocusedTools::owns(focusedTool, ToolId::PaletteEditor)) return;
    PaletteEditorDocument* doc = &editor.document;
    FocusedTools::claim(focusedTool, ToolId::PaletteEditor, [doc](bool redo) {
        if (redo) doc->redo();
        else doc->undo();
        // The hook always reports the undo or redo as handled.
        return true;
    });
}

}  // namespace PaletteEditors
