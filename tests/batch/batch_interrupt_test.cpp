// The real batch interrupted while it writes: Ctrl-C used to leave a
// "NAME.tmp-PID-N" file for every output being written, and no later run
// removed them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/batch_fixtures.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::TempFolder;

pid_t startBatch(const TempFolder& folder, const std::vector<std::string>& args) {
    std::vector<std::string> strings = {QUORVEL_BINARY};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string userData = (folder / "user-data").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nullFd = ::open("/dev/null", O_RDWR);
        if (nullFd < 0 || ::chdir(folder.path().c_str()) != 0) ::_exit(127);
        ::dup2(nullFd, 0);
        ::dup2(nullFd, 1);
        ::dup2(nullFd, 2);
        ::setenv("QUORVEL_MOSAICOR_DATA_DIR", userData.c_str(), 1);
        ::execv(strings[0].c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

// The batch is stopped again and again until it is caught with a temporary
// file open, then interrupted there. Outputs of unfiltered noise make each
// write long enough to be caught.
TEST(BatchInterrupt, CtrlCWhileWritingLeavesNoTemporaryFile) {
    TempFolder folder;
    fs::create_directory(folder / "in");
    // One picture under six names: the run writes six outputs all the same.
    TestSupport::writeSamplePng(folder / "in" / "p0.png", 1536, 1536);
    for (int i = 1; i < 6; ++i) fs::copy_file(folder / "in" / "p0.png", folder / "in" / ("p" + std::to_string(i) + ".png"));
    const std::vector<std::string> args = {"--batch", "in", "--out", "out", "--pixel-size", "1", "--export-size",
                                           "source", "--scale", "2"};
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        fs::remove_all(folder / "out");
        const pid_t pid = startBatch(folder, args);
        ASSERT_GT(pid, 0);
        int status = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::microseconds(1500));
            ::kill(pid, SIGSTOP);
            ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
            if (!WIFSTOPPED(status)) break;  // the run ended first
            if (!temporaryFiles(folder / "out").empty()) {
                caught = true;
                ::kill(pid, SIGINT);
                ::kill(pid, SIGCONT);
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                break;
            }
            ::kill(pid, SIGCONT);
        }
        if (!caught) continue;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_EQ(temporaryFiles(folder / "out"), std::vector<std::string>{});
    }
    EXPECT_TRUE(caught) << "no write was caught in five runs";
}

}  // namespace
