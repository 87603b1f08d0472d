/*
 * Tests exportAnimation, the frame file naming helpers and writeSheetJson, using frames built in
 * memory. Frames holds solid test images with one colour per frame, and jobOf wraps their views in
 * a job. Disk stands in for the file system: it records every name handed to its writer, keeps the
 * bytes of each write it accepts, and refuses a whole write when a name is on its list. The
 * progress callback receives the number of frames done and cancels the export by returning false.
 * Written PNGs, GIFs and JSON are read back to check sizes, pixels, delays and layout.
 */
#include "anim/animated_export.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "anim/animation_file_names.h"
#include "anim/sheet_json.h"
#include "anim/gif_reader.h"
#include "support/test_images.h"
#include "support/png_decode.h"

namespace {

// Frames of one size, frame k filled with a colour of its own.
struct Frames {
    std::vector<TestImage> owned;
    std::vector<Image> views;
    Frames(int count, int width, int height) {
        for (int k = 0; k < count; ++k) {
            // Frame k's red is k x 20 and its green 255 - k x 20, so a pixel's red identifies the
            // frame: frame 2 gives 40, frame 9 gives 180.
            owned.push_back(TestImages::solid(width, height, Color{uint8_t(k * 20), uint8_t(255 - k * 20), 9, 255}));
            views.push_back(owned.back().image);
        }
    }
};

// Collects what the export writes, each write's files as one: a write that
// holds a name listed in `refuse` fails for `cause` and keeps none of them.
struct Disk {
    std::map<std::string, std::vector<uint8_t>> files;
    // Holds every name passed to the writer, refused writes included; files keeps only accepted
    // ones, keyed by path.
    std::vector<std::string> order;  // every name handed over
    // Counts writer calls, which shows whether files arrived as one batch.
    int writes = 0;
    std::vector<std::string> refuse;
    WriteFailure cause = WriteFailure::Other;
    AnimationFileWriter writer() {
        return [this](const std::vector<FileBytes>& given) {
            ++writes;
            bool refused = false;
            for (const FileBytes& file : given) {
                order.push_back(file.path);
                // One refused name fails the whole call, and nothing of that call is kept in
                // files, so a failing pair leaves no half behind.
                refused = refused || std::find(refuse.begin(), refuse.end(), file.path) != refuse.end();
            }
            if (refused) return WriteResult{cause};
            for (const FileBytes& file : given) {
                const uint8_t* bytes = static_cast<const uint8_t*>(file.bytes);
                files[file.path].assign(bytes, bytes + file.count);
            }
            return WriteResult{};
        };
    }
};

// The stem "walk" is what writeSheetJson puts before each frame number in the JSON keys.
AnimationExportJob jobOf(AnimationExportKind kind, const Frames& frames, const std::string& fileName = "anim.png") {
    AnimationExportJob job;
    job.kind = kind;
    job.frames = frames.views;
    job.fileName = fileName;
    job.stem = "walk";
    return job;
}

TEST(AnimationFileNames, NumberedFramesAndStems) {
    // The index is 0-based and the written number 1-based, padded to four digits or to the digit
    // count of the frame total when that is wider: 12345 frames give five. The folder is dropped,
    // the extension becomes .png, and dots inside the stem stay.
    EXPECT_EQ(frameFileName("anim.png", 0, 12), "anim_0001.png");
    EXPECT_EQ(frameFileName("anim.png", 11, 12), "anim_0012.png");
    EXPECT_EQ(frameFileName("x.png", 999, 1500), "x_1000.png");
    EXPECT_EQ(frameFileName("x.png", 0, 12345), "x_00001.png");
    EXPECT_EQ(frameFileName("out/walk.cycle.gif", 2, 3), "walk.cycle_0003.png");
    EXPECT_EQ(decimalDigits(0), 1);
    EXPECT_EQ(decimalDigits(9), 1);
    EXPECT_EQ(decimalDigits(10), 2);
    EXPECT_EQ(decimalDigits(1500), 4);
    // Only the last extension goes, and a name whose only dot comes first is kept whole.
    EXPECT_EQ(pathStemUtf8("a/b.tar.gz"), "b.tar");
    EXPECT_EQ(pathStemUtf8(".hidden"), ".hidden");
    EXPECT_EQ(pathStemUtf8("sheet"), "sheet");
}

TEST(AnimatedExport, RefusesBadJobsBeforeWritingAnything) {
    Frames three(3, 4, 4);
    Frames other(1, 5, 4);
    struct Case {
        const char* name;
        AnimationExportJob job;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"no frames", AnimationExportJob{}, "There are no frames to export."});
    AnimationExportJob mixed = jobOf(AnimationExportKind::Gif, three);
    mixed.frames.push_back(other.views[0]);
    cases.push_back({"another size", mixed, "The frames do not match. Try the export again."});
    AnimationExportJob hole = jobOf(AnimationExportKind::Gif, three);
    hole.frames[1].data = nullptr;
    cases.push_back({"no pixels", hole, "The frames do not match. Try the export again."});
    AnimationExportJob delays = jobOf(AnimationExportKind::Apng, three);
    delays.delaysMs = {10, 20};
    cases.push_back({"two delays for three frames", delays, "The frames do not match. Try the export again."});
    AnimationExportJob scale3 = jobOf(AnimationExportKind::PngSequence, three);
    scale3.scale = 3;
    cases.push_back({"scale 3", scale3, "The export scale must be 1, 2, 4 or 8."});
    // 4096 x 8 = 32768 pixels across is over the limit at scale 8.
    Frames big(1, 4096, 1);
    AnimationExportJob tooWide = jobOf(AnimationExportKind::PngSequence, big);
    tooWide.scale = 8;
    cases.push_back({"too wide at scale 8", tooWide, "The frames are too large at this scale. Lower the export scale."});
    // One frame over the limit of 2000.
    Frames many(2001, 1, 1);
    cases.push_back({"2001 frames", jobOf(AnimationExportKind::SpriteSheet, many), "Frames: 2001. The limit is 2000."});

