// The frame run without a window: the columns it lays out, the UI scale and
// the layout check, as the drawn frame applies them.
#include "ui/main_ui.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "app/edit_fixtures.h"
#include "headless_ui.h"
#include "ui/ui_panels.h"

namespace {

// Bundles a headless ImGui context, an Application and its UiPanels so that each test drives whole
// frames of the main UI. The members are declared in this order, so HeadlessUi is constructed
// before the other two and destroyed after them.
struct MainFrame {
    HeadlessUi ui;
    Application app;
    UiPanels panels;

    // The display size is set before any frame runs, so the first layout is computed for it. The
    // dock's settings handler is registered once per frame object, before any frame.
    explicit MainFrame(ImVec2 display) {
        ImGui::GetIO().DisplaySize = display;
        DockHostUi::registerSettingsHandler(panels.dock);
    }
    // `extra` runs inside the same raw frame, after drawMainUi. This lets a test add its own
    // windows, such as the floating Histogram, to that frame.
    void run(const std::function<void()>& extra = {}) {
        ui.rawFrame([&] {
            MainUi::drawMainUi(panels, app);
            if (extra) extra();
        });
    }
    // A model with `textures` base-colour textures, each feeding a used
    // material; no meshes (the 3D view draws an empty scene).
    void openModel(int textures) {
        app.state.document.modelLoaded = true;
        for (int i = 0; i < textures; ++i) {
            app.state.document.textures.push_back(EditFixtures::stillTexture(64, 64));
            app.state.document.materialRows.push_back(MaterialRow{"Material", i, {i}, true});
        }
        // With zero textures the active index is -1, so openModel(0) leaves no active texture
        // rather than an index 0 that is out of range.
        app.state.document.activeTexture = textures > 0 ? 0 : -1;
    }
    void openImage() {
        app.state.document.textures.push_back(EditFixtures::stillTexture(64, 64));
        app.state.document.activeTexture = 0;
    }
    // Left edge and width of the column holding `window`.
    std::pair<float, float> column(const char* window) const {
        // When no leaf holds the window, leafOf gives a negative index and this returns {-1, -1}.
        // That is the same value ColumnsFollowTheDocument uses for a window that is not drawn.
        const int node = DockLayout::leafOf(panels.dock.layout, window);
        if (node < 0) return {-1, -1};
        const DockLayout::Rect& r = panels.dock.rects[size_t(node)];
        return {r.x, r.width};
    }
};

// At 1920 x 1080 with two textures, Textures takes 220 and Settings takes 320. That leaves 1380
// for the 3D view (745) and the image view (635) to share. The dock area stops 28 units above the
// bottom, where the status bar sits.
TEST(MainUi, FirstFrameLaysOutTheColumnsAboveTheStatusBar) {
    MainFrame frame(ImVec2(1920, 1080));
    frame.openModel(2);
    frame.run();
    // The pending layout is consumed in the very first frame, so one run is enough before
    // measuring the columns.
    EXPECT_FALSE(frame.app.state.requests.layoutPending);
    EXPECT_EQ(frame.column(DockLayout::texturesWindow), std::make_pair(0.0f, 220.0f));
    EXPECT_EQ(frame.column(DockLayout::modelWindow), std::make_pair(220.0f, 745.0f));
    EXPECT_EQ(frame.column(DockLayout::imageWindow), std::make_pair(965.0f, 635.0f));
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(1600.0f, 320.0f));
    EXPECT_FLOAT_EQ(frame.panels.dock.area.height, 1080.0f - 28.0f);
    const ImGuiWindow* bar = ImGui::FindWindowByName("##StatusBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->Pos.y, 1080.0f - 28.0f);
    EXPECT_FLOAT_EQ(bar->Size.y, 28.0f);
}

// True only for a window ImGui knows and that was submitted in the latest frame. A hidden tab has
// either no window or an inactive one.
bool drawn(const char* window) {
    const ImGuiWindow* found = ImGui::FindWindowByName(window);
    return found && found->Active;
}

// The columns show what the open document needs; a column with nothing to
// show gives its width to its neighbour.
TEST(MainUi, ColumnsFollowTheDocument) {
    using Span = std::pair<float, float>;
    // {-1, -1} matches column()'s result for a window with no leaf, so one value checks both "not
    // in the layout" and "not drawn".
    const Span none{-1, -1};
    struct Case {
        const char* name;
        float width, height;
        std::function<void(MainFrame&)> open;
        Span textures, model, image, settings;  // x and width of each drawn window; none when not drawn
    };
    // One texture whose map slot is Normal instead of base colour. The case expects the same four
    // columns as a model with three textures.
    const auto normalMapOnly = [](MainFrame& f) {
        f.openModel(1);
        f.app.state.document.textures[0]->mapType = MapSlot::Normal;
    };
    const std::vector<Case> cases = {
        {"nothing open: the empty state takes the width", 1920, 1080, [](MainFrame&) {}, none, none, {0, 1920}, none},
        {"an image takes all but Settings", 1920, 1080, [](MainFrame& f) { f.openImage(); }, none, none, {0, 1600},
         {1600, 320}},
        {"a model with one texture: 3D and image", 1920, 1080, [](MainFrame& f) { f.openModel(1); }, none, {0, 864},
         {864, 736}, {1600, 320}},
        {"a model with several textures: the Textures column too", 1920, 1080, [](MainFrame& f) { f.openModel(3); },
         {0, 220}, {220, 745}, {965, 635}, {1600, 320}},
        {"a model whose material lacks a base colour", 1920, 1080, normalMapOnly, {0, 220}, {220, 745}, {965, 635},
         {1600, 320}},
        {"1000 wide, an image", 1000, 600, [](MainFrame& f) { f.openImage(); }, none, none, {0, 680}, {680, 320}},
        {"1000 wide, a model: 3D and image as tabs, the 3D view shown", 1000, 600, [](MainFrame& f) { f.openModel(3); },
         {0, 220}, {220, 460}, none, {680, 320}},
    };
    // Each case builds a fresh MainFrame, so no layout or window state carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainFrame frame(ImVec2(c.width, c.height));
        c.open(frame);
        // The window Size checks below are made only after this second frame, once the windows
        // have been drawn at the sizes the first frame laid out.
        frame.run();
        frame.run();
        const std::pair<const char*, Span> expected[] = {{DockLayout::texturesWindow, c.textures},
                                                         {DockLayout::modelWindow, c.model},
                                                         {DockLayout::imageWindow, c.image},
                                                         {DockLayout::settingsWindow, c.settings}};
        for (const auto& [window, span] : expected) {
            SCOPED_TRACE(window);
            // A window must be drawn exactly when the case gives it a span. Its width is then
            // checked twice: against the dock rect and against the ImGui window itself.
            EXPECT_EQ(drawn(window), span != none);
            if (span == none) continue;
            EXPECT_EQ(frame.column(window), span);
            const ImGuiWindow* shown = ImGui::FindWindowByName(window);
            ASSERT_NE(shown, nullptr);
            EXPECT_FLOAT_EQ(shown->Size.x, span.second);
        }
    }
}

