// The colour bake in the real program's frame, on a display of its own: a
// generated OBJ cube of two coloured materials and no texture opens, Edit >
// "Bake colors to texture" is clicked with the mouse, the cube is drawn from
// its two new textures, and Ctrl+Z takes the bake back with the cube still
// drawn.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "../app/colored_obj.h"
#include "app/application.h"
#include "gpu/frame.h"
#include "gpu/screenshot.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "platform/text.h"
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

struct CubePixels {
    int red = 0;
    int blue = 0;
};

class BakeWindowProgram : public testing::Test {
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

    void frame(bool shot = false) {
        app.update();
        Frame::begin(Color{0x13, 0x13, 0x14, 255});
        UiBackend::newFrame();
        MainUi::drawMainUi(panels, app);
        UiBackend::render();
        if (shot) lastShot = Screenshot::capture(data.path(), app.windowWidth, app.windowHeight);
        Frame::end();
    }

    void xdotool(const std::string& actions) {
        ASSERT_EQ(std::system(("xdotool " + actions).c_str()), 0) << actions;
        frame();
        frame();
    }

    // Moves the mouse over `window` in steps (along a row through its middle,
    // or down a column through it) until the item `label` is hovered.
    bool hoverItem(const char* windowName, const char* label, bool alongRow) {
        // A popup takes a few frames to reach its size.
        for (int i = 0; i < 4; ++i) frame();
        ImGuiWindow* window = ImGui::FindWindowByName(windowName);
        if (!window) return false;
        // Items of a menu bar sit under the bar's own id.
        const ImGuiID id = alongRow ? ImHashStr(label, 0, ImHashStr("##menubar", 0, window->ID)) : window->GetID(label);
        int left = 0, top = 0;
        Window::getPosition(left, top);
        const ImVec2 from = alongRow ? ImVec2(window->Pos.x, window->Pos.y + window->Size.y * 0.5f)
                                     : ImVec2(window->Pos.x + window->Size.x * 0.5f, window->Pos.y);
        const float length = alongRow ? window->Size.x : window->Size.y;
        for (float step = 2.0f; step < length; step += 4.0f) {
            const ImVec2 at = alongRow ? ImVec2(from.x + step, from.y) : ImVec2(from.x, from.y + step);
            xdotool("mousemove " + std::to_string(left + int(at.x)) + " " + std::to_string(top + int(at.y)));
            if (GImGui->HoveredId == id || GImGui->HoveredIdPreviousFrame == id) return true;
        }
        return false;
    }

    bool texturesSettled() {
        if (app.state.document.textures.empty()) return false;
        for (const auto& texture : app.state.document.textures)
            if (texture->needsProcessing || texture->processing ||
                GpuTextures::resultId(app.state.services.gpuTextures, texture->id) == 0)
                return false;
        return true;
    }

    // The cube's pixels in the 3D view of a fresh screenshot, kept under the
    // temporary folder as `name` for a look.
    CubePixels cubeInView(const std::string& name) {
        for (int i = 0; i < 3; ++i) frame();
        frame(true);
        const ImGuiWindow* view = ImGui::FindWindowByName("3D###3D");
        EXPECT_NE(view, nullptr);
        if (!view) return {};
        std::filesystem::copy_file(lastShot, std::filesystem::temp_directory_path() / ("quorvel_bake_" + name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string bytes = TestSupport::readBytes(lastShot);
        const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        CubePixels pixels;
        for (int y = int(view->Pos.y); y < int(view->Pos.y + view->Size.y) && y < int(png.height); ++y)
            for (int x = int(view->Pos.x); x < int(view->Pos.x + view->Size.x) && x < int(png.width); ++x) {
                const uint8_t* p = &png.rgba[(size_t(y) * png.width + size_t(x)) * 4];
                pixels.red += p[0] > p[1] + 60 && p[0] > p[2] + 60;
                pixels.blue += p[2] > p[0] + 60 && p[2] > p[1] + 40;
            }
        return pixels;
    }

    TestSupport::TempFolder data;
    Application app;
    UiPanels panels;
    std::filesystem::path lastShot;
};

TEST_F(BakeWindowProgram, EditMenuBakesTheCubeAndUndoTakesItBack) {
    if (!std::getenv(childVariable)) {
        if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
        const TestSupport::ProgramRun run = TestSupport::runProgram(
            "/usr/bin/xvfb-run",
            {"-a", "-s", "-screen 0 1920x1080x24", std::filesystem::read_symlink("/proc/self/exe").string(),
             "--gtest_filter=BakeWindowProgram.*"},
            {}, {{childVariable, "1"}});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return;
    }
    ColoredObj::write(data / "cube.obj");
    app.openFile((data / "cube.obj").string());
    for (int i = 0; i < 600 && !app.state.document.modelLoaded; ++i) frame();
    ASSERT_TRUE(app.state.document.modelLoaded);
    ASSERT_TRUE(app.state.document.textures.empty());
    const CubePixels unbaked = cubeInView("before");
    EXPECT_GT(unbaked.red, 200);
    EXPECT_GT(unbaked.blue, 200);

    ASSERT_TRUE(hoverItem("##MainMenuBar", trLabel("Edit"), true));
    xdotool("click 1");
    ASSERT_TRUE(hoverItem("##Menu_00", trLabel("Bake colors to texture"), false));
    // Held over frames: a menu item acts on the release.
    xdotool("mousedown 1");
    xdotool("mouseup 1");
    ASSERT_TRUE(app.state.document.colorsBaked) << app.state.status.text;
    ASSERT_EQ(app.state.document.textures.size(), 2u);
    for (int i = 0; i < 600 && !texturesSettled(); ++i) frame();
    ASSERT_TRUE(texturesSettled());
    const CubePixels baked = cubeInView("after");
    EXPECT_GT(baked.red, 200);
    EXPECT_GT(baked.blue, 200);

    xdotool("mousemove 800 450 keydown ctrl keydown z");
    xdotool("keyup z keyup ctrl");
    EXPECT_FALSE(app.state.document.colorsBaked);
    EXPECT_TRUE(app.state.document.textures.empty());
    const CubePixels undone = cubeInView("undone");
    EXPECT_GT(undone.red, 200);
    EXPECT_GT(undone.blue, 200);
}

}  // namespace