    // Each case must fail validation with its own message, hand nothing to the writer and never
    // call the progress callback.
    for (const Case& c : cases) {
        Disk disk;
        int calls = 0;
        const AnimationExportResult result =
            exportAnimation(c.job, disk.writer(), [&](int) { return ++calls, true; });
        EXPECT_EQ(result.error, c.message) << c.name;
        EXPECT_EQ(result.filesWritten, 0) << c.name;
        EXPECT_TRUE(disk.order.empty()) << c.name;
        EXPECT_EQ(calls, 0) << c.name;
    }
}

TEST(AnimatedExport, NumberedPngsOnePerFrame) {
    Frames twelve(12, 3, 2);
    AnimationExportJob job = jobOf(AnimationExportKind::PngSequence, twelve, "anim.png");
    // Scale 2 doubles each 3 x 2 frame to 6 x 4.
    job.scale = 2;
    Disk disk;
    std::vector<int> progress;
    const AnimationExportResult result =
        exportAnimation(job, disk.writer(), [&](int done) { return progress.push_back(done), true; });
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.filesWritten, 12);
    ASSERT_EQ(disk.order.size(), 12u);
    EXPECT_EQ(disk.order.front(), "anim_0001.png");
    EXPECT_EQ(disk.order.back(), "anim_0012.png");
    EXPECT_EQ(progress.back(), 12);
    // anim_0003 holds frame index 2, so its first red byte is 2 x 20 = 40; colour type 6 is PNG's
    // RGBA.
    const TestSupport::DecodedPng png = TestSupport::decodePng(disk.files["anim_0003.png"]);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 6u);
    EXPECT_EQ(png.height, 4u);
    EXPECT_EQ(png.colorType, 6);
    EXPECT_EQ(png.rgba[0], 40);
}

TEST(AnimatedExport, CancelAtTheFirstFrameLeavesOneFile) {
    Frames five(5, 2, 2);
    Disk disk;
    const AnimationExportResult result =
        exportAnimation(jobOf(AnimationExportKind::PngSequence, five), disk.writer(), [](int) { return false; });
    EXPECT_TRUE(result.canceled);
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(result.filesWritten, 1);
    EXPECT_EQ(disk.files.size(), 1u);
}

