// The Settings window in the real program's frame, on a display of its own:
// the sample is opened and processed, its pixel size and palette changed
// through the window, and Ctrl+Z brings each older picture back, also when
// it is typed faster than a frame. A processing that goes through takes an
// earlier one's failure off the status line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/document/undo_commands.h"
#include "platform/clock.h"
#include "program_frame.h"

namespace {

class SettingsWindowProgram : public ProgramFrameTest {
protected:
    bool settled() {
        const TextureEntry* texture = activeTextureEntry(app.state.document);
        return texture && !texture->needsProcessing && !texture->processing &&
               GpuTextures::resultId(app.state.services.gpuTextures, texture->id) != 0;
    }

    // Frames until the active texture is processed, then a screenshot of
    // the image view's picture.
    std::string settledPicture() {
        EXPECT_TRUE(frameUntil([&] { return settled(); }));
        frame();
        const TestSupport::DecodedPng png = picture(std::to_string(++kept));
        const ImGuiWindow* image = ImGui::FindWindowByName("Image###Image");
        EXPECT_NE(image, nullptr);
        if (!image) return {};
        // The middle half of the view, away from its toolbar and edges.
        std::string pixels;
        const int x0 = int(image->Pos.x + image->Size.x * 0.25f), x1 = int(image->Pos.x + image->Size.x * 0.75f);
        const int y0 = int(image->Pos.y + image->Size.y * 0.25f), y1 = int(image->Pos.y + image->Size.y * 0.75f);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t at = (size_t(y) * png.width + size_t(x)) * 4;
                pixels.append(reinterpret_cast<const char*>(&png.rgba[at]), 3);
            }
        return pixels;
    }

    // Hovers a point of the program's window, then holds the left button
    // across frames so the UI sees it hovered, down and then up.
    void clickAt(float x, float y) {
        pointerTo(x, y);
        click();
    }

    // The Settings window's scrolling region, where its rows are.
    const ImGuiWindow* settingsRows() {
        const ImGuiWindow* settings = settledWindow("Settings###Settings");
        if (!settings) return nullptr;
        for (const ImGuiWindow* child : settings->DC.ChildWindows)
            if (child->Active && std::strstr(child->Name, "/##settings_")) return child;
        return nullptr;
    }

    // Hovers a control of the rows, down their right side where the
    // controls stand. A click within the double-click time of the last one
    // would reset a slider instead, so that time passes first.
    bool hoverRowControl(const char* id, const char* pushed = nullptr) {
        const ImGuiWindow* rows = settingsRows();
        if (!rows) return false;
        frameUntil([] {
            const ImGuiIO& io = ImGui::GetIO();
            return ImGui::GetTime() - io.MouseClickedTime[ImGuiMouseButton_Left] > io.MouseDoubleClickTime;
        });
        const ImGuiID seed = pushed ? ImHashStr(pushed, 0, rows->ID) : rows->ID;
        const float x = rows->Pos.x + rows->Size.x * 0.75f;
        return hoverAlong(ImHashStr(id, 0, seed), ImVec2(x, rows->Pos.y + 2.0f),
                          ImVec2(x, rows->Pos.y + rows->Size.y - 2.0f));
    }

    // A pixel size typed into the "Pixel size" row as a user does:
    // Ctrl+click makes the slider a field, then the number and Return.
    void typePixelSize(int size) {
        ASSERT_TRUE(hoverRowControl("##v", "Pixel size"));
        xdotool("keydown ctrl");
        ASSERT_TRUE(frameUntil([] { return ImGui::GetIO().KeyCtrl; }));
        click();
        xdotool("keyup ctrl");
        ASSERT_TRUE(frameUntil([] { return !ImGui::GetIO().KeyCtrl; }));
        ASSERT_TRUE(ImGui::TempInputIsActive(GImGui->ActiveId)) << "the slider did not become a field";
        xdotool("type --delay 60 " + std::to_string(size));
        ASSERT_TRUE(frameUntil([&] { return activeTextureEntry(app.state.document)->edit.settings.pixelSize == size; }));
        press("Return");
        EXPECT_EQ(GImGui->ActiveId, 0u);
    }

