// The Settings window in the real program's frame, on a display of its own:
// the sample is opened and processed, its pixel size and palette changed
// through the window, and Ctrl+Z brings each older picture back, also when
// it is typed faster than a frame.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/application.h"
#include "app/settings/settings_operations.h"
#include "app/document/undo_commands.h"
#include "gpu/frame.h"
#include "gpu/screenshot.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "support/png_decode.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_run.h"
#include "ui/main_ui.h"
#include "ui/ui_panels.h"

namespace {

constexpr const char* childVariable = "QUORVEL_PRIVATE_DISPLAY_CHILD";

void keepDriverLoaded() {
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

class SettingsWindowProgram : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv(childVariable)) return;
        keepDriverLoaded();
        setenv("QUORVEL_MOSAICOR_DATA_DIR", (data.path() / "data").c_str(), 1);
        app.ui.setup = [this](Application&) { DockHostUi::registerSettingsHandler(panels.dock); };
        app.ui.draw = [this](Application& a) { MainUi::drawMainUi(panels, a); };
        ASSERT_TRUE(app.init());
        Frame::setTargetFps(0);
    }
    void TearDown() override {
        if (std::getenv(childVariable) && Window::isOpen()) app.shutdown();
    }

    // One frame as the program draws it (the update runs the shortcuts, so
    // Ctrl+Z undoes). The frame is kept as a screenshot when `shot` is set.
    void frame(bool shot = false) {
        app.update();
        Frame::begin(Color{0x13, 0x13, 0x14, 255});
        UiBackend::newFrame();
        MainUi::drawMainUi(panels, app);
        UiBackend::render();
        if (shot) lastShot = Screenshot::capture(data.path(), app.windowWidth, app.windowHeight);
        Frame::end();
    }

    bool settled() {
        const TextureEntry* texture = activeTextureEntry(app.state.document);
        return texture && !texture->needsProcessing && !texture->processing &&
               GpuTextures::resultId(app.state.services.gpuTextures, texture->id) != 0;
    }

    // Frames until the active texture is processed, then a screenshot of
    // the image view's picture.
    std::string settledPicture() {
        for (int i = 0; i < 600 && !settled(); ++i) frame();
        EXPECT_TRUE(settled());
        frame();
        frame(true);
        const ImGuiWindow* image = ImGui::FindWindowByName("Image###Image");
        EXPECT_NE(image, nullptr);
        if (!image) return {};
        const std::string bytes = TestSupport::readBytes(lastShot);
        const TestSupport::DecodedPng png =
            TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        if (const char* keep = std::getenv("QUORVEL_KEEP_SHOTS"))
            std::filesystem::copy_file(lastShot, std::filesystem::path(keep) / ("settings-" + std::to_string(++kept) + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
        // The middle half of the view, away from its toolbar and edges.
        std::string picture;
        const int x0 = int(image->Pos.x + image->Size.x * 0.25f), x1 = int(image->Pos.x + image->Size.x * 0.75f);
        const int y0 = int(image->Pos.y + image->Size.y * 0.25f), y1 = int(image->Pos.y + image->Size.y * 0.75f);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t at = (size_t(y) * png.width + size_t(x)) * 4;
                picture.append(reinterpret_cast<const char*>(&png.rgba[at]), 3);
            }
        return picture;
    }

    // Runs `row` once inside the Settings window, as one of its rows would.
    void editThroughTheWindow(std::function<bool(AppState&, UndoHistory&)> row) {
        panels.settings.testRow = std::move(row);
        frame();
        panels.settings.testRow = nullptr;
    }

    // Hovers a point of the program's window, then holds the left button
    // across frames so the UI sees it hovered, down and then up.
    void clickAt(float x, float y) {
        int left = 0, top = 0;
        Window::getPosition(left, top);
        const std::string move = "xdotool mousemove " + std::to_string(left + int(x)) + " " + std::to_string(top + int(y));
        ASSERT_EQ(std::system(move.c_str()), 0);
        frame();
        frame();
        ASSERT_EQ(std::system("xdotool mousedown 1"), 0);
        frame();
        frame();
        ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
        frame();
        frame();
    }

    void pressCtrlZ() {
        ASSERT_EQ(std::system("xdotool mousemove 800 450 keydown ctrl keydown z"), 0);
        frame();
        frame();
        ASSERT_EQ(std::system("xdotool keyup z keyup ctrl"), 0);
        frame();
    }

    TestSupport::TempFolder data;
    Application app;
    UiPanels panels;
    std::filesystem::path lastShot;
    int kept = 0;
};

