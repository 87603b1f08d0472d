/*
 * Tests how application settings are read from JSON, written back as text and loaded from disk.
 * Most cases are tables that pair a JSON document with an accessor for one AppSettings field,
 * built through appSettingsFromJson, and compare the result with the expected value. Wrong types,
 * out-of-range numbers and unknown words either clamp or fall back to defaults. Other tests cover
 * the helper readers, the enumeration word tables, the exact default text, unknown keys kept
 * through a write, and write-then-read reaching a stable text. File loading uses a temporary
 * folder and must fall back to defaults without logging anything.
 */
#include "persist/app_settings.h"
#include "io/export_names.h"
#include "io/json_parse.h"
#include "io/safe_file.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using json = nlohmann::json;
using TestSupport::LogCapture;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// A parse failure is reported as a test failure naming the text, but the document is returned
// regardless, so the case goes on and fails on its own check.
json parsed(const std::string& text) {
    json document;
    EXPECT_TRUE(JsonParse::parse(text, document)) << text;
    return document;
}

// Parses and converts in one step, so each read case needs only its JSON string.
AppSettings read(const std::string& text) { return appSettingsFromJson(parsed(text)); }

// One read rule: a document, the field it lands in, the value read.
template <typename T>
struct ReadCase {
    // Raw JSON text that is parsed from scratch for this case alone.
    const char* document;
    // A plain function pointer, so every case of one value type fits in one vector whatever field
    // it checks.
    T (*field)(const AppSettings&);
    T expected;
};

template <typename T>
void runReadCases(const std::vector<ReadCase<T>>& cases) {
    // The document is streamed into the failure message, so a failing row can be found among many
    // similar ones.
    for (const ReadCase<T>& c : cases) EXPECT_EQ(c.field(read(c.document)), c.expected) << c.document;
}

int width(const AppSettings& s) { return s.width; }
int height(const AppSettings& s) { return s.height; }
int posX(const AppSettings& s) { return s.x; }
int themeIndex(const AppSettings& s) { return s.themeIndex; }
int layoutVersion(const AppSettings& s) { return s.layoutVersion; }
int tileCount(const AppSettings& s) { return s.preview.tileCount; }
// Enumerations are compared as int, so their cases can share the int table with plain numbers.
int background(const AppSettings& s) { return int(s.preview.background); }
int exportScale(const AppSettings& s) { return s.exportOptions.scale; }
int exportProfile(const AppSettings& s) { return int(s.exportOptions.profile); }
int exportFormat(const AppSettings& s) { return int(s.exportOptions.format); }
int paletteFile(const AppSettings& s) { return int(s.exportOptions.paletteFile); }
int atlasPadding(const AppSettings& s) { return s.exportOptions.atlasPadding; }
int atlasExtrude(const AppSettings& s) { return s.exportOptions.atlasExtrude; }

float uiScale(const AppSettings& s) { return s.uiPreferences.scale; }
float orbit(const AppSettings& s) { return s.uiPreferences.orbitSensitivity; }
float panSpeed(const AppSettings& s) { return s.uiPreferences.panSpeed; }
float zoom(const AppSettings& s) { return s.preview.zoom; }

bool maximized(const AppSettings& s) { return s.maximized; }
bool hasPosition(const AppSettings& s) { return s.hasPosition; }
bool liveReimport(const AppSettings& s) { return s.liveReimport; }
// anyPanel and allPanels fold the three panel flags into one bool, so a case can show whether the
// panels were dropped or kept as a group.
bool anyPanel(const AppSettings& s) { return s.histogram || s.budget || s.gifExport; }
bool allPanels(const AppSettings& s) { return s.histogram && s.budget && s.gifExport; }
bool sizeNative(const AppSettings& s) { return s.exportOptions.size == ExportSize::Native; }
bool splitView(const AppSettings& s) { return s.preview.splitView; }
bool fit(const AppSettings& s) { return s.preview.fit; }
// The sections array is indexed through ChoiceTable::index, so these accessors follow the
// enumeration order instead of fixed positions.
bool sectionAdjust(const AppSettings& s) { return s.uiPreferences.sections[ChoiceTable::index(UiSection::Adjust)]; }
bool sectionSize(const AppSettings& s) { return s.uiPreferences.sections[ChoiceTable::index(UiSection::Size)]; }

