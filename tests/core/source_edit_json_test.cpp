/*
 * Exercises transformToJson and transformFromJson, which turn a list of SourceEdit records (rip,
 * crop, rotate and the two flips) into a JSON array and back. A round trip through formatted text
 * must reproduce every record exactly, including awkward doubles in rip corners. The writer's
 * fallbacks for unknown ops and filters, and its key set per op, are fixed. A table of inputs
 * fixes what the reader accepts, and any refusal leaves the output list empty. Read records start
 * from SourceEdit defaults, and lists over 64 edits are refused.
 */
#include "core/source_edit_json.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

SourceEdit sampleRip() {
    SourceEdit e;
    e.op = SourceEditOp::Rip;
    // Values such as 100/3 and 1e-7 have no short decimal form, so they test that corners come
    // back bit for bit.
    e.cornersX = {0.1, 100.0 / 3.0, 95.123456789012345, 1e-7};
    e.cornersY = {2.5, 0.0, 60.000000000000014, 59.75};
    e.width = 64;
    e.height = 48;
    e.filter = WarpFilter::Nearest;
    return e;
}

TEST(SourceEditJson, RoundTripKeepsEveryEditExactly) {
    std::vector<SourceEdit> edits;
    edits.push_back(sampleRip());
    SourceEdit bilinear = sampleRip();
    bilinear.filter = WarpFilter::Bilinear;
    edits.push_back(bilinear);
    SourceEdit crop;
    crop.op = SourceEditOp::Crop;
    crop.x = 3;
    crop.y = 4;
    crop.width = 50;
    crop.height = 20;
    edits.push_back(crop);
    SourceEdit rotate;
    rotate.op = SourceEditOp::Rotate;
    rotate.quarterTurns = 3;
    edits.push_back(rotate);
    SourceEdit flipH;
    flipH.op = SourceEditOp::FlipHorizontal;
    edits.push_back(flipH);
    SourceEdit flipV;
    flipV.op = SourceEditOp::FlipVertical;
    edits.push_back(flipV);

    // Through text, as a project file stores it.
    const std::string text = transformToJson(edits).dump(2);
    std::vector<SourceEdit> back;
    ASSERT_TRUE(transformFromJson(json::parse(text), back));
    EXPECT_EQ(back, edits);
}

TEST(SourceEditJson, WrittenForm) {
    SourceEdit rip = sampleRip();
    rip.filter = WarpFilter(9);  // unknown filters are written as the default
    SourceEdit strange;
    strange.op = SourceEditOp(17);  // an unknown op is written as a crop
    strange.width = 2;
    strange.height = 2;
    const json out = transformToJson({rip, strange});
    EXPECT_EQ(out[0]["op"], "rip");
    EXPECT_EQ(out[0]["filter"], "bicubic");
    EXPECT_EQ(out[0]["corners"].size(), 4u);
    EXPECT_EQ(out[0]["width"], 64);
    // A rip record carries corners, size and filter but no quarterTurns key.
    EXPECT_FALSE(out[0].contains("quarterTurns"));
    // An unknown op is written as a crop with exactly the five crop keys.
    EXPECT_EQ(out[1], json::parse(R"({"op":"crop","x":0,"y":0,"width":2,"height":2})"));
    EXPECT_EQ(transformToJson({}), json::array());
}

