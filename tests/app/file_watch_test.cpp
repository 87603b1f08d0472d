/*
 * Tests the file-watch helpers. fileFingerprint hashes a file's bytes and gives 0 for a missing or
 * oversized file. decide compares each check's modification time and fingerprint with a WatchState
 * and returns the step to take. The tables show that new bytes must be seen on two checks in a
 * row, with the same time, before decide returns Reload. noteCommitFailed and noteLoadFailed then
 * limit how often one version of the file is tried again.
 */
#include "app/document/file_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

using namespace FileWatch;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

TEST(FileWatch, FingerprintTable) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t expected;
    } cases[] = {
        {"empty file: the offset basis", "", 0xCBF29CE484222325ull},
        {"one byte", "a", 0xAF63DD4C8601EE3Full},
    };
    for (const Case& c : cases) {
        // Each case rewrites the same file, so the fingerprint reflects only that case's bytes.
        writeBytes(folder / "f.bin", c.bytes);
        EXPECT_EQ(fileFingerprint((folder / "f.bin").string()), c.expected) << c.what;
    }
    // A missing file gives 0, the same fingerprint the decision table treats as unreadable.
    EXPECT_EQ(fileFingerprint((folder / "missing.bin").string()), 0u);
    // A sparse file above the limit costs no disk.
    {
        std::ofstream big(folder / "big.bin", std::ios::binary);
    }
    // The oversized file also gives 0, so decide treats it like an unreadable one.
    std::filesystem::resize_file(folder / "big.bin", 300000000);
    EXPECT_EQ(fileFingerprint((folder / "big.bin").string()), 0u);
}

TEST(FileWatch, DecisionsTable) {
    struct Check {
        int64_t time;
        uint64_t print;
        WatchStep step;
    };
    struct Case {
        const char* what;
        std::vector<Check> checks;
    } cases[] = {
        {"unchanged time", {{10, 7, WatchStep::Nothing}, {10, 7, WatchStep::Nothing}}},
        {"touched, same bytes: time adopted, no reload",
         {{20, 7, WatchStep::Nothing}, {20, 7, WatchStep::AdoptTime}, {20, 7, WatchStep::Nothing}}},
        {"new bytes seen twice reload", {{20, 8, WatchStep::Nothing}, {20, 8, WatchStep::Reload}}},
        {"still being written waits",
         {{20, 8, WatchStep::Nothing}, {21, 8, WatchStep::Nothing}, {21, 8, WatchStep::Reload}}},
        {"unreadable or huge file always reloads", {{20, 0, WatchStep::Nothing}, {20, 0, WatchStep::Reload}}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh WatchState seeded with time 10 and fingerprint 7, so its
        // first check is compared against those. For example, in "touched, same bytes" the first
        // check at time 20 gives Nothing, the second adopts time 20 without a reload, and the
        // third matches and gives Nothing.
        WatchState watch;
        watch.watchedMtime = 10;
        watch.watchedFingerprint = 7;
        // The fingerprint goes to decide as a callable rather than as a value.
        for (const Check& check : c.checks)
            EXPECT_EQ(decide(watch, check.time, [&] { return check.print; }), check.step) << c.what;
    }
}

TEST(FileWatch, FailedVersionsAreNotRetriedForever) {
    WatchState watch;
    watch.watchedMtime = 10;
    const auto changed = [] { return uint64_t(99); };
    // The first sighting of version 20 only arms the watch, and the second one returns Reload.
    decide(watch, 20, changed);
    ASSERT_EQ(decide(watch, 20, changed), WatchStep::Reload);
    // After one failed commit, the same version is offered once more. After a second failure,
    // decide returns Nothing for it for as long as the time stays 20.
    noteCommitFailed(watch, 20);
    EXPECT_EQ(decide(watch, 20, changed), WatchStep::Reload) << "one retry";
    noteCommitFailed(watch, 20);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(decide(watch, 20, changed), WatchStep::Nothing);
    // Time 30 counts as a new version, so it again needs two sightings before it reloads.
    decide(watch, 30, changed);
    EXPECT_EQ(decide(watch, 30, changed), WatchStep::Reload) << "a newer version is tried";
    // A failed load blocks that version at once, without the one retry a failed commit gets.
    noteLoadFailed(watch, 30);
    EXPECT_EQ(decide(watch, 30, changed), WatchStep::Nothing) << "a failed load is not retried";
}