    // The first palette of the library, picked from the "Palette" row's list.
    void pickFirstPalette() {
        ASSERT_TRUE(hoverRowControl("##palette"));
        click();
        // A name's item has one id whatever the name shows (Widgets::nameItemLabel).
        ASSERT_TRUE(hoverItem("##Combo_00", "###name", {0}));
        click();
    }

    void pressCtrlZ() {
        pointerTo(800, 450);
        press("ctrl+z");
    }

    // Pixels of the status bar in a shot drawn in the error message's red.
    int errorRedInStatusBar(const TestSupport::DecodedPng& png) {
        const ImGuiWindow* bar = ImGui::FindWindowByName("##StatusBar");
        if (!bar || !png.ok) return -1;
        int count = 0;
        for (int y = int(bar->Pos.y); y < int(bar->Pos.y + bar->Size.y) && y < int(png.height); ++y)
            for (int x = int(bar->Pos.x); x < int(bar->Pos.x + bar->Size.x) && x < int(png.width); ++x) {
                const size_t at = (size_t(y) * png.width + size_t(x)) * 4;
                if (png.rgba[at] > 200 && png.rgba[at + 1] < 130 && png.rgba[at + 2] < 120) ++count;
            }
        return count;
    }

    int kept = 0;
};

TEST_F(SettingsWindowProgram, PixelSizeAndPaletteChangesShowAndUndoBringsThemBack) {
    if (!onPrivateDisplay()) return;
    app.openFile(std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    frameUntil([&] { return !app.state.document.textures.empty(); });
    ASSERT_FALSE(app.state.document.textures.empty());
    const std::string original = settledPicture();
    ASSERT_FALSE(original.empty());

    const int pixelSize = app.state.document.textures[0]->edit.settings.pixelSize == 16 ? 12 : 16;
    ASSERT_NO_FATAL_FAILURE(typePixelSize(pixelSize));
    const std::string bigger = settledPicture();
    EXPECT_NE(bigger, original);
    ASSERT_EQ(app.undoHistory.undo.size(), 1u);

    ASSERT_GE(app.paletteLibrary.palettes.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(pickFirstPalette());
    const std::string paletted = settledPicture();
    EXPECT_NE(paletted, bigger);
    // The palette step was recorded by its operation, not a second time.
    ASSERT_EQ(app.undoHistory.undo.size(), 2u);

    pressCtrlZ();
    EXPECT_EQ(settledPicture(), bigger);
    pressCtrlZ();
    EXPECT_EQ(settledPicture(), original);
}

TEST_F(SettingsWindowProgram, ALookFromTheLooksSectionShowsAndUndoTakesItBack) {
    if (!onPrivateDisplay()) return;
    app.openFile(std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    frameUntil([&] { return !app.state.document.textures.empty(); });
    ASSERT_FALSE(app.state.document.textures.empty());
    const std::string original = settledPicture();
    ASSERT_FALSE(original.empty());
    const ProcessingSettings before = app.state.document.textures[0]->edit.settings;
    ASSERT_GE(panels.settings.looks.randomButtonX, 0.0f);

    clickAt(panels.settings.looks.randomButtonX, panels.settings.looks.randomButtonY);
    ASSERT_EQ(app.undoHistory.undo.size(), 1u);  // the look's own step, not a second one
    EXPECT_EQ(undoLabel(app.undoHistory), "Random Look");
    EXPECT_FALSE(settingsEqual(app.state.document.textures[0]->edit.settings, before));
    EXPECT_NE(settledPicture(), original);

    pressCtrlZ();
    EXPECT_TRUE(app.undoHistory.undo.empty());
    EXPECT_TRUE(settingsEqual(app.state.document.textures[0]->edit.settings, before));
    EXPECT_EQ(settledPicture(), original);
}

// A processing that failed (the card refuses the full-size result of pixel
// size 1, typed with the pointer) put "Could not process" in red on the
// status line; the next one, at pixel size 2 by the ']' key, went through
// and the red line stayed for up to 30 s over the good result. It goes in
// the frame that shows the result.
TEST_F(SettingsWindowProgram, AProcessingThatGoesThroughTakesTheEarlierFailureOffTheStatusLine) {
    if (!onPrivateDisplay()) return;
    app.openFile(std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    frameUntil([&] { return !app.state.document.textures.empty(); });
    ASSERT_FALSE(app.state.document.textures.empty());
    ASSERT_TRUE(frameUntil([&] { return settled(); }));
    TextureEntry& texture = *app.state.document.textures[0];
    const int64_t sourcePixels = int64_t(texture.source.image.width) * texture.source.image.height;

    // The card refuses a texture over half the source's pixels from here on.
    const std::function<bool(const Image&, Texture2D&)> upload = app.state.services.gpu.upload;
    app.state.services.gpu.upload = [upload, sourcePixels](const Image& image, Texture2D& target) {
        return int64_t(image.width) * image.height * 2 <= sourcePixels && upload(image, target);
    };
    ASSERT_NO_FATAL_FAILURE(typePixelSize(1));
    ASSERT_TRUE(frameUntil([&] { return settled() && !texture.processingFailure.empty(); }));
    EXPECT_EQ(app.state.status.text,
              "Could not process sample.png: The processed image could not be uploaded to the graphics card.");
    EXPECT_EQ(app.state.status.kind, StatusKind::Error);
    EXPECT_GT(errorRedInStatusBar(picture("failed")), 20) << "the failure shows in red";

    pointerTo(800, 450);
    press("bracketright");
    // The frame that applies the result, before any other is drawn.
    ASSERT_TRUE(frameUntil([&] { return texture.edit.settings.pixelSize == 2 && settled(); }));
    EXPECT_EQ(texture.processingFailure, "");
    EXPECT_EQ(app.state.status.text, "");
    EXPECT_FALSE(statusVisible(app.state.status, Clock::now()));
    EXPECT_EQ(errorRedInStatusBar(picture("went-through")), 0) << "the red line is gone";
}

// Ctrl+Z typed faster than a frame: the press and release of both keys
// arrive in one poll, and still each burst undoes exactly one step.
TEST_F(SettingsWindowProgram, CtrlZSentAsOneBurstUndoesOneStep) {
    if (!onPrivateDisplay()) return;
    app.openFile(std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    frameUntil([&] { return !app.state.document.textures.empty(); });
    ASSERT_FALSE(app.state.document.textures.empty());
    for (const int size : {5, 7, 9}) ASSERT_NO_FATAL_FAILURE(typePixelSize(size));
    ASSERT_EQ(app.undoHistory.undo.size(), 3u);
    pointerTo(800, 450);
    // Until the steps are undone, then a few frames more: a burst must not
    // undo a second step later.
    const auto sendKeys = [this](const char* keys, size_t undone) {
        xdotool(std::string("key ") + keys);
        frameUntil([&] { return app.undoHistory.redo.size() >= undone; });
        for (int i = 0; i < 5; ++i) frame();
    };
    sendKeys("ctrl+z", 1);
    EXPECT_EQ(app.undoHistory.undo.size(), 2u);
    EXPECT_EQ(app.state.document.textures[0]->edit.settings.pixelSize, 7);
    // Two bursts before the next frame: two steps, one a frame.
    sendKeys("ctrl+z ctrl+z", 3);
    EXPECT_EQ(app.undoHistory.undo.size(), 0u);
    EXPECT_EQ(app.undoHistory.redo.size(), 3u);
}

}  // namespace
