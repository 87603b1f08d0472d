#include "tools/palettes/palette_quit_guard.h"

#include <memory>
#include <utility>

#include "app/state/focused_tool.h"
#include "app/state/live_preview_view.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "platform/text.h"
#include "tools/palettes/palette_actions.h"
#include "tools/palettes/palette_library_panel.h"

namespace PaletteQuitGuard {

std::string unwrittenNames(const PaletteLibrary& library) {
    std::string names;
    for (const std::string& id : library.unwrittenIds) {
        const int index = library.indexOfId(id);
        if (index < 0) continue;
        if (!names.empty()) names += ", ";
        names += library.palettes[size_t(index)].name;
    }
    return names;
}

bool retrySave(StatusLine& status, PaletteLibrary& library) {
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

bool check(PaletteLibraryPanel& panel, PaletteEditorLinks links, PaletteLibrary& library, UndoHistory& undo,
           std::function<void()> resume) {
    if (!PaletteEditors::guardQuit(panel.editor, links, library, undo, resume)) return false;
    if (!library.hasUnwrittenChanges() || std::exchange(panel.quitPastUnwritten, false)) return true;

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
    prompt.buttons.push_back({"Save", [links, lib, next] {
                                  if (retrySave(links.status, *lib) && *next) (*next)();
                              }});
    prompt.buttons.push_back({"Don't save", [owner, next] {
                                  // Spent by the check the quit makes next.
                                  owner->quitPastUnwritten = true;
                                  if (*next) (*next)();
                                  owner->quitPastUnwritten = false;
                              }});
    prompt.buttons.push_back({"Cancel", nullptr});
    prompt.defaultButton = 0;
    prompt.escapeAnswer = EscapeAnswer::Button;
    prompt.escapeButton = 2;
    enqueuePrompt(links.prompts, std::move(prompt));
    return false;
}

}  // namespace PaletteQuitGuard
