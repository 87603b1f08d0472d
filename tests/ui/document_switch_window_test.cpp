// One document after another in the real program's frame, on a display of
// its own, driven by keys and the pointer: File > Close with "Don't save"
// and then a recent file opens at the first try; a model left with a status
// message, a matched texel density, fog and a dragged compare divider, then
// an image opened with Ctrl+O, shows none of it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/application.h"
#include "app/gpu_texture_cache.h"
#include "app/looks_section.h"
#include "app/model_operations.h"
#include "app/model_view_rules.h"
#include "batch/model_samples.h"
#include "gpu/frame.h"
#include "gpu/screenshot.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "io/png_encoder.h"
#include "support/png_decode.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/window_run.h"
#include "ui/main_ui.h"
#include "ui/ui_panels.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* childVariable = "QUORVEL_PRIVATE_DISPLAY_CHILD";
const Color imageColour{30, 170, 90, 255};

void keepDriverLoaded() {
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

// The id ImGui gives `label` in `window` under the integer ids pushed there.
ImGuiID itemId(const ImGuiWindow* window, std::initializer_list<int> pushed, const char* label) {
    ImGuiID seed = window->ID;
    for (const int n : pushed) seed = ImHashData(&n, sizeof(n), seed);
    return ImHashStr(label, 0, seed);
}

// Pixels within 12 of the colour in a picture.
int countNear(const TestSupport::DecodedPng& png, Color colour) {
    int count = 0;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
        if (std::abs(png.rgba[i] - colour.r) < 12 && std::abs(png.rgba[i + 1] - colour.g) < 12 &&
            std::abs(png.rgba[i + 2] - colour.b) < 12)
            ++count;
    return count;
}

class DocumentSwitchWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv(childVariable)) return;
        keepDriverLoaded();
        setenv("QUORVEL_MOSAICOR_DATA_DIR", (temp.path() / "data").c_str(), 1);
        app.ui.setup = [this](Application&) { DockHostUi::registerSettingsHandler(panels.dock); };
        app.ui.draw = [this](Application& a) { MainUi::drawMainUi(panels, a); };
        ASSERT_TRUE(app.init());
        Frame::setTargetFps(0);
        // The Open dialog answers with the file the test names.
        app.state.fileDialogs.run = [this](const FileDialogRequest& request) -> std::optional<std::string> {
            dialogTitles.push_back(request.title);
            if (dialogAnswer.empty()) return std::nullopt;
            return dialogAnswer;
        };
    }
    void TearDown() override {
        if (std::getenv(childVariable) && Window::isOpen()) app.shutdown();
    }

    // Runs the current test again in a child on a display of its own.
    static void runOnAPrivateDisplay() {
        if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
        const std::string name = std::string("DocumentSwitchWindow.") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name();
        const TestSupport::ProgramRun run = TestSupport::runProgram(
            "/usr/bin/xvfb-run",
            {"-a", "-s", "-screen 0 1920x1080x24", fs::read_symlink("/proc/self/exe").string(),
             "--gtest_filter=" + name},
            {}, {{childVariable, "1"}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    }

    // One frame as the program draws it; kept as a screenshot when `shot`
    // names one (also copied to QUORVEL_KEEP_SHOTS when that is set).
    void frame(const std::string& shot = {}) {
        app.update();
        Frame::begin(Color{0x13, 0x13, 0x14, 255});
        UiBackend::newFrame();
        MainUi::drawMainUi(panels, app);
        UiBackend::render();
        if (!shot.empty()) {
            lastShot = Screenshot::capture(temp.path(), app.windowWidth, app.windowHeight);
            if (const char* keep = std::getenv("QUORVEL_KEEP_SHOTS"))
                fs::copy_file(lastShot, fs::path(keep) / ("switch-" + shot + ".png"),
                              fs::copy_options::overwrite_existing);
        }
        Frame::end();
    }

    TestSupport::DecodedPng picture(const std::string& shot) {
        frame(shot);
        const std::string bytes = TestSupport::readBytes(lastShot);
        return TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    bool loading() const { return app.state.progressOverlay.active; }
    bool settled() {
        if (loading()) return false;
        for (const auto& texture : app.state.textures)
            if (texture->needsProcessing || texture->processing) return false;
        return true;
    }
    void settle() {
        for (int i = 0; i < 2000 && !settled(); ++i) frame();
        ASSERT_TRUE(settled());
        frame();
    }

    void xdotool(const std::string& actions) {
        ASSERT_EQ(std::system(("xdotool " + actions).c_str()), 0) << actions;
    }
    void pointerTo(float x, float y) {
        int left = 0, top = 0;
        Window::getPosition(left, top);
        xdotool("mousemove " + std::to_string(left + int(x)) + " " + std::to_string(top + int(y)));
        frame();
        frame();
    }
    // The left button held across frames, so the UI sees it down, then up.
    void click() {
        xdotool("mousedown 1");
        frame();
        frame();
        xdotool("mouseup 1");
        frame();
        frame();
    }
    // A key (with modifiers, "ctrl+o") down for one whole frame and up for
    // the next: pressed and released within one frame it would be lost,
    // held over two slow frames it would repeat.
    void press(const std::string& keys) {
        xdotool("keydown " + keys);
        frame();
        xdotool("keyup " + keys);
        frame();
        frame();
    }

    // Moves the pointer along the line, `step` pixels at a time, until the
    // item is hovered.
    bool hover(ImGuiID id, float x0, float y0, float x1, float y1, float step = 8.0f) {
        const float length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (float t = 0.0f; t <= length; t += step) {
            const float f = length > 0.0f ? t / length : 0.0f;
            pointerTo(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f);
            if (ImGui::GetCurrentContext()->HoveredId == id) return true;
        }
        return false;
    }
    // Down the middle of the named window until the item is hovered.
    bool hoverInWindow(const char* windowName, std::initializer_list<int> pushed, const char* label) {
        const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
        if (!window) return false;
        const float x = window->Pos.x + window->Size.x * 0.5f;
        return hover(itemId(window, pushed, label), x, window->Pos.y + 2.0f, x, window->Pos.y + window->Size.y - 2.0f);
    }

    // File > `item` with the pointer.
    void chooseFromFileMenu(const char* item) {
        const ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
        ASSERT_NE(bar, nullptr);
        const ImGuiID file = ImHashStr("File", 0, ImHashStr("##menubar", 0, bar->ID));
        const float y = bar->Pos.y + bar->Size.y * 0.5f;
        ASSERT_TRUE(hover(file, bar->Pos.x + 2.0f, y, bar->Pos.x + 200.0f, y));
        click();
        ASSERT_TRUE(hoverInWindow("##Menu_00", {}, item)) << item;
        click();
    }

    // "Don't save" on the unsaved-changes question, with the keys: the
    // focus starts on "Save"; the arrow moves it on, Enter answers.
    void answerDontSave() {
        ASSERT_EQ(app.state.prompts.size(), 1u);
        press("Right");
        press("Return");
        for (int i = 0; i < 20 && !app.state.prompts.empty(); ++i) frame();
        ASSERT_TRUE(app.state.prompts.empty());
    }

    std::string writeImage(const std::string& name, int width, int height) {
        const std::string path = (temp / name).string();
        EXPECT_TRUE(savePng(TestImages::solid(width, height, imageColour).image, path));
        return path;
    }

    TestSupport::TempFolder temp;
    Application app;
    UiPanels panels;
    fs::path lastShot;
    std::string dialogAnswer;
    std::vector<std::string> dialogTitles;
};

// A large image, whose source texture is left to the image view: at Fit
// the Original (held up with Backslash) comes from a reduced level with its
// levels, so a one-pixel checker averages to grey at once; the result goes
// to the card one texel per cell. Zoomed in to two screen pixels a source
// pixel, the Original is the picture itself: whole black and white pixels.
TEST_F(DocumentSwitchWindow, ALargeImageGetsTexturesAsFineAsItIsShown) {
    if (!std::getenv(childVariable)) return runOnAPrivateDisplay();
    const std::string path = (temp / "checker.png").string();
    ASSERT_TRUE(savePng(TestImages::fromFunction(2048, 2048,
                                                 [](int x, int y) {
                                                     const uint8_t v = (x + y) % 2 ? 255 : 0;
                                                     return Color{v, v, v, 255};
                                                 })
                            .image,
                        path));
    app.openFile(path);
    settle();
    ASSERT_EQ(app.state.textures.size(), 1u) << app.state.status.text;
    const TextureEntry& entry = *app.state.textures[0];
    const GpuTexturePair* pair = GpuTextures::find(app.state.gpuTextures, entry.id);
    ASSERT_NE(pair, nullptr);
    EXPECT_LT(pair->source.width, 2048);
    EXPECT_GT(pair->source.mipmaps, 1);
    EXPECT_EQ(pair->result.width, entry.resultCells.image.width);
    EXPECT_EQ(pair->result.cellWidth, 16) << "the automatic pixel size of 2048 pixels";

    const ImGuiWindow* view = ImGui::FindWindowByName("Image###Image");
    ASSERT_NE(view, nullptr);
    // The Original's middle row, clear of the window's edges.
    const auto row = [&](const TestSupport::DecodedPng& png) {
        std::vector<int> values;
        const size_t y = size_t(view->Pos.y + view->Size.y * 0.5f);
        for (int x = int(view->Pos.x) + 40; x < int(view->Pos.x + view->Size.x) - 40; ++x)
            values.push_back(png.rgba[(y * png.width + size_t(x)) * 4]);
        return values;
    };
    xdotool("keydown backslash");
    frame();
    std::vector<int> fit = row(picture("large-fit"));
    int extreme = 0, grey = 0;
    for (int v : fit) {
        extreme += v == 0 || v == 255;
        grey += v > 100 && v < 156;
    }
    EXPECT_EQ(extreme, 0) << "no moire";
    EXPECT_GT(grey, 300);

    panels.imageView.zoom = 32.0f;  // screen pixels per 16-pixel cell
    app.state.previewOptions.fit = false;
    frame();
    const std::vector<int> zoomed = row(picture("large-zoomed"));
    xdotool("keyup backslash");
    frame();
    EXPECT_EQ(pair->source.width, 2048);
    EXPECT_EQ(pair->source.height, 2048);
    int runs = 0;
    for (size_t i = 0; i < zoomed.size(); ++i) {
        ASSERT_TRUE(zoomed[i] == 0 || zoomed[i] == 255) << "screen pixel " << i << ": " << zoomed[i];
        if (i > 0 && zoomed[i] != zoomed[i - 1]) ++runs;
    }
    EXPECT_GT(runs, int(zoomed.size()) / 3) << "two screen pixels a source pixel";
}

TEST_F(DocumentSwitchWindow, CloseWithoutSavingThenARecentFileOpensAtTheFirstTry) {
    if (!std::getenv(childVariable)) return runOnAPrivateDisplay();
    const std::string image = writeImage("leaf.png", 96, 64);
    app.openFile(image);
    settle();
    ASSERT_EQ(app.state.textures.size(), 1u);

    // The pixel size key makes a change to lose.
    press("bracketright");
    settle();
    ASSERT_TRUE(app.state.dirty);

    chooseFromFileMenu("Close");
    ASSERT_EQ(app.state.prompts.size(), 1u);
    EXPECT_EQ(app.state.prompts.front().message, "Save changes to leaf?");
    picture("question");
    answerDontSave();
    ASSERT_TRUE(app.state.textures.empty());
    ASSERT_TRUE(app.state.currentFilePath.empty());
    picture("closed");

    // The empty view lists the file under Recent: click it once.
    ASSERT_TRUE(hoverInWindow("Image###Image", {0}, "##recent"));
    click();
    settle();
    ASSERT_EQ(app.state.textures.size(), 1u) << app.state.status.text;
    EXPECT_EQ(app.state.currentFilePath, image);
    EXPECT_EQ(app.state.status.text.find("could not create its preview textures"), std::string::npos)
        << app.state.status.text;
    EXPECT_GT(countNear(picture("reopened"), imageColour), 2000);
}

TEST_F(DocumentSwitchWindow, AnImageOpenedAfterAModelKeepsNothingOfIt) {
    if (!std::getenv(childVariable)) return runOnAPrivateDisplay();
    ModelSamples::writeTexturedGltf(temp / "panel.gltf");
    app.openFile((temp / "panel.gltf").string());
    settle();
    ASSERT_TRUE(app.state.modelLoaded);
    ASSERT_GE(app.state.textures.size(), 2u);

    // The model's own state: its textures' pixel sizes matched to the
    // normal map's density (not their automatic sizes), the retro preview's
    // fog and low-res render, and a message about it on the status line.
    for (size_t i = 0; i < app.state.textures.size(); ++i)
        if (app.state.textures[i]->mapType == MapSlot::Normal) app.state.activeTexture = int(i);
    ASSERT_TRUE(matchTexelDensity(app.state, &app.undoHistory));
    app.state.retroPreview.fog = true;
    app.state.retroPreview.lowResFramebuffer = true;
    LooksSection::applyLookChoice(panels.settings.looks, app.state, app.paletteLibrary, app.presetStore,
                                  app.undoHistory, 1);
    settle();
    const std::string modelMessage = app.state.status.text;
    ASSERT_NE(modelMessage.find("pixels per unit"), std::string::npos) << modelMessage;
    picture("model-message");

    // The compare divider dragged with the pointer, to a quarter of the way.
    const ImGuiWindow* view = ImGui::FindWindowByName("Image###Image");
    ASSERT_NE(view, nullptr);
    const float middle = view->Pos.y + view->Size.y * 0.5f;
    ASSERT_TRUE(hover(ImHashStr("##split", 0, view->ID), view->Pos.x + 2.0f, middle, view->Pos.x + view->Size.x - 2.0f,
                      middle, 4.0f));
    xdotool("mousedown 1");
    frame();
    frame();
    pointerTo(view->Pos.x + view->Size.x * 0.3f, middle);
    xdotool("mouseup 1");
    frame();
    ASSERT_LT(panels.imageView.split, 0.45f);
    picture("model");

    // Ctrl+O; the question about the matched sizes answered "Don't save";
    // the dialog answers with the image.
    const std::string image = writeImage("photo.png", 700, 500);  // automatic pixel size 6
    dialogAnswer = image;
    press("ctrl+o");
    answerDontSave();
    settle();
    EXPECT_EQ(dialogTitles, std::vector<std::string>{"Open Model or Image"});
    ASSERT_EQ(app.state.currentFilePath, image);
    ASSERT_EQ(app.state.textures.size(), 1u);
    EXPECT_EQ(app.state.status.text, "");
    EXPECT_EQ(app.state.textures[0]->autoPixelSize, 6);
    EXPECT_EQ(app.state.textures[0]->settings.pixelSize, 6);
    EXPECT_TRUE(ModelViewRules::renderSettingsEqual(app.state.retroPreview, RetroPreviewSettings{}));
    EXPECT_FLOAT_EQ(panels.imageView.split, 0.5f);
    EXPECT_EQ(LooksSection::shownChoice(panels.settings.looks, app.state), 0);
    EXPECT_GT(countNear(picture("image"), imageColour), 2000);
}

}  // namespace
