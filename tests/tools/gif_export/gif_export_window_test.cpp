// The GIF Export window in the program's own frame on a display of its own:
// a three-frame GIF opens the window, which plays the processed frames;
// its buttons, clicked with the pointer, export the GIF (read back by
// ImageMagick) and the sheet with its JSON. A still picture in Source size
// shows and exports every frame at the picture's size, one colour per cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/settings/languages.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "support/batch_fixtures.h"
#include "support/external_tool.h"
#include "support/failing_writes.h"
#include "support/gif_bytes.h"
#include "support/texture_layouts.h"
#include "tools/tool_windows.h"
#include "tools/tool_windows_program.h"
#include "ui/main_ui.h"

namespace {

const TestGif::Rgb gifWindowColours[] = {{220, 30, 30}, {30, 200, 40}, {30, 60, 220}};

// A python3 that has PIL (the one on PATH may be another installation than
// the system's); empty when there is none.
std::string gifWindowPython() {
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (TestSupport::runCommand(std::string(python) + " -c 'import PIL' 2>/dev/null") == 0) return python;
    return {};
}

class GifExportWindow : public ToolWindowsProgram {
protected:
    void SetUp() override {
        ToolWindowsProgram::SetUp();
        app.state.services.exportSaveDialog = [this](const std::string& title, const std::string& name,
                                                     const std::string&, const std::string&) {
            dialogs.push_back(title + " " + name);
            return answer;
        };
    }

