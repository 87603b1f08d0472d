#include "io/temp_file_registry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "io/safe_file.h"
#include "support/temp_folder.h"

namespace {

using TestSupport::TempFolder;

// An interrupted run left "NAME.tmp-PID-N" behind for every file it was
// writing. A child process is interrupted in the middle of a write here (the
// fault hook raises the signal while the temporary file is open): the
// handler removes the file and ends the process with the failure code.
TEST(TempFileRegistry, AnInterruptedWriteLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        int signal;
        SafeFileFaults::Step step;
    };
    const Case cases[] = {
        {"Ctrl-C while writing", SIGINT, SafeFileFaults::Step::Write},
        {"SIGTERM before the rename", SIGTERM, SafeFileFaults::Step::Replace},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string target = (folder / "out.png").string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TempFileRegistry::removeOnInterrupt();
            SafeFileFaults::setHook([&](SafeFileFaults::Step step, const std::filesystem::path&) {
                if (step == c.step) std::raise(c.signal);
                return false;
            });
            static_cast<void>(writeFileAtomic(target, std::vector<uint8_t>(1000, 7)));
            ::_exit(0);  // the signal ends the process before this
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << " status " << status;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{}) << c.name;
    }
}

// Written files are forgotten: a later interrupt removes nothing that was
// finished.
TEST(TempFileRegistry, FinishedWritesAreLeftAlone) {
    TempFolder folder;
    const std::string target = (folder / "done.png").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TempFileRegistry::removeOnInterrupt();
        const bool written = bool(writeFileAtomic(target, std::vector<uint8_t>(10, 1)));
        std::raise(SIGTERM);
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"done.png"});
}

}  // namespace
