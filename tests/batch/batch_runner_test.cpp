/*
 * Tests BatchRunner::run and its helpers by running whole batches over PNG, JPEG and GIF files
 * written into a temporary folder. They check the Result's counts, outputs, written side files,
 * per-input errors, run-level error and warnings, and the Progress records passed to the callback.
 * BatchRunnerTest points the assets hook at the source tree's assets folder and gives each test a
 * fresh TempFolder. AtlasOverAnEarlierOne starts with an atlas from an earlier run already in the
 * output folder. Faults are injected through TestSupport::FailingWrites and a SafeFileFaults hook,
 * and the run helpers are also called directly.
 */
#include "batch/batch_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "batch/batch_run_context.h"
#include "io/safe_file.h"
#include "palettes/preset.h"
#include "platform/process_state.h"
#include "support/batch_fixtures.h"
#include "support/ended_process.h"
#include "support/failing_writes.h"
#include "support/gif_bytes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::TempFolder;
using Paths = std::vector<std::string>;

// Four RGBA colours for the striped test images. The second test shows a stripes image saving as
// Indexed PNG with no palette or colour limit, which a sample image cannot do.
const std::vector<Color> runnerColours = {{200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {240, 240, 240, 255}};

// Runs with every progress record kept.
struct Recorder {
    // Progress records in the order the callback received them, so tests can check both their
    // order and their fields.
    std::vector<BatchRunner::Progress> calls;
    // A null cancel means the run has no cancel flag. A Recorder can be reused, but calls then
    // keeps growing across runs.
    BatchRunner::Result run(const BatchOptions& options, const std::atomic<bool>* cancel = nullptr) {
        return BatchRunner::run(options, [this](const BatchRunner::Progress& p) { calls.push_back(p); }, cancel);
    }
};

class BatchRunnerTest : public ::testing::Test {
protected:
    // Points the assets hook at the source tree's assets folder for the fixture's lifetime, so
    // built-in palettes such as PICO-8 and the blue-noise image can be found. A test narrows it by
    // holding its own Scoped for a shorter span.
    ProcessState::Scoped<fs::path> assets{&ProcessState::TestHooks::assetsDir, fs::path(QUORVEL_SOURCE_DIR) / "assets"};

    // A fresh folder for each test, so outputs from one test never reach another.
    TempFolder folder;
    // Joins a name onto the test folder. The expected messages are built with the same joins, so
    // they match the runner's paths character for character.
    std::string path(const std::string& name) const { return (folder / name).string(); }
};

// Each case breaks several options at once; only the first check in the runner's order may report.
// The first case clears the inputs, clears the output folder and sets scale 3, yet expects only
// "No input files.". So inputs are checked before the output folder, the output folder before the
// scale, and so on down the list.
TEST_F(BatchRunnerTest, RunErrorsComeInTheirOrderBeforeAnyInput) {
    TestSupport::writeStripesPng(folder / "a.png", 8, 8, runnerColours);
    fs::create_directory(folder / "empty");
    TestSupport::writeBytes(folder / "file", "x");
    fs::create_directory(folder / "assets-without-palettes");
    struct Case {
        std::function<void(BatchOptions&)> set;
        std::string error;
        // An empty value keeps the fixture's assets folder.
        std::string assets = {};  // the program's assets folder, when not the usual one
    };
    // In order, the cases check: inputs, output folder, scale, creating the folder, the recipe,
    // reading the palette file, finding the palette name, the assets folder, images in the
    // folders, models in the folders, and the atlas format.
    const std::vector<Case> cases = {
        {[](BatchOptions& o) { o.inputs.clear(); o.out.clear(); o.exportOptions.scale = 3; }, "No input files."},
        {[](BatchOptions& o) { o.out.clear(); o.exportOptions.scale = 3; }, "No output folder."},
        {[](BatchOptions& o) { o.exportOptions.scale = 3; o.recipe = "missing.json"; }, "Scale must be 1, 2, 4 or 8."},
        {[&](BatchOptions& o) { o.out = path("file/o"); o.recipe = "missing.json"; },
         "Could not create the output folder: " + path("file/o")},
        {[&](BatchOptions& o) { o.recipe = path("missing.json"); o.palette = "nothing"; },
         "Could not read the recipe: " + path("missing.json")},
        {[&](BatchOptions& o) { o.palette = path("file"); }, "Could not read the palette: " + path("file")},
        {[&](BatchOptions& o) { o.palette = "nothing"; o.inputs = {path("empty")}; },
         "No palette with that name or file: nothing"},
        // A program copied without its assets folder says so.
        {[](BatchOptions& o) { o.palette = "PICO-8"; },
         "No palette with that name or file: PICO-8. The assets folder is missing: " + path("no-assets"),
         path("no-assets")},
        {[](BatchOptions& o) { o.palette = "PICO-8"; },
         "No palette with that name or file: PICO-8. The built-in palettes are missing: " +
             path("assets-without-palettes/palettes"),
         path("assets-without-palettes")},
        {[&](BatchOptions& o) {
             // The only input folder is empty, so "No images" is reported even though a TIM atlas
             // is also asked for.
             o.inputs = {path("empty")};
             o.exportOptions.format = ExportFormat::Tim;
             o.atlas = "s";
         },
         "No images in the input folders."},
        {[&](BatchOptions& o) { o.glb = true; o.inputs = {path("empty")}; }, "No models in the input folders."},
        {[](BatchOptions& o) {
             // With a.png present, the same TIM atlas now fails on its format.
             o.exportOptions.format = ExportFormat::Tim;
             o.atlas = "s";
         },
         "An atlas is PNG or Indexed PNG."},
    };
    // Every case starts from a valid base of one real image and one output folder, then applies
    // its own change.
    for (const Case& c : cases) {
        BatchOptions options;
        options.inputs = {path("a.png")};
        options.out = path("out");
        c.set(options);
        // Stays empty unless the case names another assets folder. It is destroyed at the end of
        // the iteration, so the next case gets the fixture's folder again.
        std::optional<ProcessState::Scoped<fs::path>> elsewhere;
        if (!c.assets.empty()) elsewhere.emplace(&ProcessState::TestHooks::assetsDir, fs::path(c.assets));
        Recorder recorder;
        const BatchRunner::Result result = recorder.run(options);
        EXPECT_EQ(result.error, c.error);
        // Every check runs before any input is touched, so no progress is reported and nothing
        // counts as saved or failed.
        EXPECT_TRUE(recorder.calls.empty()) << c.error;
        EXPECT_EQ(result.saved + result.failed, 0) << c.error;
    }
    // None of the refused runs wrote the image.
    EXPECT_FALSE(fs::exists(folder / "out" / "a_processed.png"));
}

// Expands the folder "in" into its three files and adds a path that does not exist.
TEST_F(BatchRunnerTest, EachInputIsReportedAndFailuresDoNotStopTheRun) {
    fs::create_directory(folder / "in");
    TestSupport::writeStripesPng(folder / "in" / "a.png", 16, 16, runnerColours);
    TestSupport::writeSamplePng(folder / "in" / "B.png", 40, 40);
    TestSupport::writeBytes(folder / "in" / "c.png", "broken");
    BatchOptions options;
    // The inputs count as four: three from the folder and one missing file. Only a.png can be
    // saved: B.png has too many colours for Indexed PNG with no palette, c.png is not an image,
    // and missing.png is absent.
    options.inputs = {path("in"), path("missing.png")};
    options.out = path("out");
    options.exportOptions.format = ExportFormat::IndexedPng;
    options.exportOptions.paletteFile = PaletteFileKind::Hex;
    options.exportOptions.profile = EngineLayoutId::Godot;
    Recorder recorder;
    const BatchRunner::Result result = recorder.run(options);

    // Failures of single inputs go in errors, not in the run-level error, and the run goes on past
    // them.
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.saved, 1);
    EXPECT_EQ(result.failed, 3);
    EXPECT_FALSE(result.canceled);
    // Godot's textures go to art/textures, as Export All puts them.
    const std::string textures = path("out") + "/art/textures";
    EXPECT_EQ(result.outputs, (Paths{textures + "/a_processed.png"}));
    // The side files are the Hex palette and Godot's .import file, next to the texture, in that
    // order.
    EXPECT_EQ(result.writtenFiles, (Paths{textures + "/a_processed.hex", textures + "/a_processed.png.import"}));
    // Errors come in the order the inputs were processed: the folder's files, then the missing
    // path.
    EXPECT_EQ(result.errors,
              (Paths{path("in/B.png") + ": More than 256 colors. Turn on a palette or a color limit.",
                     path("in/c.png") + ": Could not read the image.", path("missing.png") + ": File not found."}));
    for (const std::string& file : result.writtenFiles) EXPECT_TRUE(fs::exists(file)) << file;

    // One record per input, failed ones included. B.png comes before a.png because an upper-case B
    // sorts before a lower-case a in byte order.
    ASSERT_EQ(recorder.calls.size(), 4u);
    EXPECT_EQ(recorder.calls[0].input, path("in/B.png"));
    // A failed input's record has no output.
    EXPECT_EQ(recorder.calls[0].output, "");
    EXPECT_EQ(recorder.calls[1].input, path("in/a.png"));
    EXPECT_EQ(recorder.calls[1].output, textures + "/a_processed.png");
    EXPECT_EQ(recorder.calls[1].error, "");
    // Every record carries its zero-based position and the total of four, so a caller can show "n
    // of 4".
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.calls[size_t(i)].index, i);
        EXPECT_EQ(recorder.calls[size_t(i)].count, 4);
    }
}

