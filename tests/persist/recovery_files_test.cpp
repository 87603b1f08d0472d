// Autosave descriptions and the orphan scan: which files count as orphans,
// in which order, and where a declined autosave goes.
#include "persist/recovery_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

#include "io/file_lock.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

void writeAutosave(const fs::path& folder, const std::string& base, int64_t savedAt, bool withLock = true) {
    writeBytes(folder / (base + ".quorvel"), "{}");
    if (savedAt >= 0) {
        AutosaveMeta meta;
        meta.assetPath = "/a/" + base + ".png";
        meta.savedAtUnix = savedAt;
        ASSERT_TRUE(Autosave::writeAutosaveMeta(meta, (folder / (base + ".json")).string()));
    }
    if (withLock) writeBytes(folder / (base + ".lock"), "");
}

TEST(RecoveryFilesTest, MetadataRoundTripsAndRefusesAWrongTime) {
    TempFolder temp;
    AutosaveMeta meta;
    meta.projectPath = "/work/caf\xE9.quorvel";  // not UTF-8
    meta.assetPath = "/work/ship.glb";
    meta.savedAtUnix = 1765000000;
    const std::string path = (temp / "m.json").string();
    ASSERT_TRUE(Autosave::writeAutosaveMeta(meta, path));
    AutosaveMeta read;
    ASSERT_TRUE(Autosave::readAutosaveMeta(path, read));
    EXPECT_EQ(read.projectPath, meta.projectPath);
    EXPECT_EQ(read.assetPath, meta.assetPath);
    EXPECT_EQ(read.savedAtUnix, meta.savedAtUnix);
    EXPECT_NE(TestSupport::readBytes(path).find("\"projectPathHex\""), std::string::npos);

    writeBytes(path, R"({"assetPath": "/a.png", "projectPath": "/p.quorvel", "savedAtUnix": "soon"})");
    AutosaveMeta partial;
    EXPECT_FALSE(Autosave::readAutosaveMeta(path, partial));
    EXPECT_EQ(partial.assetPath, "/a.png");
    EXPECT_EQ(partial.projectPath, "/p.quorvel");
    writeBytes(path, "[]");
    EXPECT_FALSE(Autosave::readAutosaveMeta(path, partial));
}

TEST(RecoveryFilesTest, ScansOnlyUnlockedRecoveryFilesNewestFirst) {
    TempFolder temp;
    writeAutosave(temp.path(), "recovery-1-100", 100);
    writeAutosave(temp.path(), "recovery-2-300", 300, false);  // no lock file: made and offered
    writeAutosave(temp.path(), "recovery-3-200", -1);           // no metadata: time 0, last
    writeAutosave(temp.path(), "recovery-4-400", 400);          // held by a running copy
    writeAutosave(temp.path(), "Recovery-5-500", 500);          // capital R
    writeBytes(temp / "recovery-6-600.QUORVEL", "{}");          // extension in capitals
    writeAutosave(temp.path(), "declined", 700);
    AppPaths::FileLock running;
    ASSERT_TRUE(running.acquire(temp / "recovery-4-400.lock"));

    const std::vector<std::string> found = Recovery::scanRecoveryCandidates(temp.path().string());
    const std::vector<std::string> expected = {(temp / "recovery-2-300.quorvel").string(),
                                               (temp / "recovery-1-100.quorvel").string(),
                                               (temp / "recovery-3-200.quorvel").string()};
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(fs::exists(temp / "recovery-2-300.lock"));
    EXPECT_TRUE(Recovery::scanRecoveryCandidates((temp / "missing").string()).empty());
}

// The PID of a process that has ended.
std::string goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child);
}

