// The sheets whose JSON says where each frame lies, over an earlier pair: the
// turntable sheet, the direction sheet and the GIF Export window's sheet.
// Each wrote its PNG and then its JSON, so a JSON that failed (a full disk, a
// rename refused) left the new sheet beside the earlier JSON, whose
// rectangles describe the earlier sheet.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/jobs/background_export.h"
#include "app/state/app_state.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"
#include "tools/gif_export/gif_export_document.h"
#include "tools/turntable/direction_sheet_job.h"
#include "tools/turntable/turntable_exports.h"

namespace {

// Exports the sheet to `png` from frames of one grey `shade`; gives the text
// the user is shown (empty for a direction sheet written).
using SheetExport = std::function<std::string(const std::string& png, uint8_t shade)>;

std::string exportTurntableSheet(const std::string& png, uint8_t shade) {
    AppState state;
    const TurntableExports::FrameRenderer render = [shade](int width, int height, int frames) {
        return std::vector<std::vector<uint8_t>>(size_t(frames), std::vector<uint8_t>(size_t(width * height) * 4, shade));
    };
    TurntableSettings settings;
    settings.turntableFrames = shade > 100 ? 6 : 4;  // another count, another JSON
    static_cast<void>(TurntableExports::runExport(exportRefs(state), TurntableExport::Sheet, settings,
                                                  {8, 8, settings.turntableFrames}, png, render));
    return state.status.text;
}

std::string exportDirectionSheet(const std::string& png, uint8_t shade) {
    BackgroundExport::Progress progress;
    const std::vector<uint8_t> pixels(4 * 2 * 4, shade);
    return DirectionSheet::writeFiles(progress, pixels, 4, 2, png, "{\"shade\": " + std::to_string(shade) + "}").error;
}

std::string exportAnimationSheet(const std::string& png, uint8_t shade) {
    GifExportDocument doc(8, 8);
    doc.panel.exportPath = png;
    doc.panel.exportKind = AnimationExportKind::SpriteSheet;
    doc.panel.sheetColumns = shade > 100 ? 3 : 1;  // another layout, another JSON
    auto frames = std::make_shared<GifExportPanel::FrameSet>();
    for (int i = 0; i < 3; ++i) frames->frames.push_back(TestImages::solid(4, 4, Color{shade, uint8_t(40 * i), 9, 255}));
    GifExportPanel::startExport(doc.panel, exportRefs(doc.state), doc.state.prompts, frames);
    if (!doc.state.exportJob) return "not started";
    doc.state.exportJob->result.wait();
    BackgroundExport::update(exportRefs(doc.state), doc.state.requests);
    return doc.state.status.text;
}

// A JSON that fails to be written or put in place leaves the earlier pair as
// it was; without a fault the new pair replaces it.
TEST(SheetPairs, AFailedJsonKeepsTheEarlierPair) {
    struct Case {
        const char* writer;
        SheetExport run;
        SafeFileFaults::Step step;
        const char* failed;  // shown when the JSON failed
        const char* saved;   // shown when both were written
    };
    using SafeFileFaults::Step;
    const Case cases[] = {
        {"turntable", exportTurntableSheet, Step::Write, "s.json could not be written: the disk is full.",
         "Saved s.png and its JSON"},
        {"turntable", exportTurntableSheet, Step::Replace, "The turntable sheet could not be written.",
         "Saved s.png and its JSON"},
        {"direction", exportDirectionSheet, Step::Write, "s.json could not be written: the disk is full.", ""},
        {"direction", exportDirectionSheet, Step::Replace, "The direction sheet could not be written.", ""},
        {"gif export", exportAnimationSheet, Step::Write, "s.json could not be written: the disk is full.",
         "Saved s.png"},
        {"gif export", exportAnimationSheet, Step::Replace, "The sheet could not be written. Check the folder.",
         "Saved s.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.writer) + " step " + std::to_string(int(c.step)));
        TestSupport::TempFolder folder;
        const std::string png = (folder / "s.png").string();
        ASSERT_EQ(c.run(png, 40), c.saved);
        const std::string oldSheet = TestSupport::readBytes(folder / "s.png");
        const std::string oldJson = TestSupport::readBytes(folder / "s.json");
        {
            const TestSupport::FailingWrites fault(c.step, "s.json");
            EXPECT_EQ(c.run(png, 200), c.failed);
        }
        EXPECT_TRUE(TestSupport::readBytes(folder / "s.png") == oldSheet) << "the earlier sheet";
        EXPECT_EQ(TestSupport::readBytes(folder / "s.json"), oldJson);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"s.json", "s.png"}));

        EXPECT_EQ(c.run(png, 200), c.saved);
        EXPECT_NE(TestSupport::readBytes(folder / "s.png"), oldSheet);
        EXPECT_NE(TestSupport::readBytes(folder / "s.json"), oldJson);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"s.json", "s.png"}));
    }
}

}  // namespace