TEST(AnimatedExport, AFailedWriteKeepsWhatWasWritten) {
    Frames five(5, 2, 2);
    // The message is the write's own: a full disk only when that write met one.
    for (const auto& [cause, message] : {std::pair{WriteFailure::Other, "A file could not be written. Check the folder."},
                                         std::pair{WriteFailure::DiskFull, "The file could not be written: the disk is full."}}) {
        Disk disk;
        // The third frame's file fails, so the first two stay written and are counted.
        disk.refuse = {"anim_0003.png"};
        disk.cause = cause;
        const AnimationExportResult result =
            exportAnimation(jobOf(AnimationExportKind::PngSequence, five), disk.writer(), {});
        EXPECT_EQ(result.error, message);
        EXPECT_EQ(result.filesWritten, 2);
    }
}

TEST(AnimatedExport, SheetColumnsAndRows) {
    struct Case {
        int count, columns, sheetW, sheetH;
    };
    // Ten 3 x 2 frames. Six columns make 2 rows, 18 x 4; 16 columns shrink to the 10 frames, 30 x
    // 2; 0 columns give one column, 3 x 20.
    const Case cases[] = {{10, 6, 6 * 3, 2 * 2}, {10, 16, 10 * 3, 2}, {10, 0, 3, 10 * 2}};
    for (const Case& c : cases) {
        Frames frames(c.count, 3, 2);
        AnimationExportJob job = jobOf(AnimationExportKind::SpriteSheet, frames, "sheet.png");
        job.sheetColumns = c.columns;
        Disk disk;
        const AnimationExportResult result = exportAnimation(job, disk.writer(), {});
        ASSERT_TRUE(result.error.empty()) << result.error;
        EXPECT_EQ(result.filesWritten, 2);
        EXPECT_EQ(disk.order, (std::vector<std::string>{"sheet.png", "sheet.json"}));
        EXPECT_EQ(disk.writes, 1) << "the sheet and its JSON as one pair";
        const TestSupport::DecodedPng png = TestSupport::decodePng(disk.files["sheet.png"]);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(int(png.width), c.sheetW) << c.columns;
        EXPECT_EQ(int(png.height), c.sheetH) << c.columns;
        if (c.columns == 6) {
            // Cell (4, 1) is frame 10's place: empty and clear.
            EXPECT_EQ(png.rgba[(size_t(2) * png.width + 12) * 4 + 3], 0);
            // x 9 is column 3, so the cell is 9, and its red is frame 9's 180.
            EXPECT_EQ(png.rgba[(size_t(2) * png.width + 9) * 4 + 0], 9 * 20) << "frame 9 at (3, 1)";
        }
        const auto json = nlohmann::json::parse(disk.files["sheet.json"]);
        EXPECT_EQ(json["meta"]["size"]["w"], c.sheetW);
        EXPECT_EQ(json["frames"].size(), 10u);
    }
}

TEST(AnimatedExport, LargestSheetAtScale8) {
    // 64-px frames at scale 8 make 512-px cells. Six columns give 3072 across, and 17 rows (100 /
    // 6 rounded up) give 17 x 512 = 8704 down. The JSON takes the PNG's stem, big.json.
    Frames frames(100, 64, 64);
    AnimationExportJob job = jobOf(AnimationExportKind::SpriteSheet, frames, "big.png");
    job.scale = 8;
    job.sheetColumns = 6;
    Disk disk;
    const AnimationExportResult result = exportAnimation(job, disk.writer(), {});
    ASSERT_TRUE(result.error.empty()) << result.error;
    const auto json = nlohmann::json::parse(disk.files["big.json"]);
    EXPECT_EQ(json["meta"]["size"]["w"], 3072);
    EXPECT_EQ(json["meta"]["size"]["h"], 8704);
    const TestSupport::DecodedPng png = TestSupport::decodePng(disk.files["big.png"]);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 3072u);
    EXPECT_EQ(png.height, 8704u);

    // One column would be 100 x 512 = 51200 pixels tall, past the sheet limit.
    job.sheetColumns = 1;  // 100 x 512 rows
    EXPECT_EQ(exportAnimation(job, disk.writer(), {}).error,
              "The sheet would be too large. Use more columns or lower the export scale.");
}

