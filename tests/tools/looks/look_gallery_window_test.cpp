// The look gallery in the real program's frame, on a display of its own: a
// photo is opened, the gallery opened from the Looks section, its
// thumbnails made in the background, a search typed, a look rested on (the
// image view previews it) and clicked (one undo step), and the look sheet
// exported.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/jobs/live_preview.h"
#include "support/temp_folder.h"
#include "support/texture_layouts.h"
#include "support/window_frame.h"
#include "support/window_run.h"
#include "tools/looks/look_gallery.h"
#include "tools/tool_windows.h"
#include "tools/tool_windows_program.h"
#include "ui/main_ui.h"
#include "ui/ui_panels.h"

namespace {

// Runs the real program frame by frame through ToolWindowsProgram. The helpers below read the
// gallery's layout and the screen back out of ImGui and the screenshots.
class LookGalleryProgram : public ToolWindowsProgram {
protected:
    // A photo-like JPEG: a sky gradient over a hill, a sun, soft texture.
    std::string writePhoto() {
        TestImage picture(480, 320);
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) {
                const float fx = float(x) / 480.0f, fy = float(y) / 320.0f;
                // The ground line waves with sin(7x) around 60% of the height. Below it the pixels
                // are grassy; above it is sky.
                const bool ground = fy > 0.6f + 0.08f * std::sin(fx * 7.0f);
                // The sun's glow is 1 at (0.72, 0.25) in image fractions and fades to 0 at a
                // distance of 1/9.
                const float sun = std::max(0.0f, 1.0f - std::hypot(fx - 0.72f, fy - 0.25f) * 9.0f);
                // Grain changes quickly across pixels, giving the JPEG and the looks fine detail
                // to work on.
                const float grain = 0.5f + 0.5f * std::sin(float(x * 13 + y * 7) * 0.37f);
                Color c;
                if (ground) {
                    c = Color{uint8_t(60 + 40 * grain), uint8_t(110 + 60 * fy), uint8_t(40 + 20 * grain), 255};
                } else {
                    // The clamps keep high sums from wrapping in the uint8_t cast. Near the sun
                    // low in the sky, red reaches about 90 + 120 * 0.68 + 160 = 331.
                    c = Color{uint8_t(std::min(255.0f, 90 + 120 * fy + 160 * sun)),
                              uint8_t(std::min(255.0f, 140 + 80 * fy + 120 * sun)),
                              uint8_t(std::min(255.0f, 230 - 60 * fy + 20 * sun)), 255};
                }
                picture.set(x, y, c);
            }
        // Written as a real baseline JPEG in the temp folder, so openFile loads it as a user's
        // photo would.
        const std::vector<uint8_t> bytes =
            TextureLayouts::encode(TextureLayouts::Layout::BaselineJpeg, picture);
        const std::string path = (temp / "meadow.jpg").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
        return path;
    }

    // True once the active texture exists and is neither waiting for processing nor being
    // processed, so the image view shows final pixels.
    bool settled() {
        const TextureEntry* texture = activeTextureEntry(app.state.document);
        return texture && !texture->needsProcessing && !texture->processing;
    }

    // The middle of the image view in a fresh screenshot.
    std::string imageViewPixels(const std::string& shot) {
        frame(shot);
        const TestSupport::DecodedPng png = TestSupport::readPngFile(lastShot);
        const ImGuiWindow* image = ImGui::FindWindowByName("Image###Image");
        EXPECT_NE(image, nullptr);
        if (!image) return {};
        std::string pixels;
        // Samples the middle 40% of the image window in each direction, keeping 3 bytes per pixel
        // (RGB, alpha dropped). Two shots are then compared byte for byte.
        for (int y = int(image->Pos.y + image->Size.y * 0.3f); y < int(image->Pos.y + image->Size.y * 0.7f); ++y)
            for (int x = int(image->Pos.x + image->Size.x * 0.3f); x < int(image->Pos.x + image->Size.x * 0.7f);
                 ++x)
                pixels.append(reinterpret_cast<const char*>(&png.rgba[(size_t(y) * png.width + size_t(x)) * 4]), 3);
        return pixels;
    }

    void clickAt(float x, float y) {
        pointerTo(x, y);
        click();
    }

