// The status line after a change to one of the user's shared lists (presets,
// batch rules, palettes) was saved: every list words alike a change that
// holds for this session only, one that another copy of the program renamed,
// and a deletion that deleted nothing. User-interface thread only.
#pragma once

#include <functional>
#include <string>

struct JsonListStore;
struct StatusLine;

namespace ListSaveReports {

// After the save of `store` (`saved` when it wrote): `done` as a success; as
// a warning with the note when the merge renamed this copy's entry; else
// inside the warning that the change holds for this session. Returns `saved`.
bool reportSave(StatusLine& status, const JsonListStore& store, bool saved, const std::string& done);

// After the save that followed the deletion of the entry `id`: when the save
// wrote and the file still holds the entry, another copy changed it
// meanwhile and the merge kept theirs. `notDeleted` is then the warning,
// with nothing to undo, and true says that nothing was deleted.
bool reportKeptByAnotherCopy(StatusLine& status, const JsonListStore& store, bool saved, const std::string& id,
                             const std::string& notDeleted);

// The deletion `deleted` with Undo: as information when the save wrote,
// else inside the warning that it holds for this session, which keeps its
// colour beside the button.
void reportDeletion(StatusLine& status, const JsonListStore& store, bool saved, const std::string& deleted,
                    std::function<void()> undo);

}  // namespace ListSaveReports