// Chosen as "sheet.json", the sheet's PNG once landed there and its JSON
// then overwrote it.
TEST(AnimatedExport, SheetImageAndJsonNeverShareAName) {
    Frames frames(2, 2, 2);
    Disk disk;
    const AnimationExportResult result =
        exportAnimation(jobOf(AnimationExportKind::SpriteSheet, frames, "sheet.json"), disk.writer(), {});
    ASSERT_TRUE(result.error.empty()) << result.error;
    // A .json name still puts the image at the .png name, and the JSON's meta.image points at that
    // image.
    EXPECT_EQ(disk.order, (std::vector<std::string>{"sheet.png", "sheet.json"}));
    EXPECT_TRUE(TestSupport::decodePng(disk.files["sheet.png"]).ok);
    EXPECT_EQ(nlohmann::json::parse(disk.files["sheet.json"])["meta"]["image"], "sheet.png");
}

// The sheet and its JSON go to the writer as one pair, so a failure of
// either writes neither: the sheet used to be written before its JSON failed.
TEST(AnimatedExport, SheetAndJsonAreWrittenTogetherOrNotAtAll) {
    Frames frames(2, 2, 2);
    // Refusing either name fails the single pair write: one writer call, no files kept, none
    // counted.
    for (const char* refused : {"s.png", "s.json"}) {
        Disk disk;
        disk.refuse = {refused};
        const AnimationExportResult result =
            exportAnimation(jobOf(AnimationExportKind::SpriteSheet, frames, "s.png"), disk.writer(), {});
        EXPECT_EQ(result.error, "The sheet could not be written. Check the folder.") << refused;
        EXPECT_EQ(result.filesWritten, 0) << refused;
        EXPECT_EQ(disk.writes, 1) << refused;
        EXPECT_TRUE(disk.files.empty()) << refused;
    }

    Disk cancelled;
    const AnimationExportResult stop =
        exportAnimation(jobOf(AnimationExportKind::SpriteSheet, frames, "s.png"), cancelled.writer(), [](int) { return false; });
    EXPECT_TRUE(stop.canceled);
    EXPECT_TRUE(cancelled.order.empty());
}

TEST(SheetJson, LayoutOrderAndDurations) {
    Frames two(2, 4, 4);
    AnimationExportJob job = jobOf(AnimationExportKind::SpriteSheet, two);
    job.sheetColumns = 2;
    job.fps = 12;
    // The arguments after the job are cell width and height, sheet width and height, and the image
    // name. At 12 fps each frame lasts 1000 / 12 = 83 ms, and frame 1 sits one cell right, at x 8.
    const std::string text = writeSheetJson(job, 8, 8, 16, 8, "walk.png");
    const std::string expected = R"({
 "frames": {
  "walk 0.png": {
   "frame": {
    "x": 0,
    "y": 0,
    "w": 8,
    "h": 8
   },
   "rotated": false,
   "trimmed": false,
   "spriteSourceSize": {
    "x": 0,
    "y": 0,
    "w": 8,
    "h": 8
   },
   "sourceSize": {
    "w": 8,
    "h": 8
   },
   "duration": 83
  },
  "walk 1.png": {
   "frame": {
    "x": 8,
    "y": 0,
    "w": 8,
    "h": 8
   },
   "rotated": false,
   "trimmed": false,
   "spriteSourceSize": {
    "x": 0,
    "y": 0,
    "w": 8,
    "h": 8
   },
   "sourceSize": {
    "w": 8,
    "h": 8
   },
   "duration": 83
  }
 },
 "meta": {
  "app": "Quorvel Mosaicor",
  "version": "0.3.0",
  "image": "walk.png",
  "format": "RGBA8888",
  "size": {
   "w": 16,
   "h": 8
  },
  "scale": "1",
  "frameTags": [],
  "layers": [],
  "slices": []
 }
})";
    EXPECT_EQ(text, expected);

    // At 0 fps the duration is 0; delays, when given, set each frame's own duration instead.
    job.fps = 0;
    EXPECT_EQ(nlohmann::json::parse(writeSheetJson(job, 8, 8, 16, 8, "w.png"))["frames"]["walk 1.png"]["duration"], 0);
    job.delaysMs = {70, 130};
    EXPECT_EQ(nlohmann::json::parse(writeSheetJson(job, 8, 8, 16, 8, "w.png"))["frames"]["walk 1.png"]["duration"], 130);
}