// A copy killed during its first autosave leaves its lock file and a
// temporary file; no later start removed them.
TEST(RecoveryFilesTest, LeftoversOfKilledCopiesAreRemovedAndNothingElse) {
    TempFolder temp;
    const std::string gone = goneProcess();
    const std::string self = std::to_string(::getpid());
    struct Entry {
        std::string name;
        bool kept;
    };
    const std::vector<Entry> entries = {
        {"recovery-" + gone + "-100.lock", false},                          // killed before its first write
        {"recovery-" + gone + "-100.quorvel.tmp-" + gone + "-0", false},    // its half-written autosave
        {"recovery-" + gone + "-101.lock", false},                          // killed while removing its files
        {"recovery-" + gone + "-101.json", false},
        {"recovery-" + gone + "-102.json.tmp-" + gone + "-7", false},
        {".quorvel.tmp-" + gone + "-3", false},                             // a short temporary name
        {"recovery-" + gone + "-200.quorvel", true},                        // an orphan to offer
        {"recovery-" + gone + "-200.json", true},
        {"recovery-" + gone + "-200.lock", true},
        {"recovery-" + self + "-300.lock", true},                           // a running copy's lock, held
        {"recovery-" + self + "-300.quorvel.tmp-" + self + "-1", true},     // a running copy writing now
        {"recovery-" + gone + "-400.lock", true},                           // held by a copy recovering it
        {"declined.quorvel", true},
        {"declined.json", true},
        {"notes.lock", true},                                               // not an autosave's
    };
    for (const Entry& entry : entries) writeBytes(temp / entry.name, "x");
    AppPaths::FileLock running, recovering;
    ASSERT_TRUE(running.acquire(temp / ("recovery-" + self + "-300.lock")));
    ASSERT_TRUE(recovering.acquire(temp / ("recovery-" + gone + "-400.lock")));

    Recovery::removeAutosaveLeftovers(temp.path().string());
    std::vector<std::string> kept;
    for (const Entry& entry : entries)
        if (entry.kept) kept.push_back(entry.name);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(temp.entries(), kept);

    Recovery::removeAutosaveLeftovers((temp / "missing").string());  // no folder: nothing happens
}

struct DeclineCase {
    const char* what;
    std::vector<std::string> existing;  // names already in the folder
    std::string expected;               // the name it moves to; empty: stays
};

TEST(RecoveryFilesTest, KeepsADeclinedAutosaveUnderTheFirstFreeName) {
    std::vector<std::string> allTaken = {"declined.quorvel"};
    for (int n = 2; n <= 1000; ++n) allTaken.push_back("declined-" + std::to_string(n) + ".json");
    const std::vector<DeclineCase> cases = {
        {"nothing there", {}, "declined.quorvel"},
        {"declined.quorvel taken", {"declined.quorvel"}, "declined-2.quorvel"},
        {"only its description taken", {"declined.json"}, "declined-2.quorvel"},
        {"every name taken", allTaken, ""},
    };
    for (const DeclineCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        for (const std::string& name : c.existing) writeBytes(temp / name, "old");
        writeAutosave(temp.path(), "recovery-9-9", 9);
        const std::string source = (temp / "recovery-9-9.quorvel").string();
        const std::string kept = Recovery::keepDeclinedAutosave(source);
        if (c.expected.empty()) {
            EXPECT_EQ(kept, "");
            EXPECT_TRUE(fs::exists(source));
            continue;
        }
        EXPECT_EQ(kept, (temp / c.expected).string());
        EXPECT_FALSE(fs::exists(source));
        EXPECT_FALSE(fs::exists(temp / "recovery-9-9.lock"));
        EXPECT_TRUE(fs::exists(fs::path(kept).replace_extension(".json")));
    }
}

TEST(RecoveryFilesTest, TheQuestionNamesTheTimeAndTheFiles) {
    AutosaveMeta meta;
    EXPECT_EQ(Recovery::recoveryPromptMessage(meta), "Recover unsaved work?");
    meta.projectPath = "/p/level.quorvel";
    meta.assetPath = "/p/ship.glb";
    EXPECT_EQ(Recovery::recoveryPromptMessage(meta), "Recover unsaved work?\nProject: level.quorvel\nAsset: ship.glb");
    meta.savedAtUnix = 1765000000;
    EXPECT_EQ(Recovery::recoveryPromptMessage(meta).rfind("Recover unsaved work from 20", 0), 0u);
}

}  // namespace
