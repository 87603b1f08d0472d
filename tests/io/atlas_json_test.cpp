/*
 * Checks the JSON file that Atlas::writeAtlasJson writes beside an atlas image. Its path is the
 * image path with the extension changed to .json, and meta.image holds only the image's file name.
 * The golden test fixes the whole text: sorted keys, two-space indent, and a duration key only for
 * frames with a nonzero duration. The other tests cover naming without an extension, repeated and
 * invalid frame names, values clamped by buildAtlas, and a failed write.
 */
#include "io/sprite_atlas.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/test_images.h"
#include "support/temp_folder.h"

namespace {

// Fixed sheet size, padding and extrude keep the golden meta block independent of the frames.
SpriteAtlas atlasWith(std::vector<AtlasFrame> frames) {
    SpriteAtlas atlas;
    atlas.frames = std::move(frames);
    atlas.width = 40;
    atlas.height = 20;
    atlas.padding = 1;
    atlas.extrude = 2;
    return atlas;
}

TEST(AtlasJson, GoldenText) {
    TestSupport::TempFolder dir;
    std::filesystem::create_directories(dir / "out");
    const std::string png = (dir / "out" / "atlas.png").string();
    // Frames are given as name, x, y, w, h, duration; "b" is listed first but written after "a",
    // and its duration 0 leaves out the duration key.
    ASSERT_TRUE(Atlas::writeAtlasJson(png, atlasWith({{"b", 3, 4, 5, 6, 0}, {"a", 10, 3, 2, 1, 83}})));
    const char expected[] = R"({
  "frames": {
    "a": {
      "duration": 83,
      "frame": {
        "h": 1,
        "w": 2,
        "x": 10,
        "y": 3
      },
      "rotated": false,
      "sourceSize": {
        "h": 1,
        "w": 2
      },
      "spriteSourceSize": {
        "h": 1,
        "w": 2,
        "x": 0,
        "y": 0
      },
      "trimmed": false
    },
    "b": {
      "frame": {
        "h": 6,
        "w": 5,
        "x": 3,
        "y": 4
      },
      "rotated": false,
      "sourceSize": {
        "h": 6,
        "w": 5
      },
      "spriteSourceSize": {
        "h": 6,
        "w": 5,
        "x": 0,
        "y": 0
      },
      "trimmed": false
    }
  },
  "meta": {
    "app": "Quorvel Mosaicor",
    "extrude": 2,
    "format": "RGBA8888",
    "image": "atlas.png",
    "padding": 1,
    "scale": "1",
    "size": {
      "h": 20,
      "w": 40
    }
  }
})";
    EXPECT_EQ(TestSupport::readBytes(dir / "out" / "atlas.json"), expected);
}

TEST(AtlasJson, ExtensionlessPathStaysInItsFolder) {
    TestSupport::TempFolder dir;
    std::filesystem::create_directories(dir / "out.new");
    // The dot in out.new must not be taken as the image's extension, so the JSON lands inside that
    // folder as atlas.json and nothing else appears beside it.
    ASSERT_TRUE(Atlas::writeAtlasJson((dir / "out.new" / "atlas").string(), atlasWith({{"a", 0, 0, 1, 1, 0}})));
    EXPECT_TRUE(std::filesystem::exists(dir / "out.new" / "atlas.json"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.new"}));
    const auto doc = nlohmann::json::parse(TestSupport::readBytes(dir / "out.new" / "atlas.json"));
    EXPECT_EQ(doc["meta"]["image"], "atlas");
}

TEST(AtlasJson, RepeatedFrameNamesKeepEveryFrame) {
    TestSupport::TempFolder dir;
    const std::string png = (dir / "sheet.png").string();
    // The second "run" becomes "run_2", which pushes the frame named "run_2" on to "run_2_2". Both
    // invalid bytes are replaced by the same sequence, so those names collide too and the second
    // gets "_2".
    ASSERT_TRUE(Atlas::writeAtlasJson(
        png, atlasWith({{"run", 0, 0, 1, 1, 0}, {"run", 1, 0, 1, 1, 0}, {"run_2", 2, 0, 1, 1, 0}, {"a\xFF", 3, 0, 1, 1, 0},
                        {"a\xFE", 4, 0, 1, 1, 0}})));
    const auto doc = nlohmann::json::parse(TestSupport::readBytes(dir / "sheet.json"));
    const auto& frames = doc["frames"];
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames["run"]["frame"]["x"], 0);
    EXPECT_EQ(frames["run_2"]["frame"]["x"], 1);
    EXPECT_EQ(frames["run_2_2"]["frame"]["x"], 2);
    EXPECT_EQ(frames["a\xEF\xBF\xBD"]["frame"]["x"], 3);
    EXPECT_EQ(frames["a\xEF\xBF\xBD_2"]["frame"]["x"], 4);
}

TEST(AtlasJson, BuiltAtlasRoundTrip) {
    TestImage img = TestImages::solid(16, 16, Color{1, 2, 3, 255});
    // The expectations show padding 20 stored as 16 and extrude -3 stored as 0.
    SpriteAtlas atlas = Atlas::buildAtlas({{"a", &img.image}, {"a", &img.image}}, 20, -3);
    ASSERT_FALSE(atlas.sheet.empty());
    TestSupport::TempFolder dir;
    // The result is kept before the sheet is freed, so the assertion judges the write alone, and
    // width stays readable afterwards.
    const bool written = bool(Atlas::writeAtlasJson((dir / "atlas.png").string(), atlas));
    atlas.sheet.reset();
    ASSERT_TRUE(written);
    const auto doc = nlohmann::json::parse(TestSupport::readBytes(dir / "atlas.json"));
    EXPECT_EQ(doc["meta"]["padding"], 16);
    EXPECT_EQ(doc["meta"]["extrude"], 0);
    EXPECT_EQ(doc["frames"].size(), 2u);
    EXPECT_FALSE(doc["frames"]["a"].contains("duration"));
    EXPECT_EQ(doc["meta"]["size"]["w"], atlas.width);
}

TEST(AtlasJson, UnwritableFolderFails) {
    TestSupport::TempFolder dir;
    std::filesystem::path blocker = dir / "file";
    TestSupport::writeBytes(blocker, "x");
    // A regular file stands where the folder should be, so the write must report false.
    EXPECT_FALSE(Atlas::writeAtlasJson((blocker / "atlas.png").string(), atlasWith({})));
}

}  // namespace
