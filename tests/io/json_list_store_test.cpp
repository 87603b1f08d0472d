#include "io/json_list_store.h"
#include "io/file_lock.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "platform/process_state.h"
#include "support/corrupt_names.h"
#include "support/log_capture.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;
using TestSupport::LogCapture;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// One running copy of the program, owning one list as its records and
// following the owners' protocol: load, save, adopt the pending list.
struct ListCopy {
    JsonListStore store;
    json records = json::array();
    std::string loadErrorPath;
    std::string key;

    void load(const fs::path& file) {
        store = JsonListStore{};
        store.path = file.string();
        if (!fs::exists(file)) return;
        json document = json::parse(readBytes(file));
        const json& list = key.empty() ? document : document.at(key);
        store.base = list;
        records = list;
        store.current = records;
    }
    bool save() { return saveJsonListLocked(store, records, key, loadErrorPath); }
    void adopt() {
        if (store.pending.is_null()) return;
        records = store.pending;
        store.current = records;
        store.pending = nullptr;
    }
    json* item(const std::string& id) {
        for (json& e : records) {
            if (e.value("id", "") == id) return &e;
        }
        return nullptr;
    }
    void erase(const std::string& id) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].value("id", "") == id) {
                records.erase(i);
                return;
            }
        }
    }
};

json item(const std::string& id, int value) { return json{{"id", id}, {"v", value}}; }
json named(const std::string& id, const std::string& name, int value) {
    return json{{"id", id}, {"name", name}, {"v", value}};
}

json fileList(const fs::path& file) { return json::parse(readBytes(file)); }

TEST(JsonListStore, FirstSaveCreatesTheFile) {
    TempFolder folder;
    ListCopy mine;
    mine.load(folder / "presets.json");
    mine.records = json::array({item("a", 1), item("b", 2)});
    ASSERT_TRUE(mine.save());
    EXPECT_EQ(readBytes(folder / "presets.json"), JsonText::write(mine.records));
    EXPECT_EQ(mine.store.base, mine.records);
    EXPECT_EQ(mine.store.current, mine.records);
    EXPECT_TRUE(mine.store.pending.is_null());
    EXPECT_TRUE(fs::exists(folder / "presets.json.lock"));  // the lock file stays
}

