// The colour bake in the real program's frame, on a display of its own: a
// generated OBJ cube of two coloured materials and no texture opens, Edit >
// "Bake colors to texture" is clicked with the mouse, the cube is drawn from
// its two new textures, and Ctrl+Z takes the bake back with the cube still
// drawn; then the Settings panel's button bakes it, and one Ctrl+Z takes
// that whole bake back too.
#include <gtest/gtest.h>

#include <string>

#include "../app/colored_obj.h"
#include "app/document/undo_commands.h"
#include "app/view/dock_layout.h"
#include "platform/text.h"
#include "program_frame.h"

namespace {

struct CubePixels {
    int red = 0;
    int blue = 0;
};

class BakeWindowProgram : public ProgramFrameTest {
protected:
    bool texturesSettled() {
        if (app.state.document.textures.empty()) return false;
        for (const auto& texture : app.state.document.textures)
            if (texture->needsProcessing || texture->processing ||
                GpuTextures::resultId(app.state.services.gpuTextures, texture->id) == 0)
                return false;
        return true;
    }

    // The cube's pixels in the 3D view of a fresh screenshot, kept as
    // `name` for a look (see keepShot).
    CubePixels cubeInView(const std::string& name) {
        for (int i = 0; i < 3; ++i) frame();
        const TestSupport::DecodedPng png = picture(name);
        const ImGuiWindow* view = ImGui::FindWindowByName("3D###3D");
        EXPECT_NE(view, nullptr);
        if (!view) return {};
        CubePixels pixels;
        for (int y = int(view->Pos.y); y < int(view->Pos.y + view->Size.y) && y < int(png.height); ++y)
            for (int x = int(view->Pos.x); x < int(view->Pos.x + view->Size.x) && x < int(png.width); ++x) {
                const uint8_t* p = &png.rgba[(size_t(y) * png.width + size_t(x)) * 4];
                pixels.red += p[0] > p[1] + 60 && p[0] > p[2] + 60;
                pixels.blue += p[2] > p[0] + 60 && p[2] > p[1] + 40;
            }
        return pixels;
    }
};

TEST_F(BakeWindowProgram, EditMenuAndSettingsButtonBakeTheCubeAndOneUndoTakesItBack) {
    if (!onPrivateDisplay()) return;
    ColoredObj::write(temp / "cube.obj");
    app.openFile((temp / "cube.obj").string());
    ASSERT_TRUE(frameUntil([&] { return app.state.document.modelLoaded; }));
    ASSERT_TRUE(app.state.document.textures.empty());
    const CubePixels unbaked = cubeInView("before");
    EXPECT_GT(unbaked.red, 200);
    EXPECT_GT(unbaked.blue, 200);

    ASSERT_TRUE(hoverItem("##MainMenuBar", trLabel("Edit")));
    click();
    ASSERT_TRUE(hoverItem("##Menu_00", trLabel("Bake colors to texture")));
    // Held over frames: a menu item acts on the release.
    click();
    ASSERT_TRUE(app.state.document.colorsBaked) << app.state.status.text;
    ASSERT_EQ(app.state.document.textures.size(), 2u);
    ASSERT_TRUE(frameUntil([&] { return texturesSettled(); }));
    const CubePixels baked = cubeInView("after");
    EXPECT_GT(baked.red, 200);
    EXPECT_GT(baked.blue, 200);

    pointerTo(800, 450);
    press("ctrl+z");
    EXPECT_FALSE(app.state.document.colorsBaked);
    EXPECT_TRUE(app.state.document.textures.empty());
    const CubePixels undone = cubeInView("undone");
    EXPECT_GT(undone.red, 200);
    EXPECT_GT(undone.blue, 200);

    // The textures appear while the panel draws the button; the bake's own
    // step is the only one.
    ASSERT_TRUE(hoverItem(DockLayout::settingsWindow, trLabel("Bake colors to texture")));
    click();
    ASSERT_TRUE(app.state.document.colorsBaked) << app.state.status.text;
    ASSERT_EQ(app.state.document.textures.size(), 2u);
    ASSERT_TRUE(frameUntil([&] { return texturesSettled(); }));
    for (const auto& texture : app.state.document.textures) EXPECT_EQ(texture->edit.settings.pixelSize, 1);
    EXPECT_EQ(undoMenuLabel(app.undoHistory), formatText("Undo %s###undo", tr("Bake Colors")));
    pointerTo(800, 450);
    press("ctrl+z");
    EXPECT_FALSE(app.state.document.colorsBaked);
    EXPECT_TRUE(app.state.document.textures.empty());
    EXPECT_EQ(undoMenuLabel(app.undoHistory), std::string(tr("Undo")) + "###undo");
    EXPECT_EQ(redoMenuLabel(app.undoHistory), formatText("Redo %s###redo", tr("Bake Colors")));
}

}  // namespace
