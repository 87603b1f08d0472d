/*
 * Tests the look sheet export: the suggested file name, writing a PNG to the path returned by a
 * replaced file dialog, building on the background export runner while the document changes,
 * keeping the texture's palette whatever the library does, and the busy, cancelled and failing
 * outcomes. Each scene holds one texture, half blue and half orange, and a dialog that records
 * every request and returns answer. exportSheet starts the job; finish pumps
 * BackgroundExport::update until the job ends.
 */
#include "tools/looks/look_sheet_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace {

struct LookSheetExportScene {
    AppState state;
    PaletteLibrary library;
    TestSupport::TempFolder temp;
    // Left empty, the dialog returns nothing, which the export treats as a cancel.
    std::optional<std::string> answer;
    std::vector<FileDialogRequest> asked;

    // The left half is blue and the rest orange: two colours for the looks to differ on, and
    // neither of them green, which the palette test relies on.
    LookSheetExportScene(const char* name, int width, int height) {
        auto texture = std::make_unique<TextureEntry>();
        texture->name = name;
        TestImage image(width, height, Color{180, 90, 30, 255});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x) image.set(x, y, Color{20, 60, 220, 255});
        EXPECT_TRUE(copyToSharedImage(texture->source, image.image));
        state.document.textures.push_back(std::move(texture));
        state.document.activeTexture = 0;
        // The lambda keeps this, so the scene must stay where it was built while the dialog can
        // run.
        state.services.fileDialogs.run = [this](const FileDialogRequest& request) {
            asked.push_back(request);
            return answer;
        };
    }
    // Started on the background export runner, then its frames until it reported.
    bool exportSheet() {
        const bool started = LookSheetExport::exportSheet(exportRefs(state), library, nullptr);
        // The result must agree with whether a job was handed to the runner: true only when one is
        // running.
        EXPECT_EQ(started, BackgroundExport::isRunning(state.exportJob));
        finish();
        return started;
    }
    void finish() {
        // At most 60000 polls with about 1 ms of sleep between them, roughly a minute, before the
        // job is expected to have finished.
        for (int i = 0; i < 60000 && state.exportJob; ++i) {
            BackgroundExport::update(exportRefs(state), state.requests);
            if (state.exportJob) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(state.exportJob);
    }
};

TEST(LookSheetExport, TheSuggestedNameDropsTheImageExtensionAndIsSafe) {
    struct LookSheetExportName {
        const char* texture;
        const char* suggested;
    };
    // Image extensions are dropped whatever their case (PNG, tga, jpg), but .txt stays part of the
    // name. Separators become underscores and the leading ".." goes: "../x/door.jpg" gives
    // "_x_door". A name that is empty or only separators falls back to "texture".
    for (const LookSheetExportName& c : {LookSheetExportName{"brick.PNG", "brick_looks.png"},
                                         {"wall.tga", "wall_looks.png"},
                                         {"notes.txt", "notes.txt_looks.png"},
                                         {"../x/door.jpg", "_x_door_looks.png"},
                                         {"///", "texture_looks.png"},
                                         {"", "texture_looks.png"}}) {
        TextureEntry texture;
        texture.name = c.texture;
        EXPECT_EQ(LookSheetExport::suggestedFileName(texture), c.suggested) << c.texture;
    }
}

TEST(LookSheetExport, WritesTheSheetAndReportsTheFileWritten) {
    LookSheetExportScene scene("brick.png", 48, 32);
    const std::filesystem::path written = scene.temp / "chosen name.png";
    scene.answer = written.string();
    EXPECT_TRUE(scene.exportSheet());
    ASSERT_EQ(scene.asked.size(), 1u);
    EXPECT_EQ(scene.asked[0].title, "Export Look Sheet");
    // Only the file name of the start path is checked; the suggestion is the texture name's stem
    // plus "_looks.png".
    EXPECT_EQ(std::filesystem::path(scene.asked[0].startPath).filename(), "brick_looks.png");
    EXPECT_EQ(scene.asked[0].patterns, std::vector<std::string>{"*.png"});
    // The name typed, not the one suggested; the folder is where it went.
    EXPECT_EQ(scene.state.status.text, "Saved chosen name.png");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Success);
    EXPECT_EQ(scene.state.status.folder, scene.temp.path().string());
    std::ifstream in(written, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const TestSupport::DecodedPng sheet = TestSupport::decodePng(bytes);
    ASSERT_TRUE(sheet.ok) << sheet.error;
    // Six cells, three to a row: wider and taller than two source images.
    EXPECT_GT(sheet.width, 3u * 48u);
    EXPECT_GT(sheet.height, 2u * 32u);
}

