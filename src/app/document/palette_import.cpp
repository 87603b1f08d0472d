/*
 * Imports a palette file interactively. importPaletteFile reads the file, then probes addImported
 * with a clash callback that records the clashing name and cancels, so a name clash becomes a
 * queued "Name in use" prompt instead of a blocking question. Each prompt button holds its own
 * copy of a PendingPaletteImport; pressing Replace or Keep both calls resumeImport, which runs
 * addImported again with that answer fixed. Both paths end in addPaletteToLibrary, which saves the
 * user palettes, takes back an add the full list cannot hold, repairs texture references, selects
 * the palette and writes the status line.
 */
#include "app/document/palette_import.h"

#include "doc/document.h"
#include "app/document/palette_references.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/json_list_store.h"
#include "platform/text.h"

namespace {

// What a button of the name-clash question holds until it is pressed.
struct PendingPaletteImport {
    TextureEditRefs refs;
    // A raw pointer that the button lambdas dereference when pressed, so the library must outlive
    // the queued prompt.
    PaletteLibrary* library = nullptr;
    std::string path;
    // Kept unmodified so the second addImported starts from the same palette the probe saw.
    Palette palette;  // as read
    PaletteImportInfo info;
};

// Runs from a prompt button, possibly long after importPaletteFile returned; the answer lambda
// ignores the clash name and returns the user's choice.
void resumeImport(const PendingPaletteImport& pending, NameClash answer) {
    PaletteLibrary& library = *pending.library;
    // The library may have changed while the question waited: look the clash up anew.
    Palette palette = pending.palette;
    const PaletteImportResult result =
        library.addImported(std::move(palette), pending.info, [answer](const std::string&) { return answer; });
    // A cancelled result ends here without touching the status line.
    if (result.canceled) return;
    addPaletteToLibrary(pending.refs, library, pending.path, result);
}

}  // namespace

// Builds the base sentence and then appends each note with a space. For example, name "Sky", 12
// colors, skipped 2 and nothing else gives "Imported Sky. Colors: 12. Skipped: 2."; with skipped 0
// the Skipped part is dropped entirely.
std::string importSummaryText(const std::string& name, int colors, const PaletteImportInfo& info) {
    std::string text = info.skipped < 1
                           ? formatText("Imported %s. Colors: %d.", name.c_str(), colors)
                           : formatText("Imported %s. Colors: %d. Skipped: %d.", name.c_str(), colors, info.skipped);
    if (info.approximate > 0) {
        text += ' ';
        text += formatText("CMYK or LAB colors that are approximate: %d.", info.approximate);
    }
    if (info.truncated) {
        text += ' ';
        // `colors` is the count passed in, so the truncation note reports how many colors were
        // kept, not how many the image had.
        text += formatText("The image has more colors. Only the first %d were kept.", colors);
    }
    if (info.leftOut > 0) {
        text += ' ';
        text += formatText("Colors left out past the limit of %d: %d.", maxPaletteColors, info.leftOut);
    }
    return text;
}

std::string paletteReadFailedText(const std::string& path, const PaletteImportInfo& info) {
    // The limit is shown in whole MiB; integer division rounds down any remainder of maxFileBytes.
    if (info.tooLarge)
        return formatText("%s is too large: the limit is %d MiB.", displayName(path).c_str(),
                          int(PaletteReadLimits::maxFileBytes / (1024 * 1024)));
    return formatText("Could not read palette: %s", displayName(path).c_str());
}

