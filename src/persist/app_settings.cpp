/*
 * Maps the settings record to and from a JSON document. appSettingsFromJson reads each section
 * through jsonObjectMember and the readIfPresent overloads, which leave a field alone when its key
 * is missing or of another kind, and then brings the values into their ranges. appSettingsToJson
 * builds every key it knows and merges the document last read back in. It then drops the shortcut
 * bindings the record no longer holds. Both directions share the shortcut row table, the section
 * keys and the background table, so a key is spelled the same on read and write. loadAppSettings
 * falls back to the defaults on any read or parse failure.
 */
#include "persist/app_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "io/app_paths.h"
#include "io/export_option_fields.h"
#include "io/json_list_store.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"

using json = nlohmann::json;

namespace {

// One entry per row of the default shortcut table, in row order; an action with several default
// keys repeats, as "Redo" and "Zoom in" do.
constexpr const char* shortcutRows[] = {
    "Open", "Save Project", "Save Project As", "Export PNG", "Export All", "Undo", "Redo", "Redo", "Reload",
    "Full Screen", "Quit", "Shortcuts", "Search settings", "Fit", "Zoom 100%", "Zoom 200%", "Zoom 300%",
    "Zoom 400%", "Zoom in", "Zoom in", "Zoom in", "Zoom out", "Zoom out", "Compare", "Grid", "Tile",
    "Pixel size down", "Pixel size up", "Previous palette", "Next palette", "Palette on or off", "Paste Image",
    "Copy Image", "Frame the model, over the 3D view", "Auto-rotate, over the 3D view", "Focus view",
};
// Adding or removing a row without changing this count stops the build, keeping the span's length
// at the 36 the header states.
static_assert(std::size(shortcutRows) == 36);

// The JSON key of each settings-window section, in UiSection order so that index i matches
// UiPreferences::sections[i]; reading and writing both walk it.
constexpr const char* sectionKeys[uiSectionCount] = {"size", "colors", "adjust", "outline", "effects", "advanced"};
// Each row pairs a background with its View-menu label and the word stored in settings.json; row
// 0, Dark, is the fallback for unknown values and words.
constexpr ChoiceTable::Choice<PreviewBackground> backgroundRows[] = {
    {PreviewBackground::Dark, "Dark gray", "dark"},
    {PreviewBackground::Light, "Light gray", "light"},
    {PreviewBackground::Checker, "Checker", "checker"},
};
// The rows must follow the enum's numbers (Dark 0, Light 1, Checker 2); a reordering fails the
// build here.
static_assert(ChoiceTable::inNumberOrder(backgroundRows), "backgrounds out of number order");

// A number (or boolean) as a double; false for every other kind of value.
bool numberOf(const json& value, double& out) {
    // Booleans count as numbers so that an int or float field takes true as 1 and false as 0.
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1.0 : 0.0;
        return true;
    }
    if (!value.is_number()) return false;
    out = value.get<double>();
    return true;
}

// Null when `object` is not an object or lacks `name`, so callers can pass any JSON value without
// checking its kind first.
const json* presentMember(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// One boolean per section under its sectionKeys word, e.g. {"size": true, "colors": true,
// "adjust": false, ...} for the defaults.
json uiPreferencesSectionFlags(const UiPreferences& prefs) {
    json sections = json::object();
    for (size_t i = 0; i < uiSectionCount; ++i) sections[sectionKeys[i]] = prefs.sections[i];
    return sections;
}

// Floats go into the document as the double of the float, so the text shows
// the float's exact value and reads back to the same float.
json floatValue(float value) { return json(double(value)); }

}  // namespace

// The span covers the whole table with its repeats: 36 entries.
std::span<const char* const> shortcutRowActionNames() { return shortcutRows; }

AppSettings initAppSettings() { return AppSettings{}; }

const json& jsonObjectMember(const json& object, const char* name) {
    // The static empty object outlives every call, so the reference returned for a missing or
    // non-object section stays valid and can be passed on, as in jsonObjectMember(ui, "panels").
    static const json empty = json::object();
    const json* member = presentMember(object, name);
    return member && member->is_object() ? *member : empty;
}

