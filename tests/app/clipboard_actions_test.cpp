/*
 * Checks the clipboard actions. storeOfferedPng's outcome is tested for no image, a non-PNG,
 * oversized headers and a small image, including that a refused image leaves no file. Paste is
 * refused while a prompt waits. Copy is queued in afterProcessingActions while a texture still
 * needs processing. The copy is then run by flushDeferredActions, which either reports a failed
 * processing or starts a background copy task that waitForTasks finishes. For the copy task, the
 * DISPLAY variable is emptied and put back only after the task ends.
 */
#include "app/input/clipboard_actions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/jobs/deferred_actions.h"
#include "app/edit_fixtures.h"
#include "io/png_encoder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

using namespace ClipboardActions;
using TestSupport::TempFolder;

namespace {

// A PNG header declaring any size, with nothing behind it: the paste must
// judge it without decoding.
std::vector<uint8_t> headerOnly(uint32_t width, uint32_t height) {
    // The header holds the PNG signature, then an IHDR chunk of length 13.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Width and height are appended big-endian, as IHDR stores them. No CRC or pixel data follows,
    // so only the declared size can be judged.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
    png.insert(png.end(), {8, 6, 0, 0, 0});
    return png;
}

}  // namespace

// Size refusals carry no error text but report the declared size. A stored image reports neither
// size nor error, only a path. The 20000-wide header is refused though only 100 tall. The 16384 ×
// 8193 header is refused on its pixel count.
TEST(ClipboardActions, PasteOutcomesTable) {
    const TestImage small = TestImages::solid(3, 2, Color{1, 2, 3, 255});
    const std::vector<uint8_t> smallPng = encodePngRgba(small.image);
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> offered;
        std::string error;
        int width, height;
        bool saved;
    } cases[] = {
        {"no image offered", std::nullopt, "The clipboard has no image.", 0, 0, false},
        {"not a PNG", std::vector<uint8_t>{'h', 'i'}, "The clipboard image is damaged or not a supported type.", 0, 0,
         false},
        {"too wide, refused from the header", headerOnly(20000, 100), "", 20000, 100, false},
        {"too many pixels", headerOnly(16384, 8193), "", 16384, 8193, false},
        {"a small image is stored", smallPng, "", 0, 0, true},
    };
    for (const Case& c : cases) {
        // A fresh folder per case means the file count below belongs to that case alone.
        TempFolder folder;
        const std::string store = (folder / "pasted").string();
        const PasteOutcome outcome = storeOfferedPng(c.offered, store, {});
        EXPECT_EQ(outcome.error, c.error) << c.what;
        EXPECT_EQ(outcome.width, c.width) << c.what;
        EXPECT_EQ(outcome.height, c.height) << c.what;
        EXPECT_EQ(!outcome.path.empty(), c.saved) << c.what;
        size_t files = 0;
        std::error_code error;
        // If the store folder was never created, the iterator sets the error code and the loop
        // counts nothing. That reads as zero files, not a failure.
        for (auto it = std::filesystem::directory_iterator(store, error); !error && it != std::filesystem::directory_iterator(); ++it)
            ++files;
        EXPECT_EQ(files, c.saved ? 1u : 0u) << c.what << ": a refused image leaves no file";
    }
}

TEST(ClipboardActions, PasteWhileQuestionWaitsWarnsAndPastesNothing) {
    AppState state;
    // A waiting prompt with one button is enough to block the paste.
    Prompt question;
    question.id = "q";
    question.title = "Title";
    question.buttons.push_back({"OK", nullptr});
    enqueuePrompt(state.prompts, std::move(question));
    pasteFromClipboard(state.document, state.recentFilesRef, state.prompts, state.status);
    EXPECT_FALSE(pasteRunning());
    // The status asks the user to paste again. clearWhenPromptsDone removes it once the question
    // is answered.
    EXPECT_EQ(state.status.text, "Answer the question first, then paste again.");
    EXPECT_TRUE(state.status.clearWhenPromptsDone);
}

// The processing the copy waited for failed: the earlier result stays on
// the texture but is not copied as the current one.
TEST(ClipboardActions, ACopyAfterAFailedProcessingCopiesNothingAndSaysWhy) {
    // The copy is queued while the texture needs processing. Then processing is marked finished
    // with a failure text, and flushing the queue runs the copy, which reports that failure as a
    // warning instead of copying.
    AppState state;
    EditFixtures::fillDocument(state, 1);
    TextureEntry& texture = *state.document.textures[0];
    texture.name = "photo.png";
    texture.needsProcessing = true;
    copyToClipboard(state.document, state.exportOptions, state.afterProcessingActions, state.status);
    ASSERT_EQ(state.afterProcessingActions.size(), 1u);
    texture.needsProcessing = false;
    texture.processingFailure = "The processed image could not be uploaded to the graphics card.";
    flushDeferredActions(state);
    EXPECT_FALSE(copyRunning());
    EXPECT_EQ(state.status.text,
              "Nothing copied. The last processing of photo.png failed: "
              "The processed image could not be uploaded to the graphics card.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
}

TEST(ClipboardActions, CopyWithoutTextureAndCopyWaitsForProcessing) {
    // With no document open, copy only sets a status and starts no task.
    AppState state;
    copyToClipboard(state.document, state.exportOptions, state.afterProcessingActions, state.status);
    EXPECT_EQ(state.status.text, "Nothing to copy. Open a file first.");
    EXPECT_FALSE(copyRunning());

    EditFixtures::fillDocument(state, 1);
    // Processing is still pending, so the copy is queued, not started.
    state.document.textures[0]->needsProcessing = true;
    copyToClipboard(state.document, state.exportOptions, state.afterProcessingActions, state.status);
    EXPECT_FALSE(copyRunning()) << "the copy waits for the processed output";
    ASSERT_EQ(state.afterProcessingActions.size(), 1u);
    state.document.textures[0]->needsProcessing = false;
    // No display for the task: the shared clipboard belongs to the clipboard tests.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", "", 1);
    // Processing is done now, so flushing the queue starts the background copy.
    flushDeferredActions(state);
    EXPECT_TRUE(copyRunning());
    // a second request while one runs is ignored
    copyToClipboard(state.document, state.exportOptions, state.afterProcessingActions, state.status);
    // The ignored request is not queued either.
    EXPECT_TRUE(state.afterProcessingActions.empty());
    // Restoring DISPLAY only after this wait means the running task never sees the real display.
    waitForTasks();
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(copyRunning());
}
