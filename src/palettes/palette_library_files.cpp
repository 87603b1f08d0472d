// The palette library's files: the built-in folder with its manifest, and the
// user palettes file shared with other running copies.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "palettes/palette_library.h"
#include "palettes/unique_ids.h"
#include "platform/trace_log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string lowerText(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

void sortByName(std::vector<Palette>& palettes) {
    std::stable_sort(palettes.begin(), palettes.end(), [](const Palette& a, const Palette& b) { return a.name < b.name; });
}

json::type_error wrongType(const char* expected, const json& value) {
    return json::type_error::create(302, std::string("type must be ") + expected + ", but is " + value.type_name(),
                                    &value);
}

std::string stringMember(const json& object, const char* key, const char* fallback) {
    const auto it = object.find(key);
    return it == object.end() ? std::string(fallback) : it->get<std::string>();
}

// The string elements of an array member; other elements are ignored.
std::vector<std::string> stringList(const json& object, const char* key) {
    std::vector<std::string> out;
    const auto it = object.find(key);
    if (it == object.end()) return out;
    if (!it->is_array()) throw wrongType("array", *it);
    for (const json& element : *it) {
        if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}

// A bare file name: not empty, no drive, no root, no folder part.
bool isBareFileName(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return false;
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !drive;
}

std::string colorText(const Color& c) {
    char text[9];
    if (c.a == 255) {
        std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    } else {
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    }
    return text;
}

// The library's list with its user palettes replaced by those of `array`.
std::vector<Palette> withUserPalettes(const std::vector<Palette>& palettes, const json& array, const std::string& path,
                                      int& skipped, std::vector<std::string>& ids) {
    std::vector<Palette> list;
    for (const Palette& p : palettes) {
        if (!p.isUser) list.push_back(p);
    }
    skipped = userPalettesFromJson(array, list, path, &ids);
    sortByName(list);
    return list;
}

}  // namespace

json userPalettesToJson(const std::vector<Palette>& palettes) {
    json out = json::array();
    for (const Palette& p : palettes) {
        if (!p.isUser) continue;
        json colors = json::array();
        for (const Color& c : p.colors) colors.push_back(colorText(c));
        json entry = json::object();
        entry["author"] = p.author;
        entry["colors"] = std::move(colors);
        entry["filename"] = p.filename;
        entry["id"] = p.id;
        entry["name"] = p.name;
        entry["tags"] = p.tags;
        out.push_back(std::move(entry));
    }
    return out;
}

int userPalettesFromJson(const json& array, std::vector<Palette>& palettes, const std::string& path,
                         std::vector<std::string>* idOfElement) {
    if (idOfElement) idOfElement->clear();
    if (!array.is_array()) return 0;
    UniqueIds ids;
    for (const Palette& p : palettes) ids.insert(p.id);
    int skipped = 0;
    for (const json& element : array) {
        if (idOfElement) idOfElement->emplace_back();
        if (!element.is_object()) {
            ++skipped;
            continue;
        }
        Palette palette;
        try {
            palette.id = stringMember(element, "id", "");
            palette.name = stringMember(element, "name", "Custom Palette");
            palette.author = stringMember(element, "author", "");
            palette.filename = stringMember(element, "filename", "");
            palette.tags = stringList(element, "tags");
            if (const auto it = element.find("colors"); it != element.end()) {
                if (!it->is_array()) throw wrongType("array", *it);
                for (const json& text : *it) {
                    Color color;
                    if (text.is_string() && parseColorString(text.get<std::string>(), color)) {
                        palette.colors.push_back(color);
                        if (palette.colors.size() >= size_t(maxPaletteColors)) break;
                    }
                }
            }
        } catch (const std::exception& e) {
            ++skipped;
            TraceLog::warning("Skipping invalid user palette in '%s': %s", path.c_str(), e.what());
            continue;
        }
        if (palette.colors.empty()) {
            ++skipped;
            continue;
        }
        // assignPaletteId against the list, with a set so a long file loads in linear time.
        palette.isUser = true;
        if (palette.id.empty()) palette.id = makePaletteId(palette);
        palette.id = ids.claim(palette.id);
        if (idOfElement) idOfElement->back() = palette.id;
        palettes.push_back(std::move(palette));
    }
    return skipped;
}