void readIfPresent(const json& object, const char* name, int& field) {
    const json* member = presentMember(object, name);
    if (!member) return;
    double value = 0.0;
    // NaN leaves the field unchanged; infinities pass on and saturate below, e.g. 1e12 gives
    // INT_MAX.
    if (!numberOf(*member, value) || std::isnan(value)) return;
    // Truncation toward zero happens before the range checks: 2.9 gives 2, -2.9 gives -2.
    value = std::trunc(value);
    // Converting a double beyond int's range is undefined; saturate instead.
    if (value >= double(std::numeric_limits<int>::max()))
        field = std::numeric_limits<int>::max();
    else if (value <= double(std::numeric_limits<int>::min()))
        field = std::numeric_limits<int>::min();
    else
        field = int(value);
}

void readIfPresent(const json& object, const char* name, float& field) {
    const json* member = presentMember(object, name);
    double value = 0.0;
    // A missing or non-numeric member leaves the field unchanged; NaN is stored as NaN, and the
    // callers' isfinite checks catch it.
    if (!member || !numberOf(*member, value)) return;
    // Too large for a float: infinite, which the callers' rules then replace.
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        field = value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    else
        field = float(value);
}

void readIfPresent(const json& object, const char* name, bool& field) {
    const json* member = presentMember(object, name);
    // Numbers are not taken as booleans here: a stored 1 leaves the field unchanged.
    if (member && member->is_boolean()) field = member->get<bool>();
}

void readIfPresent(const json& object, const char* name, std::string& field) {
    const json* member = presentMember(object, name);
    // A number is not turned into text; the string stays as it was.
    if (member && member->is_string()) field = member->get<std::string>();
}

void readFavoritePalettes(const json& object, std::vector<std::string>& list) {
    const json* member = presentMember(object, "favoritePalettes");
    if (!member || !member->is_array()) return;
    // The elements are gathered apart first, so a non-string element anywhere leaves `list`
    // untouched instead of half filled.
    std::vector<std::string> read;
    read.reserve(member->size());
    for (const json& element : *member) {
        if (!element.is_string()) return;
        read.push_back(element.get<std::string>());
    }
    list = std::move(read);
}

namespace PreviewBackgrounds {
std::span<const ChoiceTable::Choice<PreviewBackground>> all() { return backgroundRows; }
}  // namespace PreviewBackgrounds

const char* previewBackgroundName(PreviewBackground background) {
    // A value outside the table, such as PreviewBackground(7), names the first row, "dark".
    const auto* row = ChoiceTable::find(backgroundRows, background);
    return row ? row->word : backgroundRows[0].word;
}

PreviewBackground parsePreviewBackground(std::string_view text) {
    // Only an exact stored word matches: "Light" or "" give Dark.
    return ChoiceTable::fromWord(backgroundRows, text).value_or(PreviewBackground::Dark);
}

void copyUiPreferences(UiPreferences& target, const UiPreferences& source) {
    target.scale = source.scale;
    target.orbitSensitivity = source.orbitSensitivity;
    target.panSpeed = source.panSpeed;
    target.sections = source.sections;
    // When target and source are the same record, the function stops after the scalar fields and
    // the section flags and leaves the favourites and the language as they are.
    if (&target == &source) return;
    target.favoritePalettes = source.favoritePalettes;
    target.language = source.language;
}