// A write that failed for lack of space says the disk is full, for a still
// image and for a GIF; any other failed write keeps its advice.
TEST_F(BatchRunnerTest, AFullDiskIsNamedAndOtherFailedWritesKeepTheirMessage) {
    // One still image and one GIF, to cover both write paths.
    TestSupport::writeBlackGreyPng(folder / "grey scan.png", 16, 16);
    // A 2x2 GIF with a two-colour global table and two frames that differ only in the last pixel's
    // index, each with a delay of 10.
    TestGif::GifLayout gif;
    gif.width = gif.height = 2;
    gif.globalTable = {{200, 30, 30}, {30, 30, 200}};
    for (int k = 0; k < 2; ++k)
        gif.frames.push_back(TestGif::FrameSpec{.width = 2, .height = 2, .indices = {0, 1, 1, uint8_t(k)}, .delay = 10});
    const std::vector<uint8_t> gifBytes = TestGif::build(gif);
    TestSupport::writeBytes(folder / "two frames.gif", std::string(gifBytes.begin(), gifBytes.end()));
    struct Case {
        SafeFileFaults::Step failing;
        std::string message;
    };
    // A failure at the Write step names a full disk. A failure at the Replace step, where the
    // finished file is put in place, keeps the advice to check the folder.
    for (const Case& c : {Case{SafeFileFaults::Step::Write, "The file could not be written: the disk is full."},
                          Case{SafeFileFaults::Step::Replace, "The file could not be written. Check the folder."}}) {
        SCOPED_TRACE(c.message);
        // The fault lasts only for this iteration, while the object is in scope.
        const TestSupport::FailingWrites fault(c.failing);
        BatchOptions options;
        options.inputs = {path("grey scan.png"), path("two frames.gif")};
        options.out = path("out");
        // An empty callback and no cancel flag: this test reads only the Result.
        const BatchRunner::Result result = BatchRunner::run(options, {}, nullptr);
        // Both inputs fail with the same message, each on its own line.
        EXPECT_EQ(result.saved, 0);
        EXPECT_EQ(result.errors,
                  (Paths{path("grey scan.png") + ": " + c.message, path("two frames.gif") + ": " + c.message}));
    }
}

