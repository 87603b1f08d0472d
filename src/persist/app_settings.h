// The user's preferences as a record, and "settings.json" in the user-data
// folder as its file. Reading never fails: every key is optional, a value of
// the wrong type leaves its default, numbers are clamped to their ranges.
// Writing keeps every key of the file as read that this version does not
// write itself, so keys of other versions survive every save.
//
// The caller compares settings texts (appSettingsText) and writes the file
// with saveTextFile only when the text changed; the same record always gives
// the same bytes, and the text of a record loaded from such a file is that
// file's text again.
//
// User-interface thread only.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/export_options.h"
#include "platform/choice_table.h"

// The layout version the program writes; a file with another one gets an
// empty window layout and keeps its panel flags closed.
constexpr int currentLayoutVersion = 2;

// The sections of the settings window, in its order; UiPreferences::sections
// holds one flag each, at ChoiceTable::index(section).
enum class UiSection : int { Size = 0, Colors, Adjust, Outline, Effects, Advanced, Count };
constexpr size_t uiSectionCount = size_t(UiSection::Count);

// Preferences that AppState keeps a live copy of (copyUiPreferences).
struct UiPreferences {
    float scale = 0.0f;  // 0: automatic
    float orbitSensitivity = 1.0f;
    float panSpeed = 1.0f;
    std::array<bool, uiSectionCount> sections{true, true, false, false, false, false};
    std::vector<std::string> favoritePalettes;  // palette ids
    std::string language;                       // empty: none chosen
};

// The image view's background, and its table: the View menu's labels
// (English, translated where shown) and the words settings.json stores.
enum class PreviewBackground : int32_t { Dark = 0, Light = 1, Checker = 2 };
namespace PreviewBackgrounds {
std::span<const ChoiceTable::Choice<PreviewBackground>> all();
}

// The image view's options: the "preview" object.
struct PreviewOptions {
    bool splitView = true;
    bool pixelGrid = false;
    bool maskOverlay = false;
    bool tile = false;
    int tileCount = 2;  // 2..4
    bool fit = true;
    float zoom = 1.0f;  // 0.05..64
    PreviewBackground background = PreviewBackground::Dark;
};

struct AppSettings {
    // "window"
    int width = 1600;
    int height = 900;
    bool hasPosition = false;
    int x = 0;
    int y = 0;
    bool maximized = false;
    // "theme"
    int themeIndex = 0;
    std::string themeCustomFile;
    // "ui"
    int layoutVersion = 0;
    bool layoutIsPhone = false;
    bool liveReimport = true;
    bool histogram = false;  // "ui"."panels"
    bool budget = false;
    bool gifExport = false;
    UiPreferences uiPreferences;
    // "folders"
    std::string foldersLast;
    PreviewOptions preview;
    // "export": only the fields the file keeps (ExportOptionFields); the
    // others stay at their defaults.
    ExportOptions exportOptions;
    // Action name to binding text, for bindings that differ from the default.
    std::map<std::string, std::string> shortcuts;
    // The whole file as last read; null when no file was read.
    nlohmann::json document;
};

// The action names of the default shortcut table's 36 rows, in row order
// (an action bound by several rows appears once per row).
std::span<const char* const> shortcutRowActionNames();

AppSettings initAppSettings();

// The file at `path` (UTF-8) read and parsed; the defaults when it is
// missing, unreadable, above 16 MiB or not JSON. Reports nothing.
AppSettings loadAppSettings(const std::string& path);

AppSettings appSettingsFromJson(const nlohmann::json& document);
nlohmann::json appSettingsToJson(const AppSettings& settings);

// The file text of the record: appSettingsToJson written by JsonText.
std::string appSettingsText(const AppSettings& settings);

// "settings.json" in the user-data folder, as UTF-8.
std::string appSettingsPath();

// Assigns scale, speeds and section flags, then the favourites and the
// language unless both name the same record.
void copyUiPreferences(UiPreferences& target, const UiPreferences& source);

// The image view's background names. Any value without a name of its own
// gives the first name; parsing is exact and case-sensitive, and any other
// text gives the first value.
const char* previewBackgroundName(PreviewBackground background);
PreviewBackground parsePreviewBackground(std::string_view text);

// The member `name` when `object` is an object holding it as an object;
// otherwise one shared empty object, so a missing or malformed section reads
// as all defaults.
const nlohmann::json& jsonObjectMember(const nlohmann::json& object, const char* name);

// Stores the member `name` of `object` into `field` when it is present and
// converts; otherwise leaves `field` as it is. int and float take any number
// and booleans (true is 1); an int takes a fraction truncated toward zero and
// a number beyond its range as the nearest int; a float takes a number beyond
// its range as infinite. bool takes only a boolean, string only a string.
void readIfPresent(const nlohmann::json& object, const char* name, int& field);
void readIfPresent(const nlohmann::json& object, const char* name, float& field);
void readIfPresent(const nlohmann::json& object, const char* name, bool& field);
void readIfPresent(const nlohmann::json& object, const char* name, std::string& field);

// "favoritePalettes" of `object` into `list`, only when it is an array of
// strings throughout; otherwise `list` is left as it is.
void readFavoritePalettes(const nlohmann::json& object, std::vector<std::string>& list);
