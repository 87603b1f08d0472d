/*
 * Covers converting ProcessingSettings to and from nlohmann::json, along with the JsonRead helpers
 * underneath. One table of inputs shows how reading truncates, clamps, defaults or skips odd
 * values without throwing. A second table fixes the exact json type_error messages for values of
 * the wrong type. Writing is checked for its full key set in sorted order and for how floats and
 * rule lists appear as text. Randomised records must survive write, read, write byte for byte.
 */
#include "core/settings_json.h"
#include "core/json_read.h"
#include "io/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using nlohmann::json;

namespace {

// Pairs a JSON text with a predicate that the settings read from it must satisfy.
struct ReadCase {
    const char* input;
    std::function<bool(const ProcessingSettings&)> holds;
};

TEST(SettingsJson, ReadingTable) {
    const ProcessingSettings d;
    auto same = [](const Vec3& v, float x, float y, float z) { return v.x == x && v.y == y && v.z == z; };
    // Integers are truncated toward zero and clamped: 2.9 reads as 2, -7.9 as -7, and 1e300
    // reaches the top of the range (32 for pixelSize, int32 max for wearSeed). A boolean reads as
    // 1. gamma 10 clamps to 3, but 1e39 becomes infinity as a float and ends as 1.0 instead.
    // whitePoint 0 is raised to 1/255, and unknown keys are ignored.
    const ReadCase cases[] = {
        {R"({})", [&](auto& s) { return s == d; }},
        {R"({"pixelSize": 2.9})", [](auto& s) { return s.pixelSize == 2; }},
        {R"({"pixelSize": true})", [](auto& s) { return s.pixelSize == 1; }},
        {R"({"pixelSize": 1e300})", [](auto& s) { return s.pixelSize == 32; }},
        {R"({"pixelSize": -1e300})", [](auto& s) { return s.pixelSize == 1; }},
        {R"({"wearSeed": 1e300})", [](auto& s) { return s.wearSeed == std::numeric_limits<int32_t>::max(); }},
        {R"({"wearSeed": 18446744073709551615})",
         [](auto& s) { return s.wearSeed == std::numeric_limits<int32_t>::max(); }},
        {R"({"wearSeed": -9223372036854775808})",
         [](auto& s) { return s.wearSeed == std::numeric_limits<int32_t>::min(); }},
        {R"({"wearSeed": -7.9})", [](auto& s) { return s.wearSeed == -7; }},
        {R"({"enabled": false})", [](auto& s) { return !s.enabled; }},
        {R"({"gamma": 10})", [](auto& s) { return s.gamma == 3.0f; }},
        {R"({"gamma": 1e39})", [](auto& s) { return s.gamma == 1.0f; }},
        {R"({"brightness": -1e39})", [](auto& s) { return s.brightness == 0.0f; }},
        {R"({"contrast": true})", [](auto& s) { return s.contrast == 1.0f; }},
        {R"({"whitePoint": 0})", [](auto& s) { return s.whitePoint == 1.0f / 255.0f; }},
        {R"({"tintColor": [0.5, 0.25]})", [&](auto& s) { return same(s.tintColor, 1, 1, 1); }},
        {R"({"tintColor": [0.5, 0.25, 2, 9]})", [&](auto& s) { return same(s.tintColor, 0.5f, 0.25f, 1); }},
        {R"({"tintColor": "red"})", [&](auto& s) { return same(s.tintColor, 1, 1, 1); }},
        {R"({"colorReplaceMore": {}})", [](auto& s) { return s.colorReplaceMoreCount == 0; }},
        {R"({"colorReplaceMore": [{},{},{},{},{},{},{},{},{"from": "bad"}]})",
         [](auto& s) { return s.colorReplaceMoreCount == 7; }},
        {R"({"colorReplaceMore": [1, {}, "x", {"to": [0, 0, 0]}]})",
         [&](auto& s) {
             // Only the two objects become rules. The number and the string are skipped, the empty
             // object takes from (0,0,0), to (1,1,1) and tolerance 0.1, and the last object keeps
             // its own to. The earlier rows show that a rule list is capped at 7 and a non-list
             // gives no rules. A tint list needs three entries: fewer leaves the default, extras
             // are dropped and 2 clamps to 1.
             const ColorReplaceRule& a = s.colorReplaceMore[0];
             const ColorReplaceRule& b = s.colorReplaceMore[1];
             return s.colorReplaceMoreCount == 2 && same(a.from, 0, 0, 0) && same(a.to, 1, 1, 1) &&
                    a.tolerance == 0.1f && same(b.from, 0, 0, 0) && same(b.to, 0, 0, 0) && b.tolerance == 0.1f;
         }},
        {R"({"unknownKey": "ignored", "limitColors": 300})", [](auto& s) { return s.limitColors == 256; }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.input);
        ProcessingSettings s;
        // Every row must read without throwing.
        ASSERT_NO_THROW(s = settingsFromJson(json::parse(c.input)));
        EXPECT_TRUE(c.holds(s));
    }
}

TEST(SettingsJson, TypeErrorsCarryTheLibraryMessage) {
    // Wrong-typed values are not coerced but raise the library's type_error 302. A top-level value
    // that is not an object raises 306 from value(). In the mixed row the message is pixelSize's,
    // so pixelSize is read before enabled and the read stops there.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"pixelSize": "8"})", "[json.exception.type_error.302] type must be number, but is string"},
        {R"({"enabled": 0})", "[json.exception.type_error.302] type must be boolean, but is number"},
        {R"({"gamma": null})", "[json.exception.type_error.302] type must be number, but is null"},
        {R"({"tintColor": [0.5, "x", 0]})", "[json.exception.type_error.302] type must be number, but is string"},
        {R"({"colorReplaceMore": [{"tolerance": []}]})",
         "[json.exception.type_error.302] type must be number, but is array"},
        // The first offending key in field order ends the read.
        {R"({"enabled": 1, "pixelSize": "x"})", "[json.exception.type_error.302] type must be number, but is string"},
        {R"([])", "[json.exception.type_error.306] cannot use value() with array"},
        {R"(4)", "[json.exception.type_error.306] cannot use value() with number"},
        {R"("s")", "[json.exception.type_error.306] cannot use value() with string"},
    };
    for (const auto& [input, message] : cases) {
        try {
            settingsFromJson(json::parse(input));
            ADD_FAILURE() << "no error for " << input;
        } catch (const json::type_error& e) {
            // The full message text is compared, so a rewrapped or reworded error fails.
            EXPECT_STREQ(e.what(), message) << input;
        }
    }
}