std::string customFile(const AppSettings& s) { return s.themeCustomFile; }
std::string language(const AppSettings& s) { return s.uiPreferences.language; }
std::string foldersLast(const AppSettings& s) { return s.foldersLast; }
std::string nameTemplate(const AppSettings& s) { return s.exportOptions.nameTemplate; }
std::string favorites(const AppSettings& s) {
    // Each id is followed by ';', so an empty list gives "" and {"a", "b"} gives "a;b;", and a
    // dropped list cannot be confused with a list of one empty id.
    std::string joined;
    for (const std::string& id : s.uiPreferences.favoritePalettes) joined += id + ";";
    return joined;
}
std::string shortcuts(const AppSettings& s) {
    std::string joined;
    // Pairs are joined as action=binding; in the map's own iteration order, so the expected
    // strings depend on that order.
    for (const auto& [action, binding] : s.shortcuts) joined += action + "=" + binding + ";";
    return joined;
}

// The text written for a record with every default and no file behind it.
const char* const defaultText = R"({
  "export": {
    "atlasExtrude": 0,
    "atlasPadding": 1,
    "format": "png",
    "nameTemplate": "",
    "paletteFile": "none",
    "profile": "custom",
    "scale": 1,
    "size": "native"
  },
  "folders": {
    "last": ""
  },
  "preview": {
    "background": "dark",
    "fit": true,
    "maskOverlay": false,
    "pixelGrid": false,
    "splitView": true,
    "tile": false,
    "tileCount": 2,
    "zoom": 1.0
  },
  "shortcuts": {},
  "theme": {
    "customFile": "",
    "index": 0
  },
  "ui": {
    "favoritePalettes": [],
    "language": "",
    "layoutIsPhone": false,
    "layoutVersion": 0,
    "liveReimport": true,
    "orbitSensitivity": 1.0,
    "panSpeed": 1.0,
    "panels": {
      "budget": false,
      "gifExport": false,
      "histogram": false
    },
    "scale": 0.0,
    "sections": {
      "adjust": false,
      "advanced": false,
      "colors": true,
      "effects": false,
      "outline": false,
      "size": true
    }
  },
  "version": 1,
  "window": {
    "hasPosition": false,
    "height": 900,
    "maximized": false,
    "width": 1600,
    "x": 0,
    "y": 0
  }
})";

