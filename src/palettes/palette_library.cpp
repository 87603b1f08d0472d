/*
 * Keeps the library's palettes sorted by name and raises generation on every change so that
 * holders look their ids up again. Adding and renaming both make the name unique and then insert
 * at the upper-bound position for that name. An import reads a file and then hands it to
 * addImported, which reuses a same-named palette with identical colours, asks the clash callback
 * about a clashing user palette, or adds the palette. Name and file-name lookups fold ASCII case
 * only.
 */
#include "palettes/palette_library.h"

#include <algorithm>

#include "io/file_types.h"
#include "core/color_math.h"
#include "palettes/record_names.h"
#include "platform/trace_log.h"

namespace {

// Only A–Z are folded; every other byte, including the bytes of UTF-8 text, must match exactly.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string lowerText(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool equalFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

// Position after the last palette whose name does not sort after `name`.
size_t insertionPoint(const std::vector<Palette>& palettes, const std::string& name) {
    // The comparison is plain byte order, so "Zed" sorts before "apple", and an equal name goes
    // after those already present. For example, "Green" among {"Blue", "Red"} gives index 1.
    const auto it = std::upper_bound(palettes.begin(), palettes.end(), name,
                                     [](const std::string& n, const Palette& p) { return n < p.name; });
    return size_t(it - palettes.begin());
}

// An empty name, or one made only of spaces and tabs, counts as blank; a newline does not.
bool blank(const std::string& name) { return name.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

std::string uniquePaletteName(const std::vector<Palette>& palettes, const std::string& name) {
    return RecordNames::uniqueName(palettes, &Palette::name, name);
}

void PaletteLibrary::removeKind(bool user) {
    const auto kept =
        std::remove_if(palettes.begin(), palettes.end(), [user](const Palette& p) { return p.isUser == user; });
    // generation is raised only when something was actually removed.
    if (kept == palettes.end()) return;
    palettes.erase(kept, palettes.end());
    ++generation;
}

int PaletteLibrary::addPalette(Palette&& palette) {
    if (palette.colors.empty()) return -1;
    if (palette.colors.size() > size_t(maxPaletteColors)) palette.colors.resize(size_t(maxPaletteColors));
    // Named as the next start will read it.
    palette.name = RecordNames::oneLineName(palette.name);
    if (palette.name.empty()) palette.name = "Untitled";
    palette.name = uniquePaletteName(palettes, palette.name);
    // The name is made unique only after it is put on one line and defaulted, so the comparison
    // uses the name that will be stored.
    assignPaletteId(palette, palettes, true);
    const size_t at = insertionPoint(palettes, palette.name);
    palettes.insert(palettes.begin() + ptrdiff_t(at), std::move(palette));
    ++generation;
    // The returned index is good only until the next change to palettes.
    return int(at);
}

bool PaletteLibrary::replaceColors(int index, std::vector<Color>&& colors) {
    // This neither checks isUser nor renames, so built-in palettes can take new colours here as
    // well.
    if (index < 0 || size_t(index) >= palettes.size() || colors.empty()) return false;
    if (colors.size() > size_t(maxPaletteColors)) colors.resize(size_t(maxPaletteColors));
    palettes[size_t(index)].colors = std::move(colors);
    ++generation;
    return true;
}

int PaletteLibrary::renamePalette(int index, const std::string& name) {
    if (index < 0 || size_t(index) >= palettes.size() || !palettes[size_t(index)].isUser || blank(name)) return -1;
    // Setting the exact same name changes nothing and leaves generation as it is. A change of
    // case, such as "Sky" to "sky", goes through the full rename.
    if (palettes[size_t(index)].name == name) return index;
    Palette palette = std::move(palettes[size_t(index)]);
    // The palette is taken out first so that its old name does not make the new one look taken.
    palettes.erase(palettes.begin() + index);
    palette.name = uniquePaletteName(palettes, name);
    const size_t at = insertionPoint(palettes, palette.name);
    palettes.insert(palettes.begin() + ptrdiff_t(at), std::move(palette));
    ++generation;
    return int(at);
}

PaletteImportResult PaletteLibrary::importFile(const std::string& path, const NameClashCallback& onClash) {
    Palette palette;
    PaletteImportInfo info;
    if (!readPaletteFile(path, palette, &info)) {
        PaletteImportResult result;
        result.readFailed = true;
        // The reader's info is returned even when the read fails.
        result.info = info;
        return result;
    }
    if (palette.name.empty()) palette.name = fileStem(displayName(path));
    palette.filename = displayName(path);
    return addImported(std::move(palette), info, onClash);
}

PaletteImportResult PaletteLibrary::addImported(Palette&& palette, const PaletteImportInfo& info,
                                                const NameClashCallback& onClash) {
    PaletteImportResult result;
    result.info = info;
    const int existing = indexOfName(palette.name);
    if (existing >= 0) {
        Palette& there = palettes[size_t(existing)];
        // When the names and colours both match, nothing is added and the existing index is
        // reported.
        if (samePaletteColors(there.colors, palette.colors)) {
            result.index = existing;
            result.alreadyPresent = true;
            return result;
        }
        if (there.isUser) {
            // Without a callback the answer is Cancel. A built-in palette with the same name but
            // different colours never gets here; it falls through to addPalette, which gives the
            // import a name such as "name (2)".
            const NameClash answer = onClash ? onClash(palette.name) : NameClash::Cancel;
            if (answer == NameClash::Replace) {
                replaceColors(existing, std::move(palette.colors));
                result.index = existing;
                result.replaced = true;
                return result;
            }
            // KeepBoth falls through to addPalette, which makes the name unique.
            if (answer != NameClash::KeepBoth) {
                result.canceled = true;
                return result;
            }
        }
    }
    result.index = addPalette(std::move(palette));
    if (result.index >= 0) TraceLog::info("Imported palette: %s", palettes[size_t(result.index)].name.c_str());
    return result;
}

int PaletteLibrary::indexOfId(const std::string& id) const {
    if (id.empty()) return -1;
    for (size_t i = 0; i < palettes.size(); ++i) {
        if (palettes[i].id == id) return int(i);
    }
    return -1;
}

int PaletteLibrary::indexOfName(const std::string& name) const {
    if (name.empty()) return -1;
    const std::string asRead = RecordNames::oneLineName(name);
    for (size_t i = 0; i < palettes.size(); ++i) {
        if (equalFolded(palettes[i].name, asRead)) return int(i);
    }
    return -1;
}

int PaletteLibrary::indexOfFilename(const std::string& filename) const {
    if (filename.empty()) return -1;
    for (size_t i = 0; i < palettes.size(); ++i) {
        if (equalFolded(palettes[i].filename, filename)) return int(i);
    }
    return -1;
}

std::vector<int> PaletteLibrary::search(const std::string& query) const {
    std::vector<int> found;
    const std::string needle = lowerText(query);
    for (size_t i = 0; i < palettes.size(); ++i) {
        const Palette& p = palettes[i];
        // An empty query matches everything; otherwise each tag is lower-cased and checked only
        // while the name has not matched.
        bool match = needle.empty() || lowerText(p.name).find(needle) != std::string::npos;
        for (size_t t = 0; !match && t < p.tags.size(); ++t) {
            match = lowerText(p.tags[t]).find(needle) != std::string::npos;
        }
        if (match) found.push_back(int(i));
    }
    return found;
}