TEST(SourceEditJson, AcceptsAndRefuses) {
    const std::string rip =
        R"({"op":"rip","corners":[[0,0],[10.5,0],[10,10],[0,10]],"width":8,"height":8)";
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // The limits shown are as follows. Crop values must be integers (2.0 is refused), with x and y
    // up to 16384 and width at least 1. A rip width of 16385 is refused, and 16384 * 4097 exceeds
    // 64 Mi (67108864) pixels. Corners must be four numeric pairs whose sides do not cross.
    // quarterTurns of 0 or 4 is refused. A non-string filter falls back to the default, but an
    // unknown name is refused.
    const Case cases[] = {
        {"empty list", "[]", true},
        {"not an array", R"({"op":"flipVertical"})", false},
        {"crop", R"([{"op":"crop","x":0,"y":0,"width":2,"height":2}])", true},
        {"crop at the largest values", R"([{"op":"crop","x":16384,"y":16384,"width":16384,"height":16384}])", true},
        {"crop width 2.0 is not an integer", R"([{"op":"crop","x":0,"y":0,"width":2.0,"height":2}])", false},
        {"crop x -1", R"([{"op":"crop","x":-1,"y":0,"width":2,"height":2}])", false},
        {"crop width 0", R"([{"op":"crop","x":0,"y":0,"width":0,"height":2}])", false},
        {"crop x missing", R"([{"op":"crop","y":0,"width":2,"height":2}])", false},
        {"crop x past 16384", R"([{"op":"crop","x":16385,"y":0,"width":2,"height":2}])", false},
        {"crop huge unsigned", R"([{"op":"crop","x":18446744073709551615,"y":0,"width":2,"height":2}])", false},
        {"rip bicubic by default", "[" + rip + "}]", true},
        {"rip filter nearest", "[" + rip + R"(,"filter":"nearest"}])", true},
        {"rip filter 7 is not a string", "[" + rip + R"(,"filter":7}])", true},
        {"rip filter unknown word", "[" + rip + R"(,"filter":"lanczos"}])", false},
        {"rip over 64 Mi pixels",
         R"([{"op":"rip","corners":[[0,0],[10,0],[10,10],[0,10]],"width":16384,"height":4097}])", false},
        {"rip width 16385", R"([{"op":"rip","corners":[[0,0],[10,0],[10,10],[0,10]],"width":16385,"height":1}])",
         false},
        {"rip bow-tie", R"([{"op":"rip","corners":[[0,0],[10,10],[10,0],[0,10]],"width":8,"height":8}])", false},
        {"rip three corners", R"([{"op":"rip","corners":[[0,0],[10,0],[10,10]],"width":8,"height":8}])", false},
        {"rip corner with three numbers",
         R"([{"op":"rip","corners":[[0,0,1],[10,0],[10,10],[0,10]],"width":8,"height":8}])", false},
        {"rip corner as text", R"([{"op":"rip","corners":[["0",0],[10,0],[10,10],[0,10]],"width":8,"height":8}])",
         false},
        {"rotate 3", R"([{"op":"rotate","quarterTurns":3}])", true},
        {"rotate 4", R"([{"op":"rotate","quarterTurns":4}])", false},
        {"rotate missing turns", R"([{"op":"rotate"}])", false},
        {"flips ignore other keys", R"([{"op":"flipHorizontal","x":"?"},{"op":"flipVertical","extra":[1]}])", true},
        {"unknown op", R"([{"op":"shear"}])", false},
        {"op not a string", R"([{"op":1}])", false},
        {"element not an object", R"([["crop"]])", false},
        {"bad last element refuses all",
         R"([{"op":"flipVertical"},{"op":"rotate","quarterTurns":1},{"op":"rotate","quarterTurns":0}])", false},
    };
    for (const Case& c : cases) {
        std::vector<SourceEdit> out(3);  // stale entries must not survive
        EXPECT_EQ(transformFromJson(json::parse(c.text), out), c.accepted) << c.name;
        // A refused list must leave out empty, even though it started with three entries.
        if (!c.accepted) { EXPECT_TRUE(out.empty()) << c.name; }
    }
}

TEST(SourceEditJson, ListLengthLimit) {
    json list = json::array();
    // 64 edits is the longest list accepted; the 65th makes the reader refuse it and clear the
    // output.
    for (int k = 0; k < 64; ++k) list.push_back({{"op", "flipHorizontal"}});
    std::vector<SourceEdit> out;
    EXPECT_TRUE(transformFromJson(list, out));
    EXPECT_EQ(out.size(), 64u);
    list.push_back({{"op", "flipHorizontal"}});
    EXPECT_FALSE(transformFromJson(list, out));
    EXPECT_TRUE(out.empty());
}

TEST(SourceEditJson, ReadRecordsStartFromDefaults) {
    std::vector<SourceEdit> out;
    ASSERT_TRUE(transformFromJson(json::parse(R"([{"op":"flipVertical"},{"op":"rotate","quarterTurns":2}])"), out));
    ASSERT_EQ(out.size(), 2u);
    SourceEdit expectFlip;
    expectFlip.op = SourceEditOp::FlipVertical;
    EXPECT_EQ(out[0], expectFlip);
    // Fields a record does not mention keep the defaults: quarterTurns 1 and the bicubic filter.
    EXPECT_EQ(out[0].quarterTurns, 1);
    EXPECT_EQ(out[0].filter, WarpFilter::Bicubic);
    EXPECT_EQ(out[1].quarterTurns, 2);
}

}  // namespace
