#include "tools/looks/look_sheet_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/app_state.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace {

struct LookSheetExportScene {
    AppState state;
    PaletteLibrary library;
    TestSupport::TempFolder temp;
    std::optional<std::string> answer;
    std::vector<FileDialogRequest> asked;

    LookSheetExportScene(const char* name, int width, int height) {
        auto texture = std::make_unique<TextureEntry>();
        texture->name = name;
        TestImage image(width, height, Color{180, 90, 30, 255});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x) image.set(x, y, Color{20, 60, 220, 255});
        EXPECT_TRUE(copyToSharedImage(texture->source, image.image));
        state.document.textures.push_back(std::move(texture));
        state.document.activeTexture = 0;
        state.services.fileDialogs.run = [this](const FileDialogRequest& request) {
            asked.push_back(request);
            return answer;
        };
    }
    void exportSheet() { LookSheetExport::exportSheet(state, library, Image{}); }
};

TEST(LookSheetExport, TheSuggestedNameDropsTheImageExtensionAndIsSafe) {
    struct LookSheetExportName {
        const char* texture;
        const char* suggested;
    };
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
    const std::filesystem::path written = scene.temp / "chosen-name.png";
    scene.answer = written.string();
    scene.exportSheet();
    ASSERT_EQ(scene.asked.size(), 1u);
    EXPECT_EQ(scene.asked[0].title, "Export Look Sheet");
    EXPECT_EQ(std::filesystem::path(scene.asked[0].startPath).filename(), "brick_looks.png");
    EXPECT_EQ(scene.asked[0].patterns, std::vector<std::string>{"*.png"});
    EXPECT_EQ(scene.state.status.text, "Saved chosen-name.png");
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

TEST(LookSheetExport, TooLargeCancelledAndUnwritableEachEndAsTheyShould) {
    {
        LookSheetExportScene scene("huge.png", 2049, 8);
        scene.state.exportOptions.scale = 8;  // 16392 pixels wide
        scene.answer = (scene.temp / "huge_looks.png").string();
        scene.exportSheet();
        EXPECT_EQ(scene.state.status.text, "Could not build the look sheet. Lower the export scale.");
        EXPECT_EQ(scene.state.status.kind, StatusKind::Error);
        EXPECT_FALSE(std::filesystem::exists(scene.temp / "huge_looks.png"));
    }
    {
        LookSheetExportScene scene("small.png", 8, 8);
        scene.state.status.text = "before";
        scene.exportSheet();  // cancelled
        EXPECT_EQ(scene.asked.size(), 1u);
        EXPECT_EQ(scene.state.status.text, "before");
        std::ofstream(scene.temp / "plain-file") << "x";
        scene.answer = (scene.temp / "plain-file" / "x.png").string();  // under a file: not writable
        scene.exportSheet();
        EXPECT_EQ(scene.state.status.text, "Could not write the look sheet.");
    }
    AppState empty;
    PaletteLibrary library;
    LookSheetExport::exportSheet(empty, library, Image{});
    EXPECT_EQ(empty.status.text, "");
}

}  // namespace
