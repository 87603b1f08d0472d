#include "io/stale_temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "io/safe_file.h"
#include "support/ended_process.h"
#include "support/temp_folder.h"

namespace {

using TestSupport::TempFolder;

// A killed run left its "NAME.tmp-PID-N" files, and no later run removed
// them. The next write to the same target removes those of processes that
// are gone, and only those.
TEST(StaleTempFiles, TheNextWriteToATargetRemovesItsLeftovers) {
    TempFolder folder;
    const std::string gone = TestSupport::endedProcessId();
    const std::string self = std::to_string(::getpid());
    const std::vector<std::string> files = {
        "out.png.tmp-" + gone + "-3",      // stale: removed
        "out.png.tmp-" + gone + "-12",     // stale: removed
        "out.png.tmp-" + self + "-40000",  // this process's own: kept
        "other.png.tmp-" + gone + "-1",    // another target: kept
        "out.png.tmp-" + gone,             // not the writers' pattern: kept
        "out.png.tmp-x-1",                 // not the writers' pattern: kept
    };
    for (const std::string& name : files) TestSupport::writeBytes(folder / name, "partial");
    ASSERT_TRUE(writeFileAtomic((folder / "out.png").string(), std::vector<uint8_t>{1, 2, 3}));
    std::vector<std::string> kept = {"out.png", files[2], files[3], files[4], files[5]};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.entries(), kept);
}

// The short form the writers use for a target whose name is too long names
// no target, so no later write to a target ever matched it: the first write
// into its folder removes it now.
TEST(StaleTempFiles, TheFirstWriteIntoAFolderRemovesShortFormLeftovers) {
    TempFolder folder;
    const std::string gone = TestSupport::endedProcessId();
    const std::string self = std::to_string(::getpid());
    TestSupport::writeBytes(folder / (".quorvel.tmp-" + gone + "-7"), "partial");
    TestSupport::writeBytes(folder / (".quorvel.tmp-" + self + "-50000"), "partial");
    ASSERT_TRUE(writeFileAtomic((folder / "out.png").string(), std::vector<uint8_t>{1}));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{".quorvel.tmp-" + self + "-50000", "out.png"}));
}

// At start the program sweeps its user-data folder and the folders in it of
// every form of leftover whose process is gone, whatever its target.
TEST(StaleTempFiles, ASweepBelowAFolderRemovesEveryFormOfGoneProcesses) {
    TempFolder folder;
    const std::string gone = TestSupport::endedProcessId();
    const std::string self = std::to_string(::getpid());
    struct Leftover {
        std::string name;
        bool removed;
    };
    const std::vector<Leftover> leftovers = {
        {"user_palettes.json.tmp-" + gone + "-3", true},
        {".quorvel.tmp-" + gone + "-0", true},
        {"themes/My Theme.json.tmp-" + gone + "-1", true},
        {"themes/.quorvel.tmp-" + gone + "-2", true},
        {"presets.json.tmp-" + self + "-60000", false},  // this process's own
        {"presets.json.tmp-" + gone, false},              // not the writers' pattern
        {"presets.json", false},
        {"themes/a/deeper.json.tmp-" + gone + "-1", false},  // two levels down
    };
    for (const Leftover& leftover : leftovers) {
        std::filesystem::create_directories((folder / leftover.name).parent_path());
        TestSupport::writeBytes(folder / leftover.name, "partial");
    }
    StaleTempFiles::removeAllBelow(folder.path());
    for (const Leftover& leftover : leftovers)
        EXPECT_EQ(std::filesystem::exists(folder / leftover.name), !leftover.removed) << leftover.name;
}

}  // namespace
