// Quitting the real program while the Batch window runs a batch, on a
// display of its own: the Batch window closed, the batch goes on; the main
// window's close request asks "Quit and stop the batch?", Escape keeps it
// running, Ctrl+Q asks again and "Quit", chosen with the pointer, stops the
// batch after the file in hand. The program
// ends with exit code 0 and no sanitizer report; the files written stay,
// whole, and no temporary file is left beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "io/png_encoder.h"
#include "support/batch_fixtures.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Enough small pictures that the batch still runs when the quit comes.
constexpr int batchQuitInputCount = 3000;

// Positions on the 1920 x 1080 screen: File and its Batch... item, the Batch
// window's buttons (centred at its default size) and the question's "Quit".
constexpr const char* batchQuitWindowPositions = R"(
    FILE_X=25 FILE_Y=12 BATCH_ITEM_X=42 BATCH_ITEM_Y=292
    ADD_FOLDER_X=875 ADD_FOLDER_Y=318 OUTPUT_X=1165 OUTPUT_Y=466
    PROCESS_X=774 PROCESS_Y=810 CLOSE_BATCH_X=1171 CLOSE_BATCH_Y=281
    QUIT_X=847 QUIT_Y=571
)";

// The question's box and the Batch window on the screen.
constexpr TestSupport::ScreenRect batchQuitPrompt{794, 490, 330, 100};
constexpr TestSupport::ScreenRect batchQuitBatchWindow{725, 265, 470, 580};

// The question's box lets a little of what is behind it through, and the
// dimming behind it fades in: small differences are not counted.
constexpr int batchQuitTolerance = 40;

// The inputs, in the layouts files have: RGB PNG, JPEG and 8-bit grey PNG.
// Each layout is made once and its bytes copied.
std::set<std::string> writeBatchQuitInputs(const fs::path& folder, int count = batchQuitInputCount) {
    fs::create_directories(folder);
    TestSupport::writeSamplePng(folder / "photo0.png", 64, 64, 1);
    TestSupport::writeSampleJpg(folder / "photo1.jpg", 64, 64, 2);
    std::vector<uint8_t> greyRows;
    for (int y = 0; y < 64; ++y) {
        greyRows.push_back(0);
        for (int x = 0; x < 64; ++x) greyRows.push_back(uint8_t(x * 4 + y));
    }
    const std::vector<uint8_t> grey = writePng(64, 64, 8, 0, {}, {}, greyRows);
    const std::string bytes[3] = {TestSupport::readBytes(folder / "photo0.png"),
                                  TestSupport::readBytes(folder / "photo1.jpg"), std::string(grey.begin(), grey.end())};
    std::set<std::string> stems;
    for (int i = 0; i < count; ++i) {
        const std::string stem = "photo" + std::to_string(i);
        stems.insert(stem);
        TestSupport::writeBytes(folder / (stem + (i % 3 == 1 ? ".jpg" : ".png")), bytes[i % 3]);
    }
    return stems;
}