// Each file of a run that fails is named in its message, a full disk
// included: the atlas's sheet, JSON, palette and import files, and an
// image's side files; only the image a message is about goes unnamed, and
// the sheet where the message has no cause to state. An atlas that failed is
// claimed by no input's line.
TEST_F(BatchRunnerTest, AFailedSideFileIsNamedForTheAtlasAndTheImages) {
    TestSupport::writeBlackGreyPng(folder / "grey scan.png", 16, 16);
    struct Case {
        const char* atlas;
        const char* failingFile;  // a part of the name of the one file whose write fails
        SafeFileFaults::Step failing;
        std::string message;
    };
    const Case cases[] = {
        {"sheet", "sheet", SafeFileFaults::Step::Write, "sheet.png could not be written: the disk is full."},
        {"sheet", "sheet", SafeFileFaults::Step::Replace, "The atlas could not be written. Check the folder."},
        {"sheet", "sheet.json", SafeFileFaults::Step::Write, "sheet.json could not be written: the disk is full."},
        {"sheet", "sheet.json", SafeFileFaults::Step::Replace, "sheet.json could not be written. Check the folder."},
        {"sheet", "sheet.gpl", SafeFileFaults::Step::Write, "sheet.gpl could not be written: the disk is full."},
        {"sheet", "sheet.gpl", SafeFileFaults::Step::Replace, "The palette file sheet.gpl could not be written."},
        {"sheet", ".meta", SafeFileFaults::Step::Write, "sheet.png.meta could not be written: the disk is full."},
        {"sheet", ".meta", SafeFileFaults::Step::Replace, "The engine import file sheet.png.meta could not be written."},
        {"", ".gpl", SafeFileFaults::Step::Write, "grey_scan_processed.gpl could not be written: the disk is full."},
        {"", ".gpl", SafeFileFaults::Step::Replace, "The palette file grey_scan_processed.gpl could not be written."},
        {"", ".meta", SafeFileFaults::Step::Write,
         "grey_scan_processed.png.meta could not be written: the disk is full."},
        {"", ".meta", SafeFileFaults::Step::Replace,
         "The engine import file grey_scan_processed.png.meta could not be written."},
    };
    for (const Case& c : cases) {
        // The trace names the atlas, the failing file and the message, so a failed expectation
        // shows which case it came from.
        SCOPED_TRACE(std::string(c.atlas) + c.failingFile + ": " + c.message);
        // Only the writes whose file name contains failingFile are made to fail; every other file
        // writes normally.
        const TestSupport::FailingWrites fault(c.failing, c.failingFile);
        BatchOptions options;
        options.inputs = {path("grey scan.png")};
        options.out = path("out");
        options.atlas = c.atlas;
        options.exportOptions.profile = EngineLayoutId::Unity;
        options.exportOptions.format = ExportFormat::IndexedPng;
        options.exportOptions.paletteFile = PaletteFileKind::Gpl;
        Recorder recorder;
        const BatchRunner::Result result = recorder.run(options);
        // With an atlas, a failed file is the run's error, not an input's. Without one, it is the
        // single input's error, prefixed with its path.
        if (*c.atlas) EXPECT_EQ(result.error, c.message);
        else EXPECT_EQ(result.errors, (Paths{path("grey scan.png") + ": " + c.message}));
        // After any of these failures, no progress record claims an output: not the atlas, and not
        // the image whose side file failed.
        for (const BatchRunner::Progress& call : recorder.calls) EXPECT_EQ(call.output, "");
    }
}

