/*
 * Tests the direction sheet job: the azimuth and camera for each direction, the bounds gathered
 * from vertices, the clip flags, starting a job, the checks that stop a running one, and writing
 * the PNG with its JSON. Most tests build an AppState through directionSheetOpenModel, so no GPU
 * or file is involved. They call start, poll and clearJob directly on a ModelViewPanel and a
 * DirectionSheetJob. The save dialog is replaced through state.services.exportSaveDialog, which
 * records the suggested name and gives a fixed answer.
 */
#include "tools/turntable/direction_sheet_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "models/anim_rig.h"
#include "models/model.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "ui/model_view.h"

namespace {

// An open model with clips "Idle" (1 s) and "Walk" (0.5 s), no GPU needed.
void directionSheetOpenModel(AppState& state, int clipCount = 2) {
    state.document.model = std::make_shared<Models::Model>();
    state.document.modelLoaded = true;
    state.document.filePath = "/models/robot.glb";
    auto rig = std::make_shared<ModelAnim::Rig>();
    // Only three names exist, so clipCount must stay at 3 or below.
    const char* names[] = {"Idle", "Walk", "Run"};
    for (int i = 0; i < clipCount; ++i) {
        ModelAnim::AnimationClip clip;
        clip.name = names[i];
        // Only index 1 (Walk) lasts 0.5 s; Idle and Run last 1 s.
        clip.duration = i == 1 ? 0.5f : 1.0f;
        rig->clips.push_back(clip);
    }
    state.document.modelInfo.rig = std::move(rig);
}

TEST(DirectionSheetJob, AzimuthAndCamera) {
    struct AzimuthCase {
        int direction, directions;
        float azimuth;
    };
    // The cases fit 90 + 360 * direction / directions. For example, 2 of 8 gives 90 + 90 = 180,
    // and 35 of 36 gives 90 + 350 = 440, with no wrap back under 360. Zero directions still gives
    // 90.
    const AzimuthCase cases[] = {{0, 8, 90.0f}, {2, 8, 180.0f}, {1, 4, 180.0f}, {35, 36, 440.0f}, {0, 0, 90.0f}};
    for (const AzimuthCase& c : cases)
        EXPECT_FLOAT_EQ(DirectionSheet::azimuthDegrees(c.direction, c.directions), c.azimuth) << c.direction;

    DirectionSheetJob job;
    job.settings.directions = 4;
    job.settings.elevation = 0.0f;
    job.target = {1.0f, 2.0f, 3.0f};
    job.distance = 10.0f;
    job.fovy = 7.0f;
    // At elevation 0, direction 0 sits at the target plus distance on Z: 3 + 10 = 13, with x and y
    // left at the target.
    const ModelViewRules::CameraPose front = DirectionSheet::cellCamera(job, 0);
    EXPECT_NEAR(front.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(front.position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(front.position.z, 13.0f, 1e-4f) << "direction 0 looks from +Z";
    // The sheet's camera is orthographic, and fovy comes from the job unchanged.
    EXPECT_TRUE(front.ortho);
    EXPECT_FLOAT_EQ(front.fovy, 7.0f);
    const ModelViewRules::CameraPose east = DirectionSheet::cellCamera(job, 1);
    // Direction 1 of 4 is a quarter turn, which moves the camera to the target minus distance on
    // X: 1 - 10 = -9.
    EXPECT_NEAR(east.position.x, -9.0f, 1e-4f);
    job.settings.elevation = 90.0f;
    // An elevation of 90 lifts the camera straight above the target: 2 + 10 = 12.
    EXPECT_NEAR(DirectionSheet::cellCamera(job, 0).position.y, 12.0f, 1e-4f);
}

TEST(DirectionSheetJob, BoundsSkipVerticesThatAreNotFinite) {
    DirectionSheetJob job;
    DirectionSheet::growBounds(job, NAN, 0, 0);
    DirectionSheet::growBounds(job, 0, INFINITY, 0);
    // hasBounds stays false until a vertex has every coordinate finite, so NaN or infinite
    // positions never reach boundsMin or boundsMax.
    EXPECT_FALSE(job.hasBounds);
    DirectionSheet::growBounds(job, 1, 2, 3);
    DirectionSheet::growBounds(job, -1, 5, 0);
    ASSERT_TRUE(job.hasBounds);
    // Each axis keeps its own min and max over (1,2,3) and (-1,5,0). This gives min x -1 and min z
    // 0, max y 5 and max z 3.
    EXPECT_FLOAT_EQ(job.boundsMin.x, -1);
    EXPECT_FLOAT_EQ(job.boundsMin.z, 0);
    EXPECT_FLOAT_EQ(job.boundsMax.y, 5);
    EXPECT_FLOAT_EQ(job.boundsMax.z, 3);
}

TEST(DirectionSheetJob, ClipFlagsLastUntilTheDocumentChanges) {
    AppState state;
    DirectionSheetSection section;
    // With no model, selectedClips still gives one entry, with clipIndex -1 standing for the rest
    // pose.
    EXPECT_EQ(DirectionSheet::selectedClips(section, state.document).front().clipIndex, -1) << "no model: rest pose";
    directionSheetOpenModel(state);
    // Refreshing sizes the flags to the rig's two clips.
    DirectionSheet::refreshClipFlags(section, state.document);
    ASSERT_EQ(section.sheetClipSelected.size(), 2u);
    section.sheetClipSelected[0] = 0;
    // A second refresh with the same document generation keeps the cleared flag for Idle.
    DirectionSheet::refreshClipFlags(section, state.document);
    std::vector<SheetClip> clips = DirectionSheet::selectedClips(section, state.document);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].clipIndex, 1);
    EXPECT_EQ(clips[0].name, "Walk");
    EXPECT_FLOAT_EQ(clips[0].duration, 0.5f);
    section.sheetClipSelected[1] = 0;
    DirectionSheetPlan plan;
    std::string error;
    // With both flags cleared, planning fails and reports the message through the error pointer.
    EXPECT_FALSE(planDirectionSheet(DirectionSheet::settingsOf(section),
                                    DirectionSheet::selectedClips(section, state.document), plan, &error));
    EXPECT_EQ(error, "Choose at least one clip.");
    // A new generation makes the next refresh select every clip again.
    ++state.document.generation;
    DirectionSheet::refreshClipFlags(section, state.document);
    EXPECT_EQ(section.sheetClipSelected, (std::vector<uint8_t>{1, 1}));
    // directionCount turns the setting into a count: -3 gives 1, 2 gives 8 and 9 gives 36.
    EXPECT_EQ(DirectionSheet::directionCount(-3), 1);
    EXPECT_EQ(DirectionSheet::directionCount(2), 8);
    EXPECT_EQ(DirectionSheet::directionCount(9), 36);
}

TEST(DirectionSheetJob, StartPlansAsksAndMeasures) {
    AppState state;
    directionSheetOpenModel(state);
    ModelViewPanel view;
    DirectionSheetSection section;
    DirectionSheet::refreshClipFlags(section, state.document);
    struct StartCase {
        std::string answer, outputPath;
    };
    // Whatever the answer's extension, including .json, the output path is the base name with
    // .png.
    const StartCase cases[] = {{"/out/sheet", "/out/sheet.png"},
                               {"/out/sheet.png", "/out/sheet.png"},
                               {"/out/sheet.json", "/out/sheet.png"}};
    for (const StartCase& c : cases) {
        std::string suggested;
        state.services.exportSaveDialog = [&](const std::string&, const std::string& name, const std::string&,
                                              const std::string&) {
            suggested = name;
            return c.answer;
        };
        DirectionSheetJob job;
        DirectionSheet::start(view, exportRefs(state), section, job);
        // The suggested name is the open file's name, extension kept, followed by _directions.png.
        EXPECT_EQ(suggested, "robot.glb_directions.png");
        EXPECT_EQ(job.phase, DirectionSheetPhase::Measuring);
        EXPECT_EQ(job.outputPath, c.outputPath) << c.answer;
        // measureTotal is one measuring step per clip and direction: 2 clips times 8 directions
        // gives 16.
        EXPECT_EQ(job.measureTotal, 2 * 8);
        // The plan holds one cell per clip, direction and frame: 2 * 8 * 8 = 128.
        EXPECT_EQ(job.plan.cells.size(), 2u * 8u * 8u);
        // directionSheetRunning stays set from start until clearJob, which also marks the pose
        // dirty so playback poses the model again.
        EXPECT_TRUE(view.directionSheetRunning) << "playback holds still";
        DirectionSheet::clearJob(view, job);
        EXPECT_FALSE(view.directionSheetRunning);
        EXPECT_TRUE(view.playback.poseDirty) << "the view poses its model again";
    }
}

TEST(DirectionSheetJob, StartIsRefusedWhileAnExportRuns) {
    AppState state;
    directionSheetOpenModel(state);
    ModelViewPanel view;
    DirectionSheetSection section;
    bool asked = false;
    state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                          const std::string&) {
        asked = true;
        return std::string("/out/x.png");
    };
    // Any exportJob already present makes start give up before the dialog, leaving the job Idle.
    state.exportJob = std::make_shared<BackgroundExport::Job>();
    DirectionSheetJob job;
    DirectionSheet::start(view, exportRefs(state), section, job);
    EXPECT_EQ(job.phase, DirectionSheetPhase::Idle);
    EXPECT_FALSE(asked);
    EXPECT_EQ(state.status.text, "Another export is running. Wait for it or cancel it.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    // Resetting the export job lets the AppState end with no export pending.
    state.exportJob.reset();
}

// The model is drawn with every texture's result; one that a failed
// processing left as an earlier result refuses the sheet before its file
// is asked for.
TEST(DirectionSheetJob, StartIsRefusedAfterAFailedProcessing) {
    AppState state;
    directionSheetOpenModel(state);
    for (const char* name : {"Body", "Visor"}) {
        auto texture = std::make_unique<TextureEntry>();
        texture->name = name;
        // needsProcessing is false, so both textures count as processed and only Visor's recorded
        // failure can refuse the start.
        texture->needsProcessing = false;
        state.document.textures.push_back(std::move(texture));
    }
    state.document.textures[1]->processingFailure = "Image processing returned no output.";
    ModelViewPanel view;
    DirectionSheetSection section;
    DirectionSheet::refreshClipFlags(section, state.document);
    bool asked = false;
    state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                          const std::string&) {
        asked = true;
        return std::string("/out/x.png");
    };
    DirectionSheetJob job;
    DirectionSheet::start(view, exportRefs(state), section, job);
    EXPECT_EQ(job.phase, DirectionSheetPhase::Idle);
    EXPECT_FALSE(asked);
    EXPECT_EQ(state.status.text,
              "Nothing exported. The last processing of Visor failed: Image processing returned no output.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
}

TEST(DirectionSheetJob, PollStopsOnChangesAndAClosedWindow) {
    struct PollCase {
        const char* name;
        DirectionSheetPhase phase;
        std::function<void(AppState&)> change;
        bool windowOpen;
        const char* message;
    };
    const PollCase cases[] = {
        {"window closed", DirectionSheetPhase::Measuring, [](AppState&) {}, false, "Direction sheet canceled."},
        {"new document", DirectionSheetPhase::Measuring, [](AppState& s) { ++s.document.generation; }, true,
         "Direction sheet stopped because the model changed. Export it again."},
        {"unloaded", DirectionSheetPhase::Rendering, [](AppState& s) { ++s.document.serial; }, true,
         "Direction sheet stopped because the model changed. Export it again."},
        {"model gone", DirectionSheetPhase::Measuring, [](AppState& s) { s.document.model.reset(); }, false,
         "Direction sheet stopped because the model changed. Export it again."},
        {"texture uploaded again", DirectionSheetPhase::Rendering,
         [](AppState& s) { s.document.textures.push_back(std::make_unique<TextureEntry>()); }, true,
         "Direction sheet stopped because a texture changed. Export it again."},
    };
    for (const PollCase& c : cases) {
        AppState state;
        directionSheetOpenModel(state);
        ModelViewPanel view;
        view.directionSheetRunning = true;
        DirectionSheetJob job;
        job.phase = c.phase;
        // The job records the generation, serial and texture fingerprint at its start. poll
        // compares them against the document, so each case changes exactly one of them.
        job.startGeneration = state.document.generation;
        job.startUnloadCount = state.document.serial;
        job.texturesHash = DirectionSheet::texturesFingerprint(state.document);
        c.change(state);
        // The opened model has no textures, so this touches only the case that added one, and
        // makes its entry differ from any earlier fingerprint.
        if (!state.document.textures.empty()) state.document.textures.back()->textureGeneration = 3;
        // The model-gone case also passes a closed window yet gets the model-changed message, so
        // the model checks win over the window check.
        DirectionSheet::poll(view, state.document, state.retroPreview, exportRefs(state), job, c.windowOpen);
        EXPECT_EQ(job.phase, DirectionSheetPhase::Idle) << c.name;
        EXPECT_EQ(state.status.text, c.message) << c.name;
        EXPECT_EQ(state.status.kind, StatusKind::Warning) << c.name;
        EXPECT_FALSE(view.directionSheetRunning) << c.name;
    }
}

TEST(DirectionSheetJob, WriteFilesPutsThePngAndItsJsonApart) {
    TestSupport::TempFolder folder;
    const std::vector<uint8_t> pixels(4 * 2 * 4, 200);
    BackgroundExport::Progress progress;
    const std::string png = (folder / "dirs.png").string();
    const BackgroundExport::Outcome outcome =
        DirectionSheet::writeFiles(progress, pixels, 4, 2, png, "{\n  \"cells\": []\n}");
    EXPECT_TRUE(outcome.error.empty());
    // One PNG and JSON pair counts as one written file and one step of progress.
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(progress.done.load(), 1);
    const std::string bytes = TestSupport::readBytes(folder / "dirs.png");
    EXPECT_TRUE(TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end())).ok);
    // The JSON lands beside the PNG, with the extension swapped to .json, and its text is stored
    // byte for byte.
    EXPECT_EQ(TestSupport::readBytes(folder / "dirs.json"), "{\n  \"cells\": []\n}");

    BackgroundExport::Progress canceled;
    // A cancel set before the call writes nothing and is not an error, so the folder still holds
    // only dirs.png and dirs.json.
    canceled.cancel = true;
    const BackgroundExport::Outcome nothing =
        DirectionSheet::writeFiles(canceled, pixels, 4, 2, (folder / "other.png").string(), "{}");
    EXPECT_EQ(nothing.written, 0);
    EXPECT_TRUE(nothing.error.empty());
    EXPECT_EQ(folder.entries().size(), 2u);

    BackgroundExport::Progress failing;
    // A missing directory gives the general direction-sheet message, with no path in it.
    EXPECT_EQ(DirectionSheet::writeFiles(failing, pixels, 4, 2, (folder / "no/such/dir.png").string(), "{}").error,
              "The direction sheet could not be written.");
}

}  // namespace
