// Relative paths in the real program on a display of its own: started from a
// folder of the user's with a relative FILE and a relative user-data folder
// (QUORVEL_MOSAICOR_DATA_DIR), it opens that file and keeps its settings
// and the batch's recipes in that folder under the start folder; an output
// folder typed relative in the Batch window ("Bob's renders") lands in the
// folder the program was started from, never in the program's own, and the
// field shows where; "Show folder" hands that folder, apostrophe and all, to
// the file browser; the copied command, run from anywhere, writes to the same
// place.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/batch_fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_run.h"
#include "tools/batch/batch_command_text.h"

namespace fs = std::filesystem;

namespace {

// Positions on the 1920 x 1080 screen: File and its Batch... item; the Batch
// window (centred at its default size): "Add files...", the output folder's
// field, "Process", and once a result shows, "Show folder" and "Copy
// Command" (one line higher than before).
constexpr const char* batchFoldersPositions = R"(
    FILE_X=25 FILE_Y=13 BATCH_ITEM_X=42 BATCH_ITEM_Y=292
    ADD_FILES_X=781 ADD_FILES_Y=318 OUTPUT_FIELD_X=1040 OUTPUT_FIELD_Y=465
    PROCESS_X=774 PROCESS_Y=810 SHOW_FOLDER_X=892 SHOW_FOLDER_Y=806 COPY_X=870 COPY_Y=772
)";

std::map<std::string, std::string> batchFoldersFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files[entry.path().filename().string()] = TestSupport::readBytes(entry.path());
    return files;
}

TEST(BatchWindowFolders, ARelativeOutputFolderMeansTheFolderTheProgramWasStartedFrom) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "work" / "start" / "user data";
    fs::create_directories(data);
    TestSupport::writeSamplePng(temp / "work" / "field photo.png", 96, 64, 5);
    TestSupport::writeSampleJpg(temp / "work" / "harbour.jpg", 80, 60, 6);
    TestSupport::writeFullScreenSettings(data);
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$*\" >>\"$OUT/asked\"\n"
                                                 "echo \"$OUT/work/field photo.png|$OUT/work/harbour.jpg\"\n");
    // The file browser: records the folder it was given.
    TestSupport::writeBytes(temp / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >>\"$OUT/opened\"\n");
    fs::permissions(temp / "bin" / "xdg-open", fs::perms::owner_all);
    const fs::path programFolder = fs::path(QUORVEL_BINARY).parent_path();
    std::error_code ec;
    fs::remove_all(programFolder / "Bob's renders", ec);
    fs::remove_all(programFolder / "user data", ec);

    TestSupport::WindowScript script;
    script.environment = {{"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = std::string(batchFoldersPositions) + R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        asked() { [ "$(wc -l <"$OUT/asked" 2>/dev/null)" -ge "$1" ]; }
        away() { xdotool mousemove 1900 1000 && await_frames 3; }
        written() { [ "$(ls "$OUT/work/start/Bob's renders" 2>/dev/null | wc -l)" -ge 2 ]; }
        copied() { xclip -o -selection clipboard 2>/dev/null | grep -q -- ' --batch '; }
        cd "$OUT/work/start" || fail "no start folder"
        QUORVEL_MOSAICOR_DATA_DIR="user data" PATH="$OUT/bin:$PATH" launch "../field photo.png"
        await_title '^field photo\.png - Quorvel Mosaicor' || fail "the relative file never opened"
        await_frames 5 || fail "no frames"
        click $FILE_X $FILE_Y && click $BATCH_ITEM_X $BATCH_ITEM_Y || fail "no menu"
        await said "Add folder..." || fail "the Batch window never opened"
        click $ADD_FILES_X $ADD_FILES_Y && await asked 1 && await_frames 3 || fail "no images asked"
        click $OUTPUT_FIELD_X $OUTPUT_FIELD_Y && xdotool type --delay 100 "Bob's renders" && await_frames 3 ||
            fail "nothing typed"
        press Return && away && shot typed
        click $PROCESS_X $PROCESS_Y || fail "no process"
        await written || fail "nothing written under the start folder"
        await said "Saved %d, failed %d" && away && shot done || fail "no result"
        click $SHOW_FOLDER_X $SHOW_FOLDER_Y && await test -s "$OUT/opened" || fail "no folder shown"
        printf none | xclip -selection clipboard && click $COPY_X $COPY_Y && away && await copied ||
            fail "nothing copied"
        xclip -o -selection clipboard >"$OUT/command.txt"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"typed", "done"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("batch_folders_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const fs::path renders = temp / "work" / "start" / "Bob's renders";
    const std::map<std::string, std::string> written = batchFoldersFiles(renders);
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(written.count("harbour_pixel.png"), 1u);
    EXPECT_FALSE(fs::exists(programFolder / "Bob's renders"));
    // The recipe of the image's current settings went to the user-data
    // folder under the start folder, not beside the program.
    EXPECT_TRUE(fs::is_regular_file(data / "batch-settings.json"));
    EXPECT_FALSE(fs::exists(programFolder / "user data"));
    EXPECT_EQ(TestSupport::readBytes(temp / "opened"), renders.string() + "\n");

    // The copied command names the folder whole; run from another folder it
    // writes the same files to the same place.
    std::string command = TestSupport::readBytes(temp / "command.txt");
    EXPECT_NE(command.find(" --out " + BatchCommandText::quoteArgument(renders.string()) + " "), std::string::npos)
        << command;
    EXPECT_NE(command.find(" --recipe '" + (data / "batch-settings-").string()), std::string::npos) << command;
    fs::remove_all(renders);
    const TestSupport::ProgramRun rerun = TestSupport::runProgram("/bin/sh", {"-c", command}, temp / "work");
    EXPECT_EQ(rerun.exitCode, 0) << command << "\n" << rerun.err;
    EXPECT_TRUE(batchFoldersFiles(renders) == written) << command;
}

}  // namespace
