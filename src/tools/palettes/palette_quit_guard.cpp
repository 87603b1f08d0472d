/*
 * Decides whether palettes let a quit go on. check asks the palette editor's guard first. If the
 * library still has unwritten changes, it then queues a three-button prompt and stops the quit.
 * Save retries the file through retrySave, and Don't save records the quit id; both resume the
 * quit through one shared callback, and Save resumes it only if the retry succeeds. unwrittenNames
 * and listedNames build the short palette list that the prompt and the status messages show.
 */
#include "tools/palettes/palette_quit_guard.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/state/focused_tool.h"
#include "app/state/live_preview_view.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "platform/text.h"
#include "tools/palettes/palette_actions.h"
#include "tools/palettes/palette_library_panel.h"

namespace PaletteQuitGuard {

// Ids whose palette is no longer in the library are skipped, so an unwritten removal adds no name.
std::string unwrittenNames(const PaletteLibrary& library) {
    std::vector<std::string> names;
    for (const std::string& id : library.unwrittenIds) {
        const int index = library.indexOfId(id);
        if (index >= 0) names.push_back(library.palettes[size_t(index)].name);
    }
    return listedNames(names, namesShown);
}

// Example: five names with shown 3 give "A, B, C and 2 more"; three or fewer names are simply
// joined.
std::string listedNames(const std::vector<std::string>& names, size_t shown) {
    std::string listed;
    for (size_t i = 0; i < names.size() && i < shown; ++i) {
        if (!listed.empty()) listed += ", ";
        listed += names[i];
    }
    if (names.size() <= shown) return listed;
    return formatText("%s and %d more", listed.c_str(), int(names.size() - shown));
}

bool retrySave(StatusLine& status, PaletteLibrary& library) {
    // The names are read before the save attempt, so the success and failure messages name the
    // same palettes.
    const std::string names = unwrittenNames(library);
    const std::string saved =
        names.empty() ? std::string("Saved the palette changes") : formatText("Saved %s", names.c_str());
    if (PaletteActions::saveUserPalettes(status, library, saved)) return true;
    setStatus(status,
              names.empty() ? std::string("Could not save the palette changes to user data. The program stays open "
                                          "so they are not lost.")
                            : formatText("Could not save %s to user data. The program stays open so the palette is "
                                         "not lost.",
                                         names.c_str()),
              StatusKind::Error);
    return false;
}

bool check(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library,
           std::function<void()> resume) {
    // The editor's guard runs first. When it returns false, the quit stops here without the
    // library question.
    if (!PaletteEditors::guardQuit(panel.editor, links, library, resume)) return false;
    const uint64_t quit = links.focusedTool.quit;
    // quit identifies the current quit attempt and is 0 when none is known. A matching
    // quitPastUnwritten means Don't save was already chosen in this attempt, so later passes
    // through the guard do not ask again.
    if (!library.hasUnwrittenChanges() || (quit != 0 && panel.quitPastUnwritten == quit)) return true;

    // Shared by the buttons; only the chosen one runs it.
    auto next = std::make_shared<std::function<void()>>(std::move(resume));
    PaletteLibraryPanel* owner = &panel;
    PaletteLibrary* lib = &library;
    const std::string names = unwrittenNames(library);
    Prompt prompt;
    prompt.id = "palette-unwritten";
    prompt.title = "Unsaved palette";
    prompt.message = names.empty() ? std::string("Palette changes are not saved to user data yet. Try again?")
                                   : formatText("Not saved to user data yet: %s. Try again?", names.c_str());
    // Save resumes the quit only when the retry reaches the file. On failure the error status is
    // set and the program stays open.
    prompt.buttons.push_back({"Save", [links, lib, next] {
                                  if (retrySave(links.edits.status, *lib) && *next) (*next)();
                              }});
    prompt.buttons.push_back({"Don't save", [owner, quit, next] {
                                  // Holds for the rest of this quit: its later questions
                                  // resume it from the start.
                                  owner->quitPastUnwritten = quit;
                                  if (*next) (*next)();
                              }});
    // Cancel has no action and leaves the quit stopped. Save is the default button, and Escape
    // answers Cancel, the last button.
    prompt.buttons.push_back({"Cancel", nullptr});
    prompt.defaultButton = 0;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(links.prompts, std::move(prompt));
    return false;
}

}  // namespace PaletteQuitGuard