// The default layout follows a window made narrow: 3D and image become tabs
// and the Settings column keeps its width.
TEST(MainUi, ANarrowedWindowSharesItsColumnsAsTabs) {
    // At 1600 wide the 3D and image views start in separate leaves. Shrinking the display to 1000
    // x 600 must merge them into one tabbed leaf, while Settings stays 320 wide at x 680.
    MainFrame frame(ImVec2(1600, 900));
    frame.openModel(3);
    frame.run();
    EXPECT_NE(DockLayout::leafOf(frame.panels.dock.layout, DockLayout::modelWindow),
              DockLayout::leafOf(frame.panels.dock.layout, DockLayout::imageWindow));
    ImGui::GetIO().DisplaySize = ImVec2(1000, 600);
    frame.run();
    frame.run();
    EXPECT_EQ(DockLayout::leafOf(frame.panels.dock.layout, DockLayout::modelWindow),
              DockLayout::leafOf(frame.panels.dock.layout, DockLayout::imageWindow));
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(680.0f, 320.0f));
    const ImGuiWindow* settings = ImGui::FindWindowByName(DockLayout::settingsWindow);
    EXPECT_FLOAT_EQ(settings->Size.x, 320.0f);
    // The widest line of its sections (the pixel-size presets up to "16")
    // fits their scrolling region. (The region itself overhangs the window
    // by design, its scroll bar in the window's padding.)
    int regions = 0;
    // Scans the active child windows rooted in Settings. Exactly one is expected, and its content
    // must not be wider than its region, with 0.5 of slack for rounding.
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (window->RootWindow != settings || window == settings || !window->Active) continue;
        ++regions;
        SCOPED_TRACE(window->Name);
        EXPECT_LE(window->ContentSize.x, window->ContentRegionRect.GetWidth() + 0.5f);
    }
    EXPECT_EQ(regions, 1);
    EXPECT_TRUE(drawn(DockLayout::modelWindow));
    EXPECT_FALSE(drawn(DockLayout::imageWindow));

}

