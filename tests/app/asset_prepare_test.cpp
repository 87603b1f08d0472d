// What a load task makes of a file: still images, GIFs, sprite sheets and
// frame files as image documents, and the model error texts.
#include "app/document/asset_prepare.h"

#include <gtest/gtest.h>

#include "io/gif_encoder.h"
#include "io/png_encoder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// A GIF of `frames` solid frames that plays `plays` times (0 forever).
std::string writeGif(const TempFolder& temp, const std::string& name, int frames, int plays = 0) {
    std::vector<TestImage> images;
    std::vector<Image> views;
    // Frame i is solid with red 40 * i, so the frames differ. Every frame gets delay 10, and plays
    // is passed to the encoder as the play count.
    for (int i = 0; i < frames; ++i) images.push_back(TestImages::solid(6, 4, Color{uint8_t(40 * i), 0, 0, 255}));
    for (const TestImage& image : images) views.push_back(image.image);
    const std::vector<uint8_t> bytes = encodeGif(views, std::vector<int>(size_t(frames), 10), plays, 1, {});
    writeBytes(temp / name, std::string(bytes.begin(), bytes.end()));
    return (temp / name).string();
}

std::string writePng(const TempFolder& temp, const std::string& name, const TestImage& image) {
    // A failed save fails the test but still returns the path, so the case runs on and reports its
    // own failure.
    EXPECT_TRUE(savePng(image.image, (temp / name).string()));
    return (temp / name).string();
}