// Reads that fail a rule keep the default, and the other members of the same object are still
// read: in {"width": 100, "height": 700} the width falls back to 1600 while the height becomes
// 700.
TEST(AppSettings, IntReadRules) {
    // Width is accepted from 400 through 32768 and height from 300, and values outside that keep
    // the default. Fractions truncate toward zero (800.9 gives 800, -7.9 gives -7), x saturates at
    // the int limits, and strings, booleans and non-object sections are ignored. tileCount clamps
    // to 2..4, atlas padding to 0..16, extrude to 0..8, and a negative theme index reads as 0.
    // Export scale keeps 4 and 8 but turns 3 and 0 into 1. Words match exactly and
    // case-sensitively.
    runReadCases<int>({
        {R"({})", width, 1600},
        {R"({"window": {"width": 100, "height": 700}})", width, 1600},
        {R"({"window": {"width": 100, "height": 700}})", height, 700},
        {R"({"window": {"width": 32768}})", width, 32768},
        {R"({"window": {"width": 32769}})", width, 1600},
        {R"({"window": {"width": 400}})", width, 400},
        {R"({"window": {"width": 399}})", width, 1600},
        {R"({"window": {"height": 299}})", height, 900},
        {R"({"window": {"height": 300}})", height, 300},
        {R"({"window": {"height": 32769}})", height, 900},
        {R"({"window": {"width": "800"}})", width, 1600},
        {R"({"window": {"width": 800.9}})", width, 800},
        {R"({"window": {"width": true}})", width, 1600},
        {R"({"window": {"x": -50}})", posX, -50},
        {R"({"window": {"x": -7.9}})", posX, -7},
        {R"({"window": {"x": 1e300}})", posX, std::numeric_limits<int>::max()},
        {R"({"window": {"x": -1e300}})", posX, std::numeric_limits<int>::min()},
        {R"({"window": {"x": 18446744073709551615}})", posX, std::numeric_limits<int>::max()},
        {R"({"window": [1, 2]})", width, 1600},
        {R"({"window": "wide"})", width, 1600},
        {R"({"theme": {"index": -3}})", themeIndex, 0},
        {R"({"theme": {"index": 5}})", themeIndex, 5},
        {R"({"ui": {"layoutVersion": 7}})", layoutVersion, 7},
        {R"({"preview": {"tileCount": 9}})", tileCount, 4},
        {R"({"preview": {"tileCount": 1}})", tileCount, 2},
        {R"({"preview": {"tileCount": 3}})", tileCount, 3},
        {R"({"preview": {"tileCount": 1e300}})", tileCount, 4},
        {R"({"preview": {"background": "light"}})", background, int(PreviewBackground::Light)},
        {R"({"preview": {"background": "checker"}})", background, int(PreviewBackground::Checker)},
        {R"({"preview": {"background": "Light"}})", background, int(PreviewBackground::Dark)},
        {R"({"preview": {"background": 1}})", background, int(PreviewBackground::Dark)},
        {R"({"export": {"scale": 3}})", exportScale, 1},
        {R"({"export": {"scale": 8}})", exportScale, 8},
        {R"({"export": {"scale": 4}})", exportScale, 4},
        {R"({"export": {"scale": 0}})", exportScale, 1},
        {R"({"export": {"profile": "godot"}})", exportProfile, 2},
        {R"({"export": {"profile": "blender"}})", exportProfile, 4},
        {R"({"export": {"profile": "Unity"}})", exportProfile, 0},
        {R"({"export": {"profile": 1}})", exportProfile, 0},
        {R"({"export": {"format": "indexed-png"}})", exportFormat, 1},
        {R"({"export": {"format": "aseprite"}})", exportFormat, 3},
        {R"({"export": {"format": "TIM"}})", exportFormat, 0},
        {R"({"export": {"paletteFile": "pal"}})", paletteFile, 3},
        {R"({"export": {"paletteFile": "gpl "}})", paletteFile, 0},
        {R"({"export": {"atlasPadding": 17, "atlasExtrude": 9}})", atlasPadding, 16},
        {R"({"export": {"atlasPadding": 17, "atlasExtrude": 9}})", atlasExtrude, 8},
        {R"({"export": {"atlasPadding": -1, "atlasExtrude": -1}})", atlasPadding, 0},
        {R"({"export": {"atlasPadding": -1, "atlasExtrude": -1}})", atlasExtrude, 0},
    });
}