// Scale 1.5 multiplies every size. Settings grows from 320 to 480 at x 1440, and Textures from 220
// to 330. The floating 400 x 300 window becomes 600 x 450 and is moved to x 1320 so it ends at the
// 1920 edge. The status bar grows from 28 to 42.
TEST(MainUi, UiSizeChangeRescalesWindowsAndRebuildsTheLayout) {
    MainFrame frame(ImVec2(1920, 1080));
    frame.openModel(2);
    frame.app.state.uiPreferences.scale = 1.0f;
    const auto floating = [] {
        ImGui::SetNextWindowPos(ImVec2(1500, 100), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(400, 300), ImGuiCond_FirstUseEver);
        ImGui::Begin("Histogram###Histogram");
        ImGui::End();
    };
    // Two frames at scale 1, so the floating window exists at its first-use size before the scale
    // changes.
    frame.run(floating);
    frame.run(floating);
    // A saved size of a window not opened yet.
    ImGuiWindowSettings* saved = ImGui::CreateNewWindowSettings("###Batch");
    // Saved settings of a window that has never been opened are scaled too. 301 x 1.5 = 451.5 is
    // expected as 451, and 200 becomes 300.
    saved->Size = ImVec2ih(301, 200);

    frame.app.state.uiPreferences.scale = 1.5f;
    frame.run(floating);
    EXPECT_FLOAT_EQ(frame.panels.appliedUiScale, 1.5f);
    // The pending rebuild is cleared within the frame that saw the new scale, so the column checks
    // below see the rebuilt layout.
    EXPECT_FALSE(frame.panels.layoutRebuildPending);  // rebuilt in the same frame
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(1440.0f, 480.0f));
    EXPECT_EQ(frame.column(DockLayout::texturesWindow), std::make_pair(0.0f, 330.0f));
    const ImGuiWindow* histogram = ImGui::FindWindowByName("Histogram###Histogram");
    ASSERT_NE(histogram, nullptr);
    EXPECT_FLOAT_EQ(histogram->Size.x, 600.0f);
    EXPECT_FLOAT_EQ(histogram->Size.y, 450.0f);
    EXPECT_FLOAT_EQ(histogram->Pos.x, 1920.0f - 600.0f);  // pushed back inside
    EXPECT_EQ(saved->Size.x, 451);
    EXPECT_EQ(saved->Size.y, 300);
    EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 1.5f);
    // Below the menu bar, above the 42-unit status bar.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    EXPECT_FLOAT_EQ(frame.panels.dock.area.height, viewport->WorkSize.y - 42.0f);
}