AppSettings appSettingsFromJson(const json& document) {
    AppSettings s = initAppSettings();
    // The whole document is kept so appSettingsToJson can merge back the keys this reader ignores.
    s.document = document;

    const json& window = jsonObjectMember(document, "window");
    readIfPresent(window, "width", s.width);
    readIfPresent(window, "height", s.height);
    readIfPresent(window, "hasPosition", s.hasPosition);
    readIfPresent(window, "x", s.x);
    readIfPresent(window, "y", s.y);
    readIfPresent(window, "maximized", s.maximized);
    // Out-of-range sizes reset to the default instead of clamping: a width of 200 becomes 1600,
    // not 400.
    if (s.width < 400 || s.width > 32768) s.width = 1600;
    if (s.height < 300 || s.height > 32768) s.height = 900;

    const json& theme = jsonObjectMember(document, "theme");
    readIfPresent(theme, "index", s.themeIndex);
    readIfPresent(theme, "customFile", s.themeCustomFile);
    // A negative theme index becomes 0; no upper bound is applied here.
    if (s.themeIndex < 0) s.themeIndex = 0;

    const json& ui = jsonObjectMember(document, "ui");
    UiPreferences& prefs = s.uiPreferences;
    readIfPresent(ui, "layoutVersion", s.layoutVersion);
    readIfPresent(ui, "layoutIsPhone", s.layoutIsPhone);
    readIfPresent(ui, "liveReimport", s.liveReimport);
    readIfPresent(ui, "scale", prefs.scale);
    // 0 means automatic and is kept; a negative or non-finite scale also becomes automatic, and a
    // positive one is clamped, e.g. 0.5 to 0.75 and 5 to 3.
    if (!std::isfinite(prefs.scale) || prefs.scale < 0.0f)
        prefs.scale = 0.0f;
    else if (prefs.scale > 0.0f)
        prefs.scale = std::clamp(prefs.scale, 0.75f, 3.0f);
    // Each speed is read and then clamped to 0.1..4; a non-finite value resets it to 1, including
    // the infinity an out-of-range number reads as.
    const auto readSpeed = [&ui](const char* name, float& speed) {
        readIfPresent(ui, name, speed);
        speed = std::isfinite(speed) ? std::clamp(speed, 0.1f, 4.0f) : 1.0f;
    };
    readSpeed("orbitSensitivity", prefs.orbitSensitivity);
    readSpeed("panSpeed", prefs.panSpeed);
    // Panels open in another layout version would land in a layout that no
    // longer places them.
    if (s.layoutVersion == currentLayoutVersion) {
        const json& panels = jsonObjectMember(ui, "panels");
        readIfPresent(panels, "histogram", s.histogram);
        readIfPresent(panels, "budget", s.budget);
        readIfPresent(panels, "gifExport", s.gifExport);
    }
    const json& sections = jsonObjectMember(ui, "sections");
    // Each flag starts from its current value, so a missing or non-boolean key keeps that
    // section's default open state.
    for (size_t i = 0; i < uiSectionCount; ++i) {
        bool open = prefs.sections[i];
        readIfPresent(sections, sectionKeys[i], open);
        prefs.sections[i] = open;
    }
    // An array holding any non-string keeps the current favourites, empty by default.
    readFavoritePalettes(ui, prefs.favoritePalettes);
    readIfPresent(ui, "language", prefs.language);
    readIfPresent(jsonObjectMember(document, "folders"), "last", s.foldersLast);

    const json& preview = jsonObjectMember(document, "preview");
    PreviewOptions& view = s.preview;
    readIfPresent(preview, "splitView", view.splitView);
    readIfPresent(preview, "pixelGrid", view.pixelGrid);
    readIfPresent(preview, "maskOverlay", view.maskOverlay);
    readIfPresent(preview, "tile", view.tile);
    readIfPresent(preview, "fit", view.fit);
    readIfPresent(preview, "tileCount", view.tileCount);
    readIfPresent(preview, "zoom", view.zoom);
    // tileCount is clamped to 2..4, e.g. 7 gives 4; zoom falls back to 1 when non-finite and is
    // then clamped to 0.05..64.
    view.tileCount = std::clamp(view.tileCount, 2, 4);
    if (!std::isfinite(view.zoom)) view.zoom = 1.0f;
    view.zoom = std::clamp(view.zoom, 0.05f, 64.0f);
    // The background goes through its word, with the current value's name as the fallback: a
    // missing key keeps Dark, and an unknown word also ends as Dark.
    std::string background = previewBackgroundName(view.background);
    readIfPresent(preview, "background", background);
    view.background = parsePreviewBackground(background);

    // Only the fields ExportOptionFields keeps for Store::Settings are read; the other export
    // options keep their defaults.
    ExportOptionFields::readJson(jsonObjectMember(document, "export"), ExportOptionFields::Store::Settings,
                                 s.exportOptions);

    const json& shortcuts = jsonObjectMember(document, "shortcuts");
    // Bindings whose value is not a string are dropped; keys are taken whether or not they name a
    // table action.
    for (auto it = shortcuts.begin(); it != shortcuts.end(); ++it)
        if (it.value().is_string()) s.shortcuts[it.key()] = it.value().get<std::string>();
    return s;
}

