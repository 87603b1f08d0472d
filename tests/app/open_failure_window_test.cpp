// Images the real program cannot open, on a display of its own: the status
// line names the cause. A good PNG with no memory for its pixels used to be
// called damaged, and so did an RLE-compressed BMP. Memory is short through
// the program's pixel-buffer seam, since a sanitized build cannot run under
// an address-space limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/bmp_bytes.h"
#include "support/png_bytes.h"
#include "support/temp_folder.h"
#include "support/tga_bytes.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

TEST(OpenFailureWindow, LowMemoryAndRleBmpSayWhy) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    TestSupport::writeBytes(temp / "runs.bmp", TestBmp::asText(TestBmp::rle8()));

    TestSupport::WindowScript script;
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$OUT/texts-$2.log" 2>/dev/null; }
        convert -size 4096x4096 gradient:red-blue "png24:$OUT/photo.png" || fail "no image"
        # 32 MiB: the 64 MiB of the photo's pixels cannot be had.
        QUORVEL_PIXEL_BUFFER_LIMIT=33554432 QUORVEL_I18N_LOG="$OUT/texts-memory.log" launch "$OUT/photo.png"
        await said "Not enough memory to read that image. Close other programs and try again." memory ||
            fail "no memory message"
        await_frames 5 || fail "no frames"
        shot memory
        stop
        QUORVEL_I18N_LOG="$OUT/texts-rle.log" launch "$OUT/runs.bmp"
        await said "That BMP is RLE-compressed, which is not supported. Save it uncompressed." rle ||
            fail "no RLE message"
        await_frames 5 || fail "no frames"
        shot rle
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"memory", "rle"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("open_failure_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const char* log : {"texts-memory.log", "texts-rle.log"}) {
        const std::string texts = TestSupport::readBytes(temp / log);
        EXPECT_EQ(texts.find("is damaged or not a supported image"), std::string::npos) << log << texts;
    }
}

// A BMP or TGA too large to open read "NAME is damaged or not a supported
// image." where a PNG of the same size names its size and the limit; each
// format now names it. The files are headers only.
TEST(OpenFailureWindow, OversizedImagesNameTheirSizeInEveryFormat) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"wide.png", TestPng::headerOnly(20000, 20000)},
        {"wide.bmp", TestBmp::headerOnly(20000, 20000)},
        {"wide.tga", TestTga::headerOnly(20000, 20000)},
    };
    TestSupport::WindowScript script;
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$OUT/texts-$2.log" 2>/dev/null; })sh";
    for (const Case& c : cases) {
        TestSupport::writeBytes(temp / c.name, c.bytes);
        const std::string name = c.name;
        script.lines += R"sh(
        QUORVEL_I18N_LOG="$OUT/texts-)sh" + name + R"sh(.log" launch "$OUT/)sh" + name + R"sh("
        await said "That image is %dx%d. The limit is %d pixels per side." )sh" + name + R"sh( ||
            fail ")sh" + name + R"sh(: no size message"
        await_frames 5 || fail "no frames"
        shot size-)sh" + name + R"sh(
        stop)sh";
    }
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const Case& c : cases)
        TestSupport::keepShot(temp / ("size-" + std::string(c.name) + ".png"), std::string("open_failure_") + c.name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const Case& c : cases) {
        const std::string texts = TestSupport::readBytes(temp / ("texts-" + std::string(c.name) + ".log"));
        EXPECT_EQ(texts.find("is damaged or not a supported image"), std::string::npos) << c.name << texts;
    }
}

}  // namespace