TEST(SettingsJson, WritingGivesEveryKeyInByteOrder) {
    const json out = settingsToJson(ProcessingSettings{});
    // The default record writes 65 keys and an empty rule list.
    EXPECT_EQ(out.size(), 65u);
    EXPECT_EQ(out["colorReplaceMore"], json::array());
    const char* const order[] = {
        "alphaThreshold", "artifactBanding", "artifactChannelBleed", "artifactNoise", "blackPoint", "blurRadius",
        "brightness", "colorMatch", "colorReplaceEnabled", "colorReplaceFrom", "colorReplaceMore", "colorReplaceTo",
        "colorReplaceTolerance", "contrast", "ditherHighlights", "ditherMode", "ditherPatternScale",
        "ditherSerpentine", "ditherShadows", "ditherStrength", "downscaleMethod", "enabled", "exposure", "gamma",
        "gridOffsetX", "gridOffsetY", "hueShift", "limitColors", "limitColorsEnabled", "linearAverage", "maskEnabled",
        "maskInvert", "maskSource", "maskThreshold", "outlineColor", "outlineDiagonals", "outlineMode",
        "outlineSelective", "outlineThreshold", "outlineWidth", "paletteEnabled", "paletteImpact", "pixelHeight",
        "pixelSize", "posterizeLevels", "preSharpen", "preserveAlpha", "removeSpecks", "saturation", "seamlessAxis",
        "seamlessMode", "seamlessWidth", "sizeMode", "smoothRadius", "targetHeight", "targetKeepAspect",
        "targetWidth", "tileSafe", "tintColor", "tintStrength", "wearEdgeWear", "wearGrime", "wearScale", "wearSeed",
        "whitePoint"};
    // The expected order is plain byte order of the key strings, so limitColors comes before
    // limitColorsEnabled and colorReplaceTo before colorReplaceTolerance.
    const std::string text = JsonText::write(out);
    size_t at = 0;
    for (const char* key : order) {
        // Matching the quotes and the colon keeps a key such as limitColors from matching inside
        // limitColorsEnabled.
        const size_t found = text.find("\"" + std::string(key) + "\":", at);
        ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
        // Searching on from the last hit makes each key appear after the one before it.
        at = found;
    }
    // 0.1f is widened to double and written with enough digits to read back, which gives
    // 0.10000000149011612.
    EXPECT_NE(text.find("\"colorReplaceTolerance\": 0.10000000149011612"), std::string::npos);

    ProcessingSettings rules;
    // Only the first colorReplaceMoreCount rules are written, so a count of 2 gives two entries.
    rules.colorReplaceMoreCount = 2;
    rules.colorReplaceMore[1] = {{0.25f, 0.5f, 0.75f}, {1, 0, 0}, 0.5f};
    const json array = settingsToJson(rules)["colorReplaceMore"];
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1], json::parse(R"({"from": [0.25, 0.5, 0.75], "to": [1.0, 0.0, 0.0], "tolerance": 0.5})"));
}