// A run over an earlier atlas: "sheet.png" and "sheet.json" from a run on
// other pictures, in the output folder.
class AtlasOverAnEarlierOne : public BatchRunnerTest {
protected:
    // Builds the earlier atlas from old.png alone and keeps its bytes, so later runs on other
    // pictures can be compared against them byte for byte.
    void SetUp() override {
        TestSupport::writeStripesPng(folder / "old.png", 24, 12, runnerColours);
        TestSupport::writeBlackGreyPng(folder / "grey scan.png", 16, 16);
        TestSupport::writeSampleJpg(folder / "photo.jpg", 20, 12);
        BatchOptions earlier = options({path("old.png")});
        // An ASSERT in SetUp stops the test before its body runs if the earlier atlas could not be
        // made.
        ASSERT_EQ(Recorder().run(earlier).error, "");
        oldSheet = TestSupport::readBytes(folder / "out" / "sheet.png");
        oldJson = TestSupport::readBytes(folder / "out" / "sheet.json");
    }

    // The default format and no palette file make an atlas run write only sheet.png and
    // sheet.json. The check below relies on that.
    BatchOptions options(Paths inputs) const {
        BatchOptions o;
        o.inputs = std::move(inputs);
        o.out = path("out");
        o.atlas = "sheet";
        o.pixelSize = 2;
        return o;
    }

    // The folder holds the earlier pair as it was, and nothing else.
    void expectTheEarlierPair() const {
        EXPECT_EQ(TestSupport::readBytes(folder / "out" / "sheet.png"), oldSheet);
        EXPECT_EQ(TestSupport::readBytes(folder / "out" / "sheet.json"), oldJson);
        Paths entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "out"))
            entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (Paths{"sheet.json", "sheet.png"}));
    }

    std::string oldSheet;
    std::string oldJson;
};

