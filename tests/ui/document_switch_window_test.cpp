// One document after another in the real program's frame, on a display of
// its own, driven by keys and the pointer: File > Close with "Don't save"
// (chosen with Tab) and then a recent file opens at the first try; a model
// left with a status message, a matched texel density, fog and a dragged
// compare divider, then an image opened with Ctrl+O, shows none of it; a
// camera preset chosen with the pointer, then another model opened with
// Ctrl+O, leaves the choice naming the view that model opens in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/application.h"
#include "app/state/gpu_texture_cache.h"
#include "app/settings/looks_section.h"
#include "app/document/model_operations.h"
#include "app/view/model_view_rules.h"
#include "../app/colored_obj.h"
#include "../app/textured_cube.h"
#include "batch/model_samples.h"
#include "gpu/frame.h"
#include "gpu/screenshot.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "io/png_encoder.h"
#include "program_frame.h"
#include "support/test_images.h"

namespace {

const Color imageColour{30, 170, 90, 255};

// Pixels within 12 of the colour in a picture.
int countNear(const TestSupport::DecodedPng& png, Color colour) {
    int count = 0;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
        if (std::abs(png.rgba[i] - colour.r) < 12 && std::abs(png.rgba[i + 1] - colour.g) < 12 &&
            std::abs(png.rgba[i + 2] - colour.b) < 12)
            ++count;
    return count;
}

class DocumentSwitchWindow : public ProgramFrameTest {
protected:
    void SetUp() override {
        ProgramFrameTest::SetUp();
        // The Open dialog answers with the file the test names.
        app.state.services.fileDialogs.run = [this](const FileDialogRequest& request) -> std::optional<std::string> {
            dialogTitles.push_back(request.title);
            if (dialogAnswer.empty()) return std::nullopt;
            return dialogAnswer;
        };
    }

    bool loading() const { return app.state.progressOverlay.active; }
    bool settled() {
        if (loading()) return false;
        for (const auto& texture : app.state.document.textures)
            if (texture->needsProcessing || texture->processing) return false;
        return true;
    }
    void settle() {
        ASSERT_TRUE(frameUntil([&] { return settled(); }));
        frame();
    }

    // File > `item` with the pointer.
    void chooseFromFileMenu(const char* item) {
        ASSERT_TRUE(hoverItem("##MainMenuBar", "File"));
        click();
        ASSERT_TRUE(hoverItem("##Menu_00", item)) << item;
        click();
    }

    // "Don't save" on the unsaved-changes question, with the keys: the
    // focus starts on "Save"; the arrow moves it on, Enter answers.
    void answerDontSave() {
        ASSERT_EQ(app.state.prompts.size(), 1u);
        press("Right");
        press("Return");
        ASSERT_TRUE(frameUntil([&] { return app.state.prompts.empty(); }));
    }

    std::string writeImage(const std::string& name, int width, int height) {
        const std::string path = (temp / name).string();
        EXPECT_TRUE(savePng(TestImages::solid(width, height, imageColour).image, path));
        return path;
    }

