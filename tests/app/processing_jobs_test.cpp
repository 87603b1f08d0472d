// Processing jobs with their tasks held back by the test: one job at a time,
// edits while a job runs, superseded jobs, failures, and the deferred actions
// that wait for them.
#include "app/state/app_state.h"
#include "app/jobs/processing_jobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/jobs/deferred_actions.h"
#include "fake_texture_gpu.h"
#include "gpu/cell_texture.h"
#include "platform/process_state.h"
#include "support/test_images.h"

namespace {

// Jobs whose tasks run only when the test says so.
struct HeldJobs {
    struct Held {
        ProcessingJobInput input;
        std::promise<ProcessingJobResult> promise;
        bool finished = false;
    };
    std::shared_ptr<std::vector<std::unique_ptr<Held>>> held = std::make_shared<std::vector<std::unique_ptr<Held>>>();

    void installIn(ProcessingJobs& jobs) const {
        auto list = held;
        jobs.launch = [list](ProcessingJobInput input) {
            auto job = std::make_unique<Held>();
            job->input = std::move(input);
            ProcessingFuture future = job->promise.get_future();
            list->push_back(std::move(job));
            return future;
        };
    }
    size_t launched() const { return held->size(); }
    void finish(size_t index) {
        Held& job = *(*held)[index];
        job.finished = true;
        job.promise.set_value(runProcessingJob(job.input));
    }
    void finishAll() {
        for (size_t i = 0; i < held->size(); ++i)
            if (!(*held)[i]->finished) finish(i);
    }
};

struct JobsDocument {
    AppState state;
    PaletteLibrary library;
    ProcessingJobs jobs;
    HeldJobs held;
    FakeTextureGpu gpu;

