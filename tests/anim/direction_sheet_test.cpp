/*
 * Checks how planDirectionSheet lays out a sheet of square cells, and how writeDirectionSheetJson
 * and directionName describe that sheet. The planner runs first and fills a DirectionSheetPlan.
 * The JSON writer then takes the same settings and clips plus that plan, so every JSON test plans
 * before it writes. In the expected layouts each frame adds a column and each direction of each
 * clip adds a row. So the width is frames times cell size, and the height is directions times
 * clips times cell size. A refused plan comes back empty, with one sentence in the error string.
 */
#include "anim/direction_sheet.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Sets only the three counts under test; every other setting keeps its default.
DirectionSheetSettings directionSheetSettings(int directions, int cellSize, int framesPerClip) {
    DirectionSheetSettings s;
    s.directions = directions;
    s.cellSize = cellSize;
    s.framesPerClip = framesPerClip;
    return s;
}

// Clip i gets i as its first field and the name "clip" followed by i, and all clips share one
// duration.
std::vector<SheetClip> directionSheetClips(int count, float duration = 1.0f) {
    std::vector<SheetClip> clips;
    for (int i = 0; i < count; ++i) clips.push_back({i, "clip" + std::to_string(i), duration});
    return clips;
}

// A single default SheetClip stands for the rest pose. The tests expect it to take one column
// whatever framesPerClip says, and to be written with clip -1 and an empty clip list.
const std::vector<SheetClip> directionSheetRestPose = {SheetClip{}};

TEST(DirectionSheetPlan, SizesCellsAndLimits) {
    struct PlanCase {
        const char* name;
        DirectionSheetSettings settings;
        std::vector<SheetClip> clips;
        int width, height;
        size_t cells;
        const char* error;
    };
    // First case: 8 frames x 128 = 1024 wide, 8 directions x 2 clips x 128 = 2048 high, 8 x 8 x 2
    // = 128 cells. The 17408-cell case has 16 x 64 x 17 cells, but its size of 64 x 16 = 1024 by
    // 16 x 17 x 16 = 4352 is allowed, so the cell count is checked on its own. The 64 Mi case is
    // 16 x 1024 = 16384 by 8 x 1024 = 8192, which is 128 Mi pixels, although each side is allowed.
    const PlanCase cases[] = {
        {"8 dirs 128 px 8 frames 2 clips", directionSheetSettings(8, 128, 8), directionSheetClips(2), 1024, 2048, 128,
         ""},
        {"rest pose: one column", directionSheetSettings(4, 64, 8), directionSheetRestPose, 64, 256, 4, ""},
        {"no clips", directionSheetSettings(8, 128, 8), {}, 0, 0, 0, "Choose at least one clip."},
        {"no directions", directionSheetSettings(0, 128, 8), directionSheetClips(1), 0, 0, 0,
         "The sheet has no cells."},
        {"no cell size", directionSheetSettings(8, 0, 8), directionSheetClips(1), 0, 0, 0, "The sheet has no cells."},
        {"no frames", directionSheetSettings(8, 128, 0), directionSheetClips(1), 0, 0, 0, "The sheet has no cells."},
        {"17408 cells although 1024 x 4352 fits", directionSheetSettings(16, 16, 64), directionSheetClips(17), 0, 0,
         0, "The sheet would have 17408 cells. The limit is 16384. Lower the directions, frames or clips."},
        {"16384 wide is allowed", directionSheetSettings(1, 1024, 16), directionSheetClips(1), 16384, 1024, 16, ""},
        {"16385+ wide is not", directionSheetSettings(1, 1024, 17), directionSheetClips(1), 0, 0, 0,
         "The sheet would be 17408 x 1024. The limit is 16384 on a side and 64 megapixels. Lower the cell size, "
         "directions, frames or clips."},
        {"over 64 Mi pixels", directionSheetSettings(8, 1024, 16), directionSheetClips(1), 0, 0, 0,
         "The sheet would be 16384 x 8192. The limit is 16384 on a side and 64 megapixels. Lower the cell size, "
         "directions, frames or clips."},
        {"huge values stay in 64 bits", directionSheetSettings(2000000000, 2000000000, 2000000000),
         directionSheetClips(1), 0, 0, 0,
         "The sheet would be 4000000000000000000 x 4000000000000000000. The limit is 16384 on a side and 64 "
         "megapixels. Lower the cell size, directions, frames or clips."},
        {"past 64 bits it stays refused", directionSheetSettings(2000000000, 2000000000, 1), directionSheetClips(3),
         0, 0, 0,
         "The sheet would be 2000000000 x 9223372036854775807. The limit is 16384 on a side and 64 megapixels. "
         "Lower the cell size, directions, frames or clips."},
    };
    // In the huge cases both limits are broken, and the size sentence is the one reported. With
    // 2e9 everywhere, each side is 2e9 x 2e9 = 4e18, which still fits in 64 bits. With 3 clips the
    // height 2e9 x 3 x 2e9 does not fit, and it is written as the largest int64 value.
    for (const PlanCase& c : cases) {
        DirectionSheetPlan plan;
        // A failing case expects width 0 afterwards, so this stray 7 must be gone: a refused plan
        // has no size and no cells.
        plan.width = 7;  // the planner starts from an empty plan
        std::string error;
        const bool ok = planDirectionSheet(c.settings, c.clips, plan, &error);
        // Success is expected exactly when the expected error is empty.
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(plan.width, c.width) << c.name;
        EXPECT_EQ(plan.height, c.height) << c.name;
        EXPECT_EQ(plan.cells.size(), c.cells) << c.name;
    }
    DirectionSheetPlan plan;
    // A null error pointer is accepted, and an empty clip list still fails.
    EXPECT_FALSE(planDirectionSheet(directionSheetSettings(8, 128, 8), {}, plan, nullptr));
}