TEST(AssetPrepareTest, ImagesBecomeOneTextureWithTheirFrames) {
    TempFolder temp;
    FrameRecipe sheet;
    sheet.kind = FrameRecipeKind::SpriteSheet;
    sheet.columns = 4;
    sheet.rows = 1;
    sheet.skipEmpty = false;
    // 100 columns cannot fit the 16-pixel-wide sheet. The load falls back to the whole sheet as a
    // still image and adds a note.
    FrameRecipe badSheet = sheet;
    badSheet.columns = 100;
    FrameRecipe files;
    files.kind = FrameRecipeKind::FileSequence;
    // Two numbered 5 x 5 files. The case opens the first path, and the recipe's list brings in
    // both.
    files.paths = {writePng(temp, "f1.png", TestImages::solid(5, 5, Color{1, 1, 1, 255})),
                   writePng(temp, "f2.png", TestImages::solid(5, 5, Color{2, 2, 2, 255}))};
    struct Case {
        const char* what;
        std::string path;
        const FrameRecipe* recipe;
        size_t frames;  // 0: a still image
        int width;
        bool noted;
        // Left at 0 by cases that do not set it, including the GIF written to play forever.
        int playCount = 0;
    };
    const std::vector<Case> cases = {
        {"still png", writePng(temp, "still.png", TestImages::pattern(12, 8)), nullptr, 0, 12, false},
        {"three-frame gif", writeGif(temp, "three.gif", 3), nullptr, 3, 6, false},
        {"gif that plays three times", writeGif(temp, "three times.gif", 3, 3), nullptr, 3, 6, false, 3},
        {"gif that plays once", writeGif(temp, "once.gif", 2, 1), nullptr, 2, 6, false, 1},
        {"one-frame gif is still", writeGif(temp, "one.gif", 1), nullptr, 0, 6, false},
        {"sprite sheet", writePng(temp, "sheet.png", TestImages::pattern(16, 4)), &sheet, 4, 4, false},
        {"sheet that does not fit", (temp / "sheet.png").string(), &badSheet, 0, 16, true},
        {"numbered files", files.paths[0], &files, 2, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<PreparedAsset> asset = loadImageAsset(c.path, nullptr, nullptr, c.recipe);
        ASSERT_TRUE(asset->error.empty()) << asset->error;
        EXPECT_TRUE(asset->isImage);
        ASSERT_EQ(asset->textures.size(), 1u);
        const TextureEntry& texture = *asset->textures[0];
        // A still image has no frames list, which is counted here as 0. A one-frame GIF loads the
        // same way.
        EXPECT_EQ(texture.frames ? texture.frames->size() : 0u, c.frames);
        EXPECT_EQ(texture.playCount, c.playCount);
        EXPECT_EQ(texture.source.image.width, c.width);
        // Right after loading, the processed image points at the source's own pixels.
        EXPECT_EQ(texture.processed.image.image.data, texture.source.image.data);
        // rfind at position 0 is a starts-with test. Only the sheet that does not fit expects the
        // note.
        EXPECT_EQ(asset->note.rfind("Showing the whole sheet. ", 0) == 0, c.noted) << asset->note;
    }
}

TEST(AssetPrepareTest, FailedImageLoadsKeepNothing) {
    TempFolder temp;
    writeBytes(temp / "broken.png", "not a png");
    FrameRecipe files;
    files.kind = FrameRecipeKind::FileSequence;
    files.paths = {(temp / "a.png").string(), (temp / "b.png").string()};
    std::atomic<bool> canceled{true};
    const std::string broken = (temp / "broken.png").string();
    const std::unique_ptr<PreparedAsset> damaged = loadImageAsset(broken, nullptr, nullptr, nullptr);
    EXPECT_EQ(damaged->error, "Quorvel could not load the image:\n" + broken +
                                  "\n\nThe file may be missing, damaged, or encoded in an unsupported format.");
    EXPECT_TRUE(damaged->textures.empty());
    // The flag is set before the load, so the file sequence reports cancellation even though a.png
    // and b.png were never written. The same text appears as both error and message, and no
    // texture is kept.
    const std::unique_ptr<PreparedAsset> stopped = loadImageAsset(files.paths[0], &canceled, nullptr, &files);
    EXPECT_EQ(stopped->error, "Canceled.");
    EXPECT_EQ(stopped->message, "Canceled.");
    EXPECT_TRUE(stopped->textures.empty());
}

TEST(AssetPrepareTest, ModelErrorsNameTheRequiredMeshCompression) {
    TempFolder temp;
    const std::string advice =
        "Try exporting as glTF 2.0/GLB or OBJ with a triangulated mesh and mesh compression disabled. Keep external "
        ".bin, .mtl and texture files beside the model.";
    // Builds a minimal GLB: the glTF magic, the version, and a total length of 12 header bytes
    // plus 8 chunk-header bytes plus the JSON. One JSON chunk with its own length follows. le32
    // writes each field little-endian.
    auto glb = [](uint32_t version, const std::string& json) {
        std::string bytes = "glTF";
        auto le32 = [&bytes](uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xFF);
        };
        le32(version);
        le32(uint32_t(12 + 8 + json.size()));
        le32(uint32_t(json.size()));
        bytes += "JSON";
        return bytes + json;
    };
    // Only the two compression extensions appear in the expected message, and KHR_other is left
    // out of it.
    const std::string required =
        R"({"extensionsRequired": ["KHR_draco_mesh_compression", "KHR_other", "EXT_meshopt_compression"]})";
    struct Case {
        const char* name;
        std::string bytes;
        std::string tail;
    };
    // A version 1 GLB with the same JSON gets only the general advice. So do a glTF without
    // required extensions, broken JSON, and an OBJ holding a single vertex.
    const std::vector<Case> cases = {
        {"draco.gltf", required,
         "The file requires unsupported mesh compression (KHR_draco_mesh_compression, EXT_meshopt_compression). "
         "Re-export from Blender with mesh compression disabled."},
        {"plain.gltf", R"({"asset": {}})", advice},
        {"broken.gltf", "{", advice},
        {"v2.glb", glb(2, required),
         "The file requires unsupported mesh compression (KHR_draco_mesh_compression, EXT_meshopt_compression). "
         "Re-export from Blender with mesh compression disabled."},
        {"v1.glb", glb(1, required), advice},
        {"mesh.obj", "v 0 0 0\n", advice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(temp / c.name, c.bytes);
        const std::string path = (temp / c.name).string();
        const std::unique_ptr<PreparedAsset> asset = loadModelAsset(path, nullptr, nullptr);
        EXPECT_FALSE(asset->isImage);
        EXPECT_EQ(asset->error, "Quorvel could not read mesh data from:\n" + path + "\n\n" + c.tail);
    }
    // A path that was never written gets its own message, without the advice.
    const std::string missing = (temp / "gone.glb").string();
    EXPECT_EQ(loadModelAsset(missing, nullptr, nullptr)->error,
              "The model file does not exist or cannot be read:\n" + missing);
}

}  // namespace