// The new sheet used to replace the old one before its JSON was written, so a
// JSON that failed left the new sheet beside the old JSON, whose rectangles
// describe the old sheet.
TEST_F(AtlasOverAnEarlierOne, AFailedSheetOrJsonKeepsTheEarlierPair) {
    struct Case {
        const char* failingFile;
        SafeFileFaults::Step step;
        std::string message;
    };
    // Failures at Write, Sync and Replace, for both the sheet and its JSON. In each case the
    // folder must still hold the earlier pair.
    const Case cases[] = {
        {"sheet.png", SafeFileFaults::Step::Write, "sheet.png could not be written: the disk is full."},
        {"sheet.png", SafeFileFaults::Step::Replace, "The atlas could not be written. Check the folder."},
        {"sheet.json", SafeFileFaults::Step::Write, "sheet.json could not be written: the disk is full."},
        {"sheet.json", SafeFileFaults::Step::Sync, "sheet.json could not be written. Check the folder."},
        {"sheet.json", SafeFileFaults::Step::Replace, "sheet.json could not be written. Check the folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failingFile) + ": " + c.message);
        // The fault hits only files whose names contain the case's name.
        const TestSupport::FailingWrites fault(c.step, c.failingFile);
        // The new pictures differ from old.png, so a replaced file would show up as changed bytes.
        const BatchRunner::Result result = Recorder().run(options({path("grey scan.png"), path("photo.jpg")}));
        EXPECT_EQ(result.error, c.message);
        expectTheEarlierPair();
    }
}

// A kill leaves the folder as the write was at that moment: at every step of
// either temporary file, the earlier pair is still the one on disk. (The new
// sheet used to be in place while the JSON's temporary file was written.)
TEST_F(AtlasOverAnEarlierOne, AKillAtEitherTemporaryFileLeavesTheEarlierPair) {
    std::set<std::string> seen;
    {
        // The hook sees every step of every safe-file write while it is installed. It returns
        // false in every call and the run is expected to succeed, so it only observes.
        const ProcessState::Scoped<SafeFileFaults::Hook> watch(
            &SafeFileFaults::setHook, SafeFileFaults::Hook([&](SafeFileFaults::Step step, const fs::path& file) {
                const std::string name = file.filename().string();
                // Replace steps are skipped, as are files not named sheet.*, so the check runs
                // only at the steps on the two atlas files' temporary files.
                if (step == SafeFileFaults::Step::Replace || !name.starts_with("sheet.")) return false;
                // Cuts the ".tmp-" part to get the target file's name. A name without it is kept
                // whole, since find then returns npos and substr takes the rest.
                seen.insert(name.substr(0, name.find(".tmp-")));
                const bool earlierPair = TestSupport::readBytes(folder / "out" / "sheet.png") == oldSheet &&
                                         TestSupport::readBytes(folder / "out" / "sheet.json") == oldJson;
                // Reading both files at every step shows that neither was replaced while either
                // temporary file was still being written.
                EXPECT_TRUE(earlierPair) << "at step " << int(step) << " of " << name;
                return false;
            }));
        const BatchRunner::Result result = Recorder().run(options({path("grey scan.png"), path("photo.jpg")}));
        ASSERT_EQ(result.error, "");
    }
    // Both temporary files were seen, so the check ran for each of them, not just one.
    EXPECT_EQ(seen, (std::set<std::string>{"sheet.json", "sheet.png"}));
    // Once the run is done, both files do hold the new atlas.
    EXPECT_NE(TestSupport::readBytes(folder / "out" / "sheet.png"), oldSheet);
    EXPECT_NE(TestSupport::readBytes(folder / "out" / "sheet.json"), oldJson);
}

// Killed runs left temporary files in the output folder, of files this run
// does not write again: the run removes those whose process is gone.
TEST_F(BatchRunnerTest, TheRunSweepsItsOutputFolderOfKilledRunsLeftovers) {
    TestSupport::writeStripesPng(folder / "a.png", 8, 8, runnerColours);
    fs::create_directory(folder / "out");
    // The id of a process that has ended, so leftovers carrying it count as stale. This test's own
    // id stands for a writer still running.
    const std::string gone = TestSupport::endedProcessId();
    const std::string self = std::to_string(::getpid());
    // Leftover names follow "<target>.tmp-<process id>-<number>", including one with no target
    // before ".tmp". The bool says whether the run should remove the file.
    const std::vector<std::pair<std::string, bool>> leftovers = {
        {"old picture.png.tmp-" + gone + "-4", true},
        {".quorvel.tmp-" + gone + "-5", true},
        {"old picture.png.tmp-" + self + "-70000", false},  // a writer still running
    };
    for (const auto& [name, stale] : leftovers) TestSupport::writeBytes(folder / "out" / name, "partial");
    BatchOptions options;
    options.inputs = {path("a.png")};
    options.out = path("out");
    // A normal one-image run, which also sweeps the output folder.
    ASSERT_EQ(Recorder().run(options).error, "");
    // Stale files are removed and a live writer's file is kept, even though the run never writes
    // those targets itself.
    for (const auto& [name, stale] : leftovers) EXPECT_EQ(fs::exists(folder / "out" / name), !stale) << name;
}

// Input and output are the same folder and the suffix is empty, so every output name equals its
// input's name apart from the extension.
TEST_F(BatchRunnerTest, AnEmptySuffixIntoTheInputFolderRefusesToReplaceInputs) {
    TestSupport::writeStripesPng(folder / "a.png", 8, 8, runnerColours);
    TestSupport::writeSampleJpg(folder / "c.jpg", 8, 8);
    const std::string before = TestSupport::readBytes(folder / "a.png");
    BatchOptions options;
    options.inputs = {folder.path().string()};
    options.out = folder.path().string();
    options.suffix = "";
    Recorder recorder;
    const BatchRunner::Result result = recorder.run(options);
    // a.png would write over itself and is refused. c.jpg becomes c.png, a new file, and is saved.
    EXPECT_EQ(result.saved, 1);
    EXPECT_EQ(result.errors, (Paths{folder.path().string() + "/a.png: The output would replace this file. Change the "
                                                              "suffix or the output folder."}));
    // The refused input is left byte for byte as it was.
    EXPECT_EQ(TestSupport::readBytes(folder / "a.png"), before);
    EXPECT_TRUE(fs::exists(folder / "c.png"));
}

// Inputs are read ahead of their turn, but never one that an earlier input
// writes: it must be read as that input left it.
TEST_F(BatchRunnerTest, AnInputWrittenEarlierInTheRunIsReadAfterItWasWritten) {
    // o/a_processed.png is both the first input's output and the second input.
    fs::create_directory(folder / "o");
    TestSupport::writeSamplePng(folder / "a.png", 32, 32);
    TestSupport::writeSamplePng(folder / "o" / "a_processed.png", 64, 64);  // left by an earlier run
    BatchOptions options;
    // With pixel size 4, the first a.png writes o/a_processed.png at 32/4 = 8 pixels wide. The
    // second input then writes a_processed_processed.png at 8/4 = 2 wide. Had it been read before
    // the first wrote it, the old 64-pixel file would give 16.
    options.inputs = {path("a.png"), path("o/a_processed.png"), path("a.png")};
    options.out = path("o");
    options.pixelSize = 4;
    const BatchRunner::Result result = BatchRunner::run(options, {}, nullptr);
    // All three are saved; the third a.png writes a_processed.png again. On failure the message
    // shows the first error.
    ASSERT_EQ(result.saved, 3) << (result.errors.empty() ? "" : result.errors[0]);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FileData::load(path("o/a_processed_processed.png"), bytes));
    EXPECT_EQ(TestSupport::decodePng(bytes).width, 2u);
}