    std::string dialogAnswer;
    std::vector<std::string> dialogTitles;
};

// A large image, whose source texture is left to the image view: at Fit
// the Original (held up with Backslash) comes from a reduced level with its
// levels, so a one-pixel checker averages to grey at once; the result goes
// to the card one texel per cell. Zoomed in to two screen pixels a source
// pixel, the Original is the picture itself: whole black and white pixels.
TEST_F(DocumentSwitchWindow, ALargeImageGetsTexturesAsFineAsItIsShown) {
    if (!onPrivateDisplay()) return;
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
    ASSERT_EQ(app.state.document.textures.size(), 1u) << app.state.status.text;
    const TextureEntry& entry = *app.state.document.textures[0];
    const GpuTexturePair* pair = GpuTextures::find(app.state.services.gpuTextures, entry.id);
    ASSERT_NE(pair, nullptr);
    EXPECT_LT(pair->source.width, 2048);
    EXPECT_GT(pair->source.mipmaps, 1);
    EXPECT_EQ(pair->result.width, entry.processed.cells.image.width);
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
    if (!onPrivateDisplay()) return;
    const std::string image = writeImage("leaf.png", 96, 64);
    app.openFile(image);
    settle();
    ASSERT_EQ(app.state.document.textures.size(), 1u);

    // The pixel size key makes a change to lose.
    press("bracketright");
    settle();
    ASSERT_TRUE(app.state.document.dirty);

    chooseFromFileMenu("Close");
    ASSERT_EQ(app.state.prompts.size(), 1u);
    EXPECT_EQ(app.state.prompts.front().message, "Save changes to leaf?");
    picture("question");
    // The focus starts on "Save"; Tab moves it round ("Don't save",
    // "Cancel", "Save"), Shift+Tab back twice; Enter answers "Don't save".
    for (const char* key : {"Tab", "Tab", "Tab", "shift+Tab", "shift+Tab"}) press(key);
    picture("question-tabbed");
    press("Return");
    ASSERT_TRUE(frameUntil([&] { return app.state.prompts.empty(); }));
    ASSERT_TRUE(app.state.document.textures.empty());
    ASSERT_TRUE(app.state.document.filePath.empty());
    picture("closed");

    // The empty view lists the file under Recent: click it once.
    ASSERT_TRUE(hoverItem("Image###Image", "##recent", {0}));
    click();
    settle();
    ASSERT_EQ(app.state.document.textures.size(), 1u) << app.state.status.text;
    EXPECT_EQ(app.state.document.filePath, image);
    EXPECT_EQ(app.state.status.text.find("could not create its preview textures"), std::string::npos)
        << app.state.status.text;
    EXPECT_GT(countNear(picture("reopened"), imageColour), 2000);
}

TEST_F(DocumentSwitchWindow, AnImageOpenedAfterAModelKeepsNothingOfIt) {
    if (!onPrivateDisplay()) return;
    ModelSamples::writeTexturedGltf(temp / "panel.gltf");
    app.openFile((temp / "panel.gltf").string());
    settle();
    ASSERT_TRUE(app.state.document.modelLoaded);
    ASSERT_GE(app.state.document.textures.size(), 2u);

    // The model's own state: its textures' pixel sizes matched to the
    // normal map's density (not their automatic sizes), the retro preview's
    // fog and low-res render, and a message about it on the status line.
    for (size_t i = 0; i < app.state.document.textures.size(); ++i)
        if (app.state.document.textures[i]->mapType == MapSlot::Normal) app.state.document.activeTexture = int(i);
    ASSERT_TRUE(matchTexelDensity(textureEditRefs(app.state, app.undoHistory), app.state.services));
    app.state.retroPreview.fog = true;
    app.state.retroPreview.lowResFramebuffer = true;
    const std::vector<LookEntry> looks =
        LooksSection::buildLookList(activeTextureEntry(app.state.document), app.paletteLibrary, app.presetStore);
    LooksSection::applyLookListEntry(panels.settings.looks, textureEditRefs(app.state, app.undoHistory),
                                     documentSettingsRefs(app.state), app.state.livePreviewView, app.paletteLibrary,
                                     looks.at(5));  // the first era look
    settle();
    const std::string modelMessage = app.state.status.text;
    ASSERT_NE(modelMessage.find("pixels per unit"), std::string::npos) << modelMessage;
    picture("model-message");

    // The compare divider dragged with the pointer, to a quarter of the way.
    const ImGuiWindow* view = ImGui::FindWindowByName("Image###Image");
    ASSERT_NE(view, nullptr);
    const float middle = view->Pos.y + view->Size.y * 0.5f;
    ASSERT_TRUE(hoverAlong(itemId(view, {}, "##split"), ImVec2(view->Pos.x + 2.0f, middle),
                           ImVec2(view->Pos.x + view->Size.x - 2.0f, middle)));
    buttonDown();
    pointerTo(view->Pos.x + view->Size.x * 0.3f, middle);
    buttonUp();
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
    ASSERT_EQ(app.state.document.filePath, image);
    ASSERT_EQ(app.state.document.textures.size(), 1u);
    EXPECT_EQ(app.state.status.text, "");
    EXPECT_EQ(app.state.document.textures[0]->autoPixelSize, 6);
    EXPECT_EQ(app.state.document.textures[0]->edit.settings.pixelSize, 6);
    EXPECT_TRUE(ModelViewRules::renderSettingsEqual(app.state.retroPreview, RetroPreviewSettings{}));
    EXPECT_FLOAT_EQ(panels.imageView.split, 0.5f);
    EXPECT_EQ(
        LooksSection::currentLookName(panels.settings.looks, app.state.document, app.paletteLibrary, app.presetStore),
        "None");
    EXPECT_GT(countNear(picture("image"), imageColour), 2000);
}

// Bottom chosen in the 3D view's camera choice with the pointer, then a
// cube of red top and bottom and blue sides opened with Ctrl+O: it shows
// from the opening 3/4 view (its blue sides and red top in sight), and the
// choice says 3/4, not Bottom.
TEST_F(DocumentSwitchWindow, AnotherModelOpensInTheViewItsCameraChoiceNames) {
    if (!onPrivateDisplay()) return;
    TexturedCube::write(temp / "cube.glb");
    app.openFile((temp / "cube.glb").string());
    settle();
    ASSERT_TRUE(app.state.document.modelLoaded) << app.state.status.text;
    ModelViewRules::Orbit& orbit = panels.modelView.orbit;
    EXPECT_EQ(orbit.preset, ModelViewRules::CameraPreset::ThreeQuarter);

    const ImGuiWindow* view = settledWindow("3D###3D");
    ASSERT_NE(view, nullptr);
    const float x = view->Pos.x + 40.0f;
    ASSERT_TRUE(hoverAlong(itemId(view, {}, "##view"), ImVec2(x, view->Pos.y + 2.0f), ImVec2(x, view->Pos.y + 160.0f),
                           3.0f));
    click();
    ASSERT_TRUE(hoverItem("##Combo_00", "Bottom"));
    click();
    ASSERT_EQ(orbit.preset, ModelViewRules::CameraPreset::Bottom);
    ASSERT_TRUE(frameUntil([&] { return !orbit.moving; }));
    EXPECT_FLOAT_EQ(orbit.elevation, -89.0f);
    picture("bottom");

    ColoredObj::write(temp / "colors.obj");
    dialogAnswer = (temp / "colors.obj").string();
    press("ctrl+o");
    if (!app.state.prompts.empty()) answerDontSave();
    settle();
    ASSERT_EQ(app.state.document.filePath, dialogAnswer) << app.state.status.text;
    ASSERT_TRUE(frameUntil([&] { return !orbit.moving; }));
    EXPECT_EQ(orbit.preset, ModelViewRules::CameraPreset::ThreeQuarter);
    EXPECT_FLOAT_EQ(orbit.elevation, 30.0f);
    EXPECT_FLOAT_EQ(orbit.azimuth, 45.0f);
    // The cube's sides are in sight, so it is not seen from below.
    const TestSupport::DecodedPng shown = picture("another-model");
    const ImGuiWindow* reopened = ImGui::FindWindowByName("3D###3D");
    ASSERT_NE(reopened, nullptr);
    int blue = 0, red = 0;
    for (int y = int(reopened->Pos.y) + 60; y < int(reopened->Pos.y + reopened->Size.y); ++y)
        for (int px = int(reopened->Pos.x); px < int(reopened->Pos.x + reopened->Size.x); ++px) {
            const uint8_t* p = &shown.rgba[(size_t(y) * shown.width + size_t(px)) * 4];
            blue += p[2] > 120 && p[0] < 90;
            red += p[0] > 120 && p[1] < 90 && p[2] < 90;
        }
    EXPECT_GT(blue, 2000);
    EXPECT_GT(red, 500);
}

}  // namespace