// A 2048 x 1024 sheet held the window for one frame of 2.35 s: it is built
// by the export runner, from pixels it shares, so the document may drop
// the texture meanwhile.
TEST(LookSheetExport, BuiltOffTheInterfaceThreadFromWhatItShares) {
    LookSheetExportScene scene("wide photo.jpg", 512, 256);
    scene.answer = (scene.temp / "wide photo_looks.png").string();
    ASSERT_TRUE(LookSheetExport::exportSheet(exportRefs(scene.state), scene.library, nullptr));
    EXPECT_TRUE(BackgroundExport::isRunning(scene.state.exportJob));
    // The document drops its texture while the job runs. The sheet still comes out, as the status
    // and file below show.
    scene.state.document.textures.clear();
    scene.state.document.activeTexture = -1;
    // A second export waits its turn.
    scene.state.document.textures.push_back(std::make_unique<TextureEntry>());
    scene.state.document.activeTexture = 0;
    EXPECT_FALSE(LookSheetExport::exportSheet(exportRefs(scene.state), scene.library, nullptr));
    EXPECT_EQ(scene.state.status.text, "An export is still running. Try again when it finishes.");
    // The busy refusal comes before any dialog, so it was asked only once.
    EXPECT_EQ(scene.asked.size(), 1u);
    scene.finish();
    EXPECT_EQ(scene.state.status.text, "Saved wide photo_looks.png");
    const std::string text = TestSupport::readBytes(scene.temp / "wide photo_looks.png");
    const TestSupport::DecodedPng sheet = TestSupport::decodePng(std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(sheet.ok) << sheet.error;
    EXPECT_GT(sheet.width, 3u * 256u);
}

// The looks carry the texture's palette; the worker has its own copy of it,
// so a library emptied while it runs changes nothing.
TEST(LookSheetExport, TheLooksUseTheTexturesPaletteWhateverTheLibraryDoesMeanwhile) {
    // Runs twice: once with the library emptied before the export starts, so the texture's palette
    // index points at nothing, and once with it emptied only after the job has started.
    for (const bool goneBefore : {false, true}) {
        SCOPED_TRACE(goneBefore ? "palette gone before the export" : "library emptied while it runs");
        LookSheetExportScene scene("tiles.png", 40, 40);
        Palette duo;
        duo.name = "Duo";
        duo.colors = {Color{0, 255, 0, 255}, Color{255, 0, 255, 255}};
        const int index = scene.library.addPalette(std::move(duo));
        TextureEntry& texture = *scene.state.document.textures[0];
        // The texture points at Duo by both index and id, with the palette turned on.
        texture.edit.paletteIndex = index;
        texture.edit.paletteId = scene.library.palettes[size_t(index)].id;
        texture.edit.settings.paletteEnabled = true;
        scene.answer = (scene.temp / "tiles_looks.png").string();
        if (goneBefore) scene.library.palettes.clear();
        ASSERT_TRUE(LookSheetExport::exportSheet(exportRefs(scene.state), scene.library, nullptr));
        // Clearing after the start must not touch the worker's own copy of the palette.
        scene.library.palettes.clear();
        scene.finish();
        EXPECT_EQ(scene.state.status.text, "Saved tiles_looks.png");
        const std::string text = TestSupport::readBytes(scene.temp / "tiles_looks.png");
        const TestSupport::DecodedPng sheet = TestSupport::decodePng(std::vector<uint8_t>(text.begin(), text.end()));
        ASSERT_TRUE(sheet.ok) << sheet.error;
        size_t green = 0;
        // Counts exactly pure-green pixels. With a two-colour palette of green and magenta, any
        // look that uses it produces many of them.
        for (size_t i = 0; i + 3 < sheet.rgba.size(); i += 4)
            if (sheet.rgba[i] == 0 && sheet.rgba[i + 1] == 255 && sheet.rgba[i + 2] == 0) ++green;
        // The image is blue and orange: only the palette gives its green.
        if (goneBefore) EXPECT_EQ(green, 0u);
        else EXPECT_GT(green, 500u) << "the palette did not reach the looks";
    }
}

TEST(LookSheetExport, TooLargeCancelledAndUnwritableEachEndAsTheyShould) {
    {
        LookSheetExportScene scene("huge.png", 2049, 8);
        // A cell this wide cannot be built, so the job fails with an error status and leaves no
        // file behind.
        scene.state.exportOptions.scale = 8;  // 16392 pixels wide
        scene.answer = (scene.temp / "huge_looks.png").string();
        // The call still returns true: the job started, and its failure arrives through the
        // status.
        EXPECT_TRUE(scene.exportSheet());
        EXPECT_EQ(scene.state.status.text, "Could not build the look sheet. Lower the export scale.");
        EXPECT_EQ(scene.state.status.kind, StatusKind::Error);
        EXPECT_FALSE(std::filesystem::exists(scene.temp / "huge_looks.png"));
    }
    {
        LookSheetExportScene scene("small.png", 8, 8);
        scene.state.status.text = "before";
        // answer is still empty, so the dialog cancels: nothing starts, and the status keeps its
        // earlier text.
        EXPECT_FALSE(scene.exportSheet());  // cancelled
        EXPECT_EQ(scene.asked.size(), 1u);
        EXPECT_EQ(scene.state.status.text, "before");
        std::ofstream(scene.temp / "plain-file") << "x";
        scene.answer = (scene.temp / "plain-file" / "x.png").string();  // under a file: not writable
        EXPECT_TRUE(scene.exportSheet());
        EXPECT_EQ(scene.state.status.text, "Could not write the look sheet.");
        // While fullDisk lives, the write step of the file save fails as on a full disk. The
        // message says so, and no partial file remains.
        const TestSupport::FailingWrites fullDisk(SafeFileFaults::Step::Write);
        scene.answer = (scene.temp / "small_looks.png").string();
        EXPECT_TRUE(scene.exportSheet());
        EXPECT_EQ(scene.state.status.text, "The file could not be written: the disk is full.");
        EXPECT_FALSE(std::filesystem::exists(scene.temp / "small_looks.png"));
    }
    // With no texture, the export is refused without asking for a path or setting any status.
    AppState empty;
    PaletteLibrary library;
    EXPECT_FALSE(LookSheetExport::exportSheet(exportRefs(empty), library, nullptr));
    EXPECT_EQ(empty.status.text, "");
}

}  // namespace
