/*
 * Carries out the palette library's commands on the user-interface thread. Each add, rename,
 * delete or restore changes the library, then calls repairPaletteReferences so the document's
 * palette indices follow the new order, and saves through saveUserPalettes, which passes the write
 * result to the status-line report. Deletion keeps a copy of the removed palette and hands an undo
 * closure to the deletion report. Menus leave index requests on the panel while the list draws;
 * serveRequests runs them afterwards and sets them all back to -1. The shared name dialog is
 * checked by dialogBlockReason before confirmDialog acts on its kind.
 */
#include "tools/palettes/palette_actions.h"

#include <cstring>
#include <utility>

#include "app/state/app_services.h"
#include "app/state/focused_tool.h"
#include "app/state/list_save_reports.h"
#include "app/state/live_preview_view.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "app/document/palette_references.h"
#include "io/app_paths.h"
#include "io/export_names.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "palettes/palette_files.h"
#include "palettes/palette_ops.h"
#include "palettes/record_names.h"
#include "platform/text.h"
#include "tools/palettes/palette_library_panel.h"

namespace PaletteActions {

namespace {

// Guards every index that comes from the panel; a negative value is also the "no request" marker
// that serveRequests tests for.
bool validIndex(const PaletteLibrary& library, int index) {
    return index >= 0 && size_t(index) < library.palettes.size();
}

// Reads up to the first NUL, or all N bytes when there is none, so a field filled to its end still
// gives a bounded string.
template <size_t N>
std::string fieldText(const std::array<char, N>& field) {
    return std::string(field.data(), strnlen(field.data(), N));
}

// The whole field is cleared first so no tail of a longer earlier text survives; at most N - 1
// bytes are copied, so the last byte stays NUL and longer text is cut (N = 64 keeps 63
// characters).
template <size_t N>
void setField(std::array<char, N>& field, const std::string& text) {
    field.fill('\0');
    std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

// Empty text counts as blank too, since find_first_not_of on "" returns npos.
bool blankText(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A new palette named "%s copy" with the source's colours and tags; no id,
// author or file yet. A source name at the length limit gives way to " copy".
Palette namedCopy(const Palette& source) {
    Palette copy;
    copy.name = RecordNames::withSuffix(source.name, " copy");
    copy.colors = source.colors;
    copy.tags = source.tags;
    return copy;
}

}  // namespace

bool saveUserPalettes(StatusLine& status, PaletteLibrary& library, const std::string& message) {
    // The save result goes to reportSave with the store, which picks the success or warning
    // report.
    const bool saved = library.save(AppPaths::userPalettesPath());
    return ListSaveReports::reportSave(status, library.store, saved, message);
}

int addAndSelect(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library, Palette&& palette,
                 const std::string& message) {
    const int index = library.addPalette(std::move(palette));
    // References are repaired whether or not the add succeeded; on refusal (-1) nothing is
    // selected, saved or scrolled to.
    repairPaletteReferences(refs.document, refs.activePaletteIndex, library);
    if (index < 0) return index;
    // The panel is marked changed only when the selection actually changed the texture.
    if (selectLibraryPalette(refs.document, refs.activePaletteIndex, library, refs.history, index))
        panel.changed = true;
    saveUserPalettes(refs.status, library, message);
    panel.scrollToSelection = true;
    return index;
}

int duplicatePalette(PaletteLibraryPanel& panel, TextureEditRefs refs, PaletteLibrary& library, int index) {
    if (!validIndex(library, index)) return -1;
    const Palette& source = library.palettes[size_t(index)];
    // The message and the copy are both made from `source` before addAndSelect runs, because
    // adding to the vector can leave that reference dangling.
    const std::string message = formatText("Duplicated %s", source.name.c_str());
    return addAndSelect(panel, refs, library, namedCopy(source), message);
}

void editPalette(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library, int index) {
    if (!validIndex(library, index)) return;
    const Palette& palette = library.palettes[size_t(index)];
    // A built-in palette opens as an id-less copy, so saving it in the editor adds a new user
    // palette instead of changing the built-in one.
    if (palette.isUser)
        PaletteEditors::open(panel.editor, links, library, palette);
    else
        PaletteEditors::open(panel.editor, links, library, namedCopy(palette));
}

// Taken by value, so the undo closure's kept palette is copied on each call and stays intact for
// another restore.
int restorePalette(PaletteLibrary& library, Palette palette) {
    // addPalette keeps an id it is given (made unique against the others).
    return library.addPalette(std::move(palette));
}

bool deleteUserPalette(Document& document, int32_t& activePaletteIndex, StatusLine& status, PaletteLibrary& library,
                       int index) {
    if (!validIndex(library, index) || !library.palettes[size_t(index)].isUser) return false;
    // A copy, not a reference, because the element is erased on the next line.
    Palette kept = library.palettes[size_t(index)];
    library.palettes.erase(library.palettes.begin() + index);
    // The vector is erased directly, so the library's generation is bumped here by hand.
    ++library.generation;
    const bool saved = library.save(AppPaths::userPalettesPath());
    // Repaired after the erase so the document's indices match the shortened list.
    repairPaletteReferences(document, activePaletteIndex, library);
    // The name is copied out because `kept` is moved into the undo closure below.
    const std::string name = kept.name;
    // The merge kept another copy's change to it, and it comes back.
    if (ListSaveReports::reportKeptByAnotherCopy(
            status, library.store, saved, kept.id,
            formatText("%s was not deleted: another copy of Quorvel changed it meanwhile.", name.c_str())))
        return true;
    // The closure outlives this call and holds raw pointers, so the document, active index, status
    // line and library must live as long as the undo offer.
    Document* doc = &document;
    int32_t* activePalette = &activePaletteIndex;
    StatusLine* statusLine = &status;
    PaletteLibrary* lib = &library;
    auto undo = [doc, activePalette, statusLine, lib, kept = std::move(kept), name] {
        restorePalette(*lib, kept);
        repairPaletteReferences(*doc, *activePalette, *lib);
        saveUserPalettes(*statusLine, *lib, formatText("Restored %s", name.c_str()));
    };
    // The undo closure goes to the report, which offers it with the deletion message.
    ListSaveReports::reportDeletion(status, library.store, saved, formatText("Deleted %s", name.c_str()),
                                    std::move(undo));
    return true;
}

const char* paletteExportExtension(PaletteSaveForm form) {
    // find gives null for a form outside the table, hence the empty-string fallback.
    const PaletteSaveForms::Row* row = PaletteSaveForms::find(form);
    return row ? row->extension : "";
}

const char* paletteExportTypeLabel(PaletteSaveForm form) {
    const PaletteSaveForms::Row* row = PaletteSaveForms::find(form);
    return row ? tr(row->label) : "";
}

bool exportTypeEnabled(const Palette& palette, PaletteSaveForm form) {
    const PaletteSaveForms::Row* row = PaletteSaveForms::find(form);
    if (!row || palette.colors.empty()) return false;
    // maxColors 0 means no limit; with maxColors 16, a 17-colour palette is disabled. An empty
    // palette is never exportable.
    return !row->maxColors || palette.colors.size() <= row->maxColors;
}

std::string suggestedExportName(const Palette& palette, PaletteSaveForm form) {
    // The name loses any image extension and is sanitised with "palette" as the fallback, then the
    // form's extension is appended.
    return ExportNames::sanitizeFileName(ExportNames::stripImageExtension(palette.name), "palette") +
           paletteExportExtension(form);
}

void exportPalette(AppServices& services, StatusLine& status, const PaletteLibrary& library, int index,
                   PaletteSaveForm form) {
    if (!validIndex(library, index) || !exportTypeEnabled(library.palettes[size_t(index)], form)) return;
    // Without a save-dialog service the export does nothing.
    if (!services.exportSaveDialog) return;
    const Palette& palette = library.palettes[size_t(index)];
    const std::string suggested = suggestedExportName(palette, form);
    const std::string path = services.exportSaveDialog(
        "Export Palette", suggested, std::string("*") + paletteExportExtension(form), paletteExportTypeLabel(form));
    // An empty path means the dialog was cancelled.
    if (path.empty()) return;
    // WriteResult tests false on failure; writeFailureText builds the error from it with the given
    // fallback text.
    if (const WriteResult written = PaletteFiles::savePaletteAs(palette, form, path); !written) {
        setStatus(status, writeFailureText(written, "Could not write the palette file."), StatusKind::Error);
        return;
    }
    // The file written, whatever name was typed; the folder link opens where
    // it went.
    setStatusWithFolder(status, formatText("Saved %s", displayName(path).c_str()), path);
}

const char* dialogBlockReason(const PaletteLibraryPanel& panel) {
    // Worked out once, since every dialog kind requires a name.
    const bool blankName = blankText(fieldText(panel.dialogName));
    switch (panel.dialogKind) {
    case PaletteDialogKind::PasteHex: {
        int skipped = 0;
        // The skipped-line count is not needed here; only whether any colour parsed.
        const bool none = parseHexColorLines(fieldText(panel.dialogHex), skipped).empty();
        // A blank name is reported before missing colours when both apply.
        if (!none && !blankName) return nullptr;
        return blankName ? "Type a name first." : "Paste at least one color.";
    }
    case PaletteDialogKind::FromImage:
        if (PaletteLibraryPanels::fromImageRunning(panel)) return "The last palette is still being made.";
        return blankName ? "Type a name first." : nullptr;
    case PaletteDialogKind::Rename:
        return blankName ? "Type a name first." : nullptr;
    // None, and any kind not listed, falls through to the default reason after the switch.
    case PaletteDialogKind::None:
        break;
    }
    return "Type a name first.";
}

void confirmDialog(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library) {
    // A blocked dialog returns here without resetting its kind, so it stays open.
    if (dialogBlockReason(panel)) return;
    const std::string name = fieldText(panel.dialogName);
    switch (panel.dialogKind) {
    case PaletteDialogKind::PasteHex: {
        int skipped = 0;
        Palette palette;
        palette.name = name;
        palette.colors = parseHexColorLines(fieldText(panel.dialogHex), skipped);
        // The hex field is cleared after parsing so the next paste dialog starts empty.
        panel.dialogHex.fill('\0');
        addAndSelect(panel, links.edits, library, std::move(palette), formatText("Added %s", name.c_str()));
        break;
    }
    case PaletteDialogKind::FromImage:
        // The from-image palette is made by a running job, which dialogBlockReason checks before
        // another one can start.
        PaletteLibraryPanels::startFromImage(panel, links.edits, library, name);
        break;
    case PaletteDialogKind::Rename:
        // renamePalette gives the palette's new index or a negative value; on failure nothing is
        // saved, but the dialog still closes below.
        if (library.renamePalette(panel.renameIndex, name) >= 0) {
            repairPaletteReferences(links.edits.document, links.edits.activePaletteIndex, library);
            saveUserPalettes(links.edits.status, library, formatText("Renamed to %s", name.c_str()));
        }
        break;
    case PaletteDialogKind::None:
        break;
    }
    // Reset after every kind, including a failed rename.
    panel.dialogKind = PaletteDialogKind::None;
}

void requestDialog(PaletteLibraryPanel& panel, PaletteDialogKind kind, const std::string& name) {
    panel.dialogKind = kind;
    // The panel opens the dialog when it next sees this flag.
    panel.openDialogRequest = true;
    setField(panel.dialogName, name);
}

void requestRename(PaletteLibraryPanel& panel, const PaletteLibrary& library, int index) {
    // Only user palettes can be renamed; built-in ones and bad indices are ignored.
    if (!validIndex(library, index) || !library.palettes[size_t(index)].isUser) return;
    panel.renameIndex = index;
    requestDialog(panel, PaletteDialogKind::Rename, library.palettes[size_t(index)].name);
}

void serveRequests(PaletteLibraryPanel& panel, PaletteEditorLinks links, AppServices& services,
                   PaletteLibrary& library) {
    if (panel.duplicateRequest >= 0) duplicatePalette(panel, links.edits, library, panel.duplicateRequest);
    if (panel.deleteRequest >= 0)
        deleteUserPalette(links.edits.document, links.edits.activePaletteIndex, links.edits.status, library,
                          panel.deleteRequest);
    if (panel.editRequest >= 0) editPalette(panel, links, library, panel.editRequest);
    if (panel.exportRequest >= 0)
        exportPalette(services, links.edits.status, library, panel.exportRequest, panel.exportType);
    // All four are cleared together so each request runs once, even when it was ignored.
    panel.duplicateRequest = panel.deleteRequest = panel.editRequest = panel.exportRequest = -1;
}

}  // namespace PaletteActions
