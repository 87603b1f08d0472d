// The palette library's files: the built-in folder with its manifest, and the
// user palettes file shared with other running copies.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "io/json_parse.h"
#include "io/safe_file.h"
#include "palettes/palette_library.h"
#include "palettes/list_records.h"
#include "platform/trace_log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Lower-cases ASCII letters only; bytes of non-ASCII characters keep their value.
std::string lowerText(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// Stable and byte-wise: "Zebra" sorts before "apple", and palettes with equal names keep their
// earlier order.
void sortByName(std::vector<Palette>& palettes) {
    std::stable_sort(palettes.begin(), palettes.end(), [](const Palette& a, const Palette& b) { return a.name < b.name; });
}

// Raises the same kind of error (type_error 302) as a failed get<>, so the code that logs e.what()
// sees one style of message.
json::type_error wrongType(const char* expected, const json& value) {
    return json::type_error::create(302, std::string("type must be ") + expected + ", but is " + value.type_name(),
                                    &value);
}

// A missing key gives `fallback`; a value that is not a string throws from get<std::string>.
std::string stringMember(const json& object, const char* key, const char* fallback) {
    const auto it = object.find(key);
    return it == object.end() ? std::string(fallback) : it->get<std::string>();
}

// The string elements of an array member; other elements are ignored.
std::vector<std::string> stringList(const json& object, const char* key) {
    std::vector<std::string> out;
    const auto it = object.find(key);
    if (it == object.end()) return out;
    // A member that is not an array is an error, while wrong elements inside it are only dropped.
    if (!it->is_array()) throw wrongType("array", *it);
    for (const json& element : *it) {
        if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}

// A bare file name: not empty, no drive, no root, no folder part.
bool isBareFileName(const std::string& name) {
    // So "C:pal.gpl", "sub/pal.gpl" and "" fail while "pal.gpl" passes, and each accepted name is
    // joined directly onto the folder.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return false;
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !drive;
}

// Opaque colours are written RRGGBB and others RRGGBBAA: {255,128,0,255} gives "FF8000" and
// {255,128,0,128} gives "FF800080"; nine bytes fit eight digits and the terminator.
std::string colorText(const Color& c) {
    char text[9];
    if (c.a == 255) {
        std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    } else {
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    }
    return text;
}

// Replaces the library's user palettes with those of `array`.
JsonListRebuild replaceUserPalettes(PaletteLibrary& library) {
    // Holds `library` by reference, so it must not run after the library is gone. Built-ins are
    // kept, the array's palettes are appended, everything is sorted and the generation is raised.
    // The records handed back are written again from memory, so they show the palettes as read
    // rather than the raw array.
    return [&library](const json& array, const std::string& path) {
        JsonListRebuilt rebuilt;
        std::vector<Palette> list;
        for (const Palette& p : library.palettes) {
            if (!p.isUser) list.push_back(p);
        }
        rebuilt.skipped = userPalettesFromJson(array, list, path, &rebuilt.idOfElement);
        sortByName(list);
        library.palettes = std::move(list);
        ++library.generation;
        rebuilt.records = userPalettesToJson(library.palettes);
        return rebuilt;
    };
}

}  // namespace

// Built-ins are skipped wherever they sit in the list, so the file holds user palettes only.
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

// `read` fills each element's palette and `baseId` gives its id before ListRecords::appendFromJson
// appends it; its return value becomes the skipped count in replaceUserPalettes.
int userPalettesFromJson(const json& array, std::vector<Palette>& palettes, const std::string& path,
                         std::vector<std::string>* idOfElement) {
    const auto read = [](const json& element, Palette& palette) {
        palette.id = stringMember(element, "id", "");
        palette.name = stringMember(element, "name", "Custom Palette");
        palette.author = stringMember(element, "author", "");
        palette.filename = stringMember(element, "filename", "");
        palette.tags = stringList(element, "tags");
        if (const auto it = element.find("colors"); it != element.end()) {
            if (!it->is_array()) throw wrongType("array", *it);
            for (const json& text : *it) {
                Color color;
                // Unreadable and non-string colours are dropped without counting; the cap is
                // tested after each push, so no more than maxPaletteColors are kept.
                if (text.is_string() && parseColorString(text.get<std::string>(), color)) {
                    palette.colors.push_back(color);
                    if (palette.colors.size() >= size_t(maxPaletteColors)) break;
                }
            }
        }
        palette.isUser = true;
        return !palette.colors.empty();
    };
    // assignPaletteId's rule, with the set of the list reader so that a long
    // file loads in linear time.
    const auto baseId = [](const Palette& palette) { return palette.id.empty() ? makePaletteId(palette) : palette.id; };
    return ListRecords::appendFromJson(array, palettes, "user palette", path, idOfElement, read, baseId);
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
    // The error_code forms keep a missing or unreadable folder from throwing; the loop just ends
    // and the manifest is still tried.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = pathToUtf8(it->path().filename());
        listed.push_back(name);
        // emplace keeps the first name when two differ only in case, such as "Sea.gpl" and
        // "sea.gpl".
        byLowerName.emplace(lowerText(name), name);
    }

    const auto append = [&](Palette&& palette) {
        assignPaletteId(palette, library.palettes, false);
        // Stores the lower-cased manifest spelling, so the folder pass skips the file whatever
        // letter case the manifest used.
        seen.insert(lowerText(palette.filename));
        library.palettes.push_back(std::move(palette));
        ++loaded;
    };

    std::string text;
    // With no manifest, a malformed one, or one without a palettes array, `entries` stays null and
    // only the folder pass loads palettes.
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
            // A non-string "file" or "name", or a non-array "tags", throws; the catch skips only
            // that entry.
            try {
                const auto file = entry.find("file");
                if (file == entry.end()) continue;
                const std::string fileName = file->get<std::string>();
                if (!isBareFileName(fileName)) continue;
                const std::string name = stringMember(entry, "name", fileStem(fileName).c_str());
                const std::string author = stringMember(entry, "author", "");
                std::vector<std::string> tags = stringList(entry, "tags");
                std::string onDisk = fileName;
                // The exact name wins. Only when it is absent, or exists reports an error, does
                // the case-insensitive map give the spelling on disk.
                if (!fs::exists(dir / fileName, ec)) {
                    if (const auto it = byLowerName.find(lowerText(fileName)); it != byLowerName.end()) {
                        onDisk = it->second;
                    }
                }
                Palette palette;
                // A file that cannot be read stays out of `seen`, so the folder pass tries it once
                // more under its stem.
                if (!readPaletteFile(pathToUtf8(dir / onDisk), palette, nullptr)) continue;
                // Manifest fields override what the file reader set, and `filename` keeps the
                // manifest spelling rather than `onDisk`.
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

    // Covers the folder entries the manifest did not name. readPaletteFile refuses manifest.json
    // and unknown extensions, and each palette that reads is named after its file stem.
    for (const std::string& name : listed) {
        if (seen.count(lowerText(name))) continue;
        Palette palette;
        if (!readPaletteFile(pathToUtf8(dir / name), palette, nullptr)) continue;
        palette.name = fileStem(name);
        palette.filename = name;
        append(std::move(palette));
    }

    // Sorts the whole list, user palettes too.
    sortByName(library.palettes);
    ++library.generation;
    TraceLog::info("Loaded %d built-in palettes (%d total)", loaded, int(library.palettes.size()));
}

std::string PaletteLibrary::loadUserPalettes(const std::string& path) {
    const auto logFailure = [](const std::string& why) {
        TraceLog::warning("Failed to load user palettes: %s", why.c_str());
    };
    return loadJsonList(store, path, "palettes", loadErrorPath, replaceUserPalettes(*this), logFailure);
}

std::string PaletteLibrary::readUserPalettes(const std::string& path) {
    const auto logFailure = [](const std::string& why) {
        TraceLog::warning("Failed to load user palettes: %s", why.c_str());
    };
    // Differs from loadUserPalettes only by passing ListRepair::LeaveAlone in place of
    // loadJsonList's default.
    return loadJsonList(store, path, "palettes", loadErrorPath, replaceUserPalettes(*this), logFailure,
                        ListRepair::LeaveAlone);
}

bool PaletteLibrary::save(const std::string& path) {
    const json list = userPalettesToJson(palettes);
    // On success nothing is left unwritten, so both markers are cleared.
    if (saveJsonList(store, path, list, "palettes", loadErrorPath, "user palettes")) {
        unwrittenIds.clear();
        unwrittenRemoval = false;
        return true;
    }
    // Against the list as the file last held it: what a failed save leaves
    // in memory only, so that quitting can ask about it.
    std::unordered_map<std::string, const json*> onFile;
    // Records without an id cannot be matched and stay out of the comparison.
    for (const json& element : store.current) {
        std::string id = jsonListElementId(element);
        if (!id.empty()) onFile.emplace(std::move(id), &element);
    }
    unwrittenIds.clear();
    size_t kept = 0;
    // A record is unwritten when its id is not on file or its content differs. With A, B, C on
    // file and A (changed), C, D in memory, unwrittenIds becomes A and D, and kept is 2.
    for (const json& element : list) {
        std::string id = jsonListElementId(element);
        const auto it = onFile.find(id);
        if (it != onFile.end()) ++kept;
        if (it == onFile.end() || *it->second != element) unwrittenIds.push_back(std::move(id));
    }
    // Fewer matches than ids on file means a palette on file is gone from memory; 2 < 3 in that
    // example sets unwrittenRemoval.
    unwrittenRemoval = kept < onFile.size();
    return false;
}

bool PaletteLibrary::isUnwritten(const std::string& id) const {
    // A linear search over the ids the last failed save left; the list is empty after a successful
    // save.
    return std::find(unwrittenIds.begin(), unwrittenIds.end(), id) != unwrittenIds.end();
}

// Applies the store's pending list through replaceUserPalettes, the same rebuild that loading
// uses.
void PaletteLibrary::applyPendingMerge() { adoptPendingJsonList(store, replaceUserPalettes(*this)); }
