// Ctrl+O in the real program on a display of its own, with unsaved changes
// (the pixel size key): picking several images hands them to the Batch window
// and asks nothing, the document staying as it was; picking one image, which
// would replace the document, asks about the changes after the dialog, and
// Escape keeps the document. A project or a palette picked opens by its type.
// A dialog program that cannot start is named on the status line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "io/png_encoder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

TEST(OpenDialogWindow, SeveralImagesPickedWithUnsavedChangesAskNothing) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    for (const char* name : {"field photo.png", "roof.png", "harbour.png"})
        ASSERT_TRUE(savePng(TestImages::pattern(48, 32).image, (temp / name).string()));
    TestSupport::writeFullScreenSettings(temp / "data");
    // The open dialog answers what $OUT/pick says: several images or one.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$*\" >>\"$OUT/asked\"\n"
                                                 "case \"$(cat \"$OUT/pick\")\" in\n"
                                                 "  several) echo \"$OUT/roof.png|$OUT/harbour.png\" ;;\n"
                                                 "  *) echo \"$OUT/roof.png\" ;;\nesac\n");

    TestSupport::WindowScript script;
    script.environment = {{"IMAGE", (temp / "field photo.png").string()},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        asked() { [ "$(wc -l <"$OUT/asked" 2>/dev/null)" -ge "$1" ]; }
        PATH="$OUT/bin:$PATH" launch "$IMAGE"
        await_title '^field photo\.png - Quorvel Mosaicor' || fail "the image did not open"
        press bracketright || fail "] not seen"
        await_title '^\*field photo\.png - Quorvel Mosaicor' || fail "the image was not edited"
        await_frames 5 || fail "no frames"
        echo several >"$OUT/pick"
        press ctrl+o || fail "Ctrl+O not seen"
        await asked 1 || fail "no dialog"
        await said "Add folder..." || fail "the Batch window did not open"
        await_frames 5 || fail "no frames"
        said "Save changes to %s?" && fail "several images asked about the unsaved changes"
        titled '^\*field photo\.png - ' || fail "the document did not stay"
        shot several
        echo one >"$OUT/pick"
        press ctrl+o || fail "Ctrl+O not seen"
        await asked 2 || fail "no dialog"
        await said "Save changes to %s?" || fail "one image replaced the document without a question"
        shot one
        press Escape || fail "Escape not seen"
        await_frames 5 || fail "no frames"
        titled '^\*field photo\.png - ' || fail "Cancel did not keep the document"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"several", "one"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("open_dialog_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
}

// Ctrl+O in the real program, the window empty: a project picked in the
// dialog was refused as a file type Quorvel cannot open, while the same file
// opened from the command line. It opens as a project now, with its
// settings (the Ctrl+S after it writes them back), and a palette picked
// there is imported as a dropped one is.
TEST(OpenDialogWindow, AProjectOrAPalettePickedOpensByItsType) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    ASSERT_TRUE(savePng(TestImages::pattern(48, 32).image, (temp / "brick.png").string()));
    TestSupport::writeBytes(temp / "brick.quorvel", R"({"version": 3, "asset": {"path": "brick.png"},
        "textures": [{"key": "standalone:brick.png", "name": "brick.png", "settings": {"pixelSize": 7}}]})");
    TestSupport::writeBytes(temp / "warm.gpl", "GIMP Palette\nName: Warm\n#\n255 0 0\n0 0 255\n");
    TestSupport::writeDialogAnswers(temp.path(), {(temp / "brick.quorvel").string(), (temp / "warm.gpl").string()});

    TestSupport::WindowScript script;
    script.environment = {{"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        PATH="$OUT/bin:$PATH" launch
        await_title 'Quorvel Mosaicor' || fail "no window"
        await_frames 5 || fail "no frames"
        press ctrl+o || fail "Ctrl+O not seen"
        await_title '^brick\.quorvel - Quorvel Mosaicor' || fail "the project did not open"
        await_frames 5 || fail "no frames"
        shot project
        press ctrl+s || fail "Ctrl+S not seen"
        await said "Saved %s" || fail "not saved"
        press ctrl+o || fail "Ctrl+O not seen"
        await said "Imported %s. Colors: %d." || fail "the palette was not imported"
        shot palette
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"project", "palette"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("open_dialog_by_type_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    EXPECT_EQ(texts.find("Quorvel cannot open this file type"), std::string::npos) << texts;
    const nlohmann::json project = nlohmann::json::parse(TestSupport::readBytes(temp / "brick.quorvel"));
    EXPECT_EQ(project["textures"][0]["settings"]["pixelSize"], 7) << project.dump(2);
    EXPECT_NE(TestSupport::readBytes(temp / "data" / "user_palettes.json").find("\"Warm\""), std::string::npos);
}

// Ctrl+O when the dialog program cannot be started: no zenity on the PATH,
// or one that may not be run. It used to pass for a cancel, said only in the
// log; the status line now says why, and the document stays.
TEST(OpenDialogWindow, ADialogThatCannotStartSaysSoOnTheStatusLine) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    fs::create_directories(temp / "nothing");
    ASSERT_TRUE(savePng(TestImages::pattern(48, 32).image, (temp / "roof.png").string()));
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$OUT/roof.png\"\n");
    fs::permissions(temp / "bin" / "zenity", fs::perms::owner_read | fs::perms::owner_write);

    TestSupport::WindowScript script;
    script.environment = {{"IMAGE", (temp / "roof.png").string()}};
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$OUT/texts-$2.log" 2>/dev/null; }
        for run in missing refused; do
            folder="$OUT/nothing"
            [ "$run" = refused ] && folder="$OUT/bin"
            PATH="$folder" QUORVEL_I18N_LOG="$OUT/texts-$run.log" launch "$IMAGE"
            await_title '^roof\.png - Quorvel Mosaicor' || fail "the image did not open"
            await_frames 3 || fail "no frames"
            press ctrl+o || fail "Ctrl+O not seen"
            case $run in
                missing) message="The file dialog could not be shown because zenity was not found. Install zenity and try again." ;;
                refused) message="The file dialog could not be shown (Permission denied). Try again." ;;
            esac
            await said "$message" $run || fail "no message when zenity is $run"
            await_frames 3 || fail "no frames"
            titled '^roof\.png - Quorvel Mosaicor' || fail "the document did not stay"
            shot $run
            stop
        done)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"missing", "refused"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("dialog_not_shown_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
}