TEST(DirectionSheetPlan, CellsGoClipByClipFrameByFrameDirectionByDirection) {
    DirectionSheetPlan plan;
    // With 8 directions, cells 0 to 7 are frame 0 of clip 0, one row per direction, and cell 8
    // begins frame 1.
    ASSERT_TRUE(planDirectionSheet(directionSheetSettings(8, 128, 8), directionSheetClips(2), plan, nullptr));
    const SheetCell& first = plan.cells[0];
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.direction, 0);
    EXPECT_EQ(plan.cells[1].y, 128) << "the next direction is the next row";
    EXPECT_EQ(plan.cells[8].x, 128) << "then the next frame, one column on";
    // Row nine is direction 0 of clip 1.
    const SheetCell& ninthRow = plan.cells[64];
    // Index 64 = 8 directions x 8 frames is the first cell of clip 1, on the ninth row: y = 8 x
    // 128 = 1024.
    EXPECT_EQ(ninthRow.clip, 1);
    EXPECT_EQ(ninthRow.direction, 0);
    EXPECT_EQ(ninthRow.y, 8 * 128);
    // Every cell must lie wholly inside the sheet.
    for (const SheetCell& cell : plan.cells) {
        EXPECT_LE(cell.x + 128, plan.width);
        EXPECT_LE(cell.y + 128, plan.height);
    }
}