// A ui scale of 0 or below stays 0, and positive values clamp to 0.75..3. A number too large for
// float (1e300) keeps the default instead of clamping, and true reads as 1 while the string "2" is
// ignored. Orbit sensitivity clamps to 0.1..4, pan speed has a lower bound of 0.1 and zoom clamps
// to 0.05..64. Each of these keeps 1.0 for a non-finite value.
TEST(AppSettings, FloatReadRules) {
    runReadCases<float>({
        {R"({})", uiScale, 0.0f},
        {R"({"ui": {"scale": 0}})", uiScale, 0.0f},
        {R"({"ui": {"scale": -1}})", uiScale, 0.0f},
        {R"({"ui": {"scale": 0.5}})", uiScale, 0.75f},
        {R"({"ui": {"scale": 5}})", uiScale, 3.0f},
        {R"({"ui": {"scale": 1.25}})", uiScale, 1.25f},
        {R"({"ui": {"scale": 1e300}})", uiScale, 0.0f},
        {R"({"ui": {"scale": true}})", uiScale, 1.0f},
        {R"({"ui": {"scale": "2"}})", uiScale, 0.0f},
        {R"({"ui": {"orbitSensitivity": 0}})", orbit, 0.1f},
        {R"({"ui": {"orbitSensitivity": -2}})", orbit, 0.1f},
        {R"({"ui": {"orbitSensitivity": 10}})", orbit, 4.0f},
        {R"({"ui": {"orbitSensitivity": 1e300}})", orbit, 1.0f},
        {R"({"ui": {"orbitSensitivity": -1e300}})", orbit, 1.0f},
        {R"({"ui": {"panSpeed": 0.05}})", panSpeed, 0.1f},
        {R"({"ui": {"panSpeed": 2.5}})", panSpeed, 2.5f},
        {R"({"ui": {"panSpeed": 1e300}})", panSpeed, 1.0f},
        {R"({"preview": {"zoom": 0}})", zoom, 0.05f},
        {R"({"preview": {"zoom": 100}})", zoom, 64.0f},
        {R"({"preview": {"zoom": 1e300}})", zoom, 1.0f},
        {R"({"preview": {"zoom": 2.5}})", zoom, 2.5f},
    });
}

// Only JSON true and false set a flag, so 1, 0 and "true" leave the default. The panels are read
// only when layoutVersion is at least 2, and 2.7 counts as 2 by truncation, while version 1 or no
// version gives all three as false. A sections array leaves the defaults. Any string for export
// size other than exactly "native" picks a non-native size, but a number leaves the default.
TEST(AppSettings, BoolReadRules) {
    runReadCases<bool>({
        {R"({"window": {"maximized": 1}})", maximized, false},
        {R"({"window": {"maximized": true}})", maximized, true},
        {R"({"window": {"hasPosition": "true"}})", hasPosition, false},
        {R"({"ui": {"liveReimport": false}})", liveReimport, false},
        {R"({"ui": {"liveReimport": 0}})", liveReimport, true},
        {R"({"ui": {"layoutVersion": 1, "panels": {"histogram": true, "budget": true, "gifExport": true}}})",
         anyPanel, false},
        {R"({"ui": {"panels": {"histogram": true, "budget": true, "gifExport": true}}})", anyPanel, false},
        {R"({"ui": {"layoutVersion": 2, "panels": {"histogram": true, "budget": true, "gifExport": true}}})",
         allPanels, true},
        {R"({"ui": {"layoutVersion": 2.7, "panels": {"histogram": true, "budget": true, "gifExport": true}}})",
         allPanels, true},
        {R"({"ui": {"sections": {"adjust": true, "size": false}}})", sectionAdjust, true},
        {R"({"ui": {"sections": {"adjust": true, "size": false}}})", sectionSize, false},
        {R"({"ui": {"sections": [true]}})", sectionSize, true},
        {R"({"preview": {"splitView": false, "fit": false}})", splitView, false},
        {R"({"preview": {"splitView": false, "fit": false}})", fit, false},
        {R"({"export": {"size": "native"}})", sizeNative, true},
        {R"({"export": {"size": "Native"}})", sizeNative, false},
        {R"({"export": {"size": "anything"}})", sizeNative, false},
        {R"({"export": {"size": "native "}})", sizeNative, false},
        {R"({"export": {"size": 1}})", sizeNative, true},
    });
}

