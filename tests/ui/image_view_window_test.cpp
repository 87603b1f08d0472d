// The image view and the modals drawn for real: a window of the platform
// layer, one texture uploaded as source and result, frames read back from
// the framebuffer. Needs a display (make test runs one under Xvfb).
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

#include "app/state/app_state.h"
#include "gpu/frame.h"
#include "gpu/gpu_texture.h"
#include "app/screenshot_files.h"
#include "gpu/screenshot.h"
#include "gpu/texture_upload.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "platform/clock.h"
#include "platform/process_state.h"
#include "platform/text.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/window_frame.h"
#include "support/window_run.h"
#include "ui/image_view.h"
#include "ui/modals.h"
#include <imgui.h>
#include <imgui_internal.h>

namespace {

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
const Color sourceColour{200, 40, 40, 255};
const Color resultColour{40, 60, 210, 255};

// Every text and label the frame asked to translate.
std::mutex seenLock;
std::set<std::string> seen;
const char* recordText(const char* text) {
    std::lock_guard<std::mutex> lock(seenLock);
    seen.insert(text);
    return text;
}
bool wasShown(const std::string& text) {
    std::lock_guard<std::mutex> lock(seenLock);
    return seen.count(text) > 0;
}

class ImageViewWindow : public TestSupport::WindowFrameTest {
protected:
    void SetUp() override {
        if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
        TestSupport::keepGlDriverLoaded();
        ASSERT_TRUE(Window::open(windowWidth, windowHeight, "image view test"));
        ASSERT_TRUE(UiBackend::init());
        Frame::setTargetFps(0);
        seen.clear();
        ImageViewUi::makeCheckerTexture(view);
        drawFrame = [this] { drawViewFrame(); };
    }
    void TearDown() override {
        if (!Window::isOpen()) return;
        for (auto& entry : state.document.textures) {
            GpuTexturePair& gpu = GpuTextures::pairOf(state.services.gpuTextures, entry->id);
            GpuTexture::unload(gpu.source);
            GpuTexture::unload(gpu.result);
        }
        ImageViewUi::release(view);
        UiBackend::shutdown();
        Window::close();
    }

    void openImage(int width, int height) {
        auto entry = std::make_unique<TextureEntry>();
        copyToSharedImage(entry->source, TestImages::solid(width, height, sourceColour).image);
        copyToSharedImage(entry->processed.image, TestImages::solid(width, height, resultColour).image);
        entry->needsProcessing = false;
        GpuTexturePair& gpu = GpuTextures::pairOf(state.services.gpuTextures, entry->id);
        ASSERT_TRUE(uploadTexture(entry->source.image, gpu.source));
        ASSERT_TRUE(uploadTexture(entry->processed.image.image, gpu.result));
        state.document.textures.push_back(std::move(entry));
        state.document.activeTexture = 0;
        state.document.generation = 1;
    }

    // One frame of the view and the modals, kept as a screenshot in `shot`
    // when that is given.
    void drawViewFrame(std::filesystem::path* shot = nullptr) {
        Frame::begin(Color{0x13, 0x13, 0x14, 255});
        UiBackend::newFrame();
        ImageViewUi::draw(view, state, recent, openers);
        Modals::drawBusyModal(state.progressOverlay, state.prompts);
        Modals::drawConfirmModal(state.prompts, state.status);
        UiBackend::render();
        if (shot) *shot = ScreenshotFiles::save(temp.path(), Screenshot::read(windowWidth, windowHeight).image).path;
        Frame::end();
    }

    // Draws `frames` frames and returns the last one as the screen shows it.
    TestSupport::DecodedPng drawFrames(int frames) {
        for (int i = 1; i < frames; ++i) drawViewFrame();
        std::filesystem::path shot;
        drawViewFrame(&shot);
        TestSupport::keepShot(shot, testing::UnitTest::GetInstance()->current_test_info()->name() +
                                        ("-" + std::to_string(++shotsKept)));
        return TestSupport::readPngFile(shot);
    }

    static Color pixel(const TestSupport::DecodedPng& png, int x, int y) {
        const size_t at = (static_cast<size_t>(y) * png.width + static_cast<size_t>(x)) * 4;
        return Color{png.rgba[at], png.rgba[at + 1], png.rgba[at + 2], png.rgba[at + 3]};
    }