TEST(DirectionSheetJson, KeysValuesAndForm) {
    // Four 16-pixel directions, 24 frames and one clip give 4 x 24 = 96 cells.
    DirectionSheetSettings settings = directionSheetSettings(4, 16, 24);
    const std::vector<SheetClip> clips = {{3, "Walk", 1.0f}};
    DirectionSheetPlan plan;
    ASSERT_TRUE(planDirectionSheet(settings, clips, plan, nullptr));
    const std::string text = writeDirectionSheetJson(settings, clips, plan, "robot_directions.png");
    // One twenty-fourth of a second is written from a float widened to double, hence the digits
    // after 0.0416666.
    EXPECT_NE(text.find("\"duration\": 0.0416666679084301"), std::string::npos);
    EXPECT_NE(text.find("\"elevation\": 30.0"), std::string::npos);
    // rfind(prefix, 0) == 0 is a starts-with test. The text must open with the keys in sorted
    // order, two-space indents, and the first cell's angle written as 0.0.
    EXPECT_EQ(text.rfind("{\n  \"cellHeight\": 16,\n  \"cellWidth\": 16,\n  \"cells\": [\n    {\n      \"angle\": 0.0,", 0),
              0u)
        << text.substr(0, 120);
    EXPECT_EQ(text.back(), '}');
    const nlohmann::json json = nlohmann::json::parse(text);
    std::vector<std::string> keys;
    // nlohmann::json keeps object keys sorted by default, so this loop checks which keys exist;
    // the order in the text is checked by the prefix test above.
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"cellHeight", "cellWidth", "cells", "clips", "directions", "elevation",
                                              "height", "image", "orthographic", "width"}));
    EXPECT_EQ(json["image"], "robot_directions.png");
    // The clip entry takes its frames from the settings and its duration from the clip; the 3
    // given as the clip's first field does not appear.
    EXPECT_EQ(json["clips"], nlohmann::json::parse(R"([{"duration": 1.0, "frames": 24, "name": "Walk"}])"));
    ASSERT_EQ(json["cells"].size(), 96u);
    // Index 5 is frame 5 / 4 = 1 and direction 5 % 4 = 1, so x = 1 x 16 and y = 1 x 16. Direction
    // 1 of 4 is E, at 360 / 4 = 90 degrees.
    const nlohmann::json& cell = json["cells"][5];  // frame 1, direction 1
    // The cell's clip is 0 even though the SheetClip was built with 3.
    EXPECT_EQ(cell["clip"], 0);
    EXPECT_EQ(cell["clipName"], "Walk");
    EXPECT_EQ(cell["directionName"], "E");
    EXPECT_DOUBLE_EQ(cell["angle"].get<double>(), 90.0);
    EXPECT_EQ(cell["frame"], 1);
    EXPECT_EQ(cell["x"], 16);
    EXPECT_EQ(cell["y"], 16);
    EXPECT_EQ(cell["w"], 16);
    EXPECT_EQ(cell["h"], 16);
    // Cell 9 is frame 9 / 4 = 2, whose time is 2 / 24.
    EXPECT_FLOAT_EQ(plan.cells[9].time, 2.0f / 24.0f);
}

TEST(DirectionSheetJson, RestPoseHasNoClips) {
    const DirectionSheetSettings settings = directionSheetSettings(8, 32, 8);
    DirectionSheetPlan plan;
    ASSERT_TRUE(planDirectionSheet(settings, directionSheetRestPose, plan, nullptr));
    const nlohmann::json json =
        nlohmann::json::parse(writeDirectionSheetJson(settings, directionSheetRestPose, plan, "x.png"));
    // The rest pose writes no clips, yet it still has one cell per direction, 8 here.
    EXPECT_EQ(json["clips"], nlohmann::json::array());
    ASSERT_EQ(json["cells"].size(), 8u);
    for (const nlohmann::json& cell : json["cells"]) {
        EXPECT_EQ(cell["clip"], -1);
        EXPECT_EQ(cell["clipName"], "");
        EXPECT_EQ(cell["duration"], 0.0);
    }
    // The empty list must appear in the compact form [] in the text.
    EXPECT_NE(writeDirectionSheetJson(settings, directionSheetRestPose, plan, "x.png").find("\"clips\": []"),
              std::string::npos);
}

TEST(DirectionSheetJson, DirectionNames) {
    struct NameCase {
        int directions;
        std::vector<std::string> names;
    };
    // Counts of 1, 2, 4, 8 and 16 get compass names that start at S and step by 360 / n degrees.
    // Any other count gets whole degrees, as 3 shows with its 120-degree steps.
    const NameCase cases[] = {
        {1, {"S"}},
        {2, {"S", "N"}},
        {4, {"S", "E", "N", "W"}},
        {8, {"S", "SE", "E", "NE", "N", "NW", "W", "SW"}},
        {16, {"S", "SSE", "SE", "ESE", "E", "ENE", "NE", "NNE", "N", "NNW", "NW", "WNW", "W", "WSW", "SW", "SSW"}},
        {3, {"0", "120", "240"}},
    };
    for (const NameCase& c : cases)
        for (int d = 0; d < c.directions; ++d) EXPECT_EQ(directionName(d, c.directions), c.names[size_t(d)]) << c.directions;
    // 36 directions give d x 10 degrees.
    for (int d = 0; d < 36; ++d) EXPECT_EQ(directionName(d, 36), std::to_string(d * 10));
    // Zero directions give an empty name.
    EXPECT_EQ(directionName(0, 0), "");
    // Index 9 of 8 wraps to 1, which is SE.
    EXPECT_EQ(directionName(9, 8), "SE") << "wraps";
}

}  // namespace