// Strings are kept only when the JSON value is a string. A name template is passed through
// ExportNames::cleanNameTemplate. A palette list with any non-string element is dropped as a
// whole. Shortcuts keep each string binding, unknown action names included, and drop non-string
// ones one at a time.
TEST(AppSettings, TextReadRules) {
    runReadCases<std::string>({
        {R"({"theme": {"customFile": "mine.json"}})", customFile, "mine.json"},
        {R"({"theme": {"customFile": 5}})", customFile, ""},
        {R"({"ui": {"language": "de"}})", language, "de"},
        {R"({"folders": {"last": "/home/u/pictures"}})", foldersLast, "/home/u/pictures"},
        {R"({"folders": "/home"})", foldersLast, ""},
        {R"({"export": {"nameTemplate": "{model}_{map}"}})", nameTemplate, "{model}_{map}"},
        {R"({"export": {"nameTemplate": "a\tb"}})", nameTemplate, ExportNames::cleanNameTemplate("a\tb")},
        {R"({"ui": {"favoritePalettes": ["a", "b"]}})", favorites, "a;b;"},
        {R"({"ui": {"favoritePalettes": ["a", 1]}})", favorites, ""},
        {R"({"ui": {"favoritePalettes": "a"}})", favorites, ""},
        {R"({"shortcuts": {"Undo": "Ctrl+Z", "Zoom in": 5}})", shortcuts, "Undo=Ctrl+Z;"},
        {R"({"shortcuts": {"Not an action": "Ctrl+K"}})", shortcuts, "Not an action=Ctrl+K;"},
        {R"({"shortcuts": ["Undo"]})", shortcuts, ""},
    });
}

