/*
 * Runs NormalMapExport::runNormalMapJob end to end on generated height fields and checks its
 * Outcome: how many files were written, the size text in detail, and the user-facing error for
 * each way an export can stop. Each case gets a fresh TempFolder and Progress. Failures are forced
 * through two scoped hooks, a pixel-buffer limit in ProcessState and FailingWrites on a chosen
 * save step, and both are undone when they leave scope. directXYFor is checked apart from the job,
 * as a table of layout and document direction.
 */
#include "export/normal_map_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "io/export_names.h"
#include "io/safe_file.h"
#include "platform/process_state.h"
#include "support/external_tool.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace fs = std::filesystem;
using NormalMapExport::NormalMapJobParams;
using TestSupport::TempFolder;

namespace {

// Builds a grey ramp whose value at (x, y) is (7x + 3y) mod 256, so neighbouring pixels differ and
// the derived normal map has slopes. For example, (2, 1) gives 17. The TestImage is released into
// a SharedImage, the form the job takes.
SharedImage heightField(int width, int height) {
    SharedImage out;
    Image taken = TestImages::fromFunction(width, height, [](int x, int y) {
                      const uint8_t v = uint8_t((x * 7 + y * 3) % 256);
                      return Color{v, v, v, 255};
                  }).release();
    adoptImage(out, taken);
    return out;
}

// Sets only the fields these tests vary; every other field keeps the default of
// NormalMapJobParams.
NormalMapJobParams params(int pixelSize, int scale, bool nativeSize, EngineLayoutId engine) {
    NormalMapJobParams p;
    p.settings.pixelSize = pixelSize;
    p.scale = scale;
    p.nativeSize = nativeSize;
    p.engine = engine;
    return p;
}

// Custom returns the document's flag as given. Unreal always yields true, and Unity, Godot and
// Blender always yield false, whatever the document says.
TEST(NormalMapExport, OnlyTheCustomLayoutFollowsTheDocumentsDirection) {
    using enum EngineLayoutId;
    const std::tuple<EngineLayoutId, bool, bool> cases[] = {
        {Custom, false, false}, {Custom, true, true},   {Unreal, false, true},
        {Unity, true, false},   {Godot, true, false},   {Blender, true, false},
    };
    for (const auto& [layout, document, expected] : cases)
        EXPECT_EQ(NormalMapExport::directXYFor(layout, document), expected)
            << ExportNames::engineLayoutName(layout) << " " << document;
}

TEST(NormalMapExport, SizeFollowsExportSizeAndScale) {
    struct Case {
        int pixelSize, scale;
        bool nativeSize;
        const char* detail;
    };
    // As the cases show, with nativeSize the 64-pixel source is divided by pixelSize before
    // scaling (64 / 4 x 2 = 32). Without nativeSize, pixelSize is not applied and the source is
    // scaled directly (64 x 2 = 128).
    const Case cases[] = {
        {4, 2, false, "128 x 128"},
        {4, 1, true, "16 x 16"},
        {4, 2, true, "32 x 32"},
    };
    const SharedImage source = heightField(64, 64);
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = (folder / "n.png").string();
        BackgroundExport::Progress progress;
        const BackgroundExport::Outcome outcome = NormalMapExport::runNormalMapJob(
            params(c.pixelSize, c.scale, c.nativeSize, EngineLayoutId::Custom), source, path, progress);
        EXPECT_EQ(outcome.written, 1);
        EXPECT_EQ(outcome.detail, c.detail);
        EXPECT_EQ(outcome.error, "");
        // The job reports one finished step through progress for its single file.
        EXPECT_EQ(progress.done.load(), 1);
        // pngcheck is an outside tool. Where it is missing, the file format goes unchecked and the
        // case passes on the Outcome alone.
        if (TestSupport::toolAvailable("pngcheck")) {
            std::string report;
            EXPECT_TRUE(TestSupport::pngcheckPasses(path, &report)) << report;
        }
    }
}

TEST(NormalMapExport, TooLargeOrUnwritableWritesNothing) {
    TempFolder folder;
    BackgroundExport::Progress progress;
    // 4096 wide at scale 8 would be 32768 a side.
    const SharedImage big = heightField(4096, 2);
    NormalMapJobParams p = params(1, 8, false, EngineLayoutId::Custom);
    // With the settings off, the map comes straight from the source, so its size is the source's
    // 4096 x 2 times the scale.
    p.settings.enabled = false;
    BackgroundExport::Outcome outcome = NormalMapExport::runNormalMapJob(p, big, (folder / "a.png").string(), progress);
    EXPECT_EQ(outcome.written, 0);
    // It used to read as a map that could not be written.
    EXPECT_EQ(outcome.error, "The export is too large. Lower Export Scale.");
    // The refusal comes before any file is opened, so not even a temporary file is left behind.
    EXPECT_TRUE(folder.entries().empty());

    // This call targets a subfolder "no" that does not exist, so the write fails and written stays
    // 0. Its message is not checked here.
    outcome = NormalMapExport::runNormalMapJob(params(2, 1, true, EngineLayoutId::Custom), heightField(8, 8),
                                               (folder / "no" / "b.png").string(), progress);
    EXPECT_EQ(outcome.written, 0);
}

