/*
 * Tests the "palette from image" path: gathering source images from textures, and the asynchronous
 * build started from the library panel's dialog. PaletteFromImageFixture replaces the panel's
 * launchFromImage hook with one that returns a future from a promise the test fills by hand. This
 * lets each test decide when a result arrives and what it holds. pollFromImage then turns a
 * finished result into a library palette, drops a stale one, or reports an empty one as an error.
 */
#include "tools/palettes/palette_editor_window.h"
#include "tools/palettes/palette_library_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "app/state/app_state.h"
#include "io/app_paths.h"
#include "support/test_images.h"
#include "tools/palettes/palette_actions.h"

namespace {

// Wraps a test image's pixels in a SharedImage through shareImagePixels.
SharedImage paletteFromImageShared(TestImage&& image) {
    SharedImage shared;
    shareImagePixels(shared, image.image);
    return shared;
}

// needsProcessing is cleared so the texture counts as ready and its source can be collected
// directly.
std::unique_ptr<TextureEntry> paletteFromImageTexture(TestImage&& image) {
    auto texture = std::make_unique<TextureEntry>();
    texture->source = paletteFromImageShared(std::move(image));
    texture->needsProcessing = false;
    return texture;
}

TEST(PaletteFromImage, AnimationFramesAreSampled) {
    struct Row {
        int frames;
        size_t expected;
    };
    // One frame and 1000 frames are taken one to one, but 2000 frames yield only 1600 sources, so
    // long animations are thinned rather than taken whole.
    for (const Row& row : {Row{1, 1}, Row{1000, 1000}, Row{2000, 1600}}) {
        SCOPED_TRACE(row.frames);
        auto texture = paletteFromImageTexture(TestImages::solid(100, 100, Color{9, 9, 9, 255}));
        // One buffer shared by every frame keeps the fixture small.
        texture->frames = std::make_shared<const std::vector<SharedImage>>(size_t(row.frames), texture->source);
        std::vector<SharedImage> list;
        PaletteLibraryPanels::collectPaletteSources(list, texture.get());
        EXPECT_EQ(list.size(), row.expected);
    }
}

TEST(PaletteFromImage, UnusableSourcesGiveNothing) {
    std::vector<SharedImage> list;
    // A null texture, a texture with no image and a grayscale texture each add nothing to the
    // list.
    PaletteLibraryPanels::collectPaletteSources(list, nullptr);
    TextureEntry empty;
    PaletteLibraryPanels::collectPaletteSources(list, &empty);
    TestImage grey = TestImages::solid(4, 4, Color{5, 5, 5, 255});
    ImageOps::convert(grey.image, PixelFormat::Grayscale);
    auto greyTexture = paletteFromImageTexture(std::move(grey));
    PaletteLibraryPanels::collectPaletteSources(list, greyTexture.get());
    EXPECT_TRUE(list.empty());
    auto still = paletteFromImageTexture(TestImages::solid(4, 4, Color{5, 5, 5, 255}));
    PaletteLibraryPanels::collectPaletteSources(list, still.get());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].image.data, still->source.image.data);  // shared, not copied
}

// Tasks the test finishes by hand.
struct PaletteFromImageFixture {
    // launchedImages records how many images the last launch received.
    AppState state;
    PaletteLibrary library;
    UndoHistory undo;
    PaletteLibraryPanel panel;
    std::promise<std::vector<Color>> result;
    size_t launchedImages = 0;

    PaletteFromImageFixture() {
        // Deletes any file at the user palettes path first, so each fixture starts from the same
        // on-disk state.
        std::filesystem::remove(AppPaths::userPalettesPath());
        // Three textures: a colour pattern, a grayscale image that collection skips, and a solid
        // colour; the first is active.
        state.document.textures.push_back(paletteFromImageTexture(TestImages::pattern(8, 8)));
        TestImage grey = TestImages::solid(4, 4, Color{5, 5, 5, 255});
        ImageOps::convert(grey.image, PixelFormat::Grayscale);
        state.document.textures.push_back(paletteFromImageTexture(std::move(grey)));
        state.document.textures.push_back(paletteFromImageTexture(TestImages::solid(4, 4, Color{1, 2, 3, 255})));
        state.document.activeTexture = 0;
        // Ignores the int argument and returns the promise's future, so the build finishes only
        // when the test sets a value.
        panel.launchFromImage = [this](std::vector<SharedImage> images, int) {
            launchedImages = images.size();
            return result.get_future();
        };
    }
};