    // The gallery's cells the last frame showed, placed as it places them.
    std::vector<LookGallery::CellPlace> shownCells() {
        const ImGuiWindow* gallery = ImGui::FindWindowByName("Looks###lookgallery");
        const TextureEntry* texture = activeTextureEntry(app.state.document);
        if (!gallery || !gallery->Active || !texture) return {};
        // The grid is the active child window whose name contains "/##looks_". Placements are
        // recomputed from its rectangle with the same functions and search text the gallery uses,
        // so the test clicks where a cell really is.
        for (const ImGuiWindow* region : gallery->DC.ChildWindows) {
            if (!region->Active || !std::strstr(region->Name, "/##looks_")) continue;
            const LooksPanel& looks = panels.settings.looks;
            const std::vector<LookEntry> list = LooksSection::buildLookList(texture, app.paletteLibrary, app.presetStore);
            const std::vector<LookGallery::CellPlace> places = LookGallery::placeCells(
                list, LookGallery::shownLooks(list, looks.searchText.data()), LookGallery::cellRegion(*region),
                LookGallery::cellMetrics());
            std::vector<LookGallery::CellPlace> shown;
            // Only cells inside the region's clip are kept; those are the ones the user can see.
            for (const LookGallery::CellPlace& place : places)
                if (place.visible) shown.push_back(place);
            return shown;
        }
        return {};
    }
    std::vector<int> shownCellLooks() {
        std::vector<int> looks;
        for (const LookGallery::CellPlace& place : shownCells()) looks.push_back(place.look);
        return looks;
    }

};