    explicit JobsDocument(int textureCount) {
        state.services.gpu = gpu.gpu();
        held.installIn(jobs);
        for (int i = 0; i < textureCount; ++i) {
            auto texture = std::make_unique<TextureEntry>();
            texture->name = "t";
            texture->name += std::to_string(i);
            TestImage image = TestImages::pattern(32, 32);
            Image pixels = image.release();
            EXPECT_TRUE(adoptImage(texture->source, pixels));
            texture->processed.image = texture->source;
            texture->edit.settings.pixelSize = 4;
            state.document.textures.push_back(std::move(texture));
        }
        state.document.activeTexture = textureCount > 0 ? 0 : -1;
    }
    // One frame's processing steps, then the deferred actions.
    void frame() {
        pollProcessingJob(jobs, state.document, state.services, state.status);
        pollRetiredJobs(jobs);
        startProcessingJob(jobs, state.document, state.activePaletteIndex, state.status, library);
        flushDeferredActions(state);
    }
    TextureEntry& texture(size_t i) { return *state.document.textures[i]; }
};

TEST(ProcessingJobsTest, AnEditWhileTheJobRunsShowsItsResultAndRequeues) {
    JobsDocument doc(1);
    doc.frame();
    ASSERT_EQ(doc.held.launched(), 1u);
    EXPECT_TRUE(doc.texture(0).processing);
    // The Settings window's edit while the job runs.
    doc.texture(0).edit.settings.pixelSize = 8;
    doc.texture(0).needsProcessing = true;
    doc.frame();
    EXPECT_EQ(doc.held.launched(), 1u) << "never two jobs at once";

    const int32_t uploadsBefore = doc.texture(0).textureGeneration;
    doc.held.finish(0);
    doc.frame();
    EXPECT_EQ(doc.texture(0).textureGeneration, uploadsBefore + 1) << "the finished result is shown";
    EXPECT_NE(doc.texture(0).processed.image.image.data, doc.texture(0).source.image.data);
    EXPECT_EQ(doc.texture(0).processed.xEdges.size(), 32u / 4 + 1);
    ASSERT_EQ(doc.held.launched(), 2u) << "processed again with the new settings";
    EXPECT_EQ(doc.held.held->back()->input.edit.settings.pixelSize, 8);
    doc.held.finish(1);
    doc.frame();
    EXPECT_FALSE(doc.texture(0).needsProcessing);
    EXPECT_FALSE(doc.texture(0).processing);
    EXPECT_EQ(doc.texture(0).processed.xEdges.size(), 32u / 8 + 1);
}

TEST(ProcessingJobsTest, TheActiveTextureGoesFirst) {
    JobsDocument doc(3);
    doc.state.document.activeTexture = 2;
    doc.frame();
    ASSERT_EQ(doc.held.launched(), 1u);
    EXPECT_EQ(doc.held.held->front()->input.textureIndex, 2);
    doc.held.finish(0);
    doc.frame();
    ASSERT_EQ(doc.held.launched(), 2u);
    EXPECT_EQ(doc.held.held->back()->input.textureIndex, 0);
}

TEST(ProcessingJobsTest, AnEmptySourceIsReportedAndNotRetried) {
    JobsDocument doc(1);
    resetSharedImage(doc.texture(0).source);
    doc.frame();
    EXPECT_EQ(doc.held.launched(), 0u);
    EXPECT_EQ(doc.state.status.text, "Could not process t0: the source image is empty.");
    EXPECT_EQ(doc.state.status.kind, StatusKind::Error);
    EXPECT_FALSE(doc.texture(0).needsProcessing);
    EXPECT_FALSE(doc.texture(0).processing);
    doc.state.status = StatusLine{};
    doc.frame();
    EXPECT_EQ(doc.held.launched(), 0u);
    EXPECT_EQ(doc.state.status.text, "");
}

TEST(ProcessingJobsTest, AFailedUploadIsReportedOnceTheTextureIsDone) {
    JobsDocument doc(1);
    doc.frame();
    doc.gpu.books->refuse = true;
    doc.held.finish(0);
    doc.frame();
    EXPECT_EQ(doc.state.status.text,
              "Could not process t0: The processed image could not be uploaded to the graphics card.");
    EXPECT_FALSE(doc.texture(0).needsProcessing);
    EXPECT_FALSE(doc.texture(0).processing);
}

// However processing fails, the texture keeps the cause with its earlier
// result, so that an export can refuse that result; the next result that
// comes through clears it.
TEST(ProcessingJobsTest, AFailureStaysWithTheTextureUntilTheNextResult) {
    struct Row {
        const char* what;
        std::function<void(JobsDocument&)> fail;
        const char* cause;
    };
    const Row rows[] = {
        {"upload refused",
         [](JobsDocument& doc) {
             doc.gpu.books->refuse = true;
             doc.held.finish(0);
             doc.frame();
             doc.gpu.books->refuse = false;
         },
         "The processed image could not be uploaded to the graphics card."},
        {"worker stopped",
         [](JobsDocument& doc) {
             (*doc.held.held)[0]->finished = true;
             (*doc.held.held)[0]->promise.set_exception(std::make_exception_ptr(std::runtime_error("out of memory")));
             doc.frame();
         },
         "out of memory"},
        {"worker not started",
         [](JobsDocument& doc) {
             doc.held.finishAll();
             doc.frame();
             doc.jobs.launch = [](ProcessingJobInput) -> ProcessingFuture { throw std::runtime_error("no threads"); };
             doc.texture(0).edit.settings.pixelSize = 1;
             doc.texture(0).needsProcessing = true;
             doc.frame();
             doc.held.installIn(doc.jobs);
         },
         "no threads"},
        // Used to read "Image processing returned no output.".
        {"memory ran out",
         [](JobsDocument& doc) {
             const ProcessState::Scoped<size_t> noMemory(&ProcessState::TestHooks::pixelBufferLimit, 1);
             doc.held.finish(0);
             doc.frame();
         },
         "Not enough memory to process that image. Close other programs and try again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        JobsDocument doc(1);
        doc.frame();
        row.fail(doc);
        TextureEntry& texture = doc.texture(0);
        EXPECT_EQ(texture.processingFailure, row.cause);
        EXPECT_FALSE(texture.needsProcessing);
        EXPECT_FALSE(texture.processing);
        EXPECT_NE(doc.state.status.text.find(row.cause), std::string::npos) << doc.state.status.text;

        texture.edit.settings.pixelSize = 2;
        texture.needsProcessing = true;
        doc.frame();
        doc.held.finishAll();
        doc.frame();
        EXPECT_EQ(texture.processingFailure, "");
        EXPECT_EQ(texture.processed.xEdges.size(), 32u / 2 + 1);
        EXPECT_EQ(doc.state.status.text, "") << "the failure's message went with it";
    }
}

// Only the texture whose processing failed takes its message back: another
// one's result leaves it, and a report made since stays over it.
TEST(ProcessingJobsTest, AFailureMessageGoesOnlyWithItsOwnTexturesResult) {
    JobsDocument doc(2);
    doc.texture(0).name = doc.texture(1).name = "same.png";  // told apart by id, not name
    const std::string failure =
        "Could not process same.png: The processed image could not be uploaded to the graphics card.";
    const auto processTexture0 = [&doc](int pixelSize, bool refused) {
        doc.gpu.books->refuse = refused;
        doc.texture(0).edit.settings.pixelSize = pixelSize;
        doc.texture(0).needsProcessing = true;
        doc.frame();
        doc.held.finishAll();
        doc.frame();
        doc.gpu.books->refuse = false;
    };
    doc.frame();
    doc.gpu.books->refuse = true;
    doc.held.finish(0);
    doc.frame();
    doc.gpu.books->refuse = false;
    ASSERT_EQ(doc.state.status.text, failure);
    ASSERT_EQ(doc.held.launched(), 2u);
    doc.held.finish(1);
    doc.frame();
    EXPECT_EQ(doc.state.status.text, failure) << "the other texture's result";

    processTexture0(2, false);
    EXPECT_EQ(doc.state.status.text, "");

    processTexture0(3, true);
    ASSERT_EQ(doc.state.status.text, failure);
    setStatus(doc.state.status, "Copied.", StatusKind::Success);
    processTexture0(8, false);
    EXPECT_EQ(doc.state.status.text, "Copied.");
}

// The generation moves on while a job runs (an undo restored other frames,
// say) and the code that raised it leaves the texture's flags alone: the
// job's end must still free the texture, or an export waiting for it would
// never run. Once the job is retired before it finishes, once it finishes
// before the next start sees the new generation.
TEST(ProcessingJobsTest, AnExportWaitingForASupersededJobStillRuns) {
    for (const bool finishesFirst : {false, true}) {
        SCOPED_TRACE(finishesFirst ? "finishes before it is retired" : "retired while running");
        JobsDocument doc(1);
        doc.frame();
        ASSERT_EQ(doc.held.launched(), 1u);
        int exports = 0;
        runWhenProcessed(doc.state.document, doc.state.afterProcessingActions, doc.state.status, [&] { ++exports; });
        EXPECT_EQ(doc.state.status.text, "Processing, then export");
        ++doc.state.document.generation;
        if (finishesFirst) doc.held.finishAll();
        doc.frame();
        for (int i = 0; i < 3; ++i) {
            doc.held.finishAll();
            doc.frame();
        }
        EXPECT_EQ(exports, 1);
        EXPECT_FALSE(doc.texture(0).processing);
        EXPECT_TRUE(doc.jobs.retiredJobs.empty());
    }
}

// An image document's result goes to the graphics card one texel per cell
// when its cells are uniform (the view draws them scaled up); a grid of
// uneven cells, a 1:1 grid and a model's maps (the 3D view samples them
// whole) go up at full size. The stored result is the full-size image
// either way.
TEST(ProcessingJobsTest, AResultOfUniformCellsGoesUpAsItsCells) {
    struct Case {
        const char* what;
        int pixelSize;
        int offset;
        bool tileSafe;
        bool model;
        int width, height;  // of the GPU texture (the source is 32 x 32)
        CellTexture::Lattice lattice;
    } cases[] = {
        {"whole cells", 4, 0, false, false, 8, 8, {4, 4, 0, 0}},
        {"cells cut by the edge, with an offset", 5, 2, false, false, 7, 7, {5, 5, 2, 2}},
        {"near-equal cells of a tile-safe grid", 5, 0, true, false, 32, 32, {}},
        {"a 1:1 grid", 1, 0, false, false, 32, 32, {}},
        {"a model's map", 4, 0, false, true, 32, 32, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobsDocument doc(1);
        doc.state.document.modelLoaded = c.model;
        doc.texture(0).edit.settings.pixelSize = c.pixelSize;
        doc.texture(0).edit.settings.gridOffsetX = c.offset;
        doc.texture(0).edit.settings.gridOffsetY = c.offset;
        doc.texture(0).edit.settings.tileSafe = c.tileSafe;
        doc.frame();
        doc.held.finishAll();
        doc.frame();
        ASSERT_FALSE(doc.texture(0).processing);
        const GpuTexturePair* pair = GpuTextures::find(doc.state.services.gpuTextures, doc.texture(0).id);
        ASSERT_TRUE(pair);
        const Texture2D& result = pair->result;
        EXPECT_NE(result.id, 0u);
        EXPECT_EQ(result.width, c.width);
        EXPECT_EQ(result.height, c.height);
        EXPECT_EQ(result.cellWidth, c.lattice.cellWidth);
        EXPECT_EQ(result.cellHeight, c.lattice.cellHeight);
        EXPECT_EQ(result.cellOffsetX, c.lattice.offsetX);
        EXPECT_EQ(result.cellOffsetY, c.lattice.offsetY);
        EXPECT_EQ(doc.texture(0).processed.image.image.width, 32);
        EXPECT_EQ(doc.texture(0).processed.image.image.height, 32);
        EXPECT_EQ(doc.gpu.liveCount(), 1u);
    }
}

}  // namespace
