// Memory that runs out after an image was read, in the real program on a
// display of its own: the PNG export at Export Size 1x, the normal map and
// the processing each say that memory ran out. They used to say the export
// was too large, the normal map could not be written, and processing
// returned no output. Memory runs out through the program's pixel-buffer
// seam: the limit file, which the dialog stand-in writes once it is asked
// for a file, after the image was read and processed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

TEST(LowMemoryWindow, EachStageSaysThatMemoryRanOut) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    fs::create_directories(temp / "out");
    // Answers each save dialog with its file; once $OUT/starve is there, it
    // first leaves the program no memory for a pixel buffer.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\n"
                                                 "[ -f \"$OUT/starve\" ] && echo 1 >\"$OUT/limit\"\n"
                                                 "case \"$*\" in\n"
                                                 "  *Normal*) echo \"$OUT/out/photo_normal.png\" ;;\n"
                                                 "  *) echo \"$OUT/out/photo_pixel.png\" ;;\nesac\n");

    TestSupport::WindowScript script;
    script.environment = {{"QUORVEL_PIXEL_BUFFER_LIMIT_FILE", (temp / "limit").string()}};
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$OUT/texts-$2.log" 2>/dev/null; }
        convert -size 512x384 gradient:red-blue "png24:$OUT/photo.png" || fail "no image"
        touch "$OUT/starve"
        PATH="$OUT/bin:$PATH" QUORVEL_I18N_LOG="$OUT/texts-normal.log" launch "$OUT/photo.png"
        await_title '^photo\.png - Quorvel Mosaicor' || fail "the photo never opened"
        await_frames 3 || fail "no frames"
        # File > Export More > Normal Map...
        click 20 13 || fail "no File menu"
        xdotool mousemove 57 268 && await_frames 3 && xdotool mousemove 300 268 && await_frames 3 ||
            fail "no Export More menu"
        click 320 316 || fail "no Normal Map item"
        await said "Not enough memory to export that image. Close other programs and try again." normal ||
            { shot normal; fail "no message for the normal map"; }
        await_frames 3 || fail "no frames"
        shot normal
        stop
        rm -f "$OUT/limit" "$OUT/starve"
        # Nothing was changed, so nothing is offered for recovery at the next start.
        PATH="$OUT/bin:$PATH" QUORVEL_I18N_LOG="$OUT/texts-export.log" launch "$OUT/photo.png"
        await_title '^photo\.png - Quorvel Mosaicor' || fail "the photo never opened again"
        await_frames 3 || fail "no frames"
        # With memory: Ctrl+E writes the processed result.
        press ctrl+e || fail "Ctrl+E not seen"
        await said "Saved photo_pixel.png, 128 x 96" export || fail "the first export was not written"
        rm -f "$OUT/out/photo_pixel.png"
        touch "$OUT/starve"
        press ctrl+e || fail "Ctrl+E not seen"
        await said "Not enough memory to export that image. Close other programs and try again." export ||
            { shot export; fail "no message for the export"; }
        await_frames 3 || fail "no frames"
        shot export
        # Pixel size 3 with the memory still short.
        press bracketleft || fail "[ not seen"
        await said "Could not process photo.png: Not enough memory to process that image. Close other programs and try again." export ||
            { shot processing; fail "no message for the processing"; }
        await_frames 3 || fail "no frames"
        shot processing
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"export", "processing", "normal"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("low_memory_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::string texts = TestSupport::readBytes(temp / "texts-export.log") + TestSupport::readBytes(temp / "texts-normal.log");
    for (const char* old : {"The export is too large. Lower Export Scale.", "Image processing returned no output.",
                            "The normal map could not be written."})
        EXPECT_EQ(texts.find(old), std::string::npos) << old;
    EXPECT_FALSE(fs::exists(temp / "out" / "photo_pixel.png"));
    EXPECT_FALSE(fs::exists(temp / "out" / "photo_normal.png"));
}

}  // namespace