TEST(PaletteFromImage, ResultIsAddedAndSelected) {
    PaletteFromImageFixture f;
    // With all textures requested, the two colour textures are launched and the grey one is left
    // out.
    f.panel.fromImageAllTextures = true;
    PaletteActions::requestDialog(f.panel, PaletteDialogKind::FromImage, "Hero Palette");
    PaletteActions::confirmDialog(f.panel, PaletteEditorWindow::links(f.state, f.undo), f.library);
    EXPECT_EQ(f.launchedImages, 2u);  // the grey texture is skipped
    EXPECT_EQ(f.state.status.text, "Making Hero Palette");
    // A second request waits for the first.
    PaletteActions::requestDialog(f.panel, PaletteDialogKind::FromImage, "Again");
    EXPECT_STREQ(PaletteActions::dialogBlockReason(f.panel), "The last palette is still being made.");
    // Even with the name cleared, the block reason still names the running build, so that check
    // comes before any check on the name.
    f.panel.dialogName.fill('\0');
    EXPECT_STREQ(PaletteActions::dialogBlockReason(f.panel), "The last palette is still being made.");

    // Polling before the promise is set adds nothing.
    PaletteLibraryPanels::pollFromImage(f.panel, textureEditRefs(f.state, f.undo), f.library);
    EXPECT_TRUE(f.library.palettes.empty());
    f.result.set_value({Color{1, 1, 1, 255}, Color{2, 2, 2, 255}});
    PaletteLibraryPanels::pollFromImage(f.panel, textureEditRefs(f.state, f.undo), f.library);
    ASSERT_EQ(f.library.palettes.size(), 1u);
    EXPECT_EQ(f.library.palettes[0].name, "Hero Palette");
    // The finished palette is added at index 0 and applied to the active texture.
    EXPECT_EQ(f.state.document.textures[0]->edit.paletteIndex, 0);
    EXPECT_EQ(f.state.status.text, "Added Hero Palette");
    EXPECT_FALSE(PaletteLibraryPanels::fromImageRunning(f.panel));
}

TEST(PaletteFromImage, StaleOrEmptyResults) {
    {
        PaletteFromImageFixture f;
        // Started directly, without the all-textures flag, only the active texture's image is
        // launched.
        PaletteLibraryPanels::startFromImage(f.panel, textureEditRefs(f.state, f.undo), f.library, "Old");
        EXPECT_EQ(f.launchedImages, 1u);
        ++f.state.document.generation;  // the document was replaced meanwhile
        f.result.set_value({Color{1, 1, 1, 255}, Color{2, 2, 2, 255}});
        PaletteLibraryPanels::pollFromImage(f.panel, textureEditRefs(f.state, f.undo), f.library);
        EXPECT_TRUE(f.library.palettes.empty());
        // The stale result is dropped quietly: no palette, the status still reads "Making Old",
        // and the task no longer counts as running.
        EXPECT_EQ(f.state.status.text, "Making Old");
        EXPECT_FALSE(PaletteLibraryPanels::fromImageRunning(f.panel));
    }
    {
        PaletteFromImageFixture f;
        PaletteLibraryPanels::startFromImage(f.panel, textureEditRefs(f.state, f.undo), f.library, "Empty");
        // An empty colour list adds no palette and sets an error status.
        f.result.set_value({});
        PaletteLibraryPanels::pollFromImage(f.panel, textureEditRefs(f.state, f.undo), f.library);
        EXPECT_TRUE(f.library.palettes.empty());
        EXPECT_EQ(f.state.status.text, "Could not build a palette from that image.");
        EXPECT_EQ(f.state.status.kind, StatusKind::Error);
    }
    {
        // A task that cannot start runs at once.
        PaletteFromImageFixture f;
        // The hook throws, so startFromImage builds the palette straight away, capped at
        // fromImageColors (4).
        f.panel.launchFromImage = [](std::vector<SharedImage>, int) -> std::future<std::vector<Color>> {
            throw std::runtime_error("no threads");
        };
        f.panel.fromImageColors = 4;
        PaletteLibraryPanels::startFromImage(f.panel, textureEditRefs(f.state, f.undo), f.library, "Now");
        ASSERT_EQ(f.library.palettes.size(), 1u);
        EXPECT_LE(f.library.palettes[0].colors.size(), 4u);
        EXPECT_EQ(f.state.status.text, "Added Now");
    }
}

TEST(PaletteFromImage, RealTaskBuildsColors) {
    std::vector<SharedImage> images;
    images.push_back(paletteFromImageShared(TestImages::fromPixels(
        2, 2, {Color{255, 0, 0, 255}, Color{255, 0, 0, 255}, Color{0, 0, 255, 255}, Color{0, 0, 255, 255}})));
    // A 2x2 image of two reds and two blues, asked for two colours, gives exactly two; no images
    // gives none.
    const std::vector<Color> colors = PaletteLibraryPanels::runPaletteFromImageTask(images, 2);
    EXPECT_EQ(colors.size(), 2u);
    EXPECT_TRUE(PaletteLibraryPanels::runPaletteFromImageTask({}, 8).empty());
}

}  // namespace
