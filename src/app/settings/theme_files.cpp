/*
 * Reads, lists and writes JSON theme files. listThemes puts the built-in themes first, then
 * appends each .json file found in a given folder and in the user's themes folder, naming each
 * through themeDisplayName, which opens the file. loadThemeFile resets the active theme to
 * built-in seed 0, lays the file's colours and roundings over it and finishes it; when any value
 * is refused it restores the earlier style and accents instead. saveThemeFile serializes the
 * editor's copy with themeFileText and writes it over an existing file with the same sanitized
 * name, or else into the first folder that accepts it.
 */
#include "app/settings/theme_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "io/app_paths.h"
#include "io/export_names.h"
#include "io/safe_file.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace ThemeFiles {
namespace {

// Lower-cases ASCII only, so ".JSON" and ".Json" both match ".json"; bytes outside A..Z pass
// through unchanged.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void addFolder(const std::string& folder, std::vector<ThemeInfo>& list) {
    // The error_code overloads keep a missing, unreadable or vanishing folder from throwing;
    // iteration stops at the first error and keeps the entries already added.
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        // A separate code, so an entry whose type cannot be read is skipped without ending the
        // loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (lowerCase(it->path().extension().string()) != ".json") continue;
        // Built with a literal '/', so the stored path is exactly folder + '/' + file name, the
        // string that applyListedThemeFile later compares for equality.
        const std::string path = folder + "/" + it->path().filename().string();
        if (path.size() > maxThemePathBytes) continue;
        // themeDisplayName reads and parses the file, so listing costs one file read per theme
        // file.
        list.push_back({themeDisplayName(path), path});
    }
}

// Thrown to refuse a file; the reasons are not shown.
struct Refused {
    const char* reason;
};

// Refuses the whole file for a non-number (a numeric string included), infinity or NaN; a finite
// double is narrowed to float.
float finiteNumber(const json& value) {
    if (!value.is_number()) throw Refused{"expected a number"};
    const double number = value.get<double>();
    if (!std::isfinite(number)) throw Refused{"number is not finite"};
    return static_cast<float>(number);
}

void readColors(const json& colors, Themes::ThemeStyle& style) {
    if (!colors.is_object()) throw Refused{"colors must be an object"};
    for (const auto& [key, value] : colors.items()) {
        const char* start = key.c_str();
        char* end = nullptr;
        errno = 0;
        // Keys are parsed in base 10, so "7" selects slot 7. A key with no leading digits, or one
        // outside long or 32-bit range, refuses the file.
        const long number = std::strtol(start, &end, 10);
        if (end == start || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
            throw Refused{"invalid color index"};
        // Indexes outside 0..colorCount-1 and values that are not four-element arrays are skipped
        // before the trailing-character check below, so a key such as "70x" is ignored while "7x"
        // with a valid array refuses the file.
        if (number < 0 || number >= Themes::colorCount || !value.is_array() || value.size() != 4) continue;
        if (*end != '\0') throw Refused{"invalid color index"};
        float channel[4];
        // Each channel is clamped, so 1.7 becomes 1 and -0.2 becomes 0; a non-numeric channel
        // refuses the file.
        for (size_t i = 0; i < 4; ++i) channel[i] = std::clamp(finiteNumber(value[i]), 0.0f, 1.0f);
        style.colors[static_cast<size_t>(number)] = ImVec4(channel[0], channel[1], channel[2], channel[3]);
    }
}

void readRounding(const json& rounding, Themes::ThemeStyle& style) {
    if (!rounding.is_object()) throw Refused{"rounding must be an object"};
    // Maps each JSON key to the metric it overwrites. Absent keys leave the seeded value, and a
    // present value is clamped, so 35 becomes 20. Child and popup rounding are not touched and
    // keep the seed's values.
    const std::pair<const char*, float*> fields[] = {{"window", &style.metrics.WindowRounding},
                                                     {"frame", &style.metrics.FrameRounding},
                                                     {"grab", &style.metrics.GrabRounding},
                                                     {"tab", &style.metrics.TabRounding}};
    for (const auto& [name, target] : fields)
        if (const auto it = rounding.find(name); it != rounding.end()) *target = std::clamp(finiteNumber(*it), 0.0f, 20.0f);
}

// Channels are widened to double for JSON output.
json colorArray(const ImVec4& c) {
    return json::array({double(c.x), double(c.y), double(c.z), double(c.w)});
}

}  // namespace

// Empty when the user-data folder is empty; every caller here skips an empty folder.
std::string userThemesDir() {
    const fs::path& data = AppPaths::userDataDir();
    return data.empty() ? std::string() : (data / "themes").string();
}

std::vector<ThemeInfo> listThemes(const std::string& folder) {
    std::vector<ThemeInfo> list;
    // Built-ins get an empty file path and keep positions 0..builtInCount-1 in table order. Only
    // the appended files are sorted, by byte comparison, so "Zeta" comes before "alpha".
    for (const Themes::BuiltInTheme& theme : Themes::builtInThemes()) list.push_back({theme.name, ""});
    addFolder(folder, list);
    addFolder(userThemesDir(), list);
    std::sort(list.begin() + Themes::builtInCount, list.end(),
              [](const ThemeInfo& a, const ThemeInfo& b) { return a.name < b.name; });
    return list;
}

