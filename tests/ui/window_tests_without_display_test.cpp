// Window tests under CI=true with no display fail, and fail cleanly: a
// fixture that opens its window in SetUp used to record a failure and then
// skip, which left the test not skipped; its body ran without a window and
// aborted the program in the GL back end, so no later test ran. The test
// program runs itself here, with an empty DISPLAY, a window test first and
// a test that needs no window beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/run_skips.h"
#include "support/temp_folder.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(WindowTestsWithoutDisplay, FailUnderCiWithoutRunningTheirBodies) {
    const TestSupport::TempFolder noTools;
    const std::string plain = "DockHost.LayoutSurvivesTheSettingsFile";
    const std::string ownWindow = "ImageViewWindow.TileShowsOnlyTheResult:ImageViewWindow.NothingOpenShowsTheEmptyState";
    const std::string glContext = "RetroRendererGlTest.WithoutTheLookGreyPassesThrough";
    const std::string privateDisplay = "SettingsWindowProgram.PixelSizeAndPaletteChangesShowAndUndoBringsThemBack";
    struct Case {
        std::string filter;
        const char* ci;
        bool toolsOnPath;
        int exitCode;
        const char* says;
        size_t failed;  // window tests that fail with what they say
    };
    const Case cases[] = {
        {ownWindow + ":" + plain, "true", true, 1, "window tests cannot run under CI: no DISPLAY", 2},
        {glContext + ":" + plain, "true", true, 1, "window tests cannot run under CI: no DISPLAY", 1},
        {privateDisplay + ":" + plain, "true", false, 1,
         "window tests cannot run under CI: Xvfb, xdotool or convert missing", 1},
        // Elsewhere they skip, and a run of nothing else ends as skipped.
        {ownWindow, "", true, TestSupport::skipExitCode, "[  SKIPPED ] 2 tests", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter + " CI=" + c.ci);
        std::vector<std::pair<std::string, std::string>> environment = {{"DISPLAY", ""}, {"CI", c.ci}};
        if (!c.toolsOnPath) environment.emplace_back("PATH", noTools.path().string());
        const TestSupport::ProgramRun run = TestSupport::runProgram(
            std::filesystem::read_symlink("/proc/self/exe").string(), {"--gtest_filter=" + c.filter}, {}, environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_EQ(occurrences(run.out, c.says), c.failed ? c.failed : 1) << run.out;
        if (!c.failed) continue;
        // The run went on to its end: the test without a window passed.
        EXPECT_NE(run.out.find("[  FAILED  ] " + std::to_string(c.failed) + " test"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out << run.err;
    }
}

}  // namespace