bool importPaletteFile(TextureEditRefs refs, PromptQueue& prompts, PaletteLibrary& library, const std::string& path) {
    Palette palette;
    PaletteImportInfo info;
    if (!readPaletteFile(path, palette, &info)) {
        setStatus(refs.status, paletteReadFailedText(path, info), StatusKind::Error);
        return false;
    }
    // A file that gave no name is named after its file stem; the filename is always set to the
    // display name.
    if (palette.name.empty()) palette.name = fileStem(displayName(path));
    palette.filename = displayName(path);

    std::string clashName;
    bool asked = false;
    // A copy is probed so that `palette` stays intact for the pending import if a question has to
    // be queued.
    Palette probe = palette;
    // On a clash the callback answers Cancel, so nothing is added at this stage; it only records
    // which name clashed.
    const PaletteImportResult result = library.addImported(std::move(probe), info, [&](const std::string& name) {
        clashName = name;
        asked = true;
        return NameClash::Cancel;
    });
    // A cancel that came without the callback (asked false) is no clash; it goes on to
    // addPaletteToLibrary like any other result.
    if (result.canceled && asked) {
        const PendingPaletteImport pending{refs, &library, path, std::move(palette), info};
        Prompt prompt;
        prompt.title = "Name in use";
        prompt.message = formatText("A palette named %s already exists.", clashName.c_str());
        prompt.buttons.push_back({"Replace", [pending] { resumeImport(pending, NameClash::Replace); }});
        prompt.buttons.push_back({"Keep both", [pending] { resumeImport(pending, NameClash::KeepBoth); }});
        // Cancel has no action: the pending copy is dropped and nothing is added.
        prompt.buttons.push_back({"Cancel", nullptr});
        prompt.defaultButton = 0;
        // Escape picks the last button, Cancel, while Enter picks Replace (button 0).
        prompt.escapeAnswer = EscapeAnswer::LastButton;
        enqueuePrompt(prompts, std::move(prompt));
        // False because the import is not finished; resumeImport reports the outcome later.
        return false;
    }
    return addPaletteToLibrary(refs, library, path, result);
}

bool addPaletteToLibrary(TextureEditRefs refs, PaletteLibrary& library, const std::string& path,
                         const PaletteImportResult& result) {
    if (result.readFailed) {
        setStatus(refs.status, paletteReadFailedText(path, result.info), StatusKind::Error);
        return false;
    }
    // The result's index may be negative or out of range; then the name falls back to the file's
    // display name.
    const bool valid = result.index >= 0 && size_t(result.index) < library.palettes.size();
    const std::string name = valid ? library.palettes[size_t(result.index)].name : displayName(path);
    // A palette already present is not saved again, which also leaves `saved` false.
    const bool saved = !result.alreadyPresent && library.save(AppPaths::userPalettesPath());
    // Only a new, valid, non-replacing entry whose save failed on a full list is refused.
    if (!result.alreadyPresent && !saved && valid && !result.replaced && listIsFull(library.store)) {
        // Kept for the session, a palette past the list's limit would make
        // every later save of the list fail too: the import is refused.
        std::string refusal = listFullRefusal(formatText("Could not add %s.", name.c_str()), library.store);
        // Erasing shifts later palettes down by one, so the references are repaired below after
        // the list changed; the generation bump marks that change.
        library.palettes.erase(library.palettes.begin() + result.index);
        ++library.generation;
        library.save(AppPaths::userPalettesPath());  // the unsaved marks as the list now is
        repairPaletteReferences(refs.document, refs.activePaletteIndex, library);
        setStatus(refs.status, std::move(refusal), StatusKind::Warning);
        return false;
    }
    // Repairs every texture against the list as it now is before the active texture is pointed at
    // result.index.
    repairPaletteReferences(refs.document, refs.activePaletteIndex, library);
    selectLibraryPalette(refs.document, refs.activePaletteIndex, library, refs.history, result.index);

    std::string message;
    StatusKind kind = StatusKind::Info;
    // Status text by outcome: already present, saved with a summary, kept for the session with a
    // reason the store explains, or kept for the session with a generic message.
    if (result.alreadyPresent) {
        message = formatText("%s is already in the library.", name.c_str());
    } else if (saved) {
        const int colors = valid ? int(library.palettes[size_t(result.index)].colors.size()) : 0;
        message = importSummaryText(name, colors, result.info);
        const PaletteImportInfo& info = result.info;
        // Any note in the summary (skipped, approximate, truncated or left out) turns the message
        // into a warning.
        if (info.skipped > 0 || info.approximate > 0 || info.truncated || info.leftOut > 0)
            kind = StatusKind::Warning;
    } else if (saveFailureExplained(library.store)) {
        message = sessionOnlyMessage(formatText("Added %s", name.c_str()), library.store);
        kind = StatusKind::Warning;
    } else {
        message = tr("Palette added for this session. Quorvel could not save it to user data.");
        kind = StatusKind::Warning;
    }
    setStatus(refs.status, std::move(message), kind);
    // True also when the palette is only kept for this session; the status line carries the
    // warning.
    return true;
}