TEST_F(BatchRunnerTest, ACancelBeforeTheRunProcessesNothing) {
    TestSupport::writeStripesPng(folder / "a.png", 8, 8, runnerColours);
    BatchOptions options;
    options.inputs = {path("a.png")};
    options.out = path("out");
    // The flag is set before the run starts, so the run must check it before its first input.
    const std::atomic<bool> cancel{true};
    Recorder recorder;
    const BatchRunner::Result result = recorder.run(options, &cancel);
    EXPECT_TRUE(result.canceled);
    EXPECT_EQ(result.saved, 0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(fs::exists(folder / "out" / "a_processed.png"));
}

TEST_F(BatchRunnerTest, AnAtlasHoldsTheImagesThatWorked) {
    TestSupport::writeStripesPng(folder / "a.png", 16, 8, runnerColours);
    TestSupport::writeStripesPng(folder / "b.png", 8, 16, runnerColours);
    // Only a GIF header, with no image data. Its error shows GIFs are turned away from an atlas
    // before they are decoded.
    TestSupport::writeBytes(folder / "anim.gif", "GIF89a");
    BatchOptions options;
    options.inputs = {path("a.png"), path("anim.gif"), path("b.png")};
    options.out = path("out");
    options.atlas = "sheet";
    // Pixel size 2 halves each image, so a's 16x8 becomes an 8x4 frame and b's 8x16 becomes 4x8.
    options.pixelSize = 2;
    options.exportOptions.format = ExportFormat::IndexedPng;
    options.exportOptions.paletteFile = PaletteFileKind::Gpl;
    options.exportOptions.profile = EngineLayoutId::Unity;
    Recorder recorder;
    const BatchRunner::Result result = recorder.run(options);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.saved, 2);
    // The GIF's error counts as one input's failure; the atlas is still built from a.png and
    // b.png.
    EXPECT_EQ(result.errors, (Paths{path("anim.gif") + ": A GIF cannot go in an atlas. Run it without --atlas."}));
    const std::string png = path("out") + "/sheet.png";
    // The atlas sheet is the run's only output; the JSON, the GPL palette and Unity's .meta file
    // count as written side files.
    EXPECT_EQ(result.outputs, (Paths{png}));
    EXPECT_EQ(result.writtenFiles, (Paths{path("out") + "/sheet.json", path("out") + "/sheet.gpl", png + ".meta"}));
    for (const std::string& file : result.writtenFiles) EXPECT_TRUE(fs::exists(file)) << file;
    // Each input once as it is processed; those placed in the atlas once
    // more, with its path, after it was written.
    ASSERT_EQ(recorder.calls.size(), 5u);
    // The first three records, one per input in order, carry no output because the atlas is not
    // yet written.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.calls[i].index, int(i));
        EXPECT_EQ(recorder.calls[i].output, "");
    }
    // The records after the atlas keep each placed input's original index, so a.png is 0 again.
    // The skipped GIF gets no second record.
    EXPECT_EQ(recorder.calls[3].input, path("a.png"));
    EXPECT_EQ(recorder.calls[3].index, 0);
    EXPECT_EQ(recorder.calls[4].input, path("b.png"));
    for (size_t i = 3; i < 5; ++i) EXPECT_EQ(recorder.calls[i].output, png);
    // Planning gives the same files as the run: the sheet first, then its side files.
    EXPECT_EQ(plannedBatchOutputs(options), (Paths{png, path("out") + "/sheet.json", path("out") + "/sheet.gpl",
                                                   png + ".meta"}));

    std::string jsonText;
    ASSERT_TRUE(readTextFile(path("out") + "/sheet.json", jsonText));
    const nlohmann::json json = nlohmann::json::parse(jsonText);
    // Frames are keyed by the input's name without its extension, with sizes after the pixel-size
    // division.
    EXPECT_EQ(json["frames"]["a"]["frame"]["w"], 8);
    EXPECT_EQ(json["frames"]["b"]["frame"]["h"], 8);
    EXPECT_FALSE(json["frames"].contains("anim"));

    // When every input fails there is no atlas and no run error.
    options.inputs = {path("anim.gif")};
    // A fresh atlas name, so any sheet found must come from this run.
    options.atlas = "none";
    // The Recorder is reused, so its calls now hold both runs' records; they are not checked here.
    const BatchRunner::Result failed = recorder.run(options);
    // With no image left for the atlas, the run writes nothing and has no run error; the GIF's
    // failure is only counted.
    EXPECT_EQ(failed.error, "");
    EXPECT_EQ(failed.failed, 1);
    EXPECT_FALSE(fs::exists(folder / "out" / "none.png"));
}

TEST_F(BatchRunnerTest, PlannedOutputsListMainFilesThenSideFiles) {
    // The contents are not images. Planning works from names alone and does not read the files.
    TestSupport::writeBytes(folder / "a.png", "x");
    TestSupport::writeBytes(folder / "b.gif", "x");
    BatchOptions options;
    options.inputs = {folder.path().string()};
    options.out = "o";
    // The GIF keeps its .gif output even with TIM chosen, and gets no palette file; only a.png's
    // TIM has a .pal.
    options.exportOptions.format = ExportFormat::Tim;
    options.exportOptions.paletteFile = PaletteFileKind::Pal;
    // Main files come first in input order, then the side files.
    EXPECT_EQ(plannedBatchOutputs(options), (Paths{"o/a_processed.tim", "o/b_processed.gif", "o/a_processed.pal"}));
    // Planning creates no folders; "o" is relative to the working directory.
    EXPECT_FALSE(fs::exists("o"));
}