// readIfPresent changes its target only when the member's JSON type fits. Numbers and booleans
// both convert to int and float, with truncation and saturation for int, but only a JSON boolean
// sets a bool and only a string sets a string.
TEST(AppSettings, ReadIfPresentConversions) {
    struct Case {
        const char* value;
        int asInt;    // from 7
        float asFloat;  // from 7
        bool asBool;  // from false
        std::string asString;  // from "old"
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A worked row: 1e300 saturates to the int maximum but becomes infinity as float, because that
    // conversion is direct and does not clamp.
    const Case cases[] = {
        {"800.9", 800, 800.9f, false, "old"},
        {"-2.7", -2, -2.7f, false, "old"},
        {"true", 1, 1.0f, true, "old"},
        {"false", 0, 0.0f, false, "old"},
        {"1", 1, 1.0f, false, "old"},
        {"\"5\"", 7, 7.0f, false, "5"},
        {"null", 7, 7.0f, false, "old"},
        {"[1]", 7, 7.0f, false, "old"},
        {"1e300", std::numeric_limits<int>::max(), inf, false, "old"},
        {"-1e300", std::numeric_limits<int>::min(), -inf, false, "old"},
    };
    for (const Case& c : cases) {
        // Wraps each value as the member "k" of a one-member object.
        const json object = parsed(std::string("{\"k\": ") + c.value + "}");
        // The targets are reset to known values on every pass, so a skipped read shows up as that
        // value.
        int i = 7;
        float f = 7.0f;
        bool b = false;
        std::string s = "old";
        readIfPresent(object, "k", i);
        readIfPresent(object, "k", f);
        readIfPresent(object, "k", b);
        readIfPresent(object, "k", s);
        EXPECT_EQ(i, c.asInt) << c.value;
        EXPECT_EQ(f, c.asFloat) << c.value;
        EXPECT_EQ(b, c.asBool) << c.value;
        EXPECT_EQ(s, c.asString) << c.value;
    }
    // Absent member, or no object at all: nothing changes.
    int untouched = 7;
    readIfPresent(parsed(R"({"other": 1})"), "k", untouched);
    // An array holding an object with "k" does not count, because only the top-level value is
    // searched, and only when it is an object.
    readIfPresent(parsed(R"([{"k": 1}])"), "k", untouched);
    EXPECT_EQ(untouched, 7);
}

// When the member is missing or not an object, or the document itself is not an object,
// jsonObjectMember returns a reference to one shared empty object. The address checks show that it
// is not a new temporary each time, and that a present object member is a reference into the
// caller's document.
TEST(AppSettings, ObjectMemberFallsBackToOneSharedEmptyObject) {
    const json& missing = jsonObjectMember(parsed(R"({})"), "ui");
    EXPECT_TRUE(missing.is_object());
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(&jsonObjectMember(parsed(R"({"ui": 5})"), "ui"), &missing);
    EXPECT_EQ(&jsonObjectMember(parsed(R"([1])"), "ui"), &missing);
    const json document = parsed(R"({"ui": {"a": 1}})");
    EXPECT_EQ(&jsonObjectMember(document, "ui"), &document["ui"]);
}

TEST(AppSettings, NamesOfEnumerations) {
    struct Case {
        int value;
        const char* format;
        const char* paletteFile;
        const char* background;
    };
    // The values -1 and 4 fall outside every table and read as the first row. Background 3 also
    // gives "dark", because only three backgrounds exist.
    const Case cases[] = {
        {-1, "png", "none", "dark"},    {0, "png", "none", "dark"},      {1, "indexed-png", "gpl", "light"},
        {2, "tim", "hex", "checker"},   {3, "aseprite", "pal", "dark"},  {4, "png", "none", "dark"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ExportFormats::row(ExportFormat(c.value)).word, c.format) << c.value;
        EXPECT_STREQ(PaletteFileKinds::row(PaletteFileKind(c.value)).word, c.paletteFile) << c.value;
        EXPECT_STREQ(previewBackgroundName(PreviewBackground(c.value)), c.background) << c.value;
        // The reverse lookup is checked only inside 0..3, because the out-of-range rows repeat the
        // first word and would not map back.
        if (c.value >= 0 && c.value <= 3) {
            EXPECT_EQ(ExportFormats::fromWord(c.format), ExportFormat(c.value));
            EXPECT_EQ(PaletteFileKinds::fromWord(c.paletteFile), PaletteFileKind(c.value));
        }
    }
    // fromWord gives an empty result for a case-changed word or an empty word.
    EXPECT_FALSE(ExportFormats::fromWord("Png"));
    EXPECT_FALSE(PaletteFileKinds::fromWord(""));
}

TEST(AppSettings, DefaultsWriteTheGoldenText) {
    // The golden text shows the exact layout: keys sorted, two-space indentation, floats written
    // with a decimal point, and no trailing newline.
    EXPECT_EQ(appSettingsText(initAppSettings()), defaultText);
    // A top-level array reads as the defaults and merges nothing into the text.
    EXPECT_EQ(appSettingsText(read(R"([{"window": {"width": 999, "extra": 1}}])")), defaultText);
    // A bare number at the top level also reads as the defaults.
    EXPECT_EQ(appSettingsText(read("42")), defaultText);
}

// Checks how values are spelled when written, including enumeration values that have no row.
TEST(AppSettings, WriteForm) {
    AppSettings s = initAppSettings();
    s.preview.zoom = 0.1f;
    s.uiPreferences.scale = 0.75f;
    s.uiPreferences.language = "d\xC0" "e";
    s.exportOptions.profile = EngineLayoutId::Unreal;
    s.exportOptions.size = ExportSize::Source;
    s.exportOptions.format = ExportFormat(9);
    s.preview.background = PreviewBackground::Checker;
    s.layoutVersion = 1;
    s.budget = true;
    const std::string text = appSettingsText(s);
    // A float is written with its full double expansion rather than the shortest form, so 0.1f
    // shows as 0.10000000149011612.
    EXPECT_NE(text.find("\"zoom\": 0.10000000149011612"), std::string::npos) << text;
    EXPECT_NE(text.find("\"scale\": 0.75"), std::string::npos);
    // The raw byte in the language is not written as it is; the text holds the sequence checked
    // here in its place.
    EXPECT_NE(text.find("\"language\": \"d\xEF\xBF\xBD" "e\""), std::string::npos);
    EXPECT_NE(text.find("\"profile\": \"unreal\""), std::string::npos);
    EXPECT_NE(text.find("\"size\": \"source\""), std::string::npos);
    // Format 9 has no row, so it is written as the first row's word.
    EXPECT_NE(text.find("\"format\": \"png\""), std::string::npos);
    EXPECT_NE(text.find("\"background\": \"checker\""), std::string::npos);
    // Panels are written whatever the layout version holds.
    EXPECT_NE(text.find("\"budget\": true"), std::string::npos);
    // The text must end at the closing brace, with no newline after it.
    EXPECT_EQ(text.back(), '}');
}

// The read document is kept inside AppSettings, and appSettingsToJson writes the current values
// over it. So unknown top-level, nested and panel keys come back, edited known values win, and
// version is written as 1 even when the source said 7.
TEST(AppSettings, UnknownKeysSurviveNextToCurrentValues) {
    AppSettings s = read(R"({"future": {"a": [1, 2]}, "window": {"width": 800, "snap": "left"},
                             "ui": {"panels": {"timeline": true}}, "version": 7})");
    s.width = 1000;
    const json written = appSettingsToJson(s);
    EXPECT_EQ(written["future"], parsed(R"({"a": [1, 2]})"));
    EXPECT_EQ(written["window"]["snap"], "left");
    EXPECT_EQ(written["window"]["width"], 1000);
    EXPECT_EQ(written["ui"]["panels"]["timeline"], true);
    EXPECT_EQ(written["version"], 1);
}

