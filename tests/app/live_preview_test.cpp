// The live preview's slots, keys and jobs, with jobs held back by the test.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "app/jobs/live_preview.h"
#include "app/view/model_view_rules.h"
#include "edit_fixtures.h"
#include "fake_texture_gpu.h"
#include "models/model.h"

namespace {

using namespace LivePreviews;

// Jobs the test finishes by hand: with the real pipeline, or failed.
struct HeldPreviewJobs {
    // Parallel vectors, one entry per launched job, indexed by launch order.
    std::vector<PreviewJobInput> inputs;
    std::vector<std::promise<LivePreview::Result>> promises;
    std::vector<bool> done;

    // Runs the real job on the test thread, so its result is ready the next time updateLivePreview
    // polls.
    void finish(size_t job) {
        done[job] = true;
        promises[job].set_value(runLivePreviewJob(inputs[job]));
    }
    // A result carrying only the key, with no image, is how a failed job comes back.
    void fail(size_t job) {
        done[job] = true;
        LivePreview::Result empty;
        empty.key = inputs[job].key;
        promises[job].set_value(std::move(empty));
    }
    // Settles every promise still open. A promise destroyed unset would leave its future with a
    // broken_promise error.
    void failTheRest() {
        for (size_t job = 0; job < done.size(); ++job)
            if (!done[job]) fail(job);
    }
};

constexpr PreviewSlot editor = PreviewSlot::PaletteEditor;
constexpr PreviewSlot library = PreviewSlot::PaletteLibraryHover;
constexpr PreviewSlot gallery = PreviewSlot::LookGalleryHover;

// A fake GPU and a one-texture document of generation 1. The launch hook is replaced, so every job
// waits until the test finishes or fails it.
class LivePreviewTest : public testing::Test {
protected:
    void SetUp() override {
        state.services.gpu = gpu.gpu();
        EditFixtures::fillDocument(state, 1);
        state.document.generation = 1;
        // The promises vector may reallocate on growth, but a future already handed out stays tied
        // to its shared state, so moving the promises is harmless.
        preview.launch = [this](PreviewJobInput input) {
            held.inputs.push_back(input);
            held.promises.emplace_back();
            held.done.push_back(false);
            return held.promises.back().get_future();
        };
    }
    // Open jobs are settled before the preview is unloaded.
    void TearDown() override {
        held.failTheRest();
        unloadLivePreview(preview, state.livePreviewView, state.services);
    }

    // Asks for a preview at the given pixel size in one slot and marks the slot as not held. The
    // pixel size later shows which slot's request won.
    void request(PreviewSlot slot, int pixelSize) {
        PreviewRequest wanted;
        wanted.useSettings = true;
        wanted.settings.pixelSize = pixelSize;
        copyPreviewRequest(state.livePreviewView.previewRequests[slot], wanted);
        state.livePreviewView.previewRequested[slot] = true;
        state.livePreviewView.previewHeld[slot] = false;
    }

