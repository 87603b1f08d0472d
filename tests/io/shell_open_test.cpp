/*
 * Tests that ShellOpen::openFolder turns a file or folder path into one absolute folder and hands
 * it to an injected spawner as a two-element argument list led by "xdg-open". It returns an empty
 * string on success and a "Could not open the folder: " message otherwise. RecordingSpawner stands
 * in for the launcher, so each case can check exactly what would have been started, or that
 * nothing was. The last test drives the real spawnDetached instead.
 */
#include "io/shell_open.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/app_paths.h"
#include "platform/process_state.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

// Records each argument list it is handed and answers with succeed, so a test can inspect calls or
// force a launch failure.
struct RecordingSpawner {
    std::vector<std::vector<std::string>> calls;
    bool succeed = true;
    ShellOpen::Spawner spawner() {
        // The lambda captures this, so it must not be called after its RecordingSpawner is gone;
        // each test keeps the recorder alive across the openFolder call.
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return succeed;
        };
    }
};

}  // namespace

TEST(ShellOpen, OpensTheFolderOrTheFoldersParent) {
    TestSupport::TempFolder temp;
    const std::string root = temp.path().string();
    std::filesystem::create_directories(temp / "out dir, & 100%");
    TestSupport::writeBytes(temp / "out dir, & 100%" / "crate.png", "x");
    // Quotes, $HOME and backticks would be expanded or split by a shell; the case below expects
    // them to reach the launcher unchanged.
    std::filesystem::create_directories(temp / "Bob's \"renders\" $HOME `x`");

    struct Case {
        const char* name;
        std::string path;
        std::string folder;
    };
    // Missing paths are not refused: the last component is dropped and its parent is used as is.
    // So "/gone/crate.png" and "/gone/sub/" both open "/gone", and a file directly under the root
    // opens "/".
    const std::vector<Case> cases = {
        {"existing folder", root + "/out dir, & 100%", root + "/out dir, & 100%"},
        {"existing file", root + "/out dir, & 100%/crate.png", root + "/out dir, & 100%"},
        {"missing file in a missing folder", root + "/gone/crate.png", root + "/gone"},
        {"missing with trailing slash", root + "/gone/sub/", root + "/gone"},
        {"file at the root", "/no-such-file.png", "/"},
        // The launcher gets an argument list, not a shell: quotes mean nothing.
        {"quotes and shell signs", root + "/Bob's \"renders\" $HOME `x`", root + "/Bob's \"renders\" $HOME `x`"},
        {"apostrophe in a missing folder", "/tmp/no such/Bob's exports/crate.png", "/tmp/no such/Bob's exports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSpawner recorder;
        EXPECT_EQ(ShellOpen::openFolder(c.path, recorder.spawner()), "");
        // Asserting the count first makes calls[0] below valid to index.
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", c.folder}));
    }
}

TEST(ShellOpen, RefusesWithoutStarting) {
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    // The message ends with the path as given; for the NUL case the expected text stops at the
    // NUL, at "/tmp/out".
    const std::vector<Case> cases = {
        {"empty path", "", "Could not open the folder: "},
        // No argument can carry a NUL byte.
        {"NUL byte", std::string("/tmp/out\0dir/crate.png", 22), "Could not open the folder: /tmp/out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSpawner recorder;
        EXPECT_EQ(ShellOpen::openFolder(c.path, recorder.spawner()), c.message);
        // Refusals happen before the spawner is reached, so it must record no call.
        EXPECT_TRUE(recorder.calls.empty());
    }
}

// A relative output folder opens from the folder the program was started
// from (the working folder when none was recorded), and the launcher never
// sees a path that could read as an option.
TEST(ShellOpen, RelativePathsAreMadeAbsoluteFirst) {
    // Expected folders below are built on the normalised working folder, since relative paths
    // resolve against it when no start folder is recorded.
    const std::string cwd = std::filesystem::current_path().lexically_normal().string();
    {
        // While this guard lives, relative paths resolve against "/home/u/start". The cases after
        // the block expect the working folder, so they depend on the start folder no longer being
        // recorded once the block closes.
        ProcessState::Scoped started(&AppPaths::setStartFolder, std::filesystem::path("/home/u/start"));
        RecordingSpawner recorder;
        EXPECT_EQ(ShellOpen::openFolder("renders/crate.png", recorder.spawner()), "");
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", "/home/u/start/renders"}));
    }
    struct Case {
        const char* name;
        std::string path;
        std::string folder;
    };
    // "out/../exports/sub/" shows the order of steps: the path is made absolute, ".." is
    // collapsed, and the trailing "sub/" is treated as a missing last component and dropped,
    // giving cwd + "/exports".
    const std::vector<Case> cases = {
        {"bare file name", "crate.png", cwd},
        {"relative file", "out/crate.png", cwd + "/out"},
        {"relative folder with dots", "out/../exports/sub/", cwd + "/exports"},
        {"option-like relative path", "-x/crate.png", cwd + "/-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSpawner recorder;
        EXPECT_EQ(ShellOpen::openFolder(c.path, recorder.spawner()), "");
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", c.folder}));
        // A leading '/' means xdg-open can never read the argument as an option, as it could read
        // "-x".
        EXPECT_EQ(recorder.calls[0][1].front(), '/');
    }
}

TEST(ShellOpen, MissingLauncherIsReported) {
    TestSupport::LogCapture log;
    RecordingSpawner recorder;
    recorder.succeed = false;
    // When the spawner fails, the message names the folder that was tried, not the file path
    // passed in.
    EXPECT_EQ(ShellOpen::openFolder("/tmp/no-such-folder/crate.png", recorder.spawner()),
              "Could not open the folder: /tmp/no-such-folder");
    EXPECT_EQ(recorder.calls.size(), 1u);
    // The failure is also logged as a warning, which LogCapture collects.
    EXPECT_TRUE(log.contains("WARNING: OpenURL() child process could not be created"));
}

TEST(ShellOpen, RealSpawnerStartsProgramsFromPath) {
    // These start real processes: "true" must be found through PATH, and the made-up name must not
    // be.
    EXPECT_TRUE(ShellOpen::spawnDetached({"true"}));
    EXPECT_FALSE(ShellOpen::spawnDetached({"quorvel-no-such-launcher-3f9a"}));
    // An empty argument list has no program to start and yields false.
    EXPECT_FALSE(ShellOpen::spawnDetached({}));
}