// The shortcuts object is rebuilt from the map alone and not merged with the read document. A
// binding erased from the map does not reappear, the non-string "Zoom in" stays dropped, and the
// unknown "Old action" is kept.
TEST(AppSettings, ResetShortcutsLeaveTheFile) {
    AppSettings s = read(R"({"shortcuts": {"Undo": "Ctrl+U", "Redo": "Ctrl+R", "Zoom in": 5,
                                           "Old action": "Ctrl+O"}})");
    s.shortcuts.erase("Undo");  // the user reset Undo to its default
    const json written = appSettingsToJson(s)["shortcuts"];
    EXPECT_EQ(written, parsed(R"({"Redo": "Ctrl+R", "Old action": "Ctrl+O"})"));
}

TEST(AppSettings, ShortcutRowsAreTheDefaultTable) {
    // The table has 36 rows from "Open" to "Focus view", and "Zoom in" fills three of them, so one
    // action can own several rows.
    const auto rows = shortcutRowActionNames();
    ASSERT_EQ(rows.size(), 36u);
    EXPECT_STREQ(rows.front(), "Open");
    EXPECT_STREQ(rows.back(), "Focus view");
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const char* n) { return std::string(n) == "Zoom in"; }), 3);
}

TEST(AppSettings, WrittenTextReadsBackToTheSameText) {
    AppSettings edited = initAppSettings();
    edited.width = 1234;
    edited.hasPosition = true;
    edited.x = -20;
    // Setting the current layout version lets gifExport survive the read, since panels from older
    // versions are dropped.
    edited.layoutVersion = currentLayoutVersion;
    edited.gifExport = true;
    edited.uiPreferences.scale = 1.1f;
    edited.uiPreferences.panSpeed = 0.3f;
    // The non-ASCII bytes in these strings must come through writing and reading unchanged.
    edited.uiPreferences.favoritePalettes = {"pico-8", "user:\xE2\x82\xAC"};
    edited.uiPreferences.sections[ChoiceTable::index(UiSection::Effects)] = true;
    edited.uiPreferences.language = "pt-BR";
    edited.preview.zoom = 0.1f;
    edited.preview.tileCount = 3;
    edited.exportOptions.format = ExportFormat::Tim;
    edited.exportOptions.nameTemplate = "{name}_\xC3\xA9";
    edited.shortcuts = {{"Undo", "Ctrl+U"}, {"Old action", "Ctrl+O"}};

    // Sources range from the defaults and an edited record to a document full of values that are
    // clamped or dropped, and a top-level array.
    const std::string sources[] = {
        appSettingsText(initAppSettings()),
        appSettingsText(edited),
        // Values the reader clamps or drops, and keys it does not know.
        R"({"window": {"width": 5, "x": 3.5, "extra": null}, "ui": {"scale": 0.1, "language": "\u00e9",
            "favoritePalettes": [1], "layoutVersion": 1, "panels": {"budget": true}},
            "preview": {"zoom": 1e300, "background": "Checker"}, "export": {"profile": "Unity",
            "nameTemplate": "a\u0001b"}, "shortcuts": {"Undo": 3, "Odd": "X"}, "more": [1, {"k": 2}]})",
        "[1, 2]",
    };
    TempFolder folder;
    const std::string path = (folder / "settings.json").string();
    // For each source, loading twice must give the same text, and loading that text again must
    // give it back unchanged, so one pass reaches a stable form.
    for (const std::string& source : sources) {
        // The same path is overwritten on each pass, so every load sees only the current source.
        writeBytes(path, source);
        const std::string first = appSettingsText(loadAppSettings(path));
        EXPECT_EQ(appSettingsText(loadAppSettings(path)), first) << "two saves differ";
        writeBytes(path, first);
        EXPECT_EQ(appSettingsText(loadAppSettings(path)), first) << source;
    }
}

