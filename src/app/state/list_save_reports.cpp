/*
 * Turns the result of a JsonListStore save into the status line, using the store's session-only
 * message and rename note, so every shared list reports the same way.
 */
#include "app/state/list_save_reports.h"

#include <utility>

#include "app/state/status_prompts.h"
#include "io/json_list_store.h"

namespace ListSaveReports {

bool reportSave(StatusLine& status, const JsonListStore& store, bool saved, const std::string& done) {
    if (!saved) {
        setStatus(status, sessionOnlyMessage(done, store), StatusKind::Warning);
        return false;
    }
    const std::string noted = renameNote(done, store);
    // A non-empty rename note replaces `done` and turns the success into a warning.
    setStatus(status, noted.empty() ? done : noted, noted.empty() ? StatusKind::Success : StatusKind::Warning);
    return true;
}

bool reportKeptByAnotherCopy(StatusLine& status, const JsonListStore& store, bool saved, const std::string& id,
                             const std::string& notDeleted) {
    // A failed save returns false without touching the line.
    if (!saved || !listFileHolds(store, id)) return false;
    setStatus(status, notDeleted, StatusKind::Warning);
    return true;
}

void reportDeletion(StatusLine& status, const JsonListStore& store, bool saved, const std::string& deleted,
                    std::function<void()> undo) {
    setStatusWithUndo(status, saved ? deleted : sessionOnlyMessage(deleted, store), std::move(undo));
    // setStatusWithUndo always sets Info, so the warning kind is raised afterwards; the Undo
    // button stays.
    if (!saved) status.kind = StatusKind::Warning;
}

}  // namespace ListSaveReports