TEST_F(LookGalleryProgram, ThumbnailsSearchHoverPreviewApplyAndTheLookSheet) {
    // Without a private display there is no window to drive, and the test ends without checks.
    if (!onPrivateDisplay()) return;
    app.openFile(writePhoto());
    // Waits until the opened photo is processed, so original holds the image with no look applied.
    ASSERT_TRUE(frameUntil([&] { return settled(); }));
    const std::string original = imageViewPixels("opened");
    LooksPanel& looks = panels.settings.looks;
    LookThumbnails::Cache& cache = tools.looks.thumbnails;

    // Opened from the Looks section; every shown look gets its own picture.
    ASSERT_GE(looks.galleryButtonX, 0.0f);
    // The Looks section records where it drew the gallery button; the assert above ensures it was
    // drawn before the click.
    clickAt(looks.galleryButtonX, looks.galleryButtonY);
    ASSERT_TRUE(looks.galleryOpen);
    // Waits until the grid shows cells, no render is running, every cached thumb has an uploaded
    // texture (id not 0), and there are at least as many thumbs as shown cells.
    ASSERT_TRUE(frameUntil([&] {
        const std::vector<int> cellLooks = shownCellLooks();
        if (cellLooks.empty() || LookThumbnails::busy(cache)) return false;
        for (const LookThumbnails::Thumb& thumb : cache.thumbs)
            if (thumb.texture.id == 0) return false;
        return cache.thumbs.size() >= cellLooks.size();
    }));
    ASSERT_GE(shownCellLooks().size(), 8u);
    // Pairwise check: two thumbs count as the same picture only when their sizes and all RGBA
    // bytes match. Every look must render differently.
    for (size_t i = 0; i < cache.thumbs.size(); ++i)
        for (size_t j = i + 1; j < cache.thumbs.size(); ++j) {
            const Image& a = cache.thumbs[i].image.image;
            const Image& b = cache.thumbs[j].image.image;
            ASSERT_TRUE(a.data && b.data);
            EXPECT_FALSE(a.width == b.width && a.height == b.height &&
                         std::memcmp(a.data, b.data, size_t(a.width) * size_t(a.height) * 4) == 0)
                << "thumbnails " << i << " and " << j << " are the same picture";
        }
    frame("thumbnails");

    // A search: only PS1 Horror under Era. Escape while typing keeps the window.
    const ImGuiWindow* gallery = ImGui::FindWindowByName("Looks###lookgallery");
    ASSERT_NE(gallery, nullptr);
    // The search field sits at the top of the content region; 60 px in and half a frame height
    // down lands inside it.
    const float fieldX = gallery->ContentRegionRect.Min.x + 60.0f;
    const float fieldY = gallery->ContentRegionRect.Min.y + ImGui::GetFrameHeight() * 0.5f;
    clickAt(fieldX, fieldY);
    // The click focused a text field, so the Escape below goes to the field while it is typing.
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    press("Escape");
    EXPECT_TRUE(looks.galleryOpen);
    clickAt(fieldX, fieldY);
    // xdotool types the query with 60 ms between keys; the frames that follow pick up each
    // character.
    xdotool("type --delay 60 'ps1 hor'");
    ASSERT_TRUE(frameUntil([&] { return std::string(looks.searchText.data()) == "ps1 hor"; }));
    frame();
    // A single match remains: entry 5, which the click below confirms is PS1 Horror.
    EXPECT_EQ(shownCellLooks(), std::vector<int>{5});
    ASSERT_TRUE(frameUntil([&] { return !LookThumbnails::busy(cache); }));
    frame("search");

    // Resting on the picture previews it in the image view.
    const std::vector<LookGallery::CellPlace> cells = shownCells();
    ASSERT_EQ(cells.size(), 1u);
    // Aims at the centre of the cell's square picture, which is cell wide and cell tall.
    const float cellX = cells[0].x + LookGallery::cellMetrics().cell * 0.5f;
    const float cellY = cells[0].y + LookGallery::cellMetrics().cell * 0.5f;
    pointerTo(cellX, cellY);
    // Waits until the hover preview belongs to the active texture at the document's current
    // generation and the hover request is set, so the next screenshot shows the previewed look.
    ASSERT_TRUE(frameUntil([&] {
        return LivePreviews::isPreviewSlotCurrent(app.state.livePreviewView, app.state.document.activeTexture,
                                                  app.state.document.generation) &&
               app.state.livePreviewView.previewRequested[PreviewSlot::LookGalleryHover];
    }));
    const std::string previewed = imageViewPixels("hover-preview");
    EXPECT_NE(previewed, original);
    // A hover preview adds nothing to the undo history.
    EXPECT_TRUE(app.undoHistory.undo.empty());

    // A click applies it as one step; Escape on the grid closes the window.
    click();
    ASSERT_EQ(app.undoHistory.undo.size(), 1u);
    EXPECT_EQ(undoLabel(app.undoHistory), "Look");
    EXPECT_EQ(LooksSection::currentLookName(looks, app.state.document, app.paletteLibrary, app.presetStore),
              "PS1 Horror");
    // Waits for the texture to reprocess with the applied look and for the hover request to be
    // released, so applied shows the texture's own result rather than the preview.
    ASSERT_TRUE(frameUntil(
        [&] { return settled() && !app.state.livePreviewView.previewRequested[PreviewSlot::LookGalleryHover]; }));
    const std::string applied = imageViewPixels("applied");
    EXPECT_NE(applied, original);
    // The grid now has focus instead of a text field, so Escape closes the gallery.
    press("Escape");
    EXPECT_FALSE(looks.galleryOpen);

    // The look sheet, named after the photo and built in the background; the
    // status names the file written under the name typed, its folder link
    // where it went.
    const std::filesystem::path sheet = temp / "my looks sheet.png";
    // The file dialog is replaced: it checks that the suggested name is the photo's stem plus
    // "_looks.png" and answers with the test's own path.
    app.state.services.fileDialogs.run = [&](const FileDialogRequest& request) -> std::optional<std::string> {
        EXPECT_EQ(std::filesystem::path(request.startPath).filename(), "meadow_looks.png");
        return sheet.string();
    };
    // Sets the request flag that the frame loop acts on to start the export.
    app.state.requests.lookSheetRequested = true;
    // Waits until the export job is gone and the status names the chosen file. On timeout the
    // status text is printed.
    ASSERT_TRUE(frameUntil([&] { return !app.state.exportJob && app.state.status.text == "Saved my looks sheet.png"; }))
        << app.state.status.text;
    EXPECT_TRUE(std::filesystem::exists(sheet));
    // The status folder is the folder the sheet went to.
    EXPECT_EQ(app.state.status.folder, temp.path().string());
    TestSupport::keepShot(sheet, "look-gallery-sheet");
}

}  // namespace