TEST(AppSettings, LoadFallsBackToDefaultsSilently) {
    TempFolder folder;
    writeBytes(folder / "not-json.json", "{\"window\": ");
    // Two bytes of object plus maxReadFileSize - 1 spaces make a file one byte over the limit,
    // which must be refused even though it would parse.
    writeBytes(folder / "huge.json", "{}" + std::string(size_t(maxReadFileSize) - 1, ' '));
    writeBytes(folder / "array.json", "[]");
    const std::string names[] = {"missing.json", "not-json.json", "huge.json", "array.json"};
    // The capture is created before the loads, so any line they log would show up in the check
    // below.
    LogCapture log;
    for (const std::string& name : names) {
        const AppSettings s = loadAppSettings((folder / name).string());
        EXPECT_EQ(appSettingsText(s), defaultText) << name;
    }
    EXPECT_TRUE(log.lines().empty());
    // Only a parsed file is remembered as the document to merge.
    EXPECT_TRUE(loadAppSettings((folder / "not-json.json").string()).document.is_null());
    EXPECT_TRUE(loadAppSettings((folder / "array.json").string()).document.is_array());
}

// Each preference field must reach the target, including the sections array and the palette list.
TEST(AppSettings, CopyUiPreferences) {
    UiPreferences source;
    source.scale = 1.5f;
    source.orbitSensitivity = 2.0f;
    source.panSpeed = 0.5f;
    source.sections = {false, false, true, true, true, true};
    source.favoritePalettes = {"a", "b"};
    source.language = "fr";
    UiPreferences target;
    copyUiPreferences(target, source);
    EXPECT_EQ(target.scale, 1.5f);
    EXPECT_EQ(target.orbitSensitivity, 2.0f);
    EXPECT_EQ(target.panSpeed, 0.5f);
    EXPECT_EQ(target.sections, source.sections);
    EXPECT_EQ(target.favoritePalettes, source.favoritePalettes);
    EXPECT_EQ(target.language, "fr");

    // Copying a record onto itself must leave its list and language unchanged, so
    // copyUiPreferences cannot clear the target before reading the source.
    copyUiPreferences(source, source);
    EXPECT_EQ(source.favoritePalettes, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(source.language, "fr");
}

}  // namespace