TEST_F(SettingsWindowProgram, PixelSizeAndPaletteChangesShowAndUndoBringsThemBack) {
    if (!std::getenv(childVariable)) {
        if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
        const TestSupport::ProgramRun run = TestSupport::runProgram(
            "/usr/bin/xvfb-run",
            {"-a", "-s", "-screen 0 1920x1080x24", std::filesystem::read_symlink("/proc/self/exe").string(),
             "--gtest_filter=SettingsWindowProgram.PixelSizeAndPaletteChangesShowAndUndoBringsThemBack"},
            {}, {{childVariable, "1"}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return;
    }
    app.openFile(std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    for (int i = 0; i < 600 && app.state.document.textures.empty(); ++i) frame();
    ASSERT_FALSE(app.state.document.textures.empty());
    const std::string original = settledPicture();
    ASSERT_FALSE(original.empty());

    const int pixelSize = app.state.document.textures[0]->settings.pixelSize == 16 ? 12 : 16;
    editThroughTheWindow([pixelSize](AppState& state, UndoHistory&) {
        activeTextureEntry(state.document)->settings.pixelSize = pixelSize;
        return false;
    });
    const std::string bigger = settledPicture();
    EXPECT_NE(bigger, original);
    ASSERT_EQ(app.undoHistory.undo.size(), 1u);

    ASSERT_GE(app.paletteLibrary.palettes.size(), 1u);
    editThroughTheWindow([this](AppState& state, UndoHistory& history) {
        EditSnapshot chosen = makeEditSnapshot(*activeTextureEntry(state.document));
        chosen.paletteIndex = 0;
        chosen.paletteId = app.paletteLibrary.palettes[0].id;
        return setTexturePalette(state, history, {state.document.activeTexture}, chosen);
    });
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
    if (!std::getenv(childVariable)) {
        if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
        const TestSupport::ProgramRun run = TestSupport::runProgram(
            "/usr/bin/xvfb-run",
            {"-a", "-s", "-screen 0 1920x1080x24", std::filesystem::read_symlink("/proc/self/exe").string(),
             "--gtest_filter=SettingsWindowProgram.ALookFromTheLooksSectionShowsAndUndoTakesItBack"},
            {}, {{childVariable, "1"}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return;
    }
    app.openFile(std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    for (int i = 0; i < 600 && app.state.document.textures.empty(); ++i) frame();
    ASSERT_FALSE(app.state.document.textures.empty());
    const std::string original = settledPicture();
    ASSERT_FALSE(original.empty());
    const ProcessingSettings before = app.state.document.textures[0]->settings;
    ASSERT_GE(panels.settings.looks.randomButtonX, 0.0f);

    clickAt(panels.settings.looks.randomButtonX, panels.settings.looks.randomButtonY);
    ASSERT_EQ(app.undoHistory.undo.size(), 1u);  // the look's own step, not a second one
    EXPECT_EQ(undoLabel(app.undoHistory), "Random Look");
    EXPECT_FALSE(settingsEqual(app.state.document.textures[0]->settings, before));
    EXPECT_NE(settledPicture(), original);

    pressCtrlZ();
    EXPECT_TRUE(app.undoHistory.undo.empty());
    EXPECT_TRUE(settingsEqual(app.state.document.textures[0]->settings, before));
    EXPECT_EQ(settledPicture(), original);
}

// Ctrl+Z typed faster than a frame: the press and release of both keys
// arrive in one poll, and still each burst undoes exactly one step.
TEST_F(SettingsWindowProgram, CtrlZSentAsOneBurstUndoesOneStep) {
    if (!std::getenv(childVariable)) {
        if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
        const TestSupport::ProgramRun run = TestSupport::runProgram(
            "/usr/bin/xvfb-run",
            {"-a", "-s", "-screen 0 1920x1080x24", std::filesystem::read_symlink("/proc/self/exe").string(),
             "--gtest_filter=SettingsWindowProgram.CtrlZSentAsOneBurstUndoesOneStep"},
            {}, {{childVariable, "1"}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return;
    }
    app.openFile(std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    for (int i = 0; i < 600 && app.state.document.textures.empty(); ++i) frame();
    ASSERT_FALSE(app.state.document.textures.empty());
    for (const int size : {5, 7, 9}) {
        editThroughTheWindow([size](AppState& state, UndoHistory&) {
            activeTextureEntry(state.document)->settings.pixelSize = size;
            return false;
        });
    }
    ASSERT_EQ(app.undoHistory.undo.size(), 3u);
    const auto sendKeys = [this](const char* keys) {
        ASSERT_EQ(std::system((std::string("xdotool mousemove 800 450 key ") + keys).c_str()), 0);
        for (int i = 0; i < 10; ++i) frame();
    };
    sendKeys("ctrl+z");
    EXPECT_EQ(app.undoHistory.undo.size(), 2u);
    EXPECT_EQ(app.state.document.textures[0]->settings.pixelSize, 7);
    // Two bursts before the next frame: two steps, one a frame.
    sendKeys("ctrl+z ctrl+z");
    EXPECT_EQ(app.undoHistory.undo.size(), 0u);
    EXPECT_EQ(app.undoHistory.redo.size(), 3u);
}

}  // namespace