TEST(BatchQuitWindow, QuittingWhileABatchRunsAsksThenStopsItAndExitsCleanly) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data);
    const std::set<std::string> stems = writeBatchQuitInputs(temp / "photos");
    TestSupport::writeFullScreenSettings(data);
    // The folder dialog answers by its title.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$*\" >>\"$OUT/asked\"\n"
                                                     "case \"$*\" in\n"
                                                     "  *\"Add Folder\"*) echo \"$OUT/photos\" ;;\n"
                                                     "  *) echo \"$OUT/out\" ;;\nesac\n");

    TestSupport::WindowScript script;
    script.environment = {{"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.shows = [&](const std::string& name, const TestSupport::DecodedPng& shot) {
        if (name != "asked_again") return false;
        const int different = TestSupport::pixelsDifferingIn(TestSupport::readPngFile(temp / "asked.png"), shot,
                                                             batchQuitPrompt, batchQuitTolerance);
        return different >= 0 && different < batchQuitPrompt.width * batchQuitPrompt.height / 50;
    };
    script.lines = std::string(batchQuitWindowPositions) + R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        asked() { [ "$(wc -l <"$OUT/asked" 2>/dev/null)" -ge "$1" ]; }
        written() { find "$OUT/out" -name '*_pixel.png' 2>/dev/null | wc -l; }
        written_at_least() { [ "$(written)" -ge "$1" ]; }
        away() { xdotool mousemove 1900 1070 && await_frames 3; }
        PATH="$OUT/bin:$PATH" launch
        await_title '^Quorvel Mosaicor' || fail "no window"
        await_frames 5 || fail "no frames"
        click $FILE_X $FILE_Y && click $BATCH_ITEM_X $BATCH_ITEM_Y || fail "no menu"
        await said "Add folder..." || fail "the Batch window never opened"
        click $ADD_FOLDER_X $ADD_FOLDER_Y && await asked 1 && await_frames 3 || fail "no input folder asked"
        click $OUTPUT_X $OUTPUT_Y && await asked 2 && await_frames 3 || fail "no output folder asked"
        click $PROCESS_X $PROCESS_Y || fail "no process"
        await written_at_least 1 || fail "the batch never wrote a file"
        shot running
        # Closed, the Batch window leaves its batch running.
        click $CLOSE_BATCH_X $CLOSE_BATCH_Y || fail "no click on the close button"
        away && shot closed
        closed_at=$(written)
        await written_at_least $((closed_at + 20)) || fail "the batch stopped with its window"
        # The main window's close button asks; Escape answers "Keep running".
        close_request "$window"
        await said "Quit and stop the batch? Files already written stay." || fail "closing asked nothing"
        away && shot asked
        at_question=$(written)
        press Escape || fail "Escape not seen"
        ended "$pid" && fail "Escape quit the program"
        await written_at_least $((at_question + 20)) || fail "the batch stopped after Keep running"
        # Ctrl+Q asks again; "Quit" stops the batch and ends the program.
        press ctrl+q || fail "Ctrl+Q not seen"
        away && await_shot asked_again || fail "Ctrl+Q asked nothing"
        xdotool mousemove $QUIT_X $QUIT_Y && await_frames 2 && xdotool mousedown 1 && await_frames 2 &&
            xdotool mouseup 1 || fail "no click on Quit"
        await_exit "$pid" || fail "the program never ended"
        wait "$pid"
        echo $? >"$OUT/exit_code")sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"running", "closed", "asked", "asked_again"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("batch_quit_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(TestSupport::readBytes(temp / "exit_code"), "0\n") << run.log;
    EXPECT_EQ(run.log.find("Sanitizer"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("runtime error"), std::string::npos) << run.log;
    // The close button took the Batch window away.
    EXPECT_GT(TestSupport::pixelsDifferingIn(TestSupport::readPngFile(temp / "running.png"),
                                             TestSupport::readPngFile(temp / "closed.png"), batchQuitBatchWindow,
                                             batchQuitTolerance),
              10000);

    // Stopped before the end; what was written is whole, nothing else is there.
    int written = 0;
    for (const auto& entry : fs::directory_iterator(temp / "out")) {
        const std::string name = entry.path().filename().string();
        ASSERT_TRUE(name.ends_with("_pixel.png")) << name;
        EXPECT_EQ(stems.count(name.substr(0, name.size() - std::string("_pixel.png").size())), 1u) << name;
        const TestSupport::DecodedPng png = TestSupport::readPngFile(entry.path());
        EXPECT_TRUE(png.ok) << name << ": " << png.error;
        ++written;
    }
    EXPECT_GT(written, 20);
    EXPECT_LT(written, batchQuitInputCount) << "the batch was not stopped";
}

// The question outlived: the batch ends while "Batch running" is open. With
// unsaved changes the question turns into "Save changes to ...?" (Escape
// keeps the program open); with nothing unsaved the quit goes ahead and the
// program ends on its own.
TEST(BatchQuitWindow, AQuestionTheBatchOutlivesGivesWayToTheNextOne) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    constexpr int inputs = 1500;
    writeBatchQuitInputs(temp / "photos", inputs);
    TestSupport::writeSamplePng(temp / "field photo.png", 96, 64, 3);
    TestSupport::writeFullScreenSettings(temp / "data");
    // The folder dialog answers by its title; the output folder is named in $OUT/outname.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$*\" >>\"$OUT/asked\"\n"
                                                 "case \"$*\" in\n"
                                                 "  *\"Add Folder\"*) echo \"$OUT/photos\" ;;\n"
                                                 "  *) echo \"$OUT/$(cat \"$OUT/outname\")\" ;;\nesac\n");

    TestSupport::WindowScript script;
    script.environment = {{"IMAGE", (temp / "field photo.png").string()},
                          {"INPUTS", std::to_string(inputs)},
                          {"AWAIT_SECONDS", "240"},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = std::string(batchQuitWindowPositions) + R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        asked() { [ "$(wc -l <"$OUT/asked" 2>/dev/null)" -ge "$1" ]; }
        written() { find "$OUT/$1" -name '*_pixel.png' 2>/dev/null | wc -l; }
        written_at_least() { [ "$(written "$1")" -ge "$2" ]; }
        away() { xdotool mousemove 1900 1070 && await_frames 3; }
        # Starts a batch into $OUT/$1 and asks to quit while it runs.
        batch_then_quit() {
            echo "$1" >"$OUT/outname"
            local before; before=$(wc -l <"$OUT/asked" 2>/dev/null || echo 0)
            click $FILE_X $FILE_Y && click $BATCH_ITEM_X $BATCH_ITEM_Y || fail "no menu"
            await said "Add folder..." || fail "the Batch window never opened"
            click $ADD_FOLDER_X $ADD_FOLDER_Y && await asked $((before + 1)) && await_frames 3 ||
                fail "no input folder asked"
            click $OUTPUT_X $OUTPUT_Y && await asked $((before + 2)) && await_frames 3 || fail "no output folder asked"
            click $PROCESS_X $PROCESS_Y || fail "no process"
            await written_at_least "$1" 1 || fail "the batch never wrote a file"
            press ctrl+q || fail "Ctrl+Q not seen"
            written_at_least "$1" "$INPUTS" && fail "the batch ended before the question"
            await said "Quit and stop the batch? Files already written stay." || fail "Ctrl+Q asked nothing"
        }
        PATH="$OUT/bin:$PATH" launch "$IMAGE"
        await_title '^field photo\.png - Quorvel Mosaicor' || fail "the image did not open"
        press bracketright || fail "] not seen"
        await_title '^\*field photo\.png - Quorvel Mosaicor' || fail "the image was not edited"
        await_frames 5 || fail "no frames"
        batch_then_quit out1
        away && shot asked
        await written_at_least out1 "$INPUTS" || fail "the batch never ended"
        await said "Save changes to %s?" || fail "the question did not give way to the unsaved changes"
        away && shot next
        ended "$pid" && fail "the program quit with unsaved changes"
        press Escape || fail "Escape not seen"
        await_frames 5 || fail "no frames after Cancel"
        ended "$pid" && fail "Cancel quit the program"
        stop
        # Nothing unsaved: the quit goes ahead once the batch has ended. A
        # user-data folder of its own (nothing to recover) and a new frame log.
        mkdir -p "$OUT/data2" && cp "$QUORVEL_MOSAICOR_DATA_DIR/settings.json" "$OUT/data2/" || fail "no data folder"
        rm -f "$QUORVEL_FRAME_LOG"
        QUORVEL_MOSAICOR_DATA_DIR="$OUT/data2" PATH="$OUT/bin:$PATH" launch
        await_title '^Quorvel Mosaicor' || fail "no window"
        await_frames 5 || fail "no frames"
        batch_then_quit out2
        await_exit "$pid" || fail "the program did not end with the batch"
        wait "$pid"
        echo $? >"$OUT/exit_code"
        written out2 >"$OUT/written2")sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"asked", "next"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("batch_quit_outlived_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(TestSupport::readBytes(temp / "exit_code"), "0\n") << run.log;
    // The second batch ran to its end: nothing was stopped.
    EXPECT_EQ(TestSupport::readBytes(temp / "written2"), std::to_string(inputs) + "\n");
    EXPECT_EQ(run.log.find("Sanitizer"), std::string::npos) << run.log;
}

}  // namespace