void loadBuiltinPalettes(PaletteLibrary& library, const std::string& folder) {
    library.removeKind(false);
    std::unordered_set<std::string> seen;
    int loaded = 0;
    const fs::path dir = pathFromUtf8(folder);

    // The folder's entries by lower-cased name, so that a manifest written
    // with other letter cases than the files still finds them.
    std::vector<std::string> listed;
    std::unordered_map<std::string, std::string> byLowerName;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = pathToUtf8(it->path().filename());
        listed.push_back(name);
        byLowerName.emplace(lowerText(name), name);
    }

    const auto append = [&](Palette&& palette) {
        assignPaletteId(palette, library.palettes, false);
        seen.insert(lowerText(palette.filename));
        library.palettes.push_back(std::move(palette));
        ++loaded;
    };

    std::string text;
    if (readTextFile(pathToUtf8(dir / "manifest.json"), text)) {
        json manifest;
        std::string error;
        const json* entries = nullptr;
        if (!JsonParse::parse(text, manifest, &error)) {
            TraceLog::warning("Failed to parse palette manifest: %s", error.c_str());
        } else if (!manifest.is_object() || !manifest.contains("palettes") || !manifest["palettes"].is_array()) {
            TraceLog::warning("Failed to parse palette manifest: %s", "manifest must contain a palettes array");
        } else {
            entries = &manifest["palettes"];
        }
        for (size_t i = 0; entries && i < entries->size(); ++i) {
            const json& entry = (*entries)[i];
            if (!entry.is_object()) continue;
            try {
                const auto file = entry.find("file");
                if (file == entry.end()) continue;
                const std::string fileName = file->get<std::string>();
                if (!isBareFileName(fileName)) continue;
                const std::string name = stringMember(entry, "name", fileStem(fileName).c_str());
                const std::string author = stringMember(entry, "author", "");
                std::vector<std::string> tags = stringList(entry, "tags");
                std::string onDisk = fileName;
                if (!fs::exists(dir / fileName, ec)) {
                    if (const auto it = byLowerName.find(lowerText(fileName)); it != byLowerName.end()) {
                        onDisk = it->second;
                    }
                }
                Palette palette;
                if (!readPaletteFile(pathToUtf8(dir / onDisk), palette, nullptr)) continue;
                palette.name = name;
                palette.author = author;
                palette.tags = std::move(tags);
                palette.filename = fileName;
                append(std::move(palette));
            } catch (const std::exception& e) {
                TraceLog::warning("Skipping invalid palette manifest entry: %s", e.what());
            }
        }
    }

    for (const std::string& name : listed) {
        if (seen.count(lowerText(name))) continue;
        Palette palette;
        if (!readPaletteFile(pathToUtf8(dir / name), palette, nullptr)) continue;
        palette.name = fileStem(name);
        palette.filename = name;
        append(std::move(palette));
    }

    sortByName(library.palettes);
    ++library.generation;
    TraceLog::info("Loaded %d built-in palettes (%d total)", loaded, int(library.palettes.size()));
}

std::string PaletteLibrary::loadUserPalettes(const std::string& path) {
    loadErrorPath.clear();
    store = JsonListStore{};
    json document;
    std::string error;
    switch (readListFile(path, document, error)) {
        case ListFileRead::Missing: store.path = path; return {};
        case ListFileRead::Unreadable: return noteUnreadableListFile(path, loadErrorPath);
        case ListFileRead::SyntaxError:
            TraceLog::warning("Failed to load user palettes: %s", error.c_str());
            return noteUnreadableListFile(path, loadErrorPath);
        case ListFileRead::Read: break;
    }
    if (!document.is_object() || !document.contains("palettes") || !document["palettes"].is_array()) {
        return noteUnreadableListFile(path, loadErrorPath);
    }
    try {
        const json& array = document["palettes"];
        int skipped = 0;
        std::vector<std::string> ids;
        palettes = withUserPalettes(palettes, array, path, skipped, ids);
        ++generation;
        store.path = path;
        store.current = currentAfterRebuild(array, userPalettesToJson(palettes), ids);
        store.base = array;
        if (skipped > 0) return noteSkippedListEntries(path, skipped, loadErrorPath);
        return {};
    } catch (const std::exception& e) {
        TraceLog::warning("Failed to load user palettes: %s", e.what());
        return noteUnreadableListFile(path, loadErrorPath);
    }
}

bool PaletteLibrary::save(const std::string& path) {
    if (path == loadErrorPath) return false;
    const json list = userPalettesToJson(palettes);
    bool saved = false;
    if (path == store.path) {
        saved = saveJsonListLocked(store, list, "palettes", loadErrorPath);
    } else {
        json document = json::object();
        document["palettes"] = list;
        saved = saveTextFile(path, JsonText::write(document));
    }
    if (!saved) TraceLog::warning("Failed to save user palettes: %s", path.c_str());
    return saved;
}

void PaletteLibrary::applyPendingMerge() {
    if (store.pending.is_null()) return;
    int skipped = 0;
    std::vector<std::string> ids;
    palettes = withUserPalettes(palettes, store.pending, store.path, skipped, ids);
    ++generation;
    store.current = currentAfterRebuild(store.pending, userPalettesToJson(palettes), ids);
    store.pending = nullptr;
}
