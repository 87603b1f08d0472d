// Compare and review sheets, the normal map and the sprite atlas, as the
// Export More menu runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/state/app_state.h"
#include "app/export/atlas_export_action.h"
#include "app/jobs/background_export.h"
#include "app/jobs/deferred_actions.h"
#include "app/export/model_export_actions.h"
#include "app/export/normal_map_action.h"
#include "app/export/sheet_export_actions.h"
#include "app/export/texture_export_actions.h"
#include "export_fixtures.h"
#include "io/encode_image.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "palettes/palette_files.h"
#include "platform/clock.h"
#include "support/external_tool.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using ExportFixtures::addTexture;
using TestSupport::TempFolder;

namespace {

// Frames until the runner has reported; a minute at most, for the large atlases.
void finishExport(AppState& state) {
    for (int i = 0; i < 60000 && state.exportJob; ++i) {
        BackgroundExport::update(exportRefs(state), state.requests);
        if (state.exportJob) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(state.exportJob);
}

TestSupport::DecodedPng readPng(const fs::path& path) {
    const std::string text = TestSupport::readBytes(path);
    return TestSupport::decodePng(std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(SheetExportActions, CompareSheetOfTheActiveTexture) {
    TempFolder folder;
    AppState state;
    addTexture(state, "brick.png", 64, {200, 0, 0, 255});
    ExportFixtures::Dialogs dialogs;
    dialogs.answerSave(state, (folder / "mine.png").string());
    ASSERT_TRUE(ExportFixtures::exportCompareSheetAction(state, 1));
    finishExport(state);
    EXPECT_EQ(*dialogs.asked, (std::vector<std::string>{"Export Compare Sheet|brick_compare.png|*.png"}));
    EXPECT_EQ(state.status.text, "Saved mine.png");
    EXPECT_EQ(state.status.kind, StatusKind::Success);
    const TestSupport::DecodedPng png = readPng(folder / "mine.png");
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 148u);
    EXPECT_EQ(png.height, 76u);
    EXPECT_FALSE(state.requests.markCleanRequested);  // sheets are never a save
    if (TestSupport::toolAvailable("pngcheck")) {
        std::string report;
        EXPECT_TRUE(TestSupport::pngcheckPasses((folder / "mine.png").string(), &report)) << report;
    }
}

TEST(SheetExportActions, ReviewSheetRowsAndItsMessages) {
    TempFolder folder;
    AppState state;
    state.document.name = "robot";
    ExportFixtures::Dialogs dialogs;
    dialogs.answerSave(state, (folder / "r.png").string());
    EXPECT_FALSE(ExportFixtures::exportReviewSheetAction(state, 1));  // no textures: nothing asked
    EXPECT_TRUE(dialogs.asked->empty());

    // No texture has both images: say so, not that the sheet is too large.
    addTexture(state, "a", 8, {1, 2, 3, 255});
    resetSharedImage(state.document.textures[0]->processed.image);
    EXPECT_FALSE(ExportFixtures::exportReviewSheetAction(state, 1));
    EXPECT_EQ(state.status.text, "No texture has both a source and a processed image to review.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    EXPECT_FALSE(fs::exists(folder / "r.png"));

    addTexture(state, "b", 8, {1, 2, 3, 255}).exportEnabled = false;  // the export flag does not matter
    addTexture(state, "c", 16, {1, 2, 3, 255});
    ASSERT_TRUE(ExportFixtures::exportReviewSheetAction(state, 2));
    finishExport(state);
    EXPECT_EQ(dialogs.asked->back(), "Export Review Sheet|robot_review.png|*.png");
    EXPECT_EQ(state.status.text, "Saved r.png");
    const TestSupport::DecodedPng png = readPng(folder / "r.png");
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 20u + 32 + 32);
    EXPECT_EQ(png.height, 6u + 16 + 6 + 32 + 6);

    // Rows too wide at full size are drawn under the largest cap that fits.
    AppState wide;
    for (int i = 0; i < 2; ++i) {
        auto entry = std::make_unique<TextureEntry>();
        entry->source = ExportFixtures::shared(TestImages::solid(16384, 1, {1, 1, 1, 255}));
        entry->processed.image = entry->source;
        wide.document.textures.push_back(std::move(entry));
    }
    ExportFixtures::Dialogs().answerSave(wide, (folder / "w.png").string());
    ASSERT_TRUE(ExportFixtures::exportReviewSheetAction(wide, 8));
    finishExport(wide);
    EXPECT_EQ(wide.status.text, "Saved w.png");  // capped to fit
    const TestSupport::DecodedPng capped = readPng(folder / "w.png");
    EXPECT_EQ(capped.width, 20u + 4096 + 4096);
}

TEST(NormalMapAction, WritesThePngWithItsSizeAndSaysWhenOnlyTheMetaFailed) {
    TempFolder folder;
    AppState state;
    state.exportOptions.scale = 2;
    state.exportOptions.size = ExportSize::Source;
    state.exportOptions.profile = EngineLayoutId::Unity;
    TextureEntry& entry = addTexture(state, "wall.png", 64, {128, 128, 128, 255});
    entry.needsProcessing = true;  // a normal map does not wait for processing
    ExportFixtures::Dialogs dialogs;
    dialogs.answerSave(state, (folder / "wall_n").string());
    ExportFixtures::exportNormalMapAction(state);
    finishExport(state);
    EXPECT_EQ(*dialogs.asked, (std::vector<std::string>{"Export Normal Map|wall_normal.png|*.png"}));
    EXPECT_EQ(state.status.text, "Saved wall_n.png, 128 x 128");
    EXPECT_TRUE(fs::exists(folder / "wall_n.png.meta"));

    fs::create_directory(folder / "b.png.meta");
    ExportFixtures::Dialogs().answerSave(state, (folder / "b.png").string());
    ExportFixtures::exportNormalMapAction(state);
    finishExport(state);
    EXPECT_EQ(state.status.text, "The normal map was written, but its engine import file could not be.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    EXPECT_TRUE(fs::is_regular_file(folder / "b.png"));

    state.exportOptions.scale = 8;
    state.document.textures[0]->source = ExportFixtures::shared(TestImages::solid(2048, 2048, {1, 1, 1, 255}));
    ExportFixtures::Dialogs().answerSave(state, (folder / "c.png").string());
    ExportFixtures::exportNormalMapAction(state);
    finishExport(state);
    // Too large at its scale: it used to read as a file that could not be written.
    EXPECT_EQ(state.status.text, "The export is too large. Lower Export Scale.");
    EXPECT_FALSE(fs::exists(folder / "c.png"));
}

// A model document: base colour, normal and roughness of one material.
AppState modelDocument() {
    AppState state;
    state.document.name = "robot";
    const MapSlot maps[] = {MapSlot::Albedo, MapSlot::Normal, MapSlot::Roughness};
    const char* names[] = {"Body - Diffuse", "Body - Normal", "Body - Roughness"};
    for (int i = 0; i < 3; ++i) {
        TextureEntry& entry = addTexture(state, names[i], 8, {uint8_t(40 * i), 50, 60, 255});
        entry.materialIndex = 0;
        entry.mapType = maps[i];
    }
    return state;
}

nlohmann::json frameNames(const fs::path& json) {
    const nlohmann::json doc = nlohmann::json::parse(TestSupport::readBytes(json));
    nlohmann::json names = nlohmann::json::array();
    for (const auto& [name, frame] : doc.at("frames").items()) names.push_back(name);
    return names;
}

TEST(AtlasExportAction, OnlyEnabledColourTexturesGoIn) {
    struct Case {
        bool normalAsColor;
        bool diffuseEnabled;
        nlohmann::json names;
        bool clean;
    };
    const Case cases[] = {
        {false, true, {"Body - Diffuse"}, true},
        {true, true, {"Body - Diffuse", "Body - Normal"}, true},
        {true, false, {"Body - Normal"}, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        AppState state = modelDocument();
        state.document.textures[1]->processAsColor = c.normalAsColor;
        state.document.textures[0]->exportEnabled = c.diffuseEnabled;
        ExportFixtures::Dialogs dialogs;
        dialogs.answerSave(state, (folder / "sheet.png").string());
        ASSERT_TRUE(ExportFixtures::exportSpriteAtlasDialog(state));
        finishExport(state);
        EXPECT_EQ(*dialogs.asked, (std::vector<std::string>{"Export Sprite Atlas|robot_atlas.png|*.png"}));
        EXPECT_EQ(state.status.text, "Saved sheet.png");
        EXPECT_EQ(frameNames(folder / "sheet.json"), c.names);
        EXPECT_EQ(state.requests.markCleanRequested, c.clean);
        if (TestSupport::toolAvailable("pngcheck")) {
            std::string report;
            EXPECT_TRUE(TestSupport::pngcheckPasses((folder / "sheet.png").string(), &report)) << report;
        }
    }
}

TEST(AtlasExportAction, IndexedWhenItCanBeAndFullColourOtherwise) {
    struct Case {
        bool manyColors;
        int colorType;  // 3 palette, 6 RGBA
        bool paletteFile;
    };
    for (const Case& c : {Case{false, 3, true}, Case{true, 6, false}}) {
        TempFolder folder;
        AppState state = modelDocument();
        state.exportOptions.format = ExportFormat::IndexedPng;
        state.exportOptions.paletteFile = PaletteFileKind::Gpl;
        state.exportOptions.profile = EngineLayoutId::Unity;
        if (c.manyColors) state.document.textures[0]->processed.image = ExportFixtures::shared(TestImages::noise(32, 32, 3));
        ExportFixtures::Dialogs().answerSave(state, (folder / "a.png").string());
        ASSERT_TRUE(ExportFixtures::exportSpriteAtlasDialog(state));
        finishExport(state);
        EXPECT_EQ(readPng(folder / "a.png").colorType, c.colorType);
        EXPECT_EQ(fs::exists(folder / "a.gpl"), c.paletteFile);
        EXPECT_TRUE(fs::exists(folder / "a.png.meta"));
    }
}

TEST(AtlasExportAction, SizesNamesAndFailures) {
    TempFolder folder;
    AppState state = modelDocument();
    state.exportOptions.scale = 2;
    state.exportOptions.nameTemplate = "{model}_{map}";
    state.document.textures[0]->processed.cells = ExportFixtures::shared(TestImages::solid(2, 2, {9, 9, 9, 255}));
    ExportFixtures::Dialogs().answerSave(state, (folder / "a.png").string());
    ASSERT_TRUE(ExportFixtures::exportSpriteAtlasDialog(state));
    finishExport(state);
    const nlohmann::json doc = nlohmann::json::parse(TestSupport::readBytes(folder / "a.json"));
    ASSERT_TRUE(doc.at("frames").contains("robot_diffuse")) << doc.dump();
    EXPECT_EQ(doc.at("frames").at("robot_diffuse").at("frame").at("w"), 4);  // cells at scale 2

    // One texture too large at the scale fails the whole atlas, before any job.
    state.exportOptions.scale = 8;
    state.exportOptions.size = ExportSize::Source;
    state.document.textures[0]->processed.image = ExportFixtures::shared(TestImages::solid(4096, 4096, {9, 9, 9, 255}));
    ExportFixtures::Dialogs().answerSave(state, (folder / "big.png").string());
    ExportFixtures::exportSpriteAtlasDialog(state);
    EXPECT_FALSE(state.exportJob);
    EXPECT_EQ(state.status.text, "Could not build the atlas. Include at least one texture, or lower the export scale.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    EXPECT_FALSE(fs::exists(folder / "big.png"));

    // The JSON's name is taken by a folder: the sheet goes without its JSON
    // (it used to stay, described by nothing), and the text names the JSON.
    state.exportOptions.scale = 1;
    state.document.textures[0]->processed.image = ExportFixtures::shared(TestImages::solid(8, 8, {9, 9, 9, 255}));
    fs::create_directory(folder / "b.json");
    ExportFixtures::Dialogs().answerSave(state, (folder / "b.png").string());
    ExportFixtures::exportSpriteAtlasDialog(state);
    finishExport(state);
    EXPECT_EQ(state.status.text, "b.json could not be written. Check the folder.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    EXPECT_FALSE(fs::exists(folder / "b.png"));

    ExportFixtures::Dialogs().answerSave(state, (folder / "none" / "c.png").string());
    ExportFixtures::exportSpriteAtlasDialog(state);
    finishExport(state);
    EXPECT_EQ(state.status.text, "Could not write the atlas PNG.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);

    AppState single;
    addTexture(single, "a", 8, {1, 2, 3, 255});
    ExportFixtures::Dialogs dialogs;
    dialogs.answerSave(single, (folder / "d.png").string());
    EXPECT_FALSE(ExportFixtures::exportSpriteAtlasDialog(single));
    EXPECT_TRUE(dialogs.asked->empty());
}

// Colour textures large and busy enough that packing and encoding them takes
// far longer than the test needs to look at the running job.
AppState largeAtlasDocument() {
    AppState state;
    state.document.name = "robot";
    for (uint32_t i = 0; i < 4; ++i) {
        TextureEntry& entry = addTexture(state, "Part " + std::to_string(i), 8, {1, 2, 3, 255});
        entry.processed.image = ExportFixtures::shared(TestImages::noise(512, 512, 7 + i));
        entry.materialIndex = int(i);
        entry.mapType = MapSlot::Albedo;
    }
    return state;
}

// Every file left in `folder`, temporary ones included.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtlasExportAction, RunsOnTheExportRunnerWithProgressAndCancel) {
    struct Case {
        const char* what;
        bool cancel;
        std::vector<std::string> files;
        const char* status;
    };
    const Case cases[] = {
        {"written", false, {"big.json", "big.png"}, "Saved big.png"},
        // Cancelled before the sheet is written: not a file, not half of one.
        {"cancelled", true, {}, "Export canceled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clock::ScopedFake clock(50.0);
        TempFolder folder;
        AppState state = largeAtlasDocument();
        ExportFixtures::Dialogs().answerSave(state, (folder / "big.png").string());
        ASSERT_TRUE(ExportFixtures::exportSpriteAtlasDialog(state));
        ASSERT_TRUE(state.exportJob);  // the call came back at once; the worker builds and writes
        EXPECT_EQ(state.exportJob->label, "Exporting big.png");
        clock.advance(0.5);
        BackgroundExport::update(exportRefs(state), state.requests);
        ASSERT_TRUE(state.exportJob);
        EXPECT_EQ(state.status.text, "Exporting big.png");
        EXPECT_EQ(state.status.actionLabel, "Cancel");
        if (c.cancel) runStatusAction(state.status);
        finishExport(state);
        EXPECT_EQ(state.status.text, c.status);
        EXPECT_EQ(filesIn(folder.path()), c.files);
    }
}

// Textures still queued: the export waits, says so, and runs once they are done.
TEST(AtlasExportAction, WaitsForProcessingFirst) {
    TempFolder folder;
    AppState state = modelDocument();
    state.document.textures[0]->needsProcessing = true;
    ExportFixtures::Dialogs().answerSave(state, (folder / "later.png").string());
    ASSERT_TRUE(ExportFixtures::exportSpriteAtlasDialog(state));
    EXPECT_FALSE(state.exportJob);
    EXPECT_EQ(state.status.text, "Processing, then export");
    flushDeferredActions(state);
    EXPECT_FALSE(state.exportJob);
    state.document.textures[0]->needsProcessing = false;
    flushDeferredActions(state);
    finishExport(state);
    EXPECT_EQ(state.status.text, "Saved later.png");
    EXPECT_TRUE(fs::exists(folder / "later.json"));
}

// While an export runs, every export action refuses before its dialog, and
// the refusal keeps the status line for its time although the running job
// moves on; then the progress comes back with its Cancel.
TEST(ExportWhileExporting, EveryActionIsRefusedBeforeItsDialog) {
    using Action = std::function<void(AppState&)>;
    const std::pair<const char*, Action> actions[] = {
        {"texture", [](AppState& s) { ExportFixtures::exportTextureAction(s, 1); }},
        {"all", [](AppState& s) { ExportFixtures::exportAllTexturesAction(s, 1); }},
        {"compare sheet", [](AppState& s) { ExportFixtures::exportCompareSheetAction(s, 1); }},
        {"review sheet", [](AppState& s) { ExportFixtures::exportReviewSheetAction(s, 1); }},
        {"normal map", [](AppState& s) { ExportFixtures::exportNormalMapAction(s); }},
        {"sprite atlas", [](AppState& s) { ExportFixtures::exportSpriteAtlasDialog(s); }},
        {"model", [](AppState& s) { ModelExportActions::exportModelAction(s); }},
        {"model, past the loss question", [](AppState& s) { ModelExportActions::exportObjAction(s); }},
        {"GLB", [](AppState& s) { ModelExportActions::exportGltfAction(s); }},
    };
    const std::string refusal = "An export is still running. Try again when it finishes.";
    for (const auto& [what, action] : actions) {
        SCOPED_TRACE(what);
        Clock::ScopedFake clock(100.0);
        AppState state = modelDocument();
        state.document.modelLoaded = true;
        // Every dialog is answered with Cancel; a refusal asks none.
        const ExportFixtures::Dialogs dialogs;
        dialogs.answerSave(state, "");
        dialogs.answerFolder(state, "");
        // A running export of ten files that writes one whenever the test lets it.
        auto allowed = std::make_shared<std::atomic<int>>(1);
        ASSERT_TRUE(BackgroundExport::start(
            exportRefs(state), "Exporting", 10,
            [allowed](BackgroundExport::Progress& progress) {
                BackgroundExport::Outcome outcome;
                for (int i = 0; i < 10 && !progress.cancel.load(); ++i) {
                    while (allowed->load() <= i && !progress.cancel.load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    progress.done.fetch_add(1);
                }
                return outcome;
            },
            {}));
        clock.advance(0.5);
        BackgroundExport::update(exportRefs(state), state.requests);

        action(state);
        EXPECT_EQ(dialogs.asked->size(), 0u);
        EXPECT_EQ(state.status.text, refusal);
        EXPECT_EQ(state.status.kind, StatusKind::Warning);
        EXPECT_EQ(state.status.actionLabel, "Cancel");  // the running export can still be stopped

        // Files go on being written; the refusal stays for its time.
        for (int step = 2; step <= 4; ++step) {
            allowed->store(step);
            while (state.exportJob->progress->done.load() < step)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            clock.advance(9.0);
            BackgroundExport::update(exportRefs(state), state.requests);
            EXPECT_EQ(state.status.text, refusal) << step;
        }
        clock.advance(4.0);
        BackgroundExport::update(exportRefs(state), state.requests);
        EXPECT_EQ(state.status.text, "Exporting 5 of 10");
        EXPECT_EQ(state.status.actionLabel, "Cancel");
        BackgroundExport::cancelAndWait(state.exportJob);
    }
}

}  // namespace

namespace {

const char* const uploadFailure = "The processed image could not be uploaded to the graphics card.";
const char* const diffuseRefusal =
    "Nothing exported. The last processing of Body - Diffuse failed: "
    "The processed image could not be uploaded to the graphics card.";

// The diffuse map's last processing failed: its result is the one before.
AppState modelWithAFailedResult() {
    AppState state = modelDocument();
    state.document.modelLoaded = true;
    state.document.textures[0]->processingFailure = uploadFailure;
    return state;
}

}  // namespace

// After a failed processing a texture keeps an earlier result than its
// settings make. Every action that writes results refuses before its dialog,
// naming the texture and the cause; the normal map, made from the source
// and the settings, goes ahead.
TEST(ExportOfAFailedResult, EveryActionThatWritesResultsRefusesBeforeItsDialog) {
    using Action = std::function<void(AppState&)>;
    struct Row {
        const char* what;
        Action action;
        bool readsResults;
    };
    const Row rows[] = {
        {"texture", [](AppState& s) { ExportFixtures::exportTextureAction(s, 1); }, true},
        {"all", [](AppState& s) { ExportFixtures::exportAllTexturesAction(s, 1); }, true},
        {"compare sheet", [](AppState& s) { ExportFixtures::exportCompareSheetAction(s, 1); }, true},
        {"review sheet", [](AppState& s) { ExportFixtures::exportReviewSheetAction(s, 1); }, true},
        {"sprite atlas", [](AppState& s) { ExportFixtures::exportSpriteAtlasDialog(s); }, true},
        {"model", [](AppState& s) { ModelExportActions::exportModelAction(s); }, true},
        {"model, past the loss question", [](AppState& s) { ModelExportActions::exportObjAction(s); }, true},
        {"GLB", [](AppState& s) { ModelExportActions::exportGltfAction(s); }, true},
        {"normal map", [](AppState& s) { ExportFixtures::exportNormalMapAction(s); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AppState state = modelWithAFailedResult();
        // Every dialog is answered with Cancel; a refusal asks none.
        const ExportFixtures::Dialogs dialogs;
        dialogs.answerSave(state, "");
        dialogs.answerFolder(state, "");
        row.action(state);
        if (!row.readsResults) {
            EXPECT_EQ(dialogs.asked->size(), 1u);
            continue;
        }
        EXPECT_EQ(dialogs.asked->size(), 0u);
        EXPECT_EQ(state.status.text, diffuseRefusal);
        EXPECT_EQ(state.status.kind, StatusKind::Warning);
        EXPECT_TRUE(state.prompts.empty());
        EXPECT_TRUE(state.afterProcessingActions.empty());
        EXPECT_FALSE(state.exportJob);
    }
}

// The processing an export waits for fails: when the export's turn comes,
// it writes nothing and says why. A texture left out of the export does not
// hold it up, and a new result lets it through again.
TEST(ExportOfAFailedResult, AnExportWaitingForProcessingThatFailsWritesNothing) {
    struct Row {
        const char* what;
        std::function<bool(AppState&, const TempFolder&)> ask;
    };
    const Row rows[] = {
        {"texture",
         [](AppState& s, const TempFolder& folder) {
             ExportFixtures::Dialogs().answerSave(s, (folder / "diffuse.png").string());
             return ExportFixtures::exportTextureAction(s, 1);
         }},
        {"all",
         [](AppState& s, const TempFolder& folder) {
             ExportFixtures::Dialogs().answerFolder(s, folder.path().string());
             return ExportFixtures::exportAllTexturesAction(s, 1);
         }},
        {"sprite atlas",
         [](AppState& s, const TempFolder& folder) {
             ExportFixtures::Dialogs().answerSave(s, (folder / "atlas.png").string());
             return ExportFixtures::exportSpriteAtlasDialog(s);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const bool diffuseExported : {true, false}) {
            TempFolder folder;
            AppState state = modelDocument();
            TextureEntry& diffuse = *state.document.textures[0];
            diffuse.exportEnabled = diffuseExported;
            if (!diffuseExported) {
                // The normal map, as colour so that the atlas takes it, is exported instead.
                state.document.activeTexture = 1;
                state.document.textures[1]->processAsColor = true;
            }
            diffuse.needsProcessing = true;
            ASSERT_TRUE(row.ask(state, folder));
            EXPECT_EQ(state.status.text, "Processing, then export");
            diffuse.needsProcessing = false;
            diffuse.processingFailure = uploadFailure;
            flushDeferredActions(state);
            finishExport(state);
            if (diffuseExported) {
                EXPECT_EQ(state.status.text, diffuseRefusal);
                EXPECT_TRUE(fs::is_empty(folder.path()));
            } else {
                EXPECT_NE(state.status.text, diffuseRefusal);
                EXPECT_FALSE(fs::is_empty(folder.path()));
            }
        }
        // A new result clears the failure.
        TempFolder folder;
        AppState state = modelWithAFailedResult();
        state.document.textures[0]->processingFailure.clear();
        ASSERT_TRUE(row.ask(state, folder));
        finishExport(state);
        EXPECT_FALSE(fs::is_empty(folder.path())) << state.status.text;
    }
}