TEST_F(BatchRunnerTest, ARecipeFindsItsPaletteByAnyReference) {
    // Sets the same assets folder as the fixture, in this test's own scope.
    ProcessState::Scoped assets(&ProcessState::TestHooks::assetsDir,
                                std::filesystem::path(QUORVEL_SOURCE_DIR) / "assets");
    struct Case {
        const char* name;
        std::string id, filename, paletteName;
    };
    // Each case fills just one of the three references; any one of them alone must find the
    // built-in PICO-8 palette.
    const Case cases[] = {
        {"by id", "builtin:pico-8-hex", "", ""},
        {"by file name only", "", "pico-8.hex", ""},
        {"by name only", "", "", "PICO-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preset recipe;
        recipe.settings.paletteEnabled = true;
        recipe.paletteId = c.id;
        recipe.paletteFilename = c.filename;
        recipe.paletteName = c.paletteName;
        // The recipe file holds a single preset, written as presetsToJson writes it.
        ASSERT_TRUE(saveTextFile(path("recipe.json"), presetsToJson({recipe}).dump(2)));
        BatchOptions options;
        options.recipe = path("recipe.json");
        BatchRunContext context;
        // Loads the recipe and its palette into context without running a batch. The palette found
        // is given by an index into context.library.
        loadBatchRecipeAndPalette(options, context);
        EXPECT_EQ(context.error, "");
        // An index below zero would mean no palette was chosen.
        ASSERT_GE(context.paletteIndex, 0);
        EXPECT_EQ(context.library.palettes[size_t(context.paletteIndex)].name, "PICO-8");
    }
}

// A missing palette the recipe switches on used to be no error: the images
// came out without it. It now stops the run as --palette does; switched off,
// it is still no error.
TEST_F(BatchRunnerTest, ARecipeGivesTheSettingsAndAMissingPaletteStopsTheRunWhenSwitchedOn) {
    TestSupport::writeSamplePng(folder / "in.png", 64, 32);
    Preset recipe;
    recipe.id = "chunky";
    recipe.name = "Chunky";
    recipe.settings.pixelSize = 8;
    recipe.settings.paletteEnabled = true;
    // An id no library holds, so the palette cannot be found. The error names it by its display
    // name, Gone.
    recipe.paletteId = "user:gone-0123456789abcdef";
    recipe.paletteName = "Gone";
    ASSERT_TRUE(saveTextFile(path("recipe.json"), presetsToJson({recipe}).dump(2)));

    BatchOptions options;
    options.inputs = {path("in.png")};
    options.out = path("out");
    options.recipe = path("recipe.json");
    // With the palette switched on, the run stops before any image, as an unknown --palette does.
    const BatchRunner::Result refused = BatchRunner::run(options, {}, nullptr);
    EXPECT_EQ(refused.error, "No palette with that name or file: Gone");
    EXPECT_EQ(refused.saved, 0);
    EXPECT_TRUE(refused.outputs.empty());

    // Switched off, the same missing palette is ignored and the run goes ahead.
    recipe.settings.paletteEnabled = false;
    ASSERT_TRUE(saveTextFile(path("recipe.json"), presetsToJson({recipe}).dump(2)));
    const BatchRunner::Result result = BatchRunner::run(options, {}, nullptr);
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.saved, 1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FileData::load(result.outputs[0], bytes));
    const TestSupport::DecodedPng png = TestSupport::decodePng(bytes);
    // The recipe's pixel size of 8 turns 64x32 into 8x4.
    EXPECT_EQ(png.width, 8u);
    EXPECT_EQ(png.height, 4u);

    // The option's pixel size wins over the recipe's.
    options.pixelSize = 16;
    // 64/16 = 4 pixels wide, so the option's 16 was used in place of the recipe's 8.
    const BatchRunner::Result finer = BatchRunner::run(options, {}, nullptr);
    ASSERT_TRUE(FileData::load(finer.outputs[0], bytes));
    EXPECT_EQ(TestSupport::decodePng(bytes).width, 4u);
}