// At 1280 the 3D and image views share one leaf. Setting nodes[0].share to 0.5 moves Settings to x
// 640 with width 640. The reset request then returns it to width 320 at x 960 and closes the open
// Histogram.
TEST(MainUi, ResetLayoutRestoresTheDefaultColumns) {
    MainFrame frame(ImVec2(1280, 720));
    frame.openModel(2);
    frame.run();
    const int middle = DockLayout::leafOf(frame.panels.dock.layout, DockLayout::imageWindow);
    ASSERT_EQ(middle, DockLayout::leafOf(frame.panels.dock.layout, DockLayout::modelWindow));  // tabs at 1280
    frame.panels.dock.layout.nodes[0].share = 0.5f;  // a dragged divider
    frame.run();
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(640.0f, 640.0f));
    // Both flags are set before the same frame, so the reset is expected to clear histogramOpen as
    // well as rebuild the columns.
    frame.app.state.requests.resetLayoutRequested = true;
    frame.app.state.windows.histogramOpen = true;
    frame.run();
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(960.0f, 320.0f));
    EXPECT_FALSE(frame.app.state.windows.histogramOpen);
}

// The focus request switches the selected tab in the frame that reads it and empties focusTarget.
// The window gains nav focus only in the following frame, once it is drawn.
TEST(MainUi, FocusRequestSelectsTheTab) {
    MainFrame frame(ImVec2(1280, 720));
    frame.openModel(1);
    frame.run();
    frame.run();
    const int middle = DockLayout::leafOf(frame.panels.dock.layout, DockLayout::imageWindow);
    const DockLayout::Node& node = frame.panels.dock.layout.nodes[size_t(middle)];
    // With one texture at 1280, the shared leaf opens with the 3D view's tab selected.
    EXPECT_EQ(node.windows[size_t(node.selected)], DockLayout::modelWindow);
    frame.app.state.requests.focusWindowRequest = DockLayout::imageWindow;
    frame.run();
    EXPECT_EQ(node.windows[size_t(node.selected)], DockLayout::imageWindow);
    EXPECT_TRUE(frame.panels.focusTarget.empty());
    frame.run();  // drawn now, and focused
    EXPECT_STREQ(GImGui->NavWindow ? GImGui->NavWindow->Name : "", DockLayout::imageWindow);
}

// Toggling focus view gives the image the whole 1920 width and hides Settings. Toggling again
// restores the 1600-wide image column beside Settings.
TEST(MainUi, ImageFocusViewFillsTheDockSpace) {
    MainFrame frame(ImVec2(1920, 1080));
    frame.openImage();
    frame.run();
    frame.app.state.requests.focusViewToggleRequested = true;
    // One frame takes the toggle and one more lets the window take its new size before the checks.
    frame.run();
    frame.run();
    EXPECT_EQ(frame.panels.focusMode, FocusView::ImageAlone);
    EXPECT_EQ(frame.column(DockLayout::imageWindow), std::make_pair(0.0f, 1920.0f));
    const ImGuiWindow* image = ImGui::FindWindowByName(DockLayout::imageWindow);
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->Size.x, 1920.0f);
    EXPECT_FALSE(ImGui::FindWindowByName(DockLayout::settingsWindow)->Active);
    frame.app.state.requests.focusViewToggleRequested = true;
    frame.run();
    EXPECT_EQ(frame.column(DockLayout::imageWindow), std::make_pair(0.0f, 1600.0f));
}