    TestSupport::TempFolder temp;
    int shotsKept = 0;
    AppState state;
    ImageViewState view;
    RecentFiles recent;
    ImageView::Openers openers;
    ProcessState::Scoped<Text::Hook> textHook{Text::setTextHook, recordText};
    ProcessState::Scoped<Text::Hook> labelHook{Text::setLabelHook, recordText};
};

// Probes a row through the middle of the image: the original left of the
// divider, the result right of it, and the captions above.
TEST_F(ImageViewWindow, SplitCompareShowsOriginalLeftAndResultRight) {
    openImage(64, 48);
    const TestSupport::DecodedPng screen = drawFrames(3);
    ASSERT_TRUE(screen.ok) << screen.error;
    ASSERT_GT(view.zoom, 1.0f);  // fitted: whole output pixels
    const int midY = windowHeight / 2 + 20;
    int sourceRun = 0, resultRun = 0, firstResult = -1, lastSource = -1;
    for (int x = 0; x < windowWidth; ++x) {
        const Color c = pixel(screen, x, midY);
        if (c == sourceColour) {
            ++sourceRun;
            lastSource = x;
        }
        if (c == resultColour) {
            ++resultRun;
            if (firstResult < 0) firstResult = x;
        }
    }
    EXPECT_GT(sourceRun, 100);
    EXPECT_GT(resultRun, 100);
    EXPECT_LT(lastSource, firstResult) << "the original lies left of the result";
    EXPECT_NEAR((lastSource + firstResult) / 2.0, windowWidth / 2.0, 8.0);  // the divider halves the image
    EXPECT_TRUE(wasShown("Original"));
    EXPECT_TRUE(wasShown("Result"));
    EXPECT_TRUE(wasShown("Compare"));
}

TEST_F(ImageViewWindow, TileShowsOnlyTheResult) {
    openImage(32, 32);
    state.previewOptions.tile = true;
    const TestSupport::DecodedPng screen = drawFrames(3);
    ASSERT_TRUE(screen.ok) << screen.error;
    int sourcePixels = 0, resultPixels = 0;
    for (int y = 100; y < windowHeight - 60; y += 7)
        for (int x = 0; x < windowWidth; x += 7) {
            sourcePixels += pixel(screen, x, y) == sourceColour;
            resultPixels += pixel(screen, x, y) == resultColour;
        }
    EXPECT_EQ(sourcePixels, 0);
    EXPECT_GT(resultPixels, 1000);
    EXPECT_FALSE(wasShown("Original"));
}

// A 16 x 16 image in 4 x 4 cells, fitted at zoom 32 (the most fit gives):
// a grid line every 32 screen pixels, none while the grid is off.
TEST_F(ImageViewWindow, GridLinesLieBetweenOutputPixels) {
    openImage(16, 16);
    TextureEntry& entry = *state.document.textures[0];
    copyToSharedImage(entry.processed.cells, TestImages::solid(4, 4, resultColour).image);
    entry.processed.xEdges = entry.processed.yEdges = {0, 4, 8, 12, 16};
    state.previewOptions.splitView = false;
    auto gridColumns = [&](const TestSupport::DecodedPng& screen) {
        std::vector<int> columns;
        const int y = windowHeight / 2 + 20;
        for (int x = 1; x + 1 < windowWidth; ++x)
            if (pixel(screen, x, y) != resultColour && pixel(screen, x - 1, y) == resultColour &&
                pixel(screen, x + 1, y) == resultColour)
                columns.push_back(x);
        return columns;
    };
    EXPECT_TRUE(gridColumns(drawFrames(2)).empty());
    state.previewOptions.pixelGrid = true;
    const std::vector<int> columns = gridColumns(drawFrames(2));
    EXPECT_FLOAT_EQ(view.zoom, 32.0f);
    ASSERT_EQ(columns.size(), 3u);  // the inner edges; the outer ones sit on the image's border
    EXPECT_EQ(columns[1] - columns[0], 32);
    EXPECT_EQ(columns[2] - columns[1], 32);
}

TEST_F(ImageViewWindow, NothingOpenShowsTheEmptyState) {
    const std::string file = (temp / "recent.png").string();
    TestSupport::writeBytes(file, "x");
    recent = {file, (temp / "gone.png").string()};
    const TestSupport::DecodedPng screen = drawFrames(3);
    ASSERT_TRUE(screen.ok) << screen.error;
    for (const char* text : {"Drop an image or model here", "PNG JPG BMP TGA GIF", "OBJ GLTF GLB FBX IQM VOX",
                             "Open File...", "Recent"})
        EXPECT_TRUE(wasShown(text)) << text;
    ASSERT_EQ(view.recentShown, std::vector<std::string>{file});
}

TEST_F(ImageViewWindow, BusyModalShowsItsContentAfterAQuarterSecond) {
    Clock::ScopedFake clock(10.0);
    state.progressOverlay.active = true;
    state.progressOverlay.text = "Loading cat.png";
    state.progressOverlay.fraction = 0.5f;
    state.progressOverlay.startTime = 10.0;
    drawFrames(2);
    EXPECT_FALSE(wasShown("Cancel"));
    clock.set(10.3);
    drawFrames(2);
    EXPECT_TRUE(wasShown("Cancel"));

    // A question wins: its title and buttons show.
    enqueuePrompt(state.prompts, Prompt{"q", "Replace?", "The file exists.", {{"Replace", {}}, {"Keep", {}}}, 1});
    drawFrames(2);
    EXPECT_TRUE(wasShown("Replace?"));
    EXPECT_TRUE(wasShown("The file exists."));
    EXPECT_TRUE(wasShown("Keep"));
}

// The pointer is shared by everything on a display, so the mouse and key
// tests run again in a child on a display of its own.
TEST_F(ImageViewWindow, MouseDragsTheDividerAndPicksColours) {
    if (!onPrivateDisplay(1024, 768)) return;
    openImage(64, 48);
    drawFrames(3);
    std::vector<Color> picked;
    auto waitForPick = [&] {
        FocusedTools::beginPick(state.focusedTool, [&picked](Color c) { picked.push_back(c); });
    };

    // A pick right of the divider reads the result, left of it the original.
    waitForPick();
    pointerTo(600, 320);
    click();
    waitForPick();
    pointerTo(200, 320);
    click();
    EXPECT_EQ(picked, (std::vector<Color>{resultColour, sourceColour}));
    EXPECT_FALSE(FocusedTools::picking(state.focusedTool));

    // The divider follows the drag; the view does not pan.
    pointerTo(400, 320);
    buttonDown();
    pointerTo(460, 320);
    pointerTo(520, 320);
    buttonUp();
    EXPECT_GT(view.split, 0.6f);
    EXPECT_TRUE(state.previewOptions.fit);
    const TestSupport::DecodedPng moved = drawFrames(1);
    EXPECT_EQ(pixel(moved, 500, 320), sourceColour);
    EXPECT_EQ(pixel(moved, 540, 320), resultColour);

    // A drag elsewhere pans, the wheel zooms a step, a right click opens the
    // menu.
    pointerTo(300, 400);
    buttonDown();
    pointerTo(330, 420);
    pointerTo(360, 440);
    buttonUp();
    EXPECT_FALSE(state.previewOptions.fit);
    EXPECT_GT(view.panX, 0.0f);
    const float zoom = view.zoom;
    xdotool("click 4");
    frameUntil([&] { return view.zoom != zoom; });
    EXPECT_FLOAT_EQ(view.zoom, ImageView::nextZoomStep(zoom, 1));
    xdotool("click 3");
    EXPECT_TRUE(frameUntil([] { return wasShown("Perspective Rip...###perspectiverip"); }));
}

TEST_F(ImageViewWindow, KeysAnswerTheQuestionAndCancelTheLoad) {
    if (!onPrivateDisplay(1024, 768)) return;
    std::vector<int> answers;
    auto ask = [&](int defaultButton, EscapeAnswer escapeAnswer) {
        Prompt prompt{"", "Replace?", "The file exists.", {}, defaultButton, escapeAnswer};
        for (int i = 0; i < 3; ++i) prompt.buttons.push_back({"Button", [&answers, i] { answers.push_back(i); }});
        enqueuePrompt(state.prompts, std::move(prompt));
        drawFrames(2);
    };
    pointerTo(500, 500);
    ask(1, EscapeAnswer::LastButton);
    press("Return");  // the default button
    ask(0, EscapeAnswer::LastButton);
    press("Escape");  // the last button
    ask(0, EscapeAnswer::Nothing);
    press("Escape");  // nothing
    EXPECT_EQ(answers, (std::vector<int>{1, 2}));
    ASSERT_EQ(state.prompts.size(), 1u);
    press("KP_Enter");
    EXPECT_EQ(answers.back(), 0);
    EXPECT_TRUE(state.prompts.empty());

    // Tab moves the focus on round the buttons, Shift+Tab back, drawn with
    // the arrow keys' outline; Enter answers with the focused button.
    const auto outlined = [] {
        const ImGuiWindow* modal = ImGui::FindWindowByName("###QuorvelConfirm");
        if (!modal || GImGui->NavDisableHighlight) return -1;
        for (int i = 0; i < 3; ++i)
            if (GImGui->NavId == ImHashStr("Button", 0, ImHashData(&i, sizeof i, modal->ID))) return i;
        return -1;
    };
    answers.clear();
    ask(0, EscapeAnswer::LastButton);
    press("Tab");
    EXPECT_EQ(outlined(), 1);
    drawFrames(1);  // the outline, kept under QUORVEL_KEEP_SHOTS
    press("Return");
    ask(0, EscapeAnswer::LastButton);
    for (int i = 0; i < 3; ++i) press("Tab");
    EXPECT_EQ(outlined(), 0);
    press("Return");
    ask(1, EscapeAnswer::LastButton);
    press("shift+Tab");
    EXPECT_EQ(outlined(), 0);
    press("shift+Tab");
    EXPECT_EQ(outlined(), 2);
    press("Return");
    ask(2, EscapeAnswer::LastButton);
    press("Tab");
    press("shift+Tab");
    EXPECT_EQ(outlined(), 2);
    press("Return");
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 2, 2}));
    EXPECT_TRUE(state.prompts.empty());

    // Escape cancels a load only once its modal shows. The clock stands
    // still, so however slow the frames, the modal waits for it.
    Clock::ScopedFake clock(50.0);
    int cancels = 0;
    state.progressOverlay.active = true;
    state.progressOverlay.startTime = clock.value();
    state.progressOverlay.onCancel = [&] {
        ++cancels;
        state.progressOverlay = ProgressOverlay{};
    };
    press("Escape");
    EXPECT_EQ(cancels, 0);
    clock.advance(1.0);
    drawFrames(2);
    press("Escape");
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(state.progressOverlay.active);
}

}  // namespace
