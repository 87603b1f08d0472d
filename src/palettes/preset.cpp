/*
 * Converts presets to and from JSON, builds slugs and trimmed strings, and finds presets by id.
 * presetFromJson fills each field from its member or a default. presetsFromJsonArray hands
 * presetFromJson to ListRecords::appendFromJson, together with idSlug, which slugs a preset's id
 * or, failing that, its name. presetsEquivalent compares settings through their JSON form.
 */
#include "palettes/preset.h"

#include "core/json_read.h"
#include "core/settings_json.h"
#include "palettes/list_records.h"
#include "core/unique_names.h"

using nlohmann::json;

namespace {

// Tests bytes only, so every byte of a multi-byte UTF-8 character counts as "other" and a run of
// them becomes a single dash.
bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A missing member gives the fallback; a present member that is not a string, null included, makes
// get throw.
std::string stringOr(const json& object, const char* key, const char* fallback) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    return it->get<std::string>();  // the library's type error for other types
}

}  // namespace

std::string makeSlug(const std::string& text) {
    std::string slug;
    slug.reserve(text.size());
    // `dash` records whether the last byte appended was '-', so each run of other bytes adds only
    // one: "My Preset #2" becomes "my-preset-2".
    bool dash = false;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c)) {
            slug += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            dash = false;
        } else if (!dash) {
            slug += '-';
            dash = true;
        }
    }
    // Dashes at either end are cut. Text with no ASCII letters or digits, such as "" or "!!",
    // leaves only dashes or nothing, and gives "item".
    const size_t first = slug.find_first_not_of('-');
    if (first == std::string::npos) return "item";
    const size_t last = slug.find_last_not_of('-');
    return slug.substr(first, last - first + 1);
}

std::string trimText(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string uniquePresetId(const std::vector<Preset>& presets, const std::string& id) {
    return UniqueNames::numberedId(presets, &Preset::id, id);
}

Preset* findPresetById(std::vector<Preset>& presets, const std::string& id) {
    if (id.empty()) return nullptr;
    for (Preset& p : presets) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

const Preset* findPresetById(const std::vector<Preset>& presets, const std::string& id) {
    // The search only reads, so the const overload reuses the non-const one instead of repeating
    // the loop.
    return findPresetById(const_cast<std::vector<Preset>&>(presets), id);
}

json presetToJson(const Preset& preset) {
    json out = json::object();
    out["id"] = preset.id;
    out["name"] = preset.name;
    out["paletteFilename"] = preset.paletteFilename;
    out["paletteId"] = preset.paletteId;
    out["paletteIndex"] = preset.paletteIndex;
    out["paletteName"] = preset.paletteName;
    out["settings"] = settingsToJson(preset.settings);
    return out;
}

void presetFromJson(const json& value, Preset& preset) {
    JsonRead::requireObject(value);
    // A missing "id" leaves the id empty for the caller to fill from the name. A missing
    // "settings" leaves preset.settings as the caller passed it.
    preset.id = stringOr(value, "id", "");
    preset.name = stringOr(value, "name", "Unnamed");
    preset.paletteId = stringOr(value, "paletteId", "");
    preset.paletteName = stringOr(value, "paletteName", "");
    preset.paletteFilename = stringOr(value, "paletteFilename", "");
    // -1 when absent, the same "no index" value the struct starts with.
    preset.paletteIndex = JsonRead::intOr(value, "paletteIndex", -1);
    if (const auto it = value.find("settings"); it != value.end()) preset.settings = settingsFromJson(*it);
}

json presetsToJson(const std::vector<Preset>& presets) {
    json out = json::array();
    for (const Preset& p : presets) out.push_back(presetToJson(p));
    return out;
}

int presetsFromJsonArray(const json& array, std::vector<Preset>& presets, const std::string& path,
                         std::vector<std::string>* idOfElement) {
    // This read never returns false; a bad element shows up only as an exception thrown from
    // presetFromJson.
    const auto read = [](const json& element, Preset& preset) {
        presetFromJson(element, preset);
        return true;
    };
    return ListRecords::appendFromJson(array, presets, "preset", path, idOfElement, read, idSlug<Preset>);
}

bool presetsEquivalent(const Preset& a, const Preset& b) {
    // Id, palette file name and palette index are not compared, so two presets that differ only in
    // those still count as duplicates.
    return a.name == b.name && a.paletteId == b.paletteId && a.paletteName == b.paletteName &&
           settingsToJson(a.settings) == settingsToJson(b.settings);
}
