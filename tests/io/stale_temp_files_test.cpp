#include "io/stale_temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "io/safe_file.h"
#include "support/temp_folder.h"

namespace {

using TestSupport::TempFolder;

// The PID of a process that has ended.
std::string goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child);
}

// A killed run left its "NAME.tmp-PID-N" files, and no later run removed
// them. The next write to the same target removes those of processes that
// are gone, and only those.
TEST(StaleTempFiles, TheNextWriteToATargetRemovesItsLeftovers) {
    TempFolder folder;
    const std::string gone = goneProcess();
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

}  // namespace