// Dragging the Settings edge from 1600 to 1500 widens Settings to 420. A drag is clamped so
// Settings keeps 64, with its edge at 1856. Once the layout has been shaped, a new display width
// scales that column, 64 of 1920 becoming 32 of 960, rather than restoring the defaults.
TEST(MainUi, DividerDragMovesTheColumnEdge) {
    MainFrame frame(ImVec2(1920, 1080));
    frame.openImage();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(1600, 500);  // on the Settings column's edge
    // The pointer rests on the edge for frames before the press, so the edge is already hovered
    // when the button goes down.
    frame.run();
    frame.run();
    io.MouseDown[ImGuiMouseButton_Left] = true;
    frame.run();
    io.MousePos = ImVec2(1500, 520);
    frame.run();
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(1500.0f, 420.0f));
    io.MouseDown[ImGuiMouseButton_Left] = false;
    frame.run();
    io.MousePos = ImVec2(1400, 520);  // released: moving on changes nothing
    frame.run();
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(1500.0f, 420.0f));
    // Dragged far right, the column keeps 64 units.
    io.MousePos = ImVec2(1500, 500);
    frame.run();
    io.MouseDown[ImGuiMouseButton_Left] = true;
    frame.run();
    io.MousePos = ImVec2(1919, 500);
    frame.run();
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(1856.0f, 64.0f));
    io.MouseDown[ImGuiMouseButton_Left] = false;
    frame.run();
    // A layout the user shaped is not rebuilt for a new window size.
    io.DisplaySize = ImVec2(960, 1080);
    frame.run();
    EXPECT_EQ(frame.column(DockLayout::settingsWindow), std::make_pair(928.0f, 32.0f));
}

// At 1280 the shared leaf draws a tab strip at its top. Press and release happen on separate
// frames. A further frame lets the image window be drawn at x 220, beside the 220-wide Textures
// column.
TEST(MainUi, ClickingATabShowsItsWindow) {
    MainFrame frame(ImVec2(1280, 720));
    frame.openModel(2);
    ImGuiIO& io = ImGui::GetIO();
    frame.run();
    frame.run();
    EXPECT_NE(ImGui::FindWindowByName(DockLayout::modelWindow), nullptr);
    // While the 3D tab is selected, the image view's window has not been created at all.
    EXPECT_EQ(ImGui::FindWindowByName(DockLayout::imageWindow), nullptr);  // a hidden tab is not drawn
    const float top = ImGui::GetMainViewport()->WorkPos.y;  // below the menu bar
    io.MousePos = ImVec2(265, top + 8);  // the second tab, "Image"
    frame.run();
    io.MouseDown[ImGuiMouseButton_Left] = true;
    frame.run();
    io.MouseDown[ImGuiMouseButton_Left] = false;
    frame.run();
    frame.run();
    const ImGuiWindow* image = ImGui::FindWindowByName(DockLayout::imageWindow);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->Active);
    EXPECT_FLOAT_EQ(image->Pos.x, 220.0f);
    // The window starts below the tab strip. The test takes the strip's height as 18 plus the
    // frame padding above and below.
    EXPECT_FLOAT_EQ(image->Pos.y, top + 18.0f + 2.0f * ImGui::GetStyle().FramePadding.y);  // below the strip
    EXPECT_FALSE(ImGui::FindWindowByName(DockLayout::modelWindow)->Active);
}

}  // namespace

namespace {

// The frame-model and auto-rotate shortcuts act only over the 3D view; with
// the pointer elsewhere the frame drops them.
TEST(MainUi, ViewRequestsAwayFromThe3DViewAreDropped) {
    // The requests are set between frames with the pointer over Settings. The next frame must
    // clear both without acting on them, and the frame after that checks that auto-rotate does not
    // turn on late.
    MainFrame frame(ImVec2(1920, 1080));
    frame.openModel(1);
    frame.run();
    AppState& state = frame.app.state;
    state.requests.frameModelRequested = true;
    state.requests.autoRotateToggleRequested = true;
    // x 1700 falls inside the Settings column, which spans 1600 to 1920 at this display size.
    ImGui::GetIO().MousePos = ImVec2(1700, 500);  // over the Settings column
    frame.run();
    EXPECT_FALSE(state.requests.frameModelRequested);
    EXPECT_FALSE(state.requests.autoRotateToggleRequested);
    EXPECT_FALSE(frame.panels.modelView.autoRotate);
    frame.run();
    EXPECT_FALSE(frame.panels.modelView.autoRotate) << "not served a frame late";
}

}  // namespace
