/*
 * Tests FocusView and FrameRules, the per-frame rules for the single-window focus mode, for which
 * windows a document shows, and for pending dialog and focus requests. toggledMode picks the new
 * mode from whether a model is loaded, which view the pointer was last over and whether textures
 * exist. validMode falls back to Off once what the mode shows is gone. FocusView::serve reads and
 * clears focusViewToggleRequested, updates windows.focusViewActive and the status hint, and also
 * ends an invalid mode with no request pending.
 */
#include "app/state/app_state.h"
#include "app/view/focus_view.h"

#include <gtest/gtest.h>

#include "app/view/frame_rules.h"

namespace {

using enum FocusView::Mode;

// One default texture entry counts as an open image for these rules.
void openImage(AppState& state) { state.document.textures.push_back(std::make_unique<TextureEntry>()); }

TEST(FocusView, ToggleTable) {
    struct Case {
        const char* name;
        FocusView::Mode mode;
        bool model, lastOverImage, textures;
        FocusView::Mode expected;
    };
    // A model without textures still goes to ModelAlone with the pointer over the image view,
    // because ImageAlone needs a texture.
    const std::vector<Case> cases = {
        {"image open", Off, false, false, true, ImageAlone},
        {"model, pointer last over the 3D view", Off, true, false, true, ModelAlone},
        {"model, pointer last over the image view", Off, true, true, true, ImageAlone},
        {"model without textures, pointer over the image view", Off, true, true, false, ModelAlone},
        {"3D alone back to columns", ModelAlone, true, false, true, Off},
        {"image alone back to columns", ImageAlone, false, true, true, Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FocusView::toggledMode(c.mode, c.model, c.lastOverImage, c.textures), c.expected);
    }
    // validMode's flags are model loaded, then textures present. ImageAlone stays valid without a
    // model as long as a texture exists.
    EXPECT_EQ(FocusView::validMode(ModelAlone, false, true), Off);  // the model was closed
    EXPECT_EQ(FocusView::validMode(ImageAlone, true, false), Off);  // the texture list emptied
    EXPECT_EQ(FocusView::validMode(ImageAlone, false, true), ImageAlone);
}

// The frame's call, with the pointer last over the model view.
void serve(AppState& state, FocusView::Mode& mode) { FocusView::serve(state, mode, false, "V"); }

TEST(FocusView, MessageComesAndGoesWithTheMode) {
    AppState state;
    FocusView::Mode mode = Off;
    // No document: consumed, nothing changes.
    state.requests.focusViewToggleRequested = true;
    serve(state, mode);
    EXPECT_EQ(mode, Off);
    EXPECT_FALSE(state.requests.focusViewToggleRequested);

    openImage(state);
    state.requests.focusViewToggleRequested = true;
    serve(state, mode);
    EXPECT_EQ(mode, ImageAlone);
    EXPECT_TRUE(state.windows.focusViewActive);
    // The hint names the key passed to serve, which is "V" here.
    EXPECT_EQ(state.status.text, "Focus view. Press V to bring the columns back.");
    EXPECT_EQ(state.status.kind, StatusKind::Info);

    state.requests.focusViewToggleRequested = true;
    serve(state, mode);
    EXPECT_EQ(mode, Off);
    EXPECT_FALSE(state.windows.focusViewActive);
    // Leaving the mode clears the status only while it still shows the hint this mode set.
    EXPECT_EQ(state.status.text, "");

    // A different status set meanwhile stays.
    state.requests.focusViewToggleRequested = true;
    // This turns the mode on again, so the status set next replaces the hint before the mode is
    // turned off.
    serve(state, mode);
    setStatus(state.status, "Exported 3 files.", StatusKind::Success);
    state.requests.focusViewToggleRequested = true;
    serve(state, mode);
    EXPECT_EQ(mode, Off);
    EXPECT_EQ(state.status.text, "Exported 3 files.");
}

TEST(FocusView, ModelAloneCancelsAColourPickAndEndsWithTheModel) {
    AppState state;
    openImage(state);
    state.document.modelLoaded = true;
    bool picked = false;
    // A colour pick is in progress. Entering ModelAlone cancels it with a status line, and its
    // callback never runs, so picked stays false to the end.
    FocusedTools::beginPick(state.focusedTool, [&](Color) { picked = true; });
    FocusView::Mode mode = Off;
    state.requests.focusViewToggleRequested = true;
    serve(state, mode);
    EXPECT_EQ(mode, ModelAlone);
    EXPECT_FALSE(FocusedTools::picking(state.focusedTool));
    EXPECT_EQ(state.status.text, "Canceled the color pick.");
    // Closing the model without a toggle request is enough: the next serve sees ModelAlone as
    // invalid and returns to Off.
    state.document.modelLoaded = false;
    serve(state, mode);
    EXPECT_EQ(mode, Off);
    EXPECT_FALSE(state.windows.focusViewActive);
    EXPECT_FALSE(picked);
}

TEST(FrameRules, ShownWindowsTable) {
    struct Case {
        const char* name;
        bool model;
        std::vector<int> mapTypes;  // one texture per entry
        std::vector<MaterialRow> materials;
        FocusView::Mode mode;
        FrameRules::ShownWindows expected;  // 3D, image, textures, settings
    };
    // usesFirst is a used material that names texture 0.
    const MaterialRow usesFirst{"Body", 0, {0}, true};
    // Read together, the cases show the textures window appears with more than one texture, or
    // when a used material lacks a usable texture. Settings appear whenever a model or texture is
    // open, and neither appears in a focus mode.
    const std::vector<Case> cases = {
        {"nothing open: the image view's empty state alone", false, {}, {}, Off, {false, true, false, false}},
        {"an image", false, {0}, {}, Off, {false, true, false, true}},
        {"a model with one texture", true, {0}, {usesFirst}, Off, {true, true, false, true}},
        {"a model with two textures", true, {0, 2}, {usesFirst}, Off, {true, true, true, true}},
        {"a model whose used material has only a normal map", true, {2}, {usesFirst}, Off, {true, true, true, true}},
        {"a used material naming a texture that is not there", true, {0}, {usesFirst, {"Rim", 1, {7}, true}}, Off,
         {true, true, true, true}},
        {"an unused material without a base colour", true, {0}, {usesFirst, {"Spare", 1, {}, false}}, Off,
         {true, true, false, true}},
        {"a model without textures, its material drawn in colour", true, {}, {{"Paint", 0, {}, true}}, Off,
         {true, true, true, true}},
        {"3D alone", true, {0, 0}, {}, ModelAlone, {true, false, false, false}},
        {"image alone", true, {0, 0}, {}, ImageAlone, {false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.document.modelLoaded = c.model;
        for (const int mapType : c.mapTypes) {
            openImage(state);
            // The integer from the case becomes the texture's map slot; only 0 and 2 are used
            // here.
            state.document.textures.back()->mapType = MapSlot(mapType);
        }
        state.document.materialRows = c.materials;
        const FrameRules::ShownWindows got = FrameRules::shownWindows(state.document, c.mode);
        EXPECT_EQ(got.model, c.expected.model);
        EXPECT_EQ(got.image, c.expected.image);
        EXPECT_EQ(got.textures, c.expected.textures);
        EXPECT_EQ(got.settings, c.expected.settings);
    }
}

TEST(FrameRules, GifExportOpensOnlyOnALargeEnoughWindow) {
    struct Case {
        float w, h, font;
        bool opens;
    };
    // 1280 x 720 at font 18 opens the dialog, but 1100 x 700 does not, and neither does 1280 x 720
    // at font 27. So the size needed grows with the font.
    for (const Case& c : std::vector<Case>{{1280, 720, 18, true}, {1100, 700, 18, false}, {1280, 720, 27, false}}) {
        AppState state;
        state.requests.showGifExportRequest = true;
        FrameRules::serveGifExportRequest(state.windows, state.requests, c.w, c.h, c.font);
        EXPECT_EQ(state.windows.gifExportOpen, c.opens) << c.w << "x" << c.h;
        // The request stays set when the dialog opens and is cleared when the window is too small.
        EXPECT_EQ(state.requests.showGifExportRequest, c.opens);
    }
}

TEST(FrameRules, FocusRequestIsTriedOnElevenFrames) {
    AppState state;
    std::string target;
    int attempts = 0;
    const auto never = [](const std::string&) { return false; };
    state.requests.focusWindowRequest = "Image###Image";
    // The loop counts frames on which the request is still pending. With never, the first ten
    // calls keep it in target, and the eleventh empties both target and focusWindowRequest.
    int frames = 0;
    while (!FrameRules::stepFocusRequest(state.requests, target, attempts, never) && !target.empty()) ++frames;
    EXPECT_EQ(frames, 10);  // the eleventh frame drops it
    EXPECT_TRUE(target.empty());
    EXPECT_TRUE(state.requests.focusWindowRequest.empty());

    state.requests.focusWindowRequest = "3D###3D";
    // The attempt count carries over from the first round, yet the new request gets its own ten
    // failed frames. On the eleventh, the callable reports the window drawn, so the call returns
    // true and keeps the target.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(FrameRules::stepFocusRequest(state.requests, target, attempts, never));
    EXPECT_TRUE(FrameRules::stepFocusRequest(state.requests, target, attempts, [](const std::string& name) { return name == "3D###3D"; }));  // drawn on the eleventh
    EXPECT_EQ(target, "3D###3D");
}

}  // namespace
