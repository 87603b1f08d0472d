// The GIF Export window in the program's own frame on a display of its own:
// a three-frame GIF opens the window, which plays the processed frames;
// its buttons, clicked with the pointer, export the GIF (read back by
// ImageMagick) and the sheet with its JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gpu/frame.h"
#include "gpu/screenshot.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "support/external_tool.h"
#include "support/gif_bytes.h"
#include "tools/tool_windows.h"
#include "ui/main_ui.h"
#include "ui/program_frame.h"

namespace {

const TestGif::Rgb gifWindowColours[] = {{220, 30, 30}, {30, 200, 40}, {30, 60, 220}};

class GifExportWindow : public ProgramFrameTest {
protected:
    void SetUp() override {
        ProgramFrameTest::SetUp();
        drawFrame = [this] { gifFrame({}); };
        app.state.services.exportSaveDialog = [this](const std::string& title, const std::string& name,
                                                     const std::string&, const std::string&) {
            dialogs.push_back(title + " " + name);
            return answer;
        };
    }
    void TearDown() override {
        if (Window::isOpen()) ToolWindowsUi::shutdown(tools, app);
        ProgramFrameTest::TearDown();
    }

    void gifFrame(const std::string& shot) {
        app.update();
        Frame::begin(Color{0x13, 0x13, 0x14, 255});
        UiBackend::newFrame();
        MainUi::drawMainUi(panels, app, [this](Application& a) { ToolWindowsUi::draw(tools, a); });
        UiBackend::render();
        if (!shot.empty()) {
            lastShot = Screenshot::capture(temp.path(), app.windowWidth, app.windowHeight);
            TestSupport::keepShot(lastShot, std::string("GifExportWindow-") + shot);
        }
        Frame::end();
    }
    TestSupport::DecodedPng gifPicture(const std::string& shot) {
        gifFrame(shot);
        return TestSupport::readPngFile(lastShot);
    }