TEST(SheetJson, KeysPadToTheLastIndexAndColumnsPlaceFrames) {
    Frames eleven(11, 1, 1);
    AnimationExportJob job = jobOf(AnimationExportKind::SpriteSheet, eleven);
    job.stem = "walk";
    job.sheetColumns = 7;
    // Eleven frames are numbered 0 to 10, so keys pad to two digits. With 7 columns of 512, frame
    // 7 starts the second row at x 0, y 512.
    const auto json = nlohmann::json::parse(writeSheetJson(job, 512, 512, 3584, 1024, "walk.png"));
    EXPECT_TRUE(json["frames"].contains("walk 00.png"));
    EXPECT_TRUE(json["frames"].contains("walk 10.png"));
    EXPECT_EQ(json["frames"]["walk 07.png"]["frame"]["x"], 0);
    EXPECT_EQ(json["frames"]["walk 07.png"]["frame"]["y"], 512);

    job.stem = "caf\xE9";  // not UTF-8: replaced, not thrown
    // Ten frames end at index 9, so the keys lose their padding, as in "0.png".
    job.frames.resize(10);
    const std::string text = writeSheetJson(job, 1, 1, 7, 2, "caf\xC3\xA9.png");
    EXPECT_NE(text.find("caf\xEF\xBF\xBD 0.png"), std::string::npos);
    EXPECT_NE(text.find("\"image\": \"caf\xC3\xA9.png\""), std::string::npos) << "UTF-8 passes through";
}

TEST(AnimatedExport, GifKeepsDelaysAndLoopCount) {
    Frames three(3, 4, 4);
    AnimationExportJob job = jobOf(AnimationExportKind::Gif, three, "loop.gif");
    job.delaysMs = {100, 200, 300};
    // The delays and loop count must survive a round trip through readGifFrames.
    job.loopCount = 4;
    Disk disk;
    std::vector<int> progress;
    const AnimationExportResult result =
        exportAnimation(job, disk.writer(), [&](int done) { return progress.push_back(done), true; });
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.filesWritten, 1);
    // One progress call per frame.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    const std::vector<uint8_t>& bytes = disk.files["loop.gif"];
    const GifLoadResult read = readGifFrames(bytes.data(), bytes.size(), nullptr, nullptr);
    ASSERT_TRUE(read.source) << read.error;
    ASSERT_EQ(read.source->frames.size(), 3u);
    EXPECT_EQ(read.source->frames[2].delayMs, 300);
    EXPECT_EQ(read.source->playCount, 4);

    job.delaysMs.clear();
    job.fps = 10;
    Disk stopped;
    // The callback refuses at 2, and the GIF is handed over as one file only after its frames, so
    // the cancel leaves nothing written.
    const AnimationExportResult cancel = exportAnimation(job, stopped.writer(), [](int done) { return done < 2; });
    EXPECT_TRUE(cancel.canceled);
    EXPECT_EQ(cancel.filesWritten, 0);
    EXPECT_TRUE(stopped.order.empty());
}

TEST(AnimatedExport, ApngForKindOneAndUnknownKinds) {
    Frames two(2, 3, 3);
    // Kind 1 and values outside the enum all produce APNG, checked by the acTL chunk that marks an
    // animated PNG.
    for (int kind : {1, 7, -2}) {
        AnimationExportJob job = jobOf(AnimationExportKind(kind), two, "a.png");
        Disk disk;
        const AnimationExportResult result = exportAnimation(job, disk.writer(), {});
        ASSERT_TRUE(result.error.empty()) << result.error;
        const std::vector<uint8_t>& bytes = disk.files["a.png"];
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find("acTL"), std::string::npos) << kind;
    }
    Disk refusing;
    refusing.refuse = {"a.png"};
    // A refused single file gives the general message, since the cause stays WriteFailure::Other.
    EXPECT_EQ(exportAnimation(jobOf(AnimationExportKind::Apng, two, "a.png"), refusing.writer(), {}).error,
              "The file could not be written. Check the folder.");
}

}  // namespace