// Two copies on one file: each scenario starts from a shared file, lets the
// other copy save its change, then saves this copy's change.
TEST(JsonListStore, MergeScenariosBetweenTwoCopies) {
    struct Case {
        const char* name;
        std::function<void(ListCopy&)> theirs, mine;
        json expectedFile;
    };
    const json start = json::array({item("a", 1), item("y", 2), item("z", 3)});
    const Case cases[] = {
        {"another copy's added item follows mine",
         [](ListCopy& c) { c.records.push_back(item("x", 9)); },
         [](ListCopy& c) { c.records.push_back(item("m", 5)); },
         json::array({item("a", 1), item("y", 2), item("z", 3), item("m", 5), item("x", 9)})},
        {"another copy deleted what I did not change",
         [](ListCopy& c) { c.erase("y"); },
         [](ListCopy& c) { (*c.item("a"))["v"] = 10; },
         json::array({item("a", 10), item("z", 3)})},
        {"I deleted what they did not change",
         [](ListCopy& c) { (*c.item("a"))["v"] = 11; },
         [](ListCopy& c) { c.erase("y"); },
         json::array({item("a", 11), item("z", 3)})},
        {"I deleted what they changed: it comes back in their version",
         [](ListCopy& c) { (*c.item("y"))["v"] = 20; },
         [](ListCopy& c) { c.erase("y"); },
         json::array({item("a", 1), item("z", 3), item("y", 20)})},
        {"both changed an item: mine wins, their extra members join",
         [](ListCopy& c) {
             (*c.item("z"))["v"] = 30;
             (*c.item("z"))["note"] = "theirs";
         },
         [](ListCopy& c) { (*c.item("z"))["v"] = 31; },
         json::array({item("a", 1), item("y", 2), json{{"id", "z"}, {"v", 31}, {"note", "theirs"}}})},
        // The copy that saved first keeps what it saved, so that its later
        // delete or change still finds it; the later one steps aside.
        {"both created my-look: mine, saved later, takes my-look-2",
         [](ListCopy& c) { c.records.push_back(json{{"id", "my-look"}, {"v", 1}, {"only", "theirs"}}); },
         [](ListCopy& c) { c.records.push_back(item("my-look", 2)); },
         json::array({item("a", 1), item("y", 2), item("z", 3), item("my-look-2", 2),
                      json{{"id", "my-look"}, {"v", 1}, {"only", "theirs"}}})},
        {"both created my-look while my-look-2 is taken",
         [](ListCopy& c) { c.records.push_back(item("my-look", 1)); },
         [](ListCopy& c) {
             c.records.push_back(item("my-look", 2));
             c.records.push_back(item("my-look-2", 3));
         },
         json::array({item("a", 1), item("y", 2), item("z", 3), item("my-look-3", 2), item("my-look-2", 3),
                      item("my-look", 1)})},
        {"both saved one named Both: mine becomes Both (2)",
         [](ListCopy& c) { c.records.push_back(named("both", "Both", 1)); },
         [](ListCopy& c) { c.records.push_back(named("both", "Both", 2)); },
         json::array({item("a", 1), item("y", 2), item("z", 3), named("both-2", "Both (2)", 2),
                      named("both", "Both", 1)})},
        {"I renamed z to a name they took meanwhile",
         [](ListCopy& c) { c.records.push_back(named("x", "Zed", 9)); },
         [](ListCopy& c) { (*c.item("z"))["name"] = "Zed"; },
         json::array({item("a", 1), item("y", 2), named("z", "Zed (2)", 3), named("x", "Zed", 9)})},
        {"they renamed y to the name I gave my new one, and Both (2) is taken",
         [](ListCopy& c) {
             (*c.item("y"))["name"] = "Both";
             c.records.push_back(named("b2", "Both (2)", 4));
         },
         [](ListCopy& c) { c.records.push_back(named("m", "Both", 5)); },
         json::array({item("a", 1), named("y", "Both", 2), item("z", 3), named("m", "Both (3)", 5),
                      named("b2", "Both (2)", 4)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "presets.json";
        writeBytes(file, JsonText::write(start));
        ListCopy mine, theirs;
        mine.load(file);
        theirs.load(file);
        c.theirs(theirs);
        ASSERT_TRUE(theirs.save());
        EXPECT_TRUE(theirs.store.pending.is_null());
        c.mine(mine);
        ASSERT_TRUE(mine.save());
        EXPECT_EQ(fileList(file), c.expectedFile);
        EXPECT_EQ(mine.store.base, c.expectedFile);
        EXPECT_EQ(mine.store.pending, c.expectedFile);
        mine.adopt();
        EXPECT_EQ(mine.records, c.expectedFile);  // the next frame shows the merged list
        ASSERT_TRUE(mine.save());                 // and a save after adopting changes nothing
        EXPECT_EQ(fileList(file), c.expectedFile);
        EXPECT_TRUE(mine.store.pending.is_null());
    }
}

TEST(JsonListStore, MergeWithAnotherProcess) {
    TempFolder folder;
    const fs::path file = folder / "batch_rules.json";
    writeBytes(file, JsonText::write(json::array({item("a", 1)})));
    ListCopy mine;
    mine.load(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ListCopy theirs;
        theirs.load(file);
        theirs.records.push_back(item("x", 7));
        ::_exit(theirs.save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    mine.records.push_back(item("m", 2));
    ASSERT_TRUE(mine.save());
    EXPECT_EQ(fileList(file), json::array({item("a", 1), item("m", 2), item("x", 7)}));
}

// Copy A saves Both, copy B (whose list lacks it) saves Both too, then A
// deletes its Both: the delete reaches A's, unless B changed that one
// meanwhile, which the file then keeps and listFileHolds tells A.
TEST(JsonListStore, TwoCopiesSavingOneNameThenADelete) {
    struct Case {
        const char* name;
        bool theyChangeMine;
        json expectedFile;
        bool deleted;
    };
    const Case cases[] = {
        {"A's delete removes A's Both", false, json::array({named("both-2", "Both (2)", 2)}), true},
        {"B changed A's Both first: it stays", true,
         json::array({named("both-2", "Both (2)", 2), named("both", "Both", 7)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "presets.json";
        ListCopy a, b;
        a.load(file);
        b.load(file);
        a.records.push_back(named("both", "Both", 1));
        ASSERT_TRUE(a.save());
        b.records.push_back(named("both", "Both", 2));
        ASSERT_TRUE(b.save());
        ASSERT_EQ(b.store.renamedBySave.size(), 1u);
        EXPECT_EQ(b.store.renamedBySave[0].newId, "both-2");
        EXPECT_EQ(renameNote("Saved Both", b.store),
                  "Saved Both. Another copy of Quorvel saved Both too: this one is now Both (2).");
        b.adopt();
        EXPECT_EQ(b.records, json::array({named("both-2", "Both (2)", 2), named("both", "Both", 1)}));
        if (c.theyChangeMine) {
            (*b.item("both"))["v"] = 7;
            ASSERT_TRUE(b.save());
            EXPECT_EQ(renameNote("Updated Both (2)", b.store), "");
        }
        a.erase("both");
        ASSERT_TRUE(a.save());
        EXPECT_EQ(fileList(file), c.expectedFile);
        EXPECT_EQ(listFileHolds(a.store, "both"), !c.deleted);
        a.adopt();
        EXPECT_EQ(a.records, c.expectedFile);
    }
}

// A lock file that cannot be made is no other copy's doing: the save fails
// at the first try, says why, and the message names the cause.
TEST(JsonListStore, LockFileThatCannotBeMadeFailsAtOnceWithItsCause) {
    struct Case {
        const char* name;
        const char* where;  // the list's path under the test folder
        int openError;      // stood in for by the lock's test hook; 0: none
        WriteFailure cause;
        const char* logged;
        const char* message;
    };
    const Case cases[] = {
        {"folder missing", "gone/presets.json", 0, WriteFailure::FolderMissing, "No such file or directory",
         "Saved Both for this session. Could not save it to user data: its folder is missing."},
        {"a file where the folder belongs", "file/presets.json", 0, WriteFailure::FolderMissing, "Not a directory",
         "Saved Both for this session. Could not save it to user data: its folder is missing."},
        {"read-only folder", "presets.json", EROFS, WriteFailure::ReadOnly, "Read-only file system",
         "Saved Both for this session. Could not save it to user data: its folder is read-only."},
        {"folder not writable for this user", "presets.json", EACCES, WriteFailure::Denied,
         "Permission denied",
         "Saved Both for this session. Could not save it to user data: writing to its folder is not allowed."},
        {"disk full", "presets.json", ENOSPC, WriteFailure::DiskFull, "No space left on device",
         "Saved Both for this session. Could not save it to user data: the disk is full."},
        {"another cause", "presets.json", EIO, WriteFailure::Other, "Input/output error",
         "Saved Both for this session. Could not save it to user data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes(folder / "file", "not a folder");
        const fs::path file = folder / c.where;
        ListCopy mine;
        mine.load(file);
        mine.records.push_back(named("both", "Both", 1));
        ProcessState::Scoped hook(&ProcessState::TestHooks::lockOpenError, c.openError);
        LogCapture log;
        EXPECT_FALSE(mine.save());
        EXPECT_EQ(mine.store.lastFailure, ListSaveFailure::WriteFailed);
        EXPECT_EQ(mine.store.writeCause, c.cause);
        const std::string lockPath = file.string() + ".lock";
        EXPECT_TRUE(log.contains("WARNING: Could not create " + lockPath + ": " + c.logged + ". Nothing was saved."));
        EXPECT_FALSE(log.contains("Another copy"));
        EXPECT_EQ(sessionOnlyMessage("Saved Both", mine.store), c.message);
        EXPECT_EQ(saveFailureExplained(mine.store), c.cause != WriteFailure::Other);
        EXPECT_FALSE(fs::exists(file));
        // One try, no waiting for another copy. Three tries 50 ms apart are
        // room enough to see a retry, and bound the case should one come back.
        AppPaths::FileLock lock;
        const AppPaths::LockAttempt attempt = AppPaths::acquireWhileBusy(lock, lockPath, 3, 50);
        EXPECT_EQ(attempt.outcome, AppPaths::LockOutcome::Failed);
        EXPECT_EQ(attempt.cause, c.cause);
        EXPECT_EQ(attempt.tries, 1);
    }
}

// A list's failed save is logged with its cause as the settings' is: in our
// words when we have them, else the system's and the file that failed (a
// lock file that links to itself was only "Failed to save presets: PATH").
TEST(JsonListStore, AFailedSaveIsLoggedWithItsCause) {
    enum class Fault { LockLinksToItself, FileForFolder, WriteFails, ExportFails };
    struct Case {
        const char* name;
        Fault fault;
        int error;          // of a failed write
        std::string cause;  // in the line, after the list file; LOCK: its lock file
    };
    const Case cases[] = {
        {"a lock that links to itself", Fault::LockLinksToItself, 0, "LOCK: Too many levels of symbolic links"},
        {"a file where the folder belongs", Fault::FileForFolder, 0, "its folder is missing"},
        {"a full disk", Fault::WriteFails, ENOSPC, "the disk is full"},
        {"a cause of no words of ours", Fault::WriteFails, EIO, "Input/output error"},
        {"an export elsewhere", Fault::ExportFails, EIO, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file =
            c.fault == Fault::FileForFolder ? folder / "file" / "presets.json" : folder / "presets.json";
        const fs::path lock = file.string() + ".lock";
        if (c.fault == Fault::FileForFolder) writeBytes(folder / "file", "not a folder");
        if (c.fault == Fault::LockLinksToItself) fs::create_symlink(lock.filename(), lock);
        const fs::path target = c.fault == Fault::ExportFails ? folder / "exported.json" : file;
        ListCopy mine;
        mine.load(file);
        mine.records.push_back(named("both", "Both", 1));
        LogCapture log;
        {
            std::optional<TestSupport::FailingWrites> failing;
            if (c.error != 0) failing.emplace(SafeFileFaults::Step::Write, "", c.error);
            EXPECT_FALSE(saveJsonList(mine.store, target.string(), mine.records, "", mine.loadErrorPath, "presets"));
        }
        std::string cause = c.cause;
        if (const size_t at = cause.find("LOCK"); at != std::string::npos) cause.replace(at, 4, lock.string());
        EXPECT_EQ(log.count("WARNING: Failed to save presets: " + target.string() + " (" + cause + ")"), 1)
            << testing::PrintToString(log.lines());
    }
}

// The lock file made, the list's own write fails: the message gives the
// same cause the lock's failure would, a read-only folder included.
TEST(JsonListStore, AListWriteThatFailsSaysWhyAsTheLockDoes) {
    struct Case {
        int error;
        WriteFailure cause;
        const char* message;
    };
    const Case cases[] = {
        {EROFS, WriteFailure::ReadOnly,
         "Saved Both for this session. Could not save it to user data: its folder is read-only."},
        {EACCES, WriteFailure::Denied,
         "Saved Both for this session. Could not save it to user data: writing to its folder is not allowed."},
        {ENOSPC, WriteFailure::DiskFull,
         "Saved Both for this session. Could not save it to user data: the disk is full."},
        {EIO, WriteFailure::Other, "Saved Both for this session. Could not save it to user data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TempFolder folder;
        const fs::path file = folder / "presets.json";
        writeBytes(file, "[]");
        ListCopy mine;
        mine.load(file);
        mine.records.push_back(named("both", "Both", 1));
        {
            TestSupport::FailingWrites failing(SafeFileFaults::Step::CreateTemp, "presets.json.tmp", c.error);
            EXPECT_FALSE(mine.save());
        }
        EXPECT_TRUE(fs::exists(folder / "presets.json.lock"));
        EXPECT_EQ(mine.store.lastFailure, ListSaveFailure::WriteFailed);
        EXPECT_EQ(mine.store.writeCause, c.cause);
        EXPECT_EQ(sessionOnlyMessage("Saved Both", mine.store), c.message);
        EXPECT_EQ(readBytes(file), "[]");
        // The next save that works clears the cause.
        ASSERT_TRUE(mine.save());
        EXPECT_EQ(mine.store.lastFailure, ListSaveFailure::None);
        EXPECT_EQ(mine.store.writeCause, WriteFailure::None);
    }
}

TEST(JsonListStore, HeldLockGivesUpAfterAboutTwoSeconds) {
    TempFolder folder;
    const fs::path file = folder / "presets.json";
    writeBytes(file, "[]");
    ListCopy mine;
    mine.load(file);
    mine.records.push_back(item("a", 1));
    AppPaths::FileLock other;
    ASSERT_TRUE(other.acquire(folder / "presets.json.lock"));
    LogCapture log;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(mine.save());
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 10.0);
    EXPECT_TRUE(log.contains("WARNING: Another copy of Quorvel holds " + (folder / "presets.json.lock").string()));
    EXPECT_EQ(readBytes(file), "[]");
    EXPECT_EQ(mine.store.base, json::array());

    other.release();
    EXPECT_TRUE(mine.save());
}

TEST(JsonListStore, UnusableFilesAreMovedAsideAndMyListWritten) {
    struct Case {
        const char* name;
        std::string key;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "", "{not json"},
        {"object where an array belongs", "", "{\"a\": 1}"},
        {"keyed file holding an array", "palettes", "[]"},
        {"key is not an array", "palettes", "{\"palettes\": 3}"},
        {"nested too deeply", "", std::string(5000, '[') + std::string(5000, ']')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "list.json";
        writeBytes(file, c.text);
        ListCopy mine;
        mine.key = c.key;
        mine.store.path = file.string();
        mine.records = json::array({item("a", 1)});
        LogCapture log;
        ASSERT_TRUE(mine.save());
        EXPECT_TRUE(log.contains("WARNING: list.json could not be read. It was renamed to list.json.corrupt-"));
        EXPECT_EQ(TestSupport::countCorruptCopies(file), 1);
        const json written = fileList(file);
        EXPECT_EQ(c.key.empty() ? written : written.at(c.key), mine.records);
        EXPECT_TRUE(mine.store.pending.is_null());
    }
}

// A file this copy could not read, and could not or would not set aside, is
// never saved over: the save is refused then and at every later try.
TEST(JsonListStore, UnmovableFileRefusesTheSave) {
    // Keeps the elements with an id; skips the others.
    const JsonListRebuild keepIds = [](const json& list, const std::string&) {
        JsonListRebuilt rebuilt;
        rebuilt.records = json::array();
        for (const json& element : list) {
            const std::string id = jsonListElementId(element);
            rebuilt.idOfElement.push_back(id);
            if (id.empty()) ++rebuilt.skipped;
            else rebuilt.records.push_back(element);
        }
        return rebuilt;
    };
    struct Case {
        const char* name;
        std::string text;
        bool unmovable;
        std::optional<ListRepair> load;  // how the copy loaded the file; none: it never did
        const char* said;                // in the log or in the load's message
    };
    const Case cases[] = {
        {"unmovable when the save finds it", "garbage", true, std::nullopt,
         "presets.json could not be read or moved. Changes to it will not be saved."},
        {"unmovable when loaded", "garbage", true, ListRepair::SetAside,
         "presets.json could not be read or moved. Changes to it will not be saved."},
        {"left alone when loaded", "garbage", false, ListRepair::LeaveAlone, "presets.json could not be read."},
        {"entries skipped and left alone", R"([{"id": "a", "v": 1}, {"v": 2}])", false, ListRepair::LeaveAlone,
         "presets.json could not be read in full. Entries skipped: 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "presets.json";
        writeBytes(file, c.text);
        const auto loadAndSave = [&] {
            const int copiesBefore = TestSupport::countCorruptCopies(file);
            JsonListStore store;
            store.path = file.string();
            std::string loadErrorPath;
            LogCapture log;
            std::string message;
            if (c.load)
                message =
                    loadJsonList(store, file.string(), "", loadErrorPath, keepIds, [](const std::string&) {}, *c.load);
            const json mine = json::array({item("b", 3)});
            EXPECT_FALSE(saveJsonList(store, file.string(), mine, "", loadErrorPath, "presets"));
            EXPECT_TRUE(log.contains(c.said) || message == c.said) << message;
            EXPECT_EQ(loadErrorPath, file.string());
            EXPECT_FALSE(saveJsonList(store, file.string(), mine, "", loadErrorPath, "presets"));
            EXPECT_EQ(readBytes(file), c.text);
            EXPECT_EQ(TestSupport::countCorruptCopies(file), copiesBefore);
        };
        if (c.unmovable) {
            const auto frozenStamp = TestSupport::takeEveryCorruptName(file);
            loadAndSave();
        } else {
            loadAndSave();
        }
    }
}

TEST(JsonListStore, KeyedFileKeepsOnlyItsKey) {
    TempFolder folder;
    const fs::path file = folder / "user_palettes.json";
    writeBytes(file, R"({"palettes": [{"id": "p", "name": "P"}], "other": true})");
    ListCopy mine;
    mine.key = "palettes";
    mine.load(file);
    ASSERT_TRUE(mine.save());
    EXPECT_EQ(fileList(file), (json{{"palettes", json::array({json{{"id", "p"}, {"name", "P"}}})}}));
}

TEST(JsonListStore, ElementsWithoutIdsAndRepeatedIds) {
    // No-id elements of mine are kept, the file's are dropped; a repeated id
    // finds its first element.
    const json base = json::array();
    const json current = json::array();
    const json newList = json::array({json{{"name", "loose"}}, json{{"id", ""}, {"v", 1}}});
    const json disk = json::array({json{{"name", "theirs"}}, item("d", 1), item("d", 2)});
    const json merged = mergeIdArrays(base, current, newList, disk);
    EXPECT_EQ(merged, json::array({json{{"name", "loose"}}, json{{"id", ""}, {"v", 1}}, item("d", 1), item("d", 2)}));
    EXPECT_EQ(jsonListElementId(json{{"id", 3}}), "");
    EXPECT_EQ(jsonListElementId(json::array({"id"})), "");
}

// The records a rebuild made, against the file's elements: a record made
// from an element without an id is no change of this copy, unless its made
// id names another element of the file.
TEST(JsonListStore, CurrentAfterRebuildCountsRecordsOfElementsWithoutIds) {
    struct Case {
        const char* what;
        json asRead, records;
        std::vector<std::string> idOfElement;
        json current;
    };
    const json loose = json{{"name", "a"}}, looseRecord = named("a", "a", 0);
    const Case cases[] = {
        {"ids made for elements without one", json::array({loose, item("b", 1)}),
         json::array({looseRecord, item("b", 1)}), {"a", "b"}, json::array({looseRecord, item("b", 1)})},
        {"a made id that another element has", json::array({loose, item("a", 1)}),
         json::array({looseRecord, item("a-2", 1)}), {"a", "a-2"}, json::array({item("a", 1)})},
        {"a changed id: its element stands in", json::array({item("a", 1), item("a", 2)}),
         json::array({item("a", 1), item("a-2", 2)}), {"a", "a-2"}, json::array({item("a", 1), item("a", 2)})},
        {"a skipped element without an id", json::array({loose, 7}), json::array({looseRecord}), {"a", ""},
         json::array({looseRecord})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(currentAfterRebuild(c.asRead, c.records, c.idOfElement), c.current);
    }
}

// A list written by hand or by an older version has no ids: the reader
// makes them. Every entry counted as this copy's change (so a failed save
// named them all), and a save after another copy had written the ids made
// numbered copies of every entry. Now what was read is no change: a save
// keeps each entry under its id, and only this copy's changes are its own.
// Both copies make the same ids from the same file, so once another copy
// wrote them, an entry missing from the file was deleted there (it came
// back with this copy's next save), and one the file holds as this copy
// read it is unchanged (this copy's delete of it kept it, as changed there).
TEST(JsonListStore, AListReadWithoutIdsIsNoChangeOfThisCopy) {
    // Ids made from the names, as the owners make them from theirs.
    const auto loadMakingIds = [](ListCopy& copy, const fs::path& file) {
        const JsonListRebuild rebuild = [&copy](const json& list, const std::string&) {
            JsonListRebuilt rebuilt;
            for (const json& element : list) {
                json record = element;
                if (jsonListElementId(record).empty()) record["id"] = record.at("name");
                rebuilt.idOfElement.push_back(record["id"].get<std::string>());
                rebuilt.records.push_back(record);
            }
            copy.records = rebuilt.records;
            return rebuilt;
        };
        EXPECT_EQ(loadJsonList(copy.store, file.string(), "", copy.loadErrorPath, rebuild, [](const std::string&) {}),
                  "");
    };
    struct Case {
        const char* what;
        std::function<void(ListCopy&)> theirs;  // null: no other copy saves first
        std::function<void(ListCopy&)> mine;
        json expectedFile;
    };
    const Case cases[] = {
        {"nothing changed", nullptr, [](ListCopy&) {}, json::array({named("a", "a", 1), named("b", "b", 2)})},
        {"one changed", nullptr, [](ListCopy& c) { (*c.item("b"))["v"] = 5; },
         json::array({named("a", "a", 1), named("b", "b", 5)})},
        {"one removed", nullptr, [](ListCopy& c) { c.erase("a"); }, json::array({named("b", "b", 2)})},
        {"another copy wrote the ids and changed a", [](ListCopy& c) { (*c.item("a"))["v"] = 7; },
         [](ListCopy& c) { (*c.item("b"))["v"] = 5; }, json::array({named("a", "a", 7), named("b", "b", 5)})},
        {"another copy deleted a, I changed b", [](ListCopy& c) { c.erase("a"); },
         [](ListCopy& c) { (*c.item("b"))["v"] = 5; }, json::array({named("b", "b", 5)})},
        {"another copy deleted both", [](ListCopy& c) { c.records = json::array(); }, [](ListCopy&) {},
         json::array()},
        {"another copy changed a, I deleted b", [](ListCopy& c) { (*c.item("a"))["v"] = 7; },
         [](ListCopy& c) { c.erase("b"); }, json::array({named("a", "a", 7)})},
        {"another copy deleted a, which I changed: mine stays", [](ListCopy& c) { c.erase("a"); },
         [](ListCopy& c) { (*c.item("a"))["v"] = 8; }, json::array({named("a", "a", 8), named("b", "b", 2)})},
        {"another copy changed b, which I deleted: theirs stays", [](ListCopy& c) { (*c.item("b"))["v"] = 9; },
         [](ListCopy& c) { c.erase("b"); }, json::array({named("a", "a", 1), named("b", "b", 9)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path file = folder / "presets.json";
        writeBytes(file, R"([{"name": "a", "v": 1}, {"name": "b", "v": 2}])");
        ListCopy mine, theirs;
        loadMakingIds(mine, file);
        EXPECT_EQ(mine.store.current, mine.records);  // nothing of it is this copy's change
        if (c.theirs) {
            loadMakingIds(theirs, file);
            c.theirs(theirs);
            ASSERT_TRUE(theirs.save());
        }
        c.mine(mine);
        ASSERT_TRUE(mine.save());
        EXPECT_EQ(fileList(file), c.expectedFile);
        EXPECT_TRUE(mine.store.renamedBySave.empty());
    }
}

TEST(JsonListStore, MergeJsonAddsWhatTheTargetLacks) {
    json target = {{"a", 1}};
    mergeJson(target, json{{"a", 2}, {"b", {{"c", 3}}}});
    EXPECT_EQ(target, (json{{"a", 1}, {"b", {{"c", 3}}}}));

    // Arrays merge elements matched by "key"; unmatched source elements stay out.
    json list = json::array({json{{"key", "x"}, {"v", 1}}, 5});
    mergeJson(list, json::array({json{{"key", "y"}, {"w", 0}}, json{{"key", "x"}, {"v", 9}, {"w", 2}}}));
    EXPECT_EQ(list, json::array({json{{"key", "x"}, {"v", 1}, {"w", 2}}, 5}));

    json scalar = 1;
    mergeJson(scalar, json{{"a", 1}});
    EXPECT_EQ(scalar, 1);
}

TEST(JsonParse, DepthLimit) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    json out;
    EXPECT_TRUE(JsonParse::parse(nested(JsonParse::maxDepth), out));
    std::string error;
    EXPECT_FALSE(JsonParse::parse(nested(JsonParse::maxDepth + 1), out, &error));
    EXPECT_TRUE(out.is_null());
    EXPECT_NE(error.find("nesting"), std::string::npos);
    // Brackets inside strings do not count, escaped quotes do not end them.
    EXPECT_TRUE(JsonParse::parse("[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", out));
    EXPECT_FALSE(JsonParse::parse("[1,", out, &error));
    EXPECT_NE(error.find("parse error"), std::string::npos);
}

}  // namespace