// Memory that ran out for the map, its scaling or its PNG used to read as a
// file that could not be written, with the disk fine.
TEST(NormalMapExport, MemoryThatRanOutIsNamed) {
    struct Case {
        const char* stage;
        int scale;
        size_t bufferLimit;  // bytes a pixel buffer may have
    };
    // The 64 x 64 map straight from the source (settings off): 16 KiB.
    const size_t mapBytes = 64 * 64 * 4;
    // A limit of 1 byte stops the first buffer. mapBytes lets the 64 x 64 map through but not its
    // 128 x 128 copy at scale 2. At scale 1 the case shows that the PNG stage needs more than the
    // map itself.
    const Case cases[] = {
        {"the map", 1, 1},
        {"its scaling", 2, mapBytes},
        {"its PNG", 1, mapBytes},
    };
    const SharedImage source = heightField(64, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        TempFolder folder;
        BackgroundExport::Progress progress;
        NormalMapJobParams p = params(1, c.scale, false, EngineLayoutId::Custom);
        p.settings.enabled = false;
        // Scoped sets the hook for this iteration only and restores it on leaving, so later cases
        // and tests run without the limit.
        const ProcessState::Scoped<size_t> limit(&ProcessState::TestHooks::pixelBufferLimit, c.bufferLimit);
        const BackgroundExport::Outcome outcome =
            NormalMapExport::runNormalMapJob(p, source, (folder / "n.png").string(), progress);
        EXPECT_EQ(outcome.written, 0);
        EXPECT_EQ(outcome.error, "Not enough memory to export that image. Close other programs and try again.");
        EXPECT_TRUE(folder.entries().empty());
    }
}

// A write that failed for lack of space says the disk is full; any other
// failed write leaves the caller's own message.
TEST(NormalMapExport, AFullDiskIsNamed) {
    struct Case {
        SafeFileFaults::Step failing;
        const char* error;
    };
    // A fault on the Write step reads as a full disk. A fault on the Replace step gets the normal
    // map's own generic message.
    for (const Case& c : {Case{SafeFileFaults::Step::Write, "The file could not be written: the disk is full."},
                          Case{SafeFileFaults::Step::Replace, "The normal map could not be written."}}) {
        SCOPED_TRACE(c.error);
        TempFolder folder;
        BackgroundExport::Progress progress;
        // While it lives, FailingWrites makes the chosen step of the safe-file save fail.
        const TestSupport::FailingWrites fault(c.failing);
        const BackgroundExport::Outcome outcome = NormalMapExport::runNormalMapJob(
            params(2, 1, true, EngineLayoutId::Custom), heightField(8, 8), (folder / "n.png").string(), progress);
        EXPECT_EQ(outcome.written, 0);
        EXPECT_EQ(outcome.error, c.error);
    }
}

TEST(NormalMapExport, UnityGetsANormalMapMetaAndAFailedMetaIsSaid) {
    TempFolder folder;
    BackgroundExport::Progress progress;
    const SharedImage source = heightField(16, 16);
    BackgroundExport::Outcome outcome = NormalMapExport::runNormalMapJob(
        params(2, 1, true, EngineLayoutId::Unity), source, (folder / "a.png").string(), progress);
    EXPECT_EQ(outcome.written, 1);
    // For Unity, a side file named after the PNG plus .meta is written beside it, and textureType:
    // 1 is Unity's normal-map import type.
    const std::string meta = TestSupport::readBytes(folder / "a.png.meta");
    EXPECT_NE(meta.find("textureType: 1"), std::string::npos) << meta;

    // Only the side file fails: the PNG is there and the text says so, or
    // names the import file and a cause of its own.
    fs::create_directory(folder / "b.png.meta");
    outcome = NormalMapExport::runNormalMapJob(params(2, 1, true, EngineLayoutId::Unity), source,
                                               (folder / "b.png").string(), progress);
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(outcome.error, "The normal map was written, but its engine import file could not be.");
    EXPECT_TRUE(fs::is_regular_file(folder / "b.png"));
    // With the fault limited to .meta names, a failed Replace keeps the generic side-file message
    // and a failed Write names c.png.meta and the full disk. Each time, c.png is still written and
    // counted.
    for (const auto& [step, error] :
         {std::pair{SafeFileFaults::Step::Replace, "The normal map was written, but its engine import file could not be."},
          std::pair{SafeFileFaults::Step::Write, "c.png.meta could not be written: the disk is full."}}) {
        const TestSupport::FailingWrites fault(step, ".meta");
        outcome = NormalMapExport::runNormalMapJob(params(2, 1, true, EngineLayoutId::Unity), source,
                                                   (folder / "c.png").string(), progress);
        EXPECT_EQ(outcome.written, 1);
        EXPECT_EQ(outcome.error, error);
        EXPECT_TRUE(fs::is_regular_file(folder / "c.png"));
    }
}

}  // namespace