json appSettingsToJson(const AppSettings& s) {
    const UiPreferences& prefs = s.uiPreferences;
    const PreviewOptions& view = s.preview;
    json out = json::object();
    // The written version is always 1, apart from layoutVersion.
    out["version"] = 1;
    out["window"] = {{"width", s.width}, {"height", s.height}, {"hasPosition", s.hasPosition},
                     {"x", s.x},         {"y", s.y},           {"maximized", s.maximized}};
    out["theme"] = {{"index", s.themeIndex}, {"customFile", s.themeCustomFile}};
    json ui = json::object();
    ui["layoutVersion"] = s.layoutVersion;
    ui["layoutIsPhone"] = s.layoutIsPhone;
    ui["liveReimport"] = s.liveReimport;
    ui["scale"] = floatValue(prefs.scale);
    ui["orbitSensitivity"] = floatValue(prefs.orbitSensitivity);
    ui["panSpeed"] = floatValue(prefs.panSpeed);
    // Panel flags are always written; reading takes them back only when layoutVersion equals
    // currentLayoutVersion.
    ui["panels"] = {{"histogram", s.histogram}, {"budget", s.budget}, {"gifExport", s.gifExport}};
    ui["sections"] = uiPreferencesSectionFlags(prefs);
    ui["favoritePalettes"] = json::array();
    for (const std::string& id : prefs.favoritePalettes) ui["favoritePalettes"].push_back(id);
    ui["language"] = prefs.language;
    out["ui"] = std::move(ui);
    out["folders"] = {{"last", s.foldersLast}};
    out["preview"] = {{"splitView", view.splitView}, {"pixelGrid", view.pixelGrid},
                      {"maskOverlay", view.maskOverlay}, {"tile", view.tile},
                      {"tileCount", view.tileCount}, {"fit", view.fit},
                      {"zoom", floatValue(view.zoom)}, {"background", previewBackgroundName(view.background)}};
    json exportSection = json::object();
    ExportOptionFields::writeJson(s.exportOptions, ExportOptionFields::Store::Settings, exportSection);
    out["export"] = std::move(exportSection);
    json shortcuts = json::object();
    for (const auto& [action, binding] : s.shortcuts) shortcuts[action] = binding;
    out["shortcuts"] = std::move(shortcuts);

    // Merged after every known key is set, so each key of the file as read that this function does
    // not write survives the save.
    mergeJson(out, s.document);

    // The merge brings back old bindings of actions the user has since reset
    // to their default; names that are no action of the table stay.
    json& written = out["shortcuts"];
    // For example, a file binding for "Undo" that the record no longer holds is erased, while a
    // binding for a name no table row has, such as "Foo", stays.
    if (written.is_object())
        for (const char* action : shortcutRows)
            if (!s.shortcuts.count(action)) written.erase(action);
    return out;
}

// The same record always gives the same text; the caller compares these strings to decide whether
// to save.
std::string appSettingsText(const AppSettings& settings) { return JsonText::write(appSettingsToJson(settings)); }

AppSettings loadAppSettings(const std::string& path) {
    std::string text;
    json document;
    // A missing, unreadable or unparsable file gives the defaults, with document left null.
    if (!readTextFile(path, text) || !JsonParse::parse(text, document)) return initAppSettings();
    return appSettingsFromJson(document);
}

// The path is joined as a filesystem path and converted back to UTF-8 for callers.
std::string appSettingsPath() { return pathToUtf8(AppPaths::userDataDir() / "settings.json"); }
