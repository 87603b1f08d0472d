/*
 * Tests runAtlasJob as the background worker runs it. Case tables set the cancel flag, the scale,
 * the target folder and injected file faults. Each case compares the outcome's written count and
 * error text with the files left in a temporary folder. The second test first writes a good atlas
 * and then reruns with a fault. A failed sheet or JSON must leave the earlier pair byte for byte,
 * while a failed engine import file still keeps the new pair.
 */
#include "export/atlas_export_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "io/export_names.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

// release moves the pixels out of the TestImage, and adoptImage hands them to the SharedImage.
SharedImage shared(TestImage image) {
    SharedImage out;
    Image taken = image.release();
    adoptImage(out, taken);
    return out;
}

// Sorted so the comparison with expected name lists does not depend on directory iteration order.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The job as the worker runs it: a cancel seen before the write leaves no
// file behind, not even a temporary one; a failure names its step.
TEST(AtlasExportJob, WritesAllOrNothingAndNamesTheFailingStep) {
    struct Case {
        const char* what;
        bool cancel;
        int scale;
        bool unwritableFolder;
        std::vector<std::string> files;
        int written;
        std::string error;
    };
    const Case cases[] = {
        {"written with its JSON and import file", false, 2, false, {"a.json", "a.png", "a.png.meta"}, 1, ""},
        {"cancelled before it started", true, 1, false, {}, 0, ""},
        {"too large at the scale", false, 8, false, {}, 0, AtlasExport::buildFailedText},
        {"folder missing", false, 1, true, {}, 0, AtlasExport::pngFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        AtlasExport::AtlasJob job;
        job.images.push_back({"grey", shared(TestImages::pattern(12, 8))});
        // At scale 8 the wide image is 4096 px, so the sheet would be 32768 px across and the
        // build is refused; at scale 2 the 20 px image becomes 40.
        job.images.push_back({"wide", shared(TestImages::solid(c.scale == 8 ? 4096 : 20, 6, {9, 80, 200, 255}))});
        // The missing subfolder is never created, so writing the PNG fails.
        job.path = (c.unwritableFolder ? folder / "missing" / "a.png" : folder / "a.png").string();
        job.scale = c.scale;
        job.padding = 2;
        job.engine = EngineLayoutId::Unity;
        BackgroundExport::Progress progress;
        // The cancel flag is set before the run, so the job stops before any write.
        progress.cancel = c.cancel;
        const BackgroundExport::Outcome outcome = AtlasExport::runAtlasJob(job, progress);
        EXPECT_EQ(outcome.written, c.written);
        EXPECT_EQ(outcome.error, c.error);
        // In every case without a write the folder stays empty, so no temporary file is left
        // behind.
        EXPECT_EQ(filesIn(folder.path()), c.files);
        // Only the case that wrote a sheet has a PNG to decode.
        if (c.written != 1) continue;
        const std::string bytes = TestSupport::readBytes(folder / "a.png");
        const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_GE(png.width, 40u);  // the wide image at scale 2
    }
}

// A full disk is named only for the write that met it, with the side file
// it met it on; the sheet's side files keep their own message otherwise.
// Over an earlier atlas, a failed sheet or JSON leaves the earlier pair:
// the sheet used to be replaced before its JSON was written.
TEST(AtlasExportJob, AFullDiskIsNamedForTheWriteThatMetIt) {
    struct Case {
        const char* failingFile;
        SafeFileFaults::Step step;
        int written;
        std::string error;
    };
    const std::string fullDisk = "The file could not be written: the disk is full.";
    const Case cases[] = {
        {"a.png", SafeFileFaults::Step::Write, 0, fullDisk},
        {"a.png", SafeFileFaults::Step::Replace, 0, AtlasExport::pngFailedText},
        {"a.json", SafeFileFaults::Step::Write, 0, "a.json could not be written: the disk is full."},
        {"a.json", SafeFileFaults::Step::Replace, 0, "a.json could not be written. Check the folder."},
        {".meta", SafeFileFaults::Step::Write, 1, "a.png.meta could not be written: the disk is full."},
        {".meta", SafeFileFaults::Step::Replace, 1, "The engine import file a.png.meta could not be written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failingFile) + ": " + c.error);
        TempFolder folder;
        AtlasExport::AtlasJob job;
        job.images.push_back({"old", shared(TestImages::solid(6, 6, {200, 20, 20, 255}))});
        job.path = (folder / "a.png").string();
        BackgroundExport::Progress earlier;
        // The first run has no fault and leaves a.png and a.json; their bytes are kept for
        // comparison after the faulty run.
        ASSERT_EQ(AtlasExport::runAtlasJob(job, earlier).written, 1);
        const std::string oldSheet = TestSupport::readBytes(folder / "a.png");
        const std::string oldJson = TestSupport::readBytes(folder / "a.json");

        // A different image, so a successful rewrite changes both the sheet and the JSON.
        job.images = {{"grey", shared(TestImages::pattern(12, 8))}};
        job.engine = EngineLayoutId::Unity;
        // The fault lasts for this object's lifetime and hits the file whose name contains
        // failingFile at the given step; ".meta" matches the engine import file.
        const TestSupport::FailingWrites fault(c.step, c.failingFile);
        BackgroundExport::Progress progress;
        const BackgroundExport::Outcome outcome = AtlasExport::runAtlasJob(job, progress);
        EXPECT_EQ(outcome.written, c.written);
        EXPECT_EQ(outcome.error, c.error);
        // The old sheet and JSON survive exactly when nothing was written; in the .meta cases
        // written is 1 and both are replaced.
        EXPECT_EQ(TestSupport::readBytes(folder / "a.png") == oldSheet, c.written == 0);
        EXPECT_EQ(TestSupport::readBytes(folder / "a.json") == oldJson, c.written == 0);
        // Only the sheet and JSON remain in every case: a failed import file leaves no file, and
        // no temporary files linger.
        EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"a.json", "a.png"}));
    }
}

}  // namespace