// A sanitised record with every field moved away from its default.
ProcessingSettings scrambled(unsigned seed) {
    // A fixed seed makes each scrambled record repeatable.
    std::mt19937 rng(seed);
    auto real = [&] { return std::uniform_real_distribution<float>(-3.0f, 3.0f)(rng); };
    // Whole numbers fall in -20..279, which crosses the edges of most integer ranges. wearSeed
    // instead takes any int32.
    auto whole = [&] { return int32_t(rng() % 300) - 20; };
    ProcessingSettings s;
    json j = settingsToJson(s);
    // Every key of the default record is overwritten according to its JSON type. The rule list is
    // left out here and filled directly below.
    for (auto& [key, value] : j.items()) {
        if (value.is_boolean()) value = bool(rng() & 1);
        if (value.is_number_integer()) value = key == "wearSeed" ? int32_t(rng()) : whole();
        if (value.is_number_float()) value = real();
        if (value.is_array() && key != "colorReplaceMore") value = json::array({real(), real(), real()});
    }
    // Reading clamps the random picks into range.
    s = settingsFromJson(j);
    s.colorReplaceMoreCount = int32_t(rng() % 8);
    for (auto& rule : s.colorReplaceMore) rule = {{real(), real(), real()}, {real(), real(), real()}, real()};
    // Sanitizing brings the directly set rules into range as well, since they bypassed reading.
    sanitizeSettings(s);
    return s;
}

TEST(SettingsJson, WriteReadWriteIsByteIdentical) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const ProcessingSettings original = scrambled(seed);
        const std::string first = JsonText::write(settingsToJson(original));
        const ProcessingSettings back = settingsFromJson(json::parse(first));
        EXPECT_TRUE(settingsEqual(back, original)) << seed;
        // A second write of the read-back record must match the first byte for byte.
        EXPECT_EQ(JsonText::write(settingsToJson(back)), first) << seed;
    }
}

TEST(JsonRead, ClampedConversions) {
    const float inf = std::numeric_limits<float>::infinity();
    const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
    // toInt32 truncates toward zero, clamps at both int32 ends (2147483647.9 and 2147483648.0 both
    // give max), maps NaN to 0 and booleans to 1 or 0, and clamps 64-bit values beyond int32.
    const std::pair<json, int32_t> ints[] = {
        {json(5), 5},       {json(-2.9), -2},     {json(2147483647.9), max}, {json(2147483648.0), max},
        {json(-2147483649.0), min}, {json(true), 1}, {json(false), 0}, {json(std::nan("")), 0},
        {json(uint64_t(3000000000u)), max},  {json(int64_t(-3000000000)), min},
    };
    for (const auto& [value, expected] : ints) EXPECT_EQ(JsonRead::toInt32(value), expected) << value.dump();
    // toFloat turns values beyond float range into infinities of the same sign and reads true as
    // 1.
    const std::pair<json, float> floats[] = {{json(1e39), inf}, {json(-1e39), -inf}, {json(true), 1.0f},
                                             {json(3), 3.0f},    {json(0.5), 0.5f}};
    for (const auto& [value, expected] : floats) EXPECT_EQ(JsonRead::toFloat(value), expected) << value.dump();

    const json object = json::parse(R"({"n": 7.5, "b": true, "s": "x"})");
    // intOr truncates 7.5 to 7 and uses the fallback for a missing key. A wrong type, or a
    // non-object, throws type_error rather than falling back.
    EXPECT_EQ(JsonRead::intOr(object, "n", 1), 7);
    EXPECT_EQ(JsonRead::intOr(object, "missing", -4), -4);
    EXPECT_EQ(JsonRead::floatOr(object, "missing", 0.25f), 0.25f);
    EXPECT_TRUE(JsonRead::boolOr(object, "b", false));
    EXPECT_THROW(JsonRead::intOr(object, "s", 0), json::type_error);
    EXPECT_THROW(JsonRead::boolOr(object, "n", false), json::type_error);
    EXPECT_THROW(JsonRead::intOr(json::array(), "n", 0), json::type_error);
}

}  // namespace
