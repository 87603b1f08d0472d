// Every palette the program offers: the built-in palettes read from the
// assets folder with its manifest, and the user palettes kept in
// user_palettes.json, which running copies of the program share through the
// shared-list store. Palettes are sorted by name; holders of a palette keep
// its id and resolve it again whenever `generation` has moved.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/json_list_store.h"
#include "palettes/name_clash.h"
#include "core/palette.h"
#include "palettes/palette_reader.h"

struct PaletteImportResult {
    int index = -1;               // library palette that now holds the colours; -1 for none
    bool readFailed = false;
    bool alreadyPresent = false;  // a palette of that name with exactly these colours was there
    bool replaced = false;        // an existing user palette took the colours
    bool canceled = false;        // the clash callback answered Cancel
    PaletteImportInfo info;
};

// The limits of user_palettes.json. Ten thousand palettes of the largest size
// would take 860 MB, and several times that in memory once read, so the
// bytes are those of 400 palettes of the largest size instead, a load that
// stays within a few hundred megabytes, and never below the 16 MiB that every
// earlier version read. The entry cap holds for small palettes.
namespace PaletteLimits {
// A palette of 4096 colours, its name, author, file name and id of 256 bytes
// each and eight tags of 64, as written in the file, with room to spare.
constexpr uint64_t largestPaletteBytes = 88 * 1024;
constexpr size_t largestPalettes = 400;
constexpr ListLimits userPalettes{JsonListStoreTuning::maxEntries,
                                  std::max(maxReadFileSize, largestPalettes * largestPaletteBytes)};
}  // namespace PaletteLimits

struct PaletteLibrary {
    std::vector<Palette> palettes;  // built-in and user palettes, sorted by name in byte order
    uint64_t generation = 0;        // raised on every change of `palettes`
    std::string loadErrorPath;      // a user palettes file neither readable nor movable; saves to it are refused
    JsonListStore store = listStoreWithLimits(PaletteLimits::userPalettes);  // the user palettes file
    // What the user palettes file lacks since a save to it failed: ids of
    // user palettes added or changed since it was last read or written (one
    // it holds under another id counts too), and whether one it holds is
    // gone. Cleared by the next save that works.
    std::vector<std::string> unwrittenIds;
    bool unwrittenRemoval = false;

    // Replaces the user palettes with the file's. Returns the warning for the
    // user; empty when all went well (a missing file is no error).
    std::string loadUserPalettes(const std::string& path);
    // The same, for runs that save nothing of the user's: a file that cannot
    // be read in full is left as it is (what could be read is used) and
    // saves to it are refused.
    std::string readUserPalettes(const std::string& path);
    // Writes the user palettes: locked and merged to the store's file, plain
    // to any other path. Keeps the unwritten record above up to date.
    bool save(const std::string& path);
    // True while a change is kept for this session only.
    bool hasUnwrittenChanges() const { return unwrittenRemoval || !unwrittenIds.empty(); }
    bool isUnwritten(const std::string& id) const;
    // Once per frame: takes over a merged list that a save left pending.
    void applyPendingMerge();

    // Removes every palette whose isUser equals `user`, keeping the order.
    void removeKind(bool user);
    // Adds a user palette (at most 4096 colours; the name on one line and
    // bounded as RecordNames::oneLineName makes it, an empty one "Untitled",
    // made unique; a user id); its index, or -1 when it has no colours.
    int addPalette(Palette&& palette);
    bool replaceColors(int index, std::vector<Color>&& colors);
    // Renames a user palette (the name made unique, not trimmed); its new
    // index, or -1 for a bad index, a built-in palette or a blank name.
    int renamePalette(int index, const std::string& name);

    // Reads a palette file and adds it as addImported does.
    PaletteImportResult importFile(const std::string& path, const NameClashCallback& onClash);
    // Finds the palette already there (same name in any letter case, same
    // colours), or asks `onClash` when a user palette has the name, or adds it.
    PaletteImportResult addImported(Palette&& palette, const PaletteImportInfo& info, const NameClashCallback& onClash);

    // First palette with exactly this id; -1 for an empty id or none.
    int indexOfId(const std::string& id) const;
    // First palette whose name (file name) equals the argument with ASCII
    // letters compared without case; -1 for an empty argument or none. A
    // name asked for goes on one line and within the limit first
    // (RecordNames::oneLineName), as the names read from files do, so that
    // the name a file holds finds its palette.
    int indexOfName(const std::string& name) const;
    int indexOfFilename(const std::string& filename) const;
    // Indices whose lower-cased name or one of whose tags contains the
    // lower-cased query; all of them for an empty query.
    std::vector<int> search(const std::string& query) const;
};

// Replaces the built-in palettes with those of `folder`: the manifest's
// entries first, then every other palette or image file of the folder.
void loadBuiltinPalettes(PaletteLibrary& library, const std::string& folder);

// The user palettes of `palettes`, in order, as the file's "palettes" array.
nlohmann::json userPalettesToJson(const std::vector<Palette>& palettes);

// Appends the valid user palettes of the array to `palettes` (ids made unique
// against what the list holds) and returns how many entries were skipped.
// `idOfElement` as for presetsFromJsonArray.
int userPalettesFromJson(const nlohmann::json& array, std::vector<Palette>& palettes, const std::string& path,
                         std::vector<std::string>* idOfElement = nullptr);

// The name, or "name (k)" with the first k from 2 that no palette has, the
// name cut so that the whole keeps within RecordNames::maxNameBytes.
std::string uniquePaletteName(const std::vector<Palette>& palettes, const std::string& name);
