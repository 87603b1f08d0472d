/*
 * Tests batch GIF processing in two ways: by running the program binary inside a temporary folder
 * and checking its exit code, its stderr text and the file it writes, and by calling
 * processBatchGif and BatchRunner::run directly with a BatchOptions and a BatchRunContext. Input
 * GIFs are built in memory with the TestGif builder, written into the folder, and the outputs are
 * parsed back with TestGif::walk or readGifFrames. Where gifsicle is installed, its --info report
 * cross-checks the delays and loop count. The fixture binds the assets directory hook to the
 * source tree's assets folder for each fixture test.
 */
#include "batch/batch_gif_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "batch/batch_run_context.h"
#include "batch/batch_runner.h"
#include "anim/gif_reader.h"
#include "platform/process_state.h"
#include "support/external_tool.h"
#include "support/gif_bytes.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using TestGif::GifLayout;
using TestGif::FrameSpec;
using TestSupport::TempFolder;

// Frames of 4 x 4 in colours of their own, with the given delays in
// hundredths; loopCount -1 plays once (no looping block).
std::vector<uint8_t> gifBytes(const std::vector<int>& delays, int loopCount, int width = 4, int height = 4) {
    GifLayout layout;
    layout.width = width;
    layout.height = height;
    layout.globalTable = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}};
    layout.loopCount = loopCount;
    for (size_t k = 0; k < delays.size(); ++k) {
        FrameSpec f;
        f.width = width;
        f.height = height;
        f.delay = delays[k];
        // The colour index is the row number plus the frame number, modulo 4. Frame 1, row 0 gets
        // index 1, so every frame's row colours are shifted by one from the frame before it and
        // consecutive frames never match.
        for (int i = 0; i < width * height; ++i) f.indices.push_back(uint8_t((i / width + k) % 4));
        layout.frames.push_back(f);
    }
    return TestGif::build(layout);
}

