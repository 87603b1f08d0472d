// The status line after a save of a shared list, for each way the save went:
// one wording for presets, batch rules and palettes alike.
#include "app/state/list_save_reports.h"

#include <gtest/gtest.h>

#include <string>

#include "app/state/status_prompts.h"
#include "io/json_list_store.h"

namespace {

// A store as a save leaves it: the file holding `heldId` (none when empty)
// and, when `renamed`, this copy's Retro stepped aside as Retro (2).
JsonListStore storeAfterSave(const std::string& heldId, bool renamed) {
    JsonListStore store;
    if (!heldId.empty()) store.base = nlohmann::json::array({{{"id", heldId}, {"name", "Retro"}}});
    if (renamed) store.renamedBySave.push_back({"retro", "Retro", "retro-2", "Retro (2)"});
    return store;
}

TEST(ListSaveReports, ASaveSaysWhatBecameOfTheChange) {
    struct Case {
        const char* what;
        bool saved;
        bool renamed;
        const char* text;
        StatusKind kind;
    };
    const Case cases[] = {
        {"written", true, false, "Saved Retro", StatusKind::Success},
        {"written under another name", true, true,
         "Saved Retro. Another copy of Quorvel saved Retro too: this one is now Retro (2).", StatusKind::Warning},
        {"not written", false, false, "Saved Retro for this session. Could not save it to user data.",
         StatusKind::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusLine status;
        EXPECT_EQ(ListSaveReports::reportSave(status, storeAfterSave("", c.renamed), c.saved, "Saved Retro"), c.saved);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.kind, c.kind);
    }
}

// A deletion offers Undo unless another copy kept the entry; a save that
// failed leaves the entry in the file as last read, which is no sign of
// another copy's change.
TEST(ListSaveReports, ADeletionOffersUndoUnlessAnotherCopyKeptTheEntry) {
    struct Case {
        const char* what;
        bool saved;
        const char* heldId;
        bool kept;
        const char* text;
        StatusKind kind;
        const char* actionLabel;
    };
    const Case cases[] = {
        {"deleted", true, "", false, "Deleted Retro", StatusKind::Info, "Undo"},
        {"another copy changed it", true, "retro", true,
         "Retro was not deleted: another copy of Quorvel changed it meanwhile.", StatusKind::Warning, ""},
        {"not written", false, "retro", false, "Deleted Retro for this session. Could not save it to user data.",
         StatusKind::Warning, "Undo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JsonListStore store = storeAfterSave(c.heldId, false);
        StatusLine status;
        int undone = 0;
        const bool kept = ListSaveReports::reportKeptByAnotherCopy(
            status, store, c.saved, "retro", "Retro was not deleted: another copy of Quorvel changed it meanwhile.");
        EXPECT_EQ(kept, c.kept);
        if (!kept) ListSaveReports::reportDeletion(status, store, c.saved, "Deleted Retro", [&] { ++undone; });
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.kind, c.kind);
        EXPECT_EQ(status.actionLabel, c.actionLabel);
        runStatusAction(status);
        EXPECT_EQ(undone, c.kept ? 0 : 1);
    }
}

}  // namespace
