// Save Project As in the real program on a display of its own: an image is
// saved as a project with Ctrl+S, then Ctrl+Shift+S asks again, proposing
// that project, and the name chosen (by a stand-in for the dialog program)
// becomes the open project while the first file stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

TEST(SaveProjectAsWindow, TheShortcutAsksWithAProjectOpen) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data);
    TestSupport::writeDialogAnswers(temp.path(), {(temp / "rose").string(), (temp / "variant").string()});

    TestSupport::WindowScript script;
    script.lines = R"sh(
        convert -size 48x32 gradient:red-blue "png24:$OUT/rose.png" || fail "no image"
        PATH="$OUT/bin:$PATH" launch "$OUT/rose.png"
        await_title '^rose\.png - Quorvel Mosaicor' || fail "the image never opened"
        await_frames 5 || fail "no frames"
        press ctrl+s || fail "Ctrl+S not seen"
        await_title '^rose\.quorvel - Quorvel Mosaicor' || fail "not saved as a project"
        cp "$OUT/rose.quorvel" "$OUT/rose.before"
        await_frames 3 || fail "no frames"
        press ctrl+shift+s || fail "Ctrl+Shift+S not seen"
        await_title '^variant\.quorvel - Quorvel Mosaicor' || fail "not saved under the new name"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log << TestSupport::readBytes(temp / "asked.1")
                               << TestSupport::readBytes(temp / "asked.2");

    const std::string asked = TestSupport::readBytes(temp / "asked.2");
    EXPECT_NE(asked.find("--title=Save Project As\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("--save\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("--filename=" + (temp / "rose.quorvel").string() + "\n"), std::string::npos) << asked;
    EXPECT_TRUE(fs::is_regular_file(temp / "variant.quorvel"));
    EXPECT_EQ(TestSupport::readBytes(temp / "rose.quorvel"), TestSupport::readBytes(temp / "rose.before"));
}

}  // namespace