void writeGif(const fs::path& path, const std::vector<uint8_t>& bytes) {
    TestSupport::writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    const std::string text = TestSupport::readBytes(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<int> delaysOf(const TestGif::Walk& walk) {
    std::vector<int> delays;
    for (const TestGif::FrameBlock& frame : walk.frames) delays.push_back(frame.control.delay);
    return delays;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TestSupport::ProgramRun runGifBatchIn(const TempFolder& folder, const std::vector<std::string>& args) {
    // The working directory is the temp folder, so relative inputs and --out resolve inside it.
    // The data-dir variable points at user-data within the same folder for every run.
    return TestSupport::runProgram(QUORVEL_BINARY, args, folder.path(),
                                   {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}});
}

TEST(BatchGifCommand, KeepsDelaysAndLoopCountWhateverTheFormat) {
    TempFolder folder;
    writeGif(folder / "loop3.gif", gifBytes({10, 20, 30}, 3));
    // The options a GIF has no use for each say so.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--batch", "loop3.gif", "--out", "o"}, ""},
        {{"--batch", "loop3.gif", "--out", "p", "--format", "tim", "--layout", "unity", "--palette-file", "gpl"},
         "quorvel-mosaicor: --layout unity writes its import file only with --format png or indexed-png, so none "
         "was written.\nquorvel-mosaicor: --palette-file applies to still images only, so no palette file was "
         "written for GIF inputs.\n"},
    };
    for (const auto& [args, err] : cases) {
        // In both cases args[3] is the value that follows --out, so it names the output folder the
        // case checks.
        const std::string out = args[3];
        const TestSupport::ProgramRun run = runGifBatchIn(folder, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // An empty expected string means the plain run must print no warnings at all. The second
        // case expects one line for each option that has no effect on a GIF.
        EXPECT_EQ(run.err, err);
        const fs::path written = folder / out / "loop3_processed.gif";
        ASSERT_TRUE(fs::exists(written)) << run.out;
        // The directory must hold exactly one file: no palette file and no engine import file,
        // even though --layout unity and --palette-file were given.
        EXPECT_EQ(namesIn(folder / out), std::vector<std::string>{"loop3_processed.gif"})
            << "no palette file and no engine import file";

        const TestGif::Walk walk = TestGif::walk(readBytes(written));
        ASSERT_TRUE(walk.ok) << walk.error;
        // The delays are in hundredths of a second and must come back unchanged, whatever --format
        // was asked for.
        EXPECT_EQ(delaysOf(walk), (std::vector<int>{10, 20, 30}));
        EXPECT_TRUE(walk.hasLoop);
        EXPECT_EQ(walk.loopCount, 3);

        if (TestSupport::toolAvailable("gifsicle")) {
            std::string info;
            // The path is single-quoted for the shell, and 2>&1 folds gifsicle's stderr into the
            // captured text.
            EXPECT_EQ(TestSupport::runCommand("gifsicle --info '" + written.string() + "' 2>&1", &info), 0);
            EXPECT_NE(info.find("3 images"), std::string::npos) << info;
            EXPECT_NE(info.find("loop count 3"), std::string::npos) << info;
            // A delay of 10 hundredths shows up as 0.10s in gifsicle's report.
            EXPECT_NE(info.find("delay 0.10s"), std::string::npos) << info;
            EXPECT_NE(info.find("delay 0.20s"), std::string::npos) << info;
            EXPECT_NE(info.find("delay 0.30s"), std::string::npos) << info;
        }
    }
}

TEST(BatchGifCommand, PlayOnceWritesNoLoopBlock) {
    TempFolder folder;
    writeGif(folder / "once.gif", gifBytes({5, 5}, -1));
    const TestSupport::ProgramRun run = runGifBatchIn(folder, {"--batch", "once.gif", "--out", "o"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const TestGif::Walk walk = TestGif::walk(readBytes(folder / "o" / "once_processed.gif"));
    ASSERT_TRUE(walk.ok) << walk.error;
    EXPECT_FALSE(walk.hasLoop);
    EXPECT_EQ(walk.frames.size(), 2u);

    if (TestSupport::toolAvailable("gifsicle")) {
        std::string info;
        TestSupport::runCommand("gifsicle --info '" + (folder / "o" / "once_processed.gif").string() + "' 2>&1", &info);
        // The report must not mention a loop anywhere, since the input had no looping block.
        EXPECT_EQ(info.find("loop"), std::string::npos) << info;
    }
}

TEST(BatchGifCommand, ADamagedGifIsNotedAndStillWritten) {
    TempFolder folder;
    std::vector<uint8_t> bytes = gifBytes({10, 10, 10}, 0);
    const TestGif::Layout layout = TestGif::layoutOf(bytes);
    // layoutOf gives the byte offset where each frame's image data starts. Keeping only 3 bytes
    // past the third frame's start leaves two whole frames, which matches the expected "Frames
    // read: 2" message and the two-frame output.
    bytes.resize(layout.dataStarts.back() + 3);  // the last frame's data is cut off
    writeGif(folder / "x.gif", bytes);
    const TestSupport::ProgramRun run = runGifBatchIn(folder, {"--batch", "x.gif", "--out", "o"});
    // A damaged input still exits with 0, because the frames that were read are written out.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "x.gif: The GIF is damaged. Frames read: 2.\n");
    const TestGif::Walk walk = TestGif::walk(readBytes(folder / "o" / "x_processed.gif"));
    ASSERT_TRUE(walk.ok) << walk.error;
    EXPECT_EQ(walk.frames.size(), 2u);
}

class BatchGifJobTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the assets hook is in place before the folder,
    // options and context are made.
    ProcessState::Scoped<fs::path> assets{&ProcessState::TestHooks::assetsDir, fs::path(QUORVEL_SOURCE_DIR) / "assets"};
    std::string path(const std::string& name) const { return (folder / name).string(); }

    TempFolder folder;
    BatchOptions options;
    BatchRunContext context;
};

TEST_F(BatchGifJobTest, Failures) {
    writeGif(folder / "ok.gif", gifBytes({10, 10}, 0));
    // The text starts with a GIF signature but has nothing valid after it.
    TestSupport::writeBytes(folder / "junk.gif", "GIF89a but not really");
    fs::create_directory(folder / "dir.gif");
    // This GIF is 3000 × 1. With pixelSize 1 and scale 8, the case expects the encode-failure
    // message.
    writeGif(folder / "wide.gif", gifBytes({10, 10}, 0, 3000, 1));
    struct Case {
        const char* input;
        std::string output;
        int pixelSize;
        int scale;
        const char* message;
    };
    const Case cases[] = {
        {"missing.gif", path("a.gif"), 0, 1, "File not found."},
        {"dir.gif", path("a.gif"), 0, 1, "File not found."},
        {"junk.gif", path("a.gif"), 0, 1, "That file is damaged or not a GIF."},
        {"wide.gif", path("a.gif"), 1, 8, "The GIF could not be encoded. Lower --scale."},
        {"ok.gif", path("no/such/folder/a.gif"), 0, 1, "The file could not be written. Check the folder."},
    };
    for (const Case& c : cases) {
        options.pixelSize = c.pixelSize;
        options.exportOptions.scale = c.scale;
        // processBatchGif returns a message for the user, and an empty string on success.
        EXPECT_EQ(processBatchGif(path(c.input), c.output, options, context), c.message) << c.input;
    }
    // None of the failing cases may leave a.gif behind in the folder.
    EXPECT_FALSE(fs::exists(folder / "a.gif"));
}

TEST_F(BatchGifJobTest, FramesAreProcessedWithTheRunsSettingsAndPalette) {
    // An 8 × 4 input with pixelSize 2 becomes 4 × 2 cells. Because the palette holds only black
    // and white, every output pixel must be grey with a value of 0 or 255.
    writeGif(folder / "anim.gif", gifBytes({10, 20}, 0, 8, 4));
    TestSupport::writeBytes(folder / "bw.hex", "000000\nffffff\n");
    options.inputs = {path("anim.gif")};
    options.out = path("o");
    options.pixelSize = 2;
    options.palette = path("bw.hex");

    // saved counts the files written. On failure, the message shows the first per-file error, or
    // the run-level error if there is none.
    const BatchRunner::Result native = BatchRunner::run(options, {}, nullptr);
    ASSERT_EQ(native.saved, 1) << (native.errors.empty() ? native.error : native.errors[0]);
    std::vector<uint8_t> bytes = readBytes(folder / "o" / "anim_processed.gif");
    const GifLoadResult cells = readGifFrames(bytes.data(), bytes.size(), nullptr, nullptr);
    ASSERT_TRUE(cells.source) << cells.error;
    EXPECT_EQ(cells.source->width, 4);
    EXPECT_EQ(cells.source->height, 2);
    for (const AnimationFrame& frame : cells.source->frames) {
        const auto* px = static_cast<const Color*>(frame.image.data);
        // 8 is the 4 × 2 pixels of each cell-sized frame.
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(px[i].r == px[i].g && px[i].g == px[i].b) << "grey " << int(px[i].r);
            EXPECT_TRUE(px[i].r == 0 || px[i].r == 255) << int(px[i].r);
        }
    }

    options.exportOptions.size = ExportSize::Source;  // source size
    options.exportOptions.scale = 2;
    const BatchRunner::Result source = BatchRunner::run(options, {}, nullptr);
    ASSERT_EQ(source.saved, 1);
    bytes = readBytes(folder / "o" / "anim_processed.gif");
    const GifLoadResult full = readGifFrames(bytes.data(), bytes.size(), nullptr, nullptr);
    ASSERT_TRUE(full.source);
    // Source size with scale 2 turns the 8 × 4 source into 16 × 8.
    EXPECT_EQ(full.source->width, 16);
    EXPECT_EQ(full.source->height, 8);
    // The second frame's delay of 20 hundredths reads back as 200 ms.
    EXPECT_EQ(full.source->frames[1].delayMs, 200);
}

}  // namespace

// The decoded frames and the rendered ones are held together: a GIF within
// the frame memory limit by itself could take twice that once rendered, and
// a canvas too large to render was decoded whole before being refused. Both
// are refused from the header now, before any frame is decoded.
TEST_F(BatchGifJobTest, FramesTooLargeOnceRenderedAreRefusedBeforeDecoding) {
    // Frames of one pixel on a large canvas: tiny files, large canvases.
    const auto dots = [](int width, int height, int frames) {
        GifLayout layout;
        layout.width = width;
        layout.height = height;
        layout.globalTable = {{200, 30, 30}, {30, 200, 30}};
        for (int k = 0; k < frames; ++k) {
            FrameSpec f;
            // Each frame is one pixel that steps across the canvas. The file stays tiny while the
            // canvas it describes is large.
            f.left = k % width;
            f.width = 1;
            f.height = 1;
            f.indices = {uint8_t(k % 2)};
            layout.frames.push_back(f);
        }
        return TestGif::build(layout);
    };
    // The 2000 MiB in the message matches two copies of 2000 frames of 362 × 362 pixels at four
    // bytes a pixel: about 1999.6 MiB, rounded up, which is over the 1024 MiB limit.
    writeGif(folder / "many.gif", dots(362, 362, 2000));
    // 8192 × 8192 is about 67 million pixels. Under export size 0 that is refused against the 32
    // MP per-frame limit; under export size 1 the case expects the memory total message instead.
    writeGif(folder / "huge.gif", dots(8192, 8192, 4));
    // 64 × 64 over 40 frames stays well inside both limits, so this case expects success.
    writeGif(folder / "fine.gif", dots(64, 64, 40));
    struct Case {
        const char* input;
        int exportSize;
        const char* message;
    };
    const Case cases[] = {
        {"many.gif", 0, "The frames need 2000 MiB. The limit is 1024 MiB."},
        {"huge.gif", 0, "Each frame is too large to animate. The limit is 32 MP. Raise the pixel size."},
        {"huge.gif", 1, "The frames need 1025 MiB. The limit is 1024 MiB."},
        {"fine.gif", 0, ""},
    };
    for (const Case& c : cases) {
        options.exportOptions.size = ExportSize(c.exportSize);
        EXPECT_EQ(processBatchGif(path(c.input), path("out.gif"), options, context), c.message)
            << c.input << " " << c.exportSize;
    }
}