std::string themeDisplayName(const std::string& path) {
    std::string text;
    // Any failure falls back to the file stem: an unreadable file, invalid JSON (with exceptions
    // off it parses to a discarded value, which is not an object), or a "name" that is missing,
    // not a string or empty. For example "/t/Night Sky.json" gives "Night Sky".
    if (readTextFile(path, text)) {
        const json document = json::parse(text, nullptr, false);
        if (document.is_object()) {
            const auto name = document.find("name");
            if (name != document.end() && name->is_string() && !name->get_ref<const std::string&>().empty())
                return name->get<std::string>();
        }
    }
    return fs::path(path).stem().string();
}

bool loadThemeFile(const std::string& path) {
    std::string text;
    // Read and parse failures return before the active theme is touched.
    if (!readTextFile(path, text)) return false;
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return false;
    Themes::ThemeStyle& active = Themes::activeStyle();
    // The snapshots are taken before the reset, so a refusal can restore exactly the previous
    // style and accent palette.
    const Themes::ThemeStyle keptStyle = active;
    const Themes::AccentPalette keptAccents = Themes::accentPalette();
    try {
        Themes::resetImGuiStyle();
        // The file is layered over built-in 0's derived colours and metrics, so any slot or
        // rounding it omits keeps that seed's value.
        Themes::applySeedToActive(Themes::builtInThemes()[0].seed);
        if (const auto colors = document.find("colors"); colors != document.end()) readColors(*colors, active);
        if (const auto rounding = document.find("rounding"); rounding != document.end()) readRounding(*rounding, active);
    } catch (const Refused&) {
        // On refusal both snapshots are restored and finalizing is skipped, so nothing new is
        // published to the UI layer.
        active = keptStyle;
        Themes::accentPalette() = keptAccents;
        return false;
    }
    // Finalizing runs the contrast fixes, computes accents, applies the UI scale and publishes, so
    // the colours read from the file may still be adjusted.
    Themes::finalizeThemeStyle();
    return true;
}

std::string existingThemePath(const std::string& displayName) {
    // Uses the same sanitizer as saveThemeFile, so a display name maps to one file name in either
    // folder.
    const std::string fileName = ExportNames::sanitizeFileName(displayName, "theme") + ".json";
    const std::string user = userThemesDir();
    // The program folder is checked before the user folder, and the first hit wins.
    for (const std::string& folder : {std::string(builtInThemesDir), user}) {
        if (folder.empty()) continue;
        const std::string path = folder + "/" + fileName;
        std::error_code error;
        // symlink_status makes a link count as existing even when its target is missing; an error
        // makes exists report false.
        if (fs::exists(fs::symlink_status(path, error))) return path;
    }
    return {};
}

std::string themeFileText(const EditorTheme& theme, const std::string& displayName) {
    json colors = json::object();
    // Keys are slot numbers as decimal strings. Because the json object keeps its keys sorted as
    // strings, they are written "0", "1", "10", "11" and so on, not in numeric order.
    for (size_t i = 0; i < theme.colors.size(); ++i) colors[std::to_string(i)] = colorArray(theme.colors[i]);
    json document = json::object();
    document["name"] = displayName;
    document["colors"] = std::move(colors);
    document["rounding"] = {{"window", double(theme.windowRounding)},
                            {"frame", double(theme.frameRounding)},
                            {"grab", double(theme.grabRounding)},
                            {"tab", double(theme.tabRounding)}};
    // A name cut inside a character still saves.
    return document.dump(2, ' ', false, json::error_handler_t::replace);
}

WrittenFile saveThemeFile(const EditorTheme& theme, const std::string& displayName) {
    const std::string text = themeFileText(theme, displayName);
    // An existing file is rewritten in place and its result is returned as it is; if that write
    // fails, no other folder is tried.
    if (const std::string existing = existingThemePath(displayName); !existing.empty()) {
        const WriteResult written = saveTextFile(existing, text);
        return {written ? existing : std::string(), written};
    }
    const std::string fileName = ExportNames::sanitizeFileName(displayName, "theme") + ".json";
    // Stays writeNotTried when both folder strings are empty.
    WrittenFile saved{{}, writeNotTried};
    for (const std::string& folder : {userThemesDir(), std::string(builtInThemesDir)}) {
        if (folder.empty()) continue;
        std::error_code error;
        // Errors are ignored here; if the folder is missing, saveTextFile's result reports the
        // failure.
        fs::create_directories(folder, error);
        const std::string path = folder + "/" + fileName;
        const WriteResult written = saveTextFile(path, text);
        if (written) return {path, written};
        // The user's folder on a full disk says more than a read-only
        // program folder tried after it.
        if (saved.result.failure != WriteFailure::DiskFull) saved.result = written;
    }
    return saved;
}

}  // namespace ThemeFiles