    // Three 48 x 48 frames of 10, 20 and 30 hundredths; `loopCount` as the
    // file's looping block says it (0 forever, n plays n + 1 times).
    std::string writeGif(const std::string& name = "walk.gif", int loopCount = 0) {
        TestGif::GifLayout layout;
        layout.width = 48;
        layout.height = 48;
        layout.globalTable = {gifWindowColours[0], gifWindowColours[1], gifWindowColours[2], {0, 0, 0}};
        layout.loopCount = loopCount;
        for (int i = 0; i < 3; ++i) {
            TestGif::FrameSpec frame;
            frame.width = 48;
            frame.height = 48;
            frame.indices.assign(48 * 48, uint8_t(i));
            frame.delay = 10 * (i + 1);
            layout.frames.push_back(frame);
        }
        const std::vector<uint8_t> bytes = TestGif::build(layout);
        const std::string path = (temp / name).string();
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

    // The preview pane once a frame has drawn it; null when none does.
    const ImGuiWindow* previewPane() {
        const ImGuiWindow* pane = nullptr;
        frameUntil([&] {
            for (ImGuiWindow* window : GImGui->Windows)
                if (window->Active && std::string(window->Name).find("/##gifpreviewpane") != std::string::npos)
                    pane = window;
            return pane != nullptr;
        });
        return pane;
    }

    // Sweeps the preview pane at a quarter and three quarters of its width
    // until the button is hovered.
    bool hoverPaneButton(const char* label) {
        const ImGuiWindow* pane = previewPane();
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

    // The settings pane once a frame has drawn it.
    const ImGuiWindow* inspectorPane() {
        const ImGuiWindow* pane = nullptr;
        frameUntil([&] {
            for (ImGuiWindow* window : GImGui->Windows)
                if (window->Active && std::string(window->Name).find("/##gifinspector") != std::string::npos)
                    pane = window;
            return pane != nullptr;
        });
        return pane;
    }

    // Down the settings pane at a few places across until the item is hovered.
    bool hoverInspectorItem(ImGuiID id) {
        const ImGuiWindow* pane = inspectorPane();
        if (!pane) return false;
        for (const float f : {0.5f, 0.62f, 0.75f, 0.3f}) {
            const float x = pane->Pos.x + pane->Size.x * f;
            if (hoverAlong(id, ImVec2(x, pane->Pos.y + 2.0f), ImVec2(x, pane->Pos.y + pane->Size.y - 2.0f), 5.0f))
                return true;
        }
        return false;
    }

    // Moves the pointer across the top of the preview pane until the
    // transport button is hovered.
    bool hoverTransportButton(const char* label) {
        const ImGuiWindow* pane = previewPane();
        if (!pane) return false;
        const ImGuiID id = itemId(pane, {}, label);
        for (float y = pane->Pos.y + 6.0f; y < pane->Pos.y + 60.0f; y += 6.0f)
            if (hoverAlong(id, ImVec2(pane->Pos.x + 2.0f, y), ImVec2(pane->Pos.x + pane->Size.x * 0.5f, y), 6.0f))
                return true;
        return false;
    }

    // Where the preview pane's item `label` stands on the screen as a frame
    // lays it out: the item is given the keyboard focus, whose rectangle
    // ImGui keeps, from where the pane's content starts. Empty when no frame
    // lays it out.
    ImRect paneItemRect(const char* label) {
        ImGuiWindow* pane = const_cast<ImGuiWindow*>(previewPane());
        if (!pane) return {};
        const ImGuiID id = itemId(pane, {}, trLabel(label));
        ImGui::SetFocusID(id, pane);
        pane->NavRectRel[0] = ImRect();
        if (!frameUntil([&] { return GImGui->NavId == id && pane->NavRectRel[0].GetArea() > 0.0f; }, 10.0))
            return {};
        ImRect rect = pane->NavRectRel[0];
        rect.Translate(pane->DC.CursorStartPos);
        return rect;
    }

    std::string answer;
    std::vector<std::string> dialogs;
};

TEST_F(GifExportWindow, AGifPlaysItsProcessedFramesAndExportsThemAsGifAndSheet) {
    if (!onPrivateDisplay()) return;
    app.openFile(writeGif());
    ASSERT_TRUE(frameUntil([&] { return app.state.windows.gifExportOpen && tools.gifExport.cacheComplete.load(); }))
        << app.state.status.text;
    ASSERT_EQ(GifExportPanel::cachedFrameCount(tools.gifExport), 3);

    // Two moments of playback show different frames: a shot of the first
    // frame and one of the second, whichever comes first.
    std::map<int, TestSupport::DecodedPng> shots;
    ASSERT_TRUE(frameUntil([&] {
        TestSupport::DecodedPng png = picture("frame" + std::to_string(tools.gifExport.currentFrame));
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
    ASSERT_TRUE(frameUntil([&] { return exportDone(answer); })) << app.state.status.text;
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

    // Export Sheet... over an earlier sheet and its JSON, with no room for
    // the new JSON: the earlier pair stays as it was (the new sheet used to
    // replace the earlier one beside the JSON that describes the earlier).
    answer = (temp / "out" / "walk_sheet.png").string();
    const std::filesystem::path json = temp / "out" / "walk_sheet.json";
    TestSupport::writeSamplePng(answer, 12, 4);
    TestSupport::writeBytes(json, "{\"meta\": {\"image\": \"walk_sheet.png\"}}");
    const std::string earlierSheet = TestSupport::readBytes(answer);
    const std::string earlierJson = TestSupport::readBytes(json);
    {
        const TestSupport::FailingWrites fullDisk(SafeFileFaults::Step::Write, "walk_sheet.json");
        ASSERT_TRUE(hoverPaneButton("Export Sheet..."));
        click();
        ASSERT_TRUE(frameUntil([&] {
            return !app.state.exportJob && !tools.gifExport.exportWaiting && app.state.status.kind == StatusKind::Error;
        })) << app.state.status.text;
    }
    EXPECT_EQ(app.state.status.text, "walk_sheet.json could not be written: the disk is full.");
    EXPECT_TRUE(TestSupport::readBytes(answer) == earlierSheet) << "the earlier sheet";
    EXPECT_EQ(TestSupport::readBytes(json), earlierJson);
    picture("sheet-refused");

    // Again with room: the PNG and its JSON, both new.
    ASSERT_TRUE(hoverPaneButton("Export Sheet..."));
    click();
    ASSERT_TRUE(frameUntil([&] { return !app.state.exportJob && !tools.gifExport.exportWaiting &&
                                        app.state.status.kind == StatusKind::Success; }))
        << app.state.status.text;
    EXPECT_EQ(app.state.status.text, "Saved walk_sheet.png");
    const TestSupport::DecodedPng sheet = TestSupport::readPngFile(answer);
    EXPECT_TRUE(sheet.ok) << sheet.error;
    const nlohmann::json description = nlohmann::json::parse(TestSupport::readBytes(json));
    EXPECT_EQ(description["meta"]["size"]["w"], sheet.width);
    EXPECT_EQ(description["frames"].size(), 3u);
    picture("exported");
}

// In every language the window, at its default size, shows the playback
// controls and the four export buttons whole, with nothing to scroll. The
// Russian labels, too long to stand two to a row, once stacked the buttons
// past the bottom of the preview pane: the last one showed only when the
// pane was scrolled, which took the playback controls out of view.
TEST_F(GifExportWindow, EveryLanguageShowsThePlaybackControlsAndEveryExportWithoutScrolling) {
    if (!onPrivateDisplay()) return;
    app.openFile(writeGif());
    ASSERT_TRUE(frameUntil([&] { return app.state.windows.gifExportOpen && tools.gifExport.cacheComplete.load(); }))
        << app.state.status.text;
    const char* items[] = {"|<", "<", "###playpause", ">", ">|", "##timeline",
                           "Export GIF...", "Export APNG...", "Export PNGs...", "Export Sheet..."};
    for (const char* language : {"en", "de", "pl", "ru", "ja", "zh-CN"}) {
        SCOPED_TRACE(language);
        // As the Language menu's choice takes effect between two frames.
        Languages::applyLanguage(language, &app.state.status);
        const ImGuiWindow* window = settledWindow("GIF Export###GIF Export");
        const ImGuiWindow* pane = previewPane();
        ASSERT_TRUE(window && pane);
        EXPECT_EQ(window->ScrollMax.y, 0.0f);
        EXPECT_EQ(pane->ScrollMax.y, 0.0f) << "the preview pane scrolls";
        for (const char* item : items) {
            const ImRect rect = paneItemRect(item);
            EXPECT_GT(rect.GetArea(), 0.0f) << item << " is not laid out";
            EXPECT_TRUE(pane->InnerClipRect.Contains(rect))
                << item << " (" << trLabel(item) << ") at " << rect.Min.x << ", " << rect.Min.y << " - " << rect.Max.x
                << ", " << rect.Max.y << " is not whole in the pane's " << pane->InnerClipRect.Min.x << ", "
                << pane->InnerClipRect.Min.y << " - " << pane->InnerClipRect.Max.x << ", "
                << pane->InnerClipRect.Max.y;
        }
        picture(std::string("gif-export-") + language);
    }
    Languages::applyLanguage("en", &app.state.status);
}

// A 32 x 24 RGB picture at pixel size 4 (8 x 6 cells) in Source size with
// the 2 x 2 dither shimmer, which differs between neighbouring pixels: the
// preview and the exported GIF show every frame at 32 x 24 (the export scale
// forced to 1) with one colour per cell, the colour of that frame's cell.
TEST_F(GifExportWindow, SourceSizeShowsAndExportsOneColourPerCell) {
    if (!onPrivateDisplay()) return;
    const TestImage image = TestImages::fromFunction(32, 24, [](int x, int y) {
        // Saturated colours everywhere, so the preview is all colourful.
        const int hue = (x * 11 + y * 7) % 96;
        const uint8_t rise = uint8_t(hue % 32 * 7), fall = uint8_t(224 - hue % 32 * 7);
        if (hue < 32) return Color{230, rise, 20, 255};
        if (hue < 64) return Color{fall, 230, 20, 255};
        return Color{rise, 20, 230, 255};
    });
    const std::vector<uint8_t> png = TextureLayouts::encode(TextureLayouts::Layout::RgbPng, image);
    const std::string path = (temp / "tiles.png").string();
    TestSupport::writeBytes(path, std::string(png.begin(), png.end()));
    app.openFile(path);
    ASSERT_TRUE(frameUntil([&] { return activeTextureEntry(app.state.document) != nullptr; })) << app.state.status.text;
    TextureEntry& texture = *activeTextureEntry(app.state.document);
    texture.edit.settings.pixelSize = 4;
    texture.needsProcessing = true;
    ASSERT_TRUE(frameUntil([&] { return !texture.needsProcessing && texture.processed.cells.image.data; }))
        << app.state.status.text;
    ASSERT_EQ(texture.processed.cells.image.width, 8);

    app.state.windows.gifExportOpen = true;
    app.state.exportOptions.scale = 4;
    GifExportPanelState& panel = tools.gifExport;
    panel.effects.frameCount = 4;
    panel.effects.ditherEnabled = true;
    panel.effects.dither.intensity = 1.0f;
    panel.effects.dither.patternSize = 2;
    GifExportPanel::setExportSize(panel, app.state.document, app.state.exportOptions, ExportSize::Source);
    EXPECT_EQ(app.state.exportOptions.scale, 1);
    ASSERT_TRUE(frameUntil([&] { return panel.cacheComplete.load() && !panel.building.load(); }))
        << GifExportPanel::errorText(panel);
    std::shared_ptr<const GifExportPanel::FrameSet> frames;
    {
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        frames = panel.frames;
    }
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->frames.size(), 4u);
    for (const OwnedImage& frame : frames->frames) {
        ASSERT_EQ(frame.width(), 32);
        ASSERT_EQ(frame.height(), 24);
    }
    const std::vector<int32_t> xEdges = texture.processed.xEdges, yEdges = texture.processed.yEdges;
    ASSERT_EQ(xEdges.size(), 9u);
    ASSERT_EQ(yEdges.size(), 7u);
    const auto framePixel = [&](size_t f, int x, int y) {
        return static_cast<const Color*>(frames->frames[f].image.data)[size_t(y) * 32 + size_t(x)];
    };

    // "Next frame" pauses on a frame the preview then keeps.
    ASSERT_TRUE(hoverTransportButton(">"));
    click();
    ASSERT_FALSE(panel.playing);
    ASSERT_TRUE(frameUntil([&] { return !panel.needsUpload.load(); }));
    const size_t shown = size_t(panel.currentFrame);
    const TestSupport::DecodedPng screen = picture("source-cells");
    ASSERT_TRUE(screen.ok) << screen.error;
    const ImGuiWindow* window = ImGui::FindWindowByName("GIF Export###GIF Export");
    ASSERT_TRUE(window);
    const auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * screen.width + size_t(x)) * 4;
        return Color{screen.rgba[i], screen.rgba[i + 1], screen.rgba[i + 2], 255};
    };
    // The preview: the colourful pixels of the window.
    int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    for (int y = int(window->Pos.y); y < int(window->Pos.y + window->Size.y); ++y)
        for (int x = int(window->Pos.x); x < int(window->Pos.x + window->Size.x); ++x) {
            const Color c = at(x, y);
            if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 90) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    ASSERT_GT(right - left, 200) << "the preview is drawn large";
    const float perPixel = float(right - left + 1) / 32.0f;
    EXPECT_NEAR(float(bottom - top + 1) / 24.0f, perPixel, 0.2f) << "at the picture's own size";
    // Inside each cell, away from its edges, the colour of that cell of the
    // shown frame.
    int wrong = 0;
    for (size_t j = 0; j + 1 < yEdges.size(); ++j)
        for (size_t i = 0; i + 1 < xEdges.size(); ++i) {
            const Color want = framePixel(shown, xEdges[i], yEdges[j]);
            for (const float fx : {0.2f, 0.5f, 0.8f})
                for (const float fy : {0.2f, 0.5f, 0.8f}) {
                    const float px = float(xEdges[i]) + fx * float(xEdges[i + 1] - xEdges[i]);
                    const float py = float(yEdges[j]) + fy * float(yEdges[j + 1] - yEdges[j]);
                    const Color got = at(left + int(px * perPixel), top + int(py * perPixel));
                    const bool near = std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 &&
                                      std::abs(got.b - want.b) <= 2;
                    wrong += !near;
                }
        }
    EXPECT_EQ(wrong, 0);

    // Export GIF...: four frames of 32 x 24, each the cached frame, one
    // colour per cell, read back by ImageMagick.
    answer = (temp / "out" / "tiles.gif").string();
    std::filesystem::create_directories(temp / "out");
    ASSERT_TRUE(hoverPaneButton("Export GIF..."));
    click();
    ASSERT_TRUE(frameUntil([&] { return exportDone(answer); })) << app.state.status.text;
    EXPECT_EQ(app.state.status.text, "Saved tiles.gif, 32 x 24");
    if (!TestSupport::toolAvailable("convert")) return;
    std::string rgba;
    ASSERT_EQ(TestSupport::runCommand("convert '" + answer + "' -coalesce -depth 8 rgba:-", &rgba), 0);
    ASSERT_EQ(rgba.size(), size_t(4) * 32 * 24 * 4);
    int differing = 0, mixedCells = 0;
    for (size_t f = 0; f < 4; ++f) {
        const auto* read = reinterpret_cast<const uint8_t*>(rgba.data()) + f * 32 * 24 * 4;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const Color want = framePixel(f, x, y);
                const uint8_t* got = read + (size_t(y) * 32 + size_t(x)) * 4;
                differing += got[0] != want.r || got[1] != want.g || got[2] != want.b || got[3] != 255;
            }
        for (size_t j = 0; j + 1 < yEdges.size(); ++j)
            for (size_t i = 0; i + 1 < xEdges.size(); ++i) {
                const uint8_t* corner = read + (size_t(yEdges[j]) * 32 + size_t(xEdges[i])) * 4;
                bool same = true;
                for (int y = yEdges[j]; y < yEdges[j + 1]; ++y)
                    for (int x = xEdges[i]; x < xEdges[i + 1]; ++x)
                        same = same && std::equal(corner, corner + 4, read + (size_t(y) * 32 + size_t(x)) * 4);
                mixedCells += !same;
            }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(mixedCells, 0);
}

// A GIF of three identical frames: "New noise each frame" shows only once the
// texture has noise; ticked with the pointer, the frames' noise differs from
// frame to frame where it was one pattern on all three.
TEST_F(GifExportWindow, NewNoiseEachFrameShowsWithNoiseAndMovesItWhenTicked) {
    if (!onPrivateDisplay()) return;
    TestGif::GifLayout layout;
    layout.width = layout.height = 32;
    layout.globalTable = {{120, 120, 120}, {90, 140, 200}};
    layout.loopCount = 0;
    for (int i = 0; i < 3; ++i) {
        TestGif::FrameSpec frame;
        frame.width = frame.height = 32;
        for (int p = 0; p < 32 * 32; ++p) frame.indices.push_back(uint8_t(p / 32 < 16 ? 0 : 1));
        frame.delay = 10;
        layout.frames.push_back(frame);
    }
    const std::vector<uint8_t> bytes = TestGif::build(layout);
    TestSupport::writeBytes(temp / "still.gif", std::string(bytes.begin(), bytes.end()));
    app.openFile((temp / "still.gif").string());
    GifExportPanelState& panel = tools.gifExport;
    const auto framesNow = [&] {
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        return panel.frames;
    };
    const auto cacheSettled = [&] {
        return app.state.windows.gifExportOpen && panel.cacheComplete.load() && !panel.preparePending &&
               !panel.building.load() && framesNow();
    };
    ASSERT_TRUE(frameUntil(cacheSettled)) << app.state.status.text;
    const auto framesDiffer = [](const GifExportPanel::FrameSet& set) {
        int differing = 0;
        for (size_t f = 1; f < set.frames.size(); ++f) {
            const Image& a = set.frames[0].image;
            const Image& b = set.frames[f].image;
            differing += std::memcmp(a.data, b.data, size_t(a.width) * size_t(a.height) * 4) != 0;
        }
        return differing;
    };
    const auto inspector = [&] {
        const ImGuiWindow* found = nullptr;
        for (ImGuiWindow* window : GImGui->Windows)
            if (window->Active && std::string(window->Name).find("/##gifinspector") != std::string::npos)
                found = window;
        return found;
    };
    // Down the inspector's left side, where the checkbox row begins.
    const auto hoverNoiseBox = [&] {
        const ImGuiWindow* pane = inspector();
        if (!pane) return false;
        const ImGuiID id = itemId(pane, {}, "New noise each frame");
        const float x = pane->Pos.x + 24.0f;
        return hoverAlong(id, ImVec2(x, pane->Pos.y + 2.0f), ImVec2(x, pane->Pos.y + pane->Size.y * 0.6f), 5.0f);
    };

    // Without noise: no checkbox.
    ASSERT_EQ(framesDiffer(*framesNow()), 0);
    EXPECT_FALSE(hoverNoiseBox());

    // Noise in the texture's settings: one pattern on all frames.
    TextureEntry& texture = *activeTextureEntry(app.state.document);
    texture.edit.settings.artifactNoise = 0.9f;
    texture.needsProcessing = true;
    const auto before = framesNow();
    ASSERT_TRUE(frameUntil([&] { return !texture.needsProcessing && cacheSettled() && framesNow() != before; }));
    const auto onePattern = framesNow();
    ASSERT_EQ(onePattern->frames.size(), 3u);
    EXPECT_EQ(framesDiffer(*onePattern), 0);
    frame("noise-one-pattern");

    ASSERT_TRUE(hoverNoiseBox());
    click();
    EXPECT_TRUE(panel.newNoiseEachFrame);
    ASSERT_TRUE(frameUntil([&] { return cacheSettled() && framesNow() != onePattern; }));
    const auto moving = framesNow();
    ASSERT_EQ(moving->frames.size(), 3u);
    EXPECT_EQ(framesDiffer(*moving), 2);
    EXPECT_EQ(std::memcmp(moving->frames[0].image.data, onePattern->frames[0].image.data, 32 * 32 * 4), 0)
        << "the first frame keeps the texture's own seed";
    frame("noise-each-frame");
}

}  // namespace

namespace {

// A GIF whose looping block plays it three times opens with "Loop count" at
// 3, and its GIF and APNG exports, made with the pointer, play three times
// as independent readers see them.
TEST_F(GifExportWindow, AGifThatPlaysThreeTimesKeepsItsCountInTheControlAndItsExports) {
    if (!onPrivateDisplay()) return;
    app.openFile(writeGif("walk three.gif", 2));
    GifExportPanelState& panel = tools.gifExport;
    ASSERT_TRUE(frameUntil([&] { return app.state.windows.gifExportOpen && panel.cacheComplete.load(); }))
        << app.state.status.text;
    EXPECT_EQ(panel.effects.loopCount, 3);
    frame("loop-three");

    std::filesystem::create_directories(temp / "out");
    const std::string gif = (temp / "out" / "walk three.gif").string();
    const std::string apng = (temp / "out" / "walk three.apng").string();
    for (const std::pair<const char*, std::string>& pick :
         {std::pair<const char*, std::string>("Export GIF...", gif), {"Export APNG...", apng}}) {
        answer = pick.second;
        ASSERT_TRUE(hoverPaneButton(pick.first)) << pick.first;
        click();
        ASSERT_TRUE(frameUntil([&] { return exportDone(pick.second); })) << pick.first << ": " << app.state.status.text;
    }
    if (TestSupport::toolAvailable("gifsicle")) {
        // The looping block counts the plays after the first.
        std::string info;
        ASSERT_EQ(TestSupport::runCommand("gifsicle --info '" + gif + "'", &info), 0);
        EXPECT_NE(info.find("loop count 2"), std::string::npos) << info;
    }
    // PIL: format, the file's own loop number (GIF: plays after the first;
    // APNG: plays) and the frame count.
    const std::string python = gifWindowPython();
    if (python.empty()) GTEST_SKIP() << "no python3 with PIL";
    const struct {
        std::string path;
        const char* seen;
    } reads[] = {{gif, "GIF 2 3\n"}, {apng, "PNG 3 3\n"}};
    const std::string script =
        "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "print(im.format, im.info.get('loop'), im.n_frames)";
    for (const auto& read : reads) {
        std::string seen;
        ASSERT_EQ(TestSupport::runCommand(python + " -c \"" + script + "\" '" + read.path + "'", &seen), 0);
        EXPECT_EQ(seen, read.seen) << read.path;
    }
}

// A 2048 x 2048 picture at pixel size 1 is too large for 30 frames: the
// window says so and shows no frames of the earlier pixel size. Each export
// button, pressed with the pointer, is refused before its file is asked for,
// with that reason on the status line (GIF named only by the GIF button);
// the buttons stay usable, nothing waits and nothing is written.
TEST_F(GifExportWindow, AnExportOfAnImageTooLargeIsRefusedBeforeItsDialog) {
    if (!onPrivateDisplay()) return;
    const TestImage picture = TextureLayouts::picture(TextureLayouts::Layout::RgbPng, 2048, 2048);
    const std::vector<uint8_t> png = TextureLayouts::encode(TextureLayouts::Layout::RgbPng, picture);
    const std::string path = (temp / "big picture.png").string();
    TestSupport::writeBytes(path, std::string(png.begin(), png.end()));
    app.openFile(path);
    app.state.windows.gifExportOpen = true;
    GifExportPanelState& panel = tools.gifExport;
    ASSERT_TRUE(frameUntil([&] { return panel.cacheComplete.load(); })) << GifExportPanel::errorText(panel);
    EXPECT_GT(GifExportPanel::cachedFrameCount(panel), 0);

    TextureEntry& texture = *activeTextureEntry(app.state.document);
    texture.edit.settings.pixelSize = 1;
    texture.needsProcessing = true;
    const std::string refusal = "Image too large for GIF. Limit is 1057 x 1057.";
    ASSERT_TRUE(frameUntil([&] { return GifExportPanel::errorText(panel) == refusal; }))
        << GifExportPanel::errorText(panel);
    frameUntil([&] { return panel.previewTexture.id == 0; }, 5.0);
    EXPECT_EQ(panel.previewTexture.id, 0u) << "the frames of pixel size " << texture.autoPixelSize << " stay";
    EXPECT_EQ(GifExportPanel::cachedFrameCount(panel), 0);
    frame("too-large");

    std::filesystem::create_directories(temp / "out");
    answer = (temp / "out" / "big picture.gif").string();
    const std::string limit = "Image too large to animate. Limit is 1057 x 1057.";
    const std::pair<const char*, std::string> presses[] = {
        {"Export APNG...", limit}, {"Export PNGs...", limit}, {"Export Sheet...", limit}, {"Export GIF...", refusal}};
    for (const auto& [button, said] : presses) {
        SCOPED_TRACE(button);
        setStatus(app.state.status, "", StatusKind::Info);
        ASSERT_TRUE(hoverPaneButton(button));
        click();
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(app.state.status.text, said);
        EXPECT_EQ(app.state.status.kind, StatusKind::Warning);
        EXPECT_FALSE(panel.exportWaiting);
        EXPECT_EQ(GifExportPanel::errorText(panel), said);
        EXPECT_TRUE(GifExportPanel::exportButtonsEnabled(panel, app.state.document, app.state.exportJob));
        if (std::string(button) == "Export Sheet...") frame("refused-sheet");
    }
    frame("refused");

    // Still refused a second later.
    const double until = Clock::now() + 1.0;
    frameUntil([&] { return Clock::now() > until; }, 5.0);
    EXPECT_FALSE(panel.exportWaiting);
    EXPECT_FALSE(GifExportPanel::busy(panel));
    EXPECT_EQ(GifExportPanel::errorText(panel), refusal);
    EXPECT_FALSE(app.state.exportJob);
    EXPECT_TRUE(std::filesystem::is_empty(temp / "out"));
}

// Slice sprite sheet, opened with the pointer: typing 256 into the columns
// field passes 2 and 25, neither of which is applied (the sheet keeps its
// 4 x 4 grid); Enter applies 256, and the 65,536 cells of 2 pixels show as
// one area. Rows typed and then left by a click elsewhere apply as well.
TEST_F(GifExportWindow, AGridCountTypedIsAppliedWhenTheFieldIsLeft) {
    if (!onPrivateDisplay()) return;
    const TestImage sheet = TextureLayouts::picture(TextureLayouts::Layout::RgbPng, 512, 512);
    const std::vector<uint8_t> png = TextureLayouts::encode(TextureLayouts::Layout::RgbPng, sheet);
    const std::string path = (temp / "sprite sheet.png").string();
    TestSupport::writeBytes(path, std::string(png.begin(), png.end()));
    app.openFile(path);
    app.state.windows.gifExportOpen = true;
    GifExportPanelState& panel = tools.gifExport;
    ASSERT_TRUE(frameUntil([&] { return activeTextureEntry(app.state.document) && panel.keyTextureIndex == 0; }));

    const ImGuiWindow* pane = inspectorPane();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(hoverInspectorItem(itemId(pane, {}, "Slice sprite sheet###slicesheet")));
    click();
    // The first of the two fields of "Columns, rows".
    const ImGuiID grid = ImHashStr("##slicegrid", 0, pane->ID);
    const int first = 0, second = 1;
    const ImGuiID columnsField = ImHashStr("", 0, ImHashData(&first, sizeof(int), grid));
    ASSERT_TRUE(hoverInspectorItem(columnsField));
    click();
    press("ctrl+a");
    EXPECT_EQ(panel.sliceRecipe.columns, 4);
    frame("slice-open");
    for (const std::pair<const char*, int>& key : {std::pair("2", 2), std::pair("5", 25), std::pair("6", 256)}) {
        press(key.first);
        ASSERT_TRUE(frameUntil([&] { return panel.sliceDraft.values[0] == key.second; }, 10.0)) << key.second;
        EXPECT_EQ(panel.sliceRecipe.columns, 4) << "applied at " << key.second;
    }
    frame("slice-typed");
    press("Return");
    ASSERT_TRUE(frameUntil([&] { return panel.sliceRecipe.columns == 256; }, 10.0));
    EXPECT_EQ(panel.sliceRecipe.rows, 4);
    frame("slice-applied");

    // Rows: typed, then left with a click on the preview pane.
    const ImGuiID rowsField = ImHashStr("", 0, ImHashData(&second, sizeof(int), grid));
    ASSERT_TRUE(hoverInspectorItem(rowsField));
    click();
    press("ctrl+a");
    press("8");
    ASSERT_TRUE(frameUntil([&] { return panel.sliceDraft.values[1] == 8; }, 10.0));
    EXPECT_EQ(panel.sliceRecipe.rows, 4);
    const ImGuiWindow* preview = previewPane();
    ASSERT_TRUE(preview);
    pointerTo(preview->Pos.x + preview->Size.x * 0.5f, preview->Pos.y + preview->Size.y * 0.5f);
    click();
    ASSERT_TRUE(frameUntil([&] { return panel.sliceRecipe.rows == 8; }, 10.0));
    EXPECT_EQ(panel.sliceRecipe.columns, 256);
    frame("slice-rows");
}

// A 512 x 512 RGB photo at pixel size 2 (256 x 256), then pixel size 1 with
// '[' on a card without the memory for the 512 x 512 result: the processing
// fails and the earlier result stays on screen. Ctrl+E, Ctrl+C and the GIF
// Export window's buttons pressed with the pointer each refuse it, naming
// the failure, and ask for no file; ']' back to pixel size 2 processes
// again, and Ctrl+E then writes that result.
TEST_F(GifExportWindow, AfterAFailedProcessingNoExportWritesTheEarlierResult) {
    if (!onPrivateDisplay()) return;
    const TestImage photo = TextureLayouts::picture(TextureLayouts::Layout::RgbPng, 512, 512);
    const std::vector<uint8_t> png = TextureLayouts::encode(TextureLayouts::Layout::RgbPng, photo);
    const std::string path = (temp / "photo.png").string();
    TestSupport::writeBytes(path, std::string(png.begin(), png.end()));
    app.openFile(path);
    const auto processed = [&] {
        const TextureEntry* texture = activeTextureEntry(app.state.document);
        return texture && !texture->needsProcessing && !texture->processing;
    };
    ASSERT_TRUE(frameUntil(processed)) << app.state.status.text;
    TextureEntry& texture = *activeTextureEntry(app.state.document);
    ASSERT_EQ(texture.edit.settings.pixelSize, 4);
    for (const int size : {3, 2}) {
        press("bracketleft");
        ASSERT_TRUE(frameUntil([&] { return processed() && texture.edit.settings.pixelSize == size; }));
    }
    ASSERT_EQ(texture.processed.cells.image.width, 256);

    // The card refuses a texture over 256 x 256 from here on.
    const std::function<bool(const Image&, Texture2D&)> upload = app.state.services.gpu.upload;
    app.state.services.gpu.upload = [upload](const Image& image, Texture2D& target) {
        return int64_t(image.width) * image.height <= 256 * 256 && upload(image, target);
    };
    press("bracketleft");
    ASSERT_TRUE(frameUntil([&] { return processed() && texture.edit.settings.pixelSize == 1; }));
    const std::string cause = "The processed image could not be uploaded to the graphics card.";
    EXPECT_EQ(app.state.status.text, "Could not process photo.png: " + cause);
    EXPECT_EQ(texture.processed.cells.image.width, 256) << "the earlier result stays";
    frame("failed");

    std::filesystem::create_directories(temp / "out");
    answer = (temp / "out" / "photo_pixel.png").string();
    const std::string refusal = "Nothing exported. The last processing of photo.png failed: " + cause;
    press("ctrl+e");
    frame();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(app.state.status.text, refusal);
    EXPECT_EQ(app.state.status.kind, StatusKind::Warning);
    press("ctrl+c");
    frame();
    EXPECT_EQ(app.state.status.text, "Nothing copied. The last processing of photo.png failed: " + cause);

    app.state.windows.gifExportOpen = true;
    GifExportPanelState& panel = tools.gifExport;
    ASSERT_TRUE(frameUntil([&] { return panel.cacheComplete.load(); })) << GifExportPanel::errorText(panel);
    answer = (temp / "out" / "photo_animation.gif").string();
    for (const char* button : {"Export GIF...", "Export APNG..."}) {
        SCOPED_TRACE(button);
        setStatus(app.state.status, "", StatusKind::Info);
        ASSERT_TRUE(hoverPaneButton(button));
        click();
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(app.state.status.text, refusal);
        EXPECT_EQ(GifExportPanel::errorText(panel), refusal);
        EXPECT_FALSE(panel.exportWaiting);
    }
    frame("refused");
    EXPECT_TRUE(std::filesystem::is_empty(temp / "out"));
    app.state.windows.gifExportOpen = false;
    frame();

    // A result that went through: exported as the settings say.
    press("bracketright");
    ASSERT_TRUE(frameUntil([&] { return processed() && texture.edit.settings.pixelSize == 2; }));
    EXPECT_EQ(texture.processingFailure, "");
    answer = (temp / "out" / "photo_pixel.png").string();
    press("ctrl+e");
    ASSERT_TRUE(frameUntil([&] { return !app.state.exportJob && std::filesystem::exists(answer); }))
        << app.state.status.text;
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(app.state.status.text, "Saved photo_pixel.png, 256 x 256");
}

}  // namespace