    FakeTextureGpu gpu;
    AppState state;
    HeldPreviewJobs held;
    LivePreview preview;
};

TEST_F(LivePreviewTest, TheHighestRequestedSlotIsPreviewed) {
    struct Case {
        std::vector<PreviewSlot> slots;
        int expectedPixelSize;  // slot s asks for pixel size 2 + s (editor 0, library 1, gallery 2)
    };
    const Case cases[] = {{{editor}, 2},          {{library}, 3},          {{gallery}, 4},
                          {{editor, library}, 3}, {{library, gallery}, 4}, {{editor, library, gallery}, 4},
                          {{editor, gallery}, 4}};
    for (const Case& c : cases) {
        // Cleared per case so earlier cases' requests do not linger.
        state.livePreviewView = LivePreviewView{};
        for (PreviewSlot slot : c.slots) request(slot, 2 + int(slot));
        PreviewJobKey key;
        PreviewSlot slot = editor;
        ASSERT_TRUE(wantedPreviewKey(state.document, state.livePreviewView, key, slot));
        EXPECT_EQ(key.settings.pixelSize, c.expectedPixelSize) << "slots " << c.slots.size();
    }
}

// The first job finishes for pixel size 2 after the request has moved to 3. previewVersion rising
// by one means its stale result was shown anyway, which only the editor slot allows.
TEST_F(LivePreviewTest, AResultMadeForOlderSettingsShowsOnlyWhenTheEditorAloneAsks) {
    for (PreviewSlot slot : {editor, library}) {
        SCOPED_TRACE(int(slot));
        request(slot, 2);
        updateLivePreview(preview, state.document, state.livePreviewView, state.services);
        const size_t first = held.inputs.size() - 1;
        request(slot, 3);  // the request moved on while the job ran
        held.finish(first);
        const int versionBefore = state.livePreviewView.previewVersion;
        updateLivePreview(preview, state.document, state.livePreviewView, state.services);
        const bool shown = state.livePreviewView.previewVersion == versionBefore + 1;
        EXPECT_EQ(shown, slot == editor);
        // Either way a job for the new request starts at once.
        ASSERT_EQ(held.inputs.size(), first + 2);
        EXPECT_EQ(held.inputs.back().key.settings.pixelSize, 3);
        EXPECT_TRUE(state.livePreviewView.previewBusy);
        held.finish(first + 1);
        updateLivePreview(preview, state.document, state.livePreviewView, state.services);
        EXPECT_FALSE(state.livePreviewView.previewBusy);
        // Current for texture 0 of generation 1 once the job for the newest request has finished.
        EXPECT_TRUE(isPreviewSlotCurrent(state.livePreviewView, 0, 1));
        releasePreviewSlot(state.livePreviewView, slot);
        // Releasing the slot and updating again drops the held image.
        updateLivePreview(preview, state.document, state.livePreviewView, state.services);
        EXPECT_FALSE(state.livePreviewView.previewImage.image.data);
    }
}

TEST_F(LivePreviewTest, ANewDocumentHidesThePreviewAndSupersedesTheRunningJob) {
    request(gallery, 2);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    held.finish(0);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    ASSERT_TRUE(isPreviewSlotCurrent(state.livePreviewView, 0, 1));
    EXPECT_NE(state.livePreviewView.previewTexture.id, 0u);

    request(gallery, 5);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);  // a job for pixel size 5 runs
    ASSERT_EQ(held.inputs.size(), 2u);
    // Raising the generation stands for a new document: the shown preview is dropped, and the
    // running size-5 job is moved to superseded.
    state.document.generation = 2;
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    EXPECT_EQ(state.livePreviewView.previewTextureIndex, -1);
    EXPECT_FALSE(state.livePreviewView.previewImage.image.data);
    EXPECT_EQ(preview.superseded.size(), 1u);
    // A job for the new generation starts; the old one's result never shows.
    ASSERT_EQ(held.inputs.size(), 3u);
    EXPECT_EQ(held.inputs.back().key.generation, 2);
    const int version = state.livePreviewView.previewVersion;
    // The superseded job's result is discarded on the next update, leaving superseded empty and
    // previewVersion unchanged.
    held.finish(1);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    EXPECT_TRUE(preview.superseded.empty());
    EXPECT_EQ(state.livePreviewView.previewVersion, version);
}

TEST_F(LivePreviewTest, AFailedKeyIsNotTriedAgain) {
    request(library, 2);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    // Two updates after the failure launch nothing more: the failed key is remembered instead of
    // retried.
    held.fail(0);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    EXPECT_EQ(held.inputs.size(), 1u);
    EXPECT_FALSE(state.livePreviewView.previewBusy);
    EXPECT_FALSE(isPreviewSlotCurrent(state.livePreviewView, 0, 1));
}

TEST_F(LivePreviewTest, NoSlotRequestedIsNeverCurrentEvenWithAnImageHeld) {
    request(library, 2);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    held.finish(0);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    ASSERT_TRUE(isPreviewSlotCurrent(state.livePreviewView, 0, 1));
    // The image is still held, but with no slot requested nothing counts as current.
    state.livePreviewView.previewRequested[library] = false;
    EXPECT_FALSE(isPreviewSlotCurrent(state.livePreviewView, 0, 1));
}

// While the texture still needs processing, releasing a held slot leaves it requested. The update
// after processing finishes completes the release and clears the hold.
TEST_F(LivePreviewTest, AHeldSlotStaysUntilTheTextureIsProcessed) {
    request(library, 2);
    state.livePreviewView.previewHeld[library] = true;
    state.document.textures[0]->needsProcessing = true;
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    releasePreviewSlot(state.livePreviewView, library);
    EXPECT_TRUE(state.livePreviewView.previewRequested[library]);
    state.document.textures[0]->needsProcessing = false;
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    EXPECT_FALSE(state.livePreviewView.previewRequested[library]);
    EXPECT_FALSE(state.livePreviewView.previewHeld[library]);
}

TEST_F(LivePreviewTest, ASourceBeyondTheSideLimitGetsNoPreview) {
    // The image records refuse such a size, so only the recorded width says it.
    state.document.textures[0]->source.image.width = 16385;
    request(gallery, 2);
    updateLivePreview(preview, state.document, state.livePreviewView, state.services);
    EXPECT_TRUE(held.inputs.empty());
    EXPECT_FALSE(state.livePreviewView.previewBusy);
}

}  // namespace