// Without the blue-noise image (a program copied without its assets) the
// Blue Noise dither is Bayer 8x8; the run used to say nothing of it. It says
// so once, where the dither is applied at all, also when the recipe asks.
TEST_F(BatchRunnerTest, BlueNoiseWithoutItsImageSaysBayerWasApplied) {
    TestSupport::writeSamplePng(folder / "a.png", 32, 32);
    TestSupport::writeSamplePng(folder / "b.png", 24, 24, 2);
    // A two-colour GIMP palette, black and white, so a palette is in use in the palette cases.
    TestSupport::writeBytes(folder / "two.gpl", "GIMP Palette\nName: Two\n#\n  0   0   0\n255 255 255\n");
    Preset blueNoise;
    blueNoise.name = "Noisy";
    // The recipe turns on a colour limit of 4, which gives dithering something to work with even
    // with no palette.
    blueNoise.settings.limitColorsEnabled = true;
    blueNoise.settings.limitColors = 4;
    blueNoise.settings.ditherMode = DitherMode::BlueNoise;
    ASSERT_TRUE(saveTextFile(path("noisy.json"), presetsToJson({blueNoise}).dump(2)));
    const std::string missing = path("no-assets/blue_noise/blue_noise_128.png");
    const std::string fallback = "The blue-noise image could not be loaded, so Bayer 8x8 was applied: " + missing;
    const std::string unused = "Dithering needs a palette or a color limit, so none was applied.";
    struct Case {
        const char* name;
        std::function<void(BatchOptions&)> set;
        bool assets;
        std::vector<std::string> warnings;
    };
    // Each case gives the expected warnings for one run of two images. The fallback warning
    // appears once per run, not once per image.
    const std::vector<Case> cases = {
        {"missing", [&](BatchOptions& o) { o.dither = DitherMode::BlueNoise; o.palette = path("two.gpl"); }, false,
         {fallback}},
        {"there", [&](BatchOptions& o) { o.dither = DitherMode::BlueNoise; o.palette = path("two.gpl"); }, true, {}},
        {"another dither", [&](BatchOptions& o) { o.dither = DitherMode::Bayer8; o.palette = path("two.gpl"); },
         false, {}},
        {"no palette", [](BatchOptions& o) { o.dither = DitherMode::BlueNoise; }, false, {unused}},
        {"the recipe's", [&](BatchOptions& o) { o.recipe = path("noisy.json"); }, false, {fallback}},
        {"overridden", [&](BatchOptions& o) { o.recipe = path("noisy.json"); o.dither = DitherMode::Atkinson; },
         false, {}},
    };
    for (const Case& c : cases) {
        BatchOptions options;
        options.inputs = {path("a.png"), path("b.png")};
        options.out = path("out");
        c.set(options);
        std::optional<ProcessState::Scoped<fs::path>> elsewhere;
        // The missing folder sits inside the test folder, so the expected path in the warning can
        // be built with path().
        if (!c.assets) elsewhere.emplace(&ProcessState::TestHooks::assetsDir, folder / "no-assets");
        const BatchRunner::Result result = BatchRunner::run(options, {}, nullptr);
        EXPECT_EQ(result.error, "") << c.name;
        EXPECT_EQ(result.saved, 2) << c.name;
        EXPECT_EQ(result.warnings, c.warnings) << c.name;
    }
}

TEST_F(BatchRunnerTest, SettingsLayTheOptionsOverTheRecipe) {
    BatchRunContext context;
    BatchOptions options;
    // With no recipe and no size given, the pixel size is chosen automatically, 8 here, and the
    // palette is off.
    ProcessingSettings s = batchSettingsFor(options, context, 1000);
    EXPECT_EQ(s.pixelSize, 8);  // automatic without a recipe
    EXPECT_FALSE(s.paletteEnabled);

    // Options laid over a recipe: pixel size and dither come from the recipe because the options
    // leave them unset.
    context.hasRecipe = true;
    context.recipe.settings.pixelSize = 5;
    context.recipe.settings.ditherMode = DitherMode::Bayer4;
    // Naming a palette in the options switches it on.
    options.palette = "PICO-8";
    // Giving a width and height selects the OutputSize mode; sizeFit false turns off keeping the
    // aspect ratio.
    options.sizeWidth = 320;
    options.sizeHeight = 200;
    options.sizeFit = false;
    options.filter = DownscaleMethod::Detail;
    s = batchSettingsFor(options, context, 1000);
    EXPECT_EQ(s.pixelSize, 5);
    EXPECT_TRUE(s.paletteEnabled);
    EXPECT_EQ(s.sizeMode, SizeMode::OutputSize);
    EXPECT_EQ(s.targetWidth, 320);
    EXPECT_EQ(s.targetHeight, 200);
    EXPECT_FALSE(s.targetKeepAspect);
    EXPECT_EQ(s.downscaleMethod, DownscaleMethod::Detail);
    EXPECT_EQ(s.ditherMode, DitherMode::Bayer4);

    // The palette goes along only when the settings switch it on.
    context.library.palettes.push_back(Palette{});
    context.paletteIndex = 0;
    // The chosen palette is returned by address only while the settings switch it on and the index
    // points into the library.
    EXPECT_EQ(batchPaletteFor(context, s), &context.library.palettes[0]);
    s.paletteEnabled = false;
    EXPECT_EQ(batchPaletteFor(context, s), nullptr);
    s.paletteEnabled = true;
    // Index 1 in a one-palette library is out of range, so no palette is returned.
    context.paletteIndex = 1;
    EXPECT_EQ(batchPaletteFor(context, s), nullptr);
}

TEST_F(BatchRunnerTest, ABackgroundJobRunsTheSameBatch) {
    TestSupport::writeStripesPng(folder / "a.png", 8, 8, runnerColours);
    BatchOptions options;
    options.inputs = {path("a.png")};
    options.out = path("out");
    // Atomic because the callback may run on the job's thread while the test waits.
    std::atomic<int> calls{0};
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The job takes its own copy of the options, a callback and a shared cancel flag. It returns a
    // future that yields the same Result as a direct run.
    std::future<BatchRunner::Result> job =
        startBatchJob(std::move(options), [&](const BatchRunner::Progress&) { ++calls; }, cancel);
    // get() waits for the job to finish, so the counter is read only after every callback has
    // returned.
    const BatchRunner::Result result = job.get();
    EXPECT_EQ(result.saved, 1);
    // One progress record for the one input.
    EXPECT_EQ(calls.load(), 1);
    // The scale check agrees with the error message: 8 is accepted, while 0 and 16 are not.
    EXPECT_TRUE(isValidExportScale(8));
    EXPECT_FALSE(isValidExportScale(0));
    EXPECT_FALSE(isValidExportScale(16));
}

}  // namespace