    std::string writeGif() {
        TestGif::GifLayout layout;
        layout.width = 48;
        layout.height = 48;
        layout.globalTable = {gifWindowColours[0], gifWindowColours[1], gifWindowColours[2], {0, 0, 0}};
        layout.loopCount = 0;
        for (int i = 0; i < 3; ++i) {
            TestGif::FrameSpec frame;
            frame.width = 48;
            frame.height = 48;
            frame.indices.assign(48 * 48, uint8_t(i));
            frame.delay = 10 * (i + 1);
            layout.frames.push_back(frame);
        }
        const std::vector<uint8_t> bytes = TestGif::build(layout);
        const std::string path = (temp / "walk.gif").string();
        TestSupport::writeBytes(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    // Pixels of the GIF Export window near a frame's colour.
    int previewPixelsNear(const TestSupport::DecodedPng& png, const TestGif::Rgb& colour) {
        const ImGuiWindow* window = ImGui::FindWindowByName("GIF Export###GIF Export");
        if (!window) return 0;
        int count = 0;
        for (int y = int(window->Pos.y); y < int(window->Pos.y + window->Size.y) && y < int(png.height); ++y)
            for (int x = int(window->Pos.x); x < int(window->Pos.x + window->Size.x) && x < int(png.width); ++x) {
                const size_t i = (size_t(y) * png.width + size_t(x)) * 4;
                if (std::abs(png.rgba[i] - colour.r) < 40 && std::abs(png.rgba[i + 1] - colour.g) < 40 &&
                    std::abs(png.rgba[i + 2] - colour.b) < 40)
                    ++count;
            }
        return count;
    }

    // Sweeps the preview pane at a quarter and three quarters of its width
    // until the button is hovered.
    bool hoverPaneButton(const char* label) {
        const ImGuiWindow* pane = nullptr;
        drawUntil([&] {
            for (ImGuiWindow* window : GImGui->Windows)
                if (window->Active && std::string(window->Name).find("/##gifpreviewpane") != std::string::npos)
                    pane = window;
            return pane != nullptr;
        });
        if (!pane) return false;
        const ImGuiID id = itemId(pane, {}, label);
        for (const float f : {0.25f, 0.75f, 0.5f}) {
            const float x = pane->Pos.x + pane->Size.x * f;
            if (hoverAlong(id, ImVec2(x, pane->Pos.y + pane->Size.y - 2.0f), ImVec2(x, pane->Pos.y + 2.0f), 6.0f))
                return true;
        }
        return false;
    }

    bool exportDone(const std::filesystem::path& file) {
        return !app.state.exportJob && !tools.gifExport.exportWaiting && std::filesystem::exists(file);
    }

    ToolWindows tools;
    std::string answer;
    std::vector<std::string> dialogs;
};

TEST_F(GifExportWindow, AGifPlaysItsProcessedFramesAndExportsThemAsGifAndSheet) {
    if (!onPrivateDisplay()) return;
    app.openFile(writeGif());
    ASSERT_TRUE(drawUntil([&] { return app.state.windows.gifExportOpen && tools.gifExport.cacheComplete.load(); }))
        << app.state.status.text;
    ASSERT_EQ(GifExportPanel::cachedFrameCount(tools.gifExport), 3);

    // Two moments of playback show different frames: a shot of the first
    // frame and one of the second, whichever comes first.
    std::map<int, TestSupport::DecodedPng> shots;
    ASSERT_TRUE(drawUntil([&] {
        TestSupport::DecodedPng png = gifPicture("frame" + std::to_string(tools.gifExport.currentFrame));
        shots[tools.gifExport.currentFrame] = std::move(png);
        return shots.count(0) > 0 && shots.count(1) > 0;
    }));
    const TestSupport::DecodedPng& first = shots[0];
    const TestSupport::DecodedPng& second = shots[1];
    EXPECT_GT(previewPixelsNear(second, gifWindowColours[1]), previewPixelsNear(first, gifWindowColours[1]) + 400);
    EXPECT_GT(previewPixelsNear(first, gifWindowColours[0]), previewPixelsNear(second, gifWindowColours[0]) + 400);
    EXPECT_NE(first.rgba, second.rgba);

    // Export GIF...: three frames with the same delays, looping forever.
    answer = (temp / "out" / "walk_anim.gif").string();
    std::filesystem::create_directories(temp / "out");
    ASSERT_TRUE(hoverPaneButton("Export GIF..."));
    click();
    ASSERT_TRUE(drawUntil([&] { return exportDone(answer); })) << app.state.status.text;
    EXPECT_EQ(dialogs.front(), "Export GIF walk_animation.gif");
    EXPECT_EQ(app.state.status.text.rfind("Saved walk_anim.gif", 0), 0u) << app.state.status.text;
    if (TestSupport::toolAvailable("identify")) {
        std::string delays;
        ASSERT_EQ(TestSupport::runCommand("identify -format \"%T \" '" + answer + "'", &delays), 0);
        EXPECT_EQ(delays, "10 20 30 ");
        std::string loops;
        ASSERT_EQ(TestSupport::runCommand("identify -verbose '" + answer + "' | grep -m1 Iterations", &loops), 0);
        EXPECT_NE(loops.find("Iterations: 0"), std::string::npos) << loops;
    }

    // Export Sheet...: the PNG and its JSON.
    answer = (temp / "out" / "walk_sheet.png").string();
    ASSERT_TRUE(hoverPaneButton("Export Sheet..."));
    click();
    ASSERT_TRUE(drawUntil([&] { return exportDone(answer); })) << app.state.status.text;
    EXPECT_TRUE(std::filesystem::exists(temp / "out" / "walk_sheet.json"));
    const TestSupport::DecodedPng sheet = TestSupport::readPngFile(answer);
    EXPECT_TRUE(sheet.ok) << sheet.error;
    gifPicture("exported");
}

}  // namespace
