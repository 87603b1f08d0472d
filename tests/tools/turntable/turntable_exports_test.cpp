/*
 * Tests TurntableExports: the size limits and their messages, the frame plan taken from the
 * preview settings, default names and extensions, and runExport for GIF, APNG and sheet. runExport
 * is driven with a renderer from turntableFakeRenderer, which counts its calls and can return
 * fewer frames than asked. Each test then checks the status text and kind left in AppState, and
 * the files left in a temporary folder.
 */
#include "tools/turntable/turntable_exports.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "anim/gif_reader.h"
#include "app/state/app_state.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

namespace {

using TurntableExports::FramePlan;

// Reads the whole file and decodes it as PNG; ok in the result tells whether decoding worked.
TestSupport::DecodedPng turntableReadPng(const std::filesystem::path& path) {
    const std::string bytes = TestSupport::readBytes(path);
    return TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Frames that differ: frame i is filled with grey level 10 * i.
TurntableExports::FrameRenderer turntableFakeRenderer(int* calls, int framesBack = -1) {
    // A negative framesBack returns as many frames as requested. Any other value returns exactly
    // that many, to imitate a render that came up short. Frame i is filled with grey 10 * i + 5.
    return [calls, framesBack](int width, int height, int frames) {
        ++*calls;
        std::vector<std::vector<uint8_t>> out;
        const int count = framesBack < 0 ? frames : framesBack;
        for (int i = 0; i < count; ++i)
            out.emplace_back(size_t(width) * size_t(height) * 4, uint8_t(10 * i + 5));
        return out;
    };
}

TEST(TurntableExports, Limits) {
    struct TurntableLimitCase {
        const char* name;
        TurntableExport kind;
        FramePlan plan;
        int columns;
        bool fits;
    };
    // The total limit is 32 Mi = 33,554,432 pixels. 1024 * 1024 * 32 hits it exactly and fits,
    // while 48 frames make 50,331,648 and fail. One frame of 8193 * 4096 = 33,558,528 is already
    // over. For sheets, 48 cells of 16 x 2048 in 2 columns stack 24 rows, 49,152 high, and fail.
    // In 8 columns that is 6 rows, 12,288 high, and fits. 1024-square cells in 8 columns make an
    // 8192 x 6144 sheet that is over 32 Mi.
    const TurntableLimitCase cases[] = {
        {"defaults", TurntableExport::Gif, {640, 480, 18}, 6, true},
        {"32 of 1024 square", TurntableExport::Apng, {1024, 1024, 32}, 6, true},
        {"48 of 1024 square", TurntableExport::Gif, {1024, 1024, 48}, 6, false},
        {"120 frames", TurntableExport::Gif, {16, 16, 120}, 6, true},
        {"121 frames", TurntableExport::Gif, {16, 16, 121}, 6, false},
        {"no frames", TurntableExport::Gif, {16, 16, 0}, 6, false},
        {"too wide", TurntableExport::Gif, {16385, 1, 1}, 6, false},
        {"one frame over 32 Mi", TurntableExport::Gif, {8193, 4096, 1}, 6, false},
        {"48 of 16x2048 animate", TurntableExport::Gif, {16, 2048, 48}, 2, true},
        {"48 of 16x2048 in 2 columns", TurntableExport::Sheet, {16, 2048, 48}, 2, false},
        {"48 of 16x2048 in 8 columns", TurntableExport::Sheet, {16, 2048, 48}, 8, true},
        {"sheet over 32 Mi too", TurntableExport::Sheet, {1024, 1024, 48}, 8, false},
    };
    for (const TurntableLimitCase& c : cases)
        EXPECT_EQ(TurntableExports::withinLimits(c.kind, c.plan, c.columns), c.fits) << c.name;
    EXPECT_STREQ(TurntableExports::limitMessage(TurntableExport::Gif),
                 "Turntable is over 32 megapixels across all frames. Lower the size or the frame count.");
    EXPECT_STREQ(TurntableExports::limitMessage(TurntableExport::Sheet),
                 "Turntable sheet is too large. Lower the size or the frame count, or add columns.");
}

TEST(TurntableExports, FrameSizeFollowsTheLowResRender) {
    TurntableSettings settings;
    RetroPreviewSettings preview;
    // Without the low-res framebuffer the width comes from the settings, not from the 800 x 600
    // view.
    EXPECT_EQ(TurntableExports::framePlan(settings, preview, 800, 600).width, 640);
    preview.lowResFramebuffer = true;
    preview.resolution = RetroResolution::Size320x240;  // whatever the fields hold
    const FramePlan plan = TurntableExports::framePlan(settings, preview, 800, 600);
    EXPECT_EQ(plan.width, 320);
    EXPECT_EQ(plan.height, 240);
    // The low-res size replaces width and height but leaves the default 18 frames.
    EXPECT_EQ(plan.frames, 18);
}

TEST(TurntableExports, NamesAndExtensions) {
    struct TurntableNameCase {
        std::string openFile;
        TurntableExport kind;
        std::string name;
    };
    // An open .glb keeps its extension in the name, while .png is dropped; an empty path falls
    // back to "model".
    const TurntableNameCase cases[] = {
        {"/models/robot.glb", TurntableExport::Gif, "robot.glb_turntable.gif"},
        {"/img/pic.png", TurntableExport::Apng, "pic_turntable.apng"},
        {"", TurntableExport::Sheet, "model_turntable.png"},
    };
    for (const TurntableNameCase& c : cases)
        EXPECT_EQ(TurntableExports::defaultFileName(c.openFile, c.kind), c.name) << c.openFile;
    // Only APNG gets an extension added when the path has none. GIF leaves the path bare, and an
    // extension already given is kept.
    EXPECT_EQ(TurntableExports::withDefaultExtension("/o/spin", TurntableExport::Apng), "/o/spin.apng");
    EXPECT_EQ(TurntableExports::withDefaultExtension("/o/spin", TurntableExport::Gif), "/o/spin");
    EXPECT_EQ(TurntableExports::withDefaultExtension("/o/spin.png", TurntableExport::Apng), "/o/spin.png");
    // fileNameOf splits on both backslash and slash.
    EXPECT_EQ(TurntableExports::fileNameOf("a\\b/c.gif"), "c.gif");
    EXPECT_EQ(TurntableExports::frameNames(8),
              (std::vector<std::string>{"S", "SE", "E", "NE", "N", "NW", "W", "SW"}));
    // Compass names exist only for 8 frames; any other count, such as 18, gives none.
    EXPECT_TRUE(TurntableExports::frameNames(18).empty());
}

// The job once took the size again when it ran without checking it: a size
// raised while the export waited rendered 48 frames of 16384 x 16384.
TEST(TurntableExports, TheJobChecksTheSizeItRenders) {
    AppState state;
    int calls = 0;
    const FramePlan changedMeanwhile{16384, 16384, 48};
    for (TurntableExport kind : {TurntableExport::Gif, TurntableExport::Apng, TurntableExport::Sheet}) {
        // The plan passed in is rechecked against the limits before rendering. 16384 * 16384 * 48
        // fails for every kind with that kind's limit message.
        EXPECT_FALSE(TurntableExports::runExport(exportRefs(state), kind, TurntableSettings(), changedMeanwhile,
                                                 "/nowhere/x", turntableFakeRenderer(&calls)));
        EXPECT_EQ(state.status.text, TurntableExports::limitMessage(kind));
        EXPECT_EQ(state.status.kind, StatusKind::Warning);
    }
    EXPECT_EQ(calls, 0) << "nothing may be rendered";
}

TEST(TurntableExports, GifOf18FramesAt12Fps) {
    TestSupport::TempFolder folder;
    AppState state;
    int calls = 0;
    const std::string path = (folder / "spin.gif").string();
    ASSERT_TRUE(TurntableExports::runExport(exportRefs(state), TurntableExport::Gif, TurntableSettings(), {32, 24, 18},
                                            path, turntableFakeRenderer(&calls)));
    EXPECT_EQ(state.status.text, "Saved spin.gif");
    EXPECT_EQ(state.status.kind, StatusKind::Success);
    EXPECT_EQ(state.status.folder, folder.path().string());
    const std::string bytes = TestSupport::readBytes(path);
    const GifLoadResult gif =
        readGifFrames(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, nullptr);
    ASSERT_TRUE(gif.source) << gif.error;
    ASSERT_EQ(gif.source->frames.size(), 18u);
    // 12 fps is 83.3 ms a frame. The delays run 80, 80, 90, so every three frames add up to 250
    // ms, three twelfths of a second.
    const int expected[] = {80, 80, 90, 80, 80, 90};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(gif.source->frames[i].delayMs, expected[i]) << i;
    // A GIF play count of 0 loops without end.
    EXPECT_EQ(gif.source->playCount, 0);
}

TEST(TurntableExports, ShortRenderIsAnError) {
    TestSupport::TempFolder folder;
    AppState state;
    int calls = 0;
    // 17 frames for a plan of 18 fail as a write error.
    EXPECT_FALSE(TurntableExports::runExport(exportRefs(state), TurntableExport::Apng, TurntableSettings(),
                                             {16, 16, 18}, (folder / "a.apng").string(),
                                             turntableFakeRenderer(&calls, 17)));
    EXPECT_EQ(state.status.text, "The turntable APNG could not be written.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    // After the failure the folder is empty, with no partial output and no temporary file left.
    EXPECT_TRUE(folder.entries().empty());
}

// A write that failed for lack of space says so, for the animation and the
// sheet; a render that came up short is not blamed on an earlier full disk.
TEST(TurntableExports, AFullDiskIsNamedOnlyWhenAWriteMetIt) {
    TestSupport::TempFolder folder;
    int calls = 0;
    for (TurntableExport kind : {TurntableExport::Gif, TurntableExport::Sheet}) {
        AppState state;
        // The fault stays active for both runs of each kind, since it lives to the end of the loop
        // body.
        const TestSupport::FailingWrites fullDisk(SafeFileFaults::Step::Write);
        EXPECT_FALSE(TurntableExports::runExport(exportRefs(state), kind, TurntableSettings(), {16, 16, 8},
                                                 (folder / "t.gif").string(), turntableFakeRenderer(&calls)));
        EXPECT_EQ(state.status.text, "The file could not be written: the disk is full.");
        // A render that came up short wrote nothing: not a full disk, though
        // this thread's last write met one.
        EXPECT_FALSE(TurntableExports::runExport(exportRefs(state), kind, TurntableSettings(), {16, 16, 8},
                                                 (folder / "t.gif").string(), turntableFakeRenderer(&calls, 7)));
        EXPECT_EQ(state.status.text, TurntableExports::failureMessage(kind));
    }
    // Neither the failed writes nor the short renders left any file behind.
    EXPECT_TRUE(folder.entries().empty());
}

TEST(TurntableExports, SheetOfEightNamesItsCellsByCompass) {
    TestSupport::TempFolder folder;
    AppState state;
    state.document.filePath = "/m/robot.glb";
    TurntableSettings settings;
    settings.turntableFrames = 8;
    settings.sheetColumns = 4;
    int calls = 0;
    ASSERT_TRUE(TurntableExports::runExport(exportRefs(state), TurntableExport::Sheet, settings, {16, 8, 8},
                                            (folder / "sheet.png").string(), turntableFakeRenderer(&calls)));
    EXPECT_EQ(state.status.text, "Saved sheet.png and its JSON");
    const TestSupport::DecodedPng png = turntableReadPng(folder / "sheet.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 16u);
    const nlohmann::json json = nlohmann::json::parse(TestSupport::readBytes(folder / "sheet.json"));
    for (const char* name : {"S", "SE", "E", "NE", "N", "NW", "W", "SW"})
        EXPECT_TRUE(json["frames"].contains(std::string("robot.glb_") + name)) << name;
    // 83 is a twelfth of a second in whole milliseconds.
    EXPECT_EQ(json["frames"]["robot.glb_SE"]["duration"], 83);
}

// A sheet saved as "spin.json" once got its PNG there, overwritten by the
// JSON, and was reported as saved.
TEST(TurntableExports, SheetChosenAsJsonKeepsBothFiles) {
    TestSupport::TempFolder folder;
    AppState state;
    TurntableSettings settings;
    settings.turntableFrames = 10;
    int calls = 0;
    // A path chosen as spin.json sends the PNG to spin.png and the JSON to spin.json.
    ASSERT_TRUE(TurntableExports::runExport(exportRefs(state), TurntableExport::Sheet, settings, {8, 8, 10},
                                            (folder / "spin.json").string(), turntableFakeRenderer(&calls)));
    EXPECT_EQ(state.status.text, "Saved spin.png and its JSON");
    EXPECT_TRUE(turntableReadPng(folder / "spin.png").ok);
    const nlohmann::json json = nlohmann::json::parse(TestSupport::readBytes(folder / "spin.json"));
    EXPECT_EQ(json["meta"]["image"], "spin.png");
    // With no open file, frame keys use the prefix model_. With 10 frames there are no compass
    // names, so the keys carry indexes 0 to 9.
    EXPECT_TRUE(json["frames"].contains("model_0")) << "10 frames count 0 to 9";
}

}  // namespace