namespace {

// The library's preview current for texture 0, whose processed texture
// (id 77) is also the albedo map of the model's one material.
class PreviewSwapTest : public LivePreviewTest {
protected:
    // Leaves the library's preview current, sets texture 0's processed result to GPU id 77, and
    // gives the model one material whose first map points at texture 0.
    void SetUp() override {
        LivePreviewTest::SetUp();
        request(library, 2);
        updateLivePreview(preview, state.document, state.livePreviewView, state.services);
        held.finish(0);
        updateLivePreview(preview, state.document, state.livePreviewView, state.services);
        ASSERT_TRUE(isPreviewSlotCurrent(state.livePreviewView, 0, 1));
        ASSERT_NE(state.livePreviewView.previewTexture.id, 0u);
        result(state) = Texture2D{77, 4, 4, 1, PixelFormat::Rgba8};
        state.document.model = std::make_shared<Models::Model>();
        state.document.model->materials.resize(1);
        state.document.model->materials[0].maps[0].texture = state.document.textures[0]->id;
        state.document.modelLoaded = true;
    }

    // The processed-result texture paired with texture 0's id in the GPU texture table.
    static Texture2D& result(AppState& s) { return GpuTextures::pairOf(s.services.gpuTextures, s.document.textures[0]->id).result; }
    // The GPU texture the model's albedo map shows.
    static unsigned shownOnModel(const AppState& s) {
        // Resolves the material map's texture id to the GPU id of its processed result.
        return GpuTextures::resultId(s.services.gpuTextures, s.document.model->materials[0].maps[0].texture);
    }
};

// All cases share one fixture, so each saves what its change touches and restores it afterwards.
TEST_F(PreviewSwapTest, ThePreviewStandsInOnlyWhileCurrentTable) {
    struct Case {
        const char* name;
        void (*change)(AppState&);
        bool swapped;
    };
    const Case cases[] = {
        {"current preview on a model", [](AppState&) {}, true},
        {"no model", [](AppState& s) { s.document.modelLoaded = false; }, false},
        {"no processed texture", [](AppState& s) { result(s) = Texture2D{}; }, false},
        {"slot released", [](AppState& s) { s.livePreviewView.previewRequested[library] = false; }, false},
        {"made for another document", [](AppState& s) { s.document.generation = 2; }, false},
        {"another texture active", [](AppState& s) { s.document.activeTexture = 5; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState& s = state;
        const Texture2D keptResult = result(s);
        const bool keptModel = s.document.modelLoaded;
        const auto keptRequested = s.livePreviewView.previewRequested;
        const int32_t keptGeneration = s.document.generation, keptActive = s.document.activeTexture;
        c.change(s);
        const unsigned before = result(s).id;
        const unsigned shownBefore = shownOnModel(s);  // the map shows the result it names
        const unsigned previewId = s.livePreviewView.previewTexture.id;
        {
            // While this object lives, the preview texture takes the place of the processed
            // result, so the model draws the preview. When it goes out of scope, the original id
            // is put back.
            const PreviewTextureSwap swap(s.document, s.livePreviewView, s.services);
            EXPECT_EQ(swap.replacedId() != 0, c.swapped);
            if (c.swapped) {
                EXPECT_EQ(result(s).id, previewId);
                EXPECT_EQ(shownOnModel(s), previewId);
            } else {
                EXPECT_EQ(result(s).id, before);
            }
        }
        EXPECT_EQ(result(s).id, before) << "put back when the swap ends";
        EXPECT_EQ(shownOnModel(s), shownBefore) << "the model shows its own map again";
        result(s) = keptResult;
        s.document.modelLoaded = keptModel;
        s.livePreviewView.previewRequested = keptRequested;
        s.document.generation = keptGeneration;
        s.document.activeTexture = keptActive;
    }
}

// The upload hash changes when previewVersion changes. Once the slot is released it falls back to
// one step from 0 over the texture's own generation.
TEST_F(PreviewSwapTest, TheRenderKeyFollowsTheCurrentPreview) {
    const uint32_t withPreview = ModelViewRules::textureUploadHash(state.document, state.livePreviewView);
    state.livePreviewView.previewVersion += 1;
    const uint32_t newerPreview = ModelViewRules::textureUploadHash(state.document, state.livePreviewView);
    EXPECT_NE(newerPreview, withPreview);
    state.livePreviewView.previewRequested[library] = false;
    const uint32_t without = ModelViewRules::textureUploadHash(state.document, state.livePreviewView);
    EXPECT_NE(without, newerPreview);
    EXPECT_EQ(without, ModelViewRules::uploadHashStep(0, uint32_t(state.document.textures[0]->textureGeneration)));
}

}  // namespace
