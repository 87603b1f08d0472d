// The user lists on files far longer than any real library: a valid
// presets.json of 200,000 small presets, under the 16 MiB file cap, took
// 3.5 GB of memory to load, batch_rules.json of the same shape 928 MB. Now a
// list holds at most JsonListStoreTuning::maxEntries entries; a longer file
// is read that far, reported, and never saved over.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "io/json_list_store.h"
#include "io/json_text.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "support/heap_peak.h"
#include "support/palette_fixtures.h"
#include "support/temp_folder.h"

using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

constexpr size_t longList = 200000;
constexpr long long megabyte = 1024 * 1024;
// The bound the issue sets for such a file, counted in bytes asked of the
// allocator; loading past it fails the test instead of taking gigabytes.
constexpr long long memoryBound = 300 * megabyte;

// One list file and how the program loads and saves it.
struct ListKind {
    const char* name;
    std::string (*entry)(size_t i);  // one small entry
    const char* prefix;              // the text around the entries
    const char* suffix;
    std::function<std::string(const std::string& path)> load;  // the user's message
    std::function<size_t()> held;                               // entries held after the load
    std::function<bool(const std::string& path)> save;
    std::function<const JsonListStore&()> store;
};

std::string fileOf(const ListKind& kind, size_t count) {
    std::string text = kind.prefix;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ",\n";
        text += kind.entry(i);
    }
    return text + kind.suffix;
}

TEST(ListBound, ALongListIsReadToTheBoundInLittleMemoryAndNeverSavedOver) {
    PresetStore store;
    PaletteLibrary library;
    const ListKind kinds[] = {
        {"presets.json",
         [](size_t i) {
             return "  {\"id\": \"look-" + std::to_string(i) + "\", \"name\": \"Look " + std::to_string(i) +
                    "\", \"paletteIndex\": -1}";
         },
         "[\n", "\n]", [&](const std::string& path) { return store.loadPresets(path); },
         [&] { return store.presets.size(); }, [&](const std::string& path) { return store.savePresets(path); },
         [&]() -> const JsonListStore& { return store.presetsStore; }},
        {"batch_rules.json",
         [](size_t i) {
             return "  {\"id\": \"rule-" + std::to_string(i) + "\", \"name\": \"Rule " + std::to_string(i) +
                    "\", \"mapType\": 2}";
         },
         "[\n", "\n]", [&](const std::string& path) { return store.loadBatchRules(path); },
         [&] { return store.rules.size(); }, [&](const std::string& path) { return store.saveBatchRules(path); },
         [&]() -> const JsonListStore& { return store.rulesStore; }},
        {"user_palettes.json",
         [](size_t i) { return "  {\"name\": \"P" + std::to_string(i) + "\", \"colors\": [\"FF8000\"]}"; },
         "{\"palettes\": [\n", "\n]}", [&](const std::string& path) { return library.loadUserPalettes(path); },
         [&] { return library.palettes.size(); }, [&](const std::string& path) { return library.save(path); },
         [&]() -> const JsonListStore& { return library.store; }},
    };
    const size_t bound = JsonListStoreTuning::maxEntries;
    for (const ListKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder temp;
        const std::string path = (temp / kind.name).string();
        for (const size_t count : {bound, longList}) {
            SCOPED_TRACE(count);
            const std::string text = fileOf(kind, count);
            ASSERT_LT(text.size(), 16u * 1024 * 1024);
            writeBytes(path, text);
            store = PresetStore{};
            library = PaletteLibrary{};
            const long long before = TestSupport::HeapPeak::live.load();
            TestSupport::HeapPeak::reset(before + memoryBound);
            const std::string message = kind.load(path);
            const long long peak = TestSupport::HeapPeak::peakAbove(before);
            TestSupport::HeapPeak::reset();
            EXPECT_FALSE(TestSupport::HeapPeak::refused) << "over " << memoryBound / megabyte << " MB";
            EXPECT_LT(peak, memoryBound) << peak / megabyte << " MB";
            EXPECT_EQ(kind.held(), bound);
            if (count == bound) {
                EXPECT_EQ(message, "");
                continue;
            }
            // Said to be over its limit, not damaged, at the start and at each save.
            EXPECT_EQ(message, std::string(kind.name) + " holds more entries than its limit of 10000. Entries left "
                                   "out: " + std::to_string(longList - bound) + ". Changes to it will not be saved.");
            EXPECT_FALSE(kind.save(path));
            EXPECT_EQ(sessionOnlyMessage("Saved My Preset", kind.store()),
                      "Saved My Preset for this session. The list is full: it holds at most 10000 entries.");
            EXPECT_TRUE(saveFailureExplained(kind.store()));
            EXPECT_FALSE(listIsFull(kind.store()));
            EXPECT_TRUE(readBytes(path) == text);  // nothing written over it
            EXPECT_EQ(temp.entries(), std::vector<std::string>{kind.name});  // and no copy made
        }
    }
}

// A list at its limits, of the largest entries, loads in the same memory
// bound: the byte limits past 16 MiB must not buy back the gigabytes.
TEST(ListBound, AListAtItsLimitsOfTheLargestEntriesLoadsInLittleMemory) {
    PresetStore store;
    PaletteLibrary library;
    const std::string text(256, 'x');
    const auto largestPresets = [&] {
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = 0; i < PresetLimits::presets.maxEntries; ++i) {
            Preset preset;
            preset.name = preset.paletteName = preset.paletteFilename = preset.paletteId = text;
            preset.id = "look-" + std::to_string(i);
            preset.settings.colorReplaceMoreCount = colorReplaceMoreSlots;
            list.push_back(presetToJson(preset));
        }
        return JsonText::write(list);
    };
    const auto fullPalettes = [&] {
        // As many palettes of 4096 colours as the file may take.
        nlohmann::json list = nlohmann::json::array();
        uint64_t bytes = listFileBytes(list, "palettes");
        for (int p = 0;; ++p) {
            Palette palette;
            palette.name = "Full " + std::to_string(p);
            palette.id = "user:full-" + std::to_string(p);
            palette.isUser = true;
            for (int i = 0; i < maxPaletteColors; ++i) palette.colors.push_back(Color{uint8_t(i), uint8_t(p), 7, 255});
            nlohmann::json entry = userPalettesToJson({palette})[0];
            bytes += listEntryBytes(entry, "palettes");
            if (bytes > PaletteLimits::userPalettes.maxFileBytes) break;
            list.push_back(std::move(entry));
        }
        return JsonText::write(nlohmann::json{{"palettes", list}});
    };
    struct Case {
        const char* name;
        std::function<std::string()> file;
        std::function<std::string(const std::string& path)> load;
        std::function<size_t()> held;
    };
    const Case cases[] = {
        {"presets.json", largestPresets, [&](const std::string& path) { return store.loadPresets(path); },
         [&] { return store.presets.size(); }},
        {"user_palettes.json", fullPalettes, [&](const std::string& path) { return library.loadUserPalettes(path); },
         [&] { return library.palettes.size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string path = (temp / c.name).string();
        writeBytes(path, c.file());
        const uint64_t size = std::filesystem::file_size(path);
        store = PresetStore{};
        library = PaletteLibrary{};
        const long long before = TestSupport::HeapPeak::live.load();
        TestSupport::HeapPeak::reset(before + memoryBound);
        EXPECT_EQ(c.load(path), "");
        const long long peak = TestSupport::HeapPeak::peakAbove(before);
        TestSupport::HeapPeak::reset();
        EXPECT_FALSE(TestSupport::HeapPeak::refused) << "over " << memoryBound / megabyte << " MB";
        EXPECT_LT(peak, memoryBound) << peak / megabyte << " MB for " << size / megabyte << " MB";
        EXPECT_GT(c.held(), 0u);
    }
}

// With user_palettes.json past the bound, a change stays in this session,
// and only what this session changed counts as unsaved: the quit question
// named all 10,001 palettes, compared with a list left empty at the load,
// and it still did so for a file without ids (hand-written or older), whose
// ids the reader makes.
TEST(ListBound, OnlyThisSessionsChangesToAListPastTheBoundAreUnsaved) {
    const size_t bound = JsonListStoreTuning::maxEntries;
    const auto fileOfPalettes = [&](bool withIds) {
        std::string text = "{\"palettes\": [\n";
        for (size_t i = 0; i <= bound; ++i)
            text += std::string(i ? ",\n" : "") + "  {" +
                    (withIds ? "\"id\": \"user:p" + std::to_string(i) + "\", " : std::string()) + "\"name\": \"Pal " +
                    std::to_string(i) + "\", \"colors\": [\"FF8000\"]}";
        return text + "\n]}";
    };
    struct Case {
        const char* what;
        std::function<void(PaletteLibrary&)> change;
        std::vector<std::string> unwritten;  // their names
        bool removal;
    };
    const Case cases[] = {
        {"a copy added",
         [](PaletteLibrary& library) {
             library.addPalette(TestSupport::namedPalette("CGA copy", {Color{1, 2, 3, 255}}));
         },
         {"CGA copy"}, false},
        {"one renamed", [](PaletteLibrary& library) { library.renamePalette(library.indexOfName("Pal 7"), "Seven"); },
         {"Seven"}, false},
        {"one removed",
         [](PaletteLibrary& library) {
             library.palettes.erase(library.palettes.begin() + library.indexOfName("Pal 3"));
         },
         {}, true},
    };
    for (const bool withIds : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withIds ? "" : ", a file without ids"));
            const std::string text = fileOfPalettes(withIds);
            TempFolder temp;
            const std::string path = (temp / "user_palettes.json").string();
            writeBytes(path, text);
            PaletteLibrary library;
            EXPECT_NE(library.loadUserPalettes(path), "");
            ASSERT_EQ(library.palettes.size(), bound);
            c.change(library);
            EXPECT_FALSE(library.save(path));
            std::vector<std::string> unwritten;
            for (const std::string& id : library.unwrittenIds) {
                const int index = library.indexOfId(id);
                unwritten.push_back(index < 0 ? id : library.palettes[size_t(index)].name);
            }
            EXPECT_EQ(unwritten, c.unwritten);
            EXPECT_EQ(library.unwrittenRemoval, c.removal);
            EXPECT_TRUE(readBytes(path) == text);
        }
    }
}

// A save never writes a list past the bound: neither when the file on disk
// has grown past it nor when the merge would.
TEST(ListBound, ASaveThatWouldPassTheBoundWritesNothing) {
    const size_t bound = JsonListStoreTuning::maxEntries;
    const auto listOf = [](const std::string& prefix, size_t count) {
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = 0; i < count; ++i) list.push_back({{"id", prefix + std::to_string(i)}});
        return list;
    };
    struct Case {
        const char* what;
        size_t onDisk;
        size_t mine;
    };
    for (const Case& c : {Case{"the file grew past the bound", bound + 1, 1},
                          Case{"the merge would pass the bound", bound / 2 + 1, bound / 2}}) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        JsonListStore store;
        store.path = (temp / "list.json").string();
        const std::string disk = listOf("theirs-", c.onDisk).dump();
        writeBytes(store.path, disk);
        std::string loadErrorPath;
        EXPECT_FALSE(saveJsonListLocked(store, listOf("mine-", c.mine), "", loadErrorPath));
        EXPECT_EQ(readBytes(store.path), disk);
        EXPECT_TRUE(store.pending.is_null());
    }
}

// An import stops at the bound too: a preset file is no smaller a hazard
// than presets.json (the console batch reads its recipe file this way).
TEST(ListBound, AnImportStopsAtTheBound) {
    TempFolder temp;
    PresetStore store;
    store.presets.resize(JsonListStoreTuning::maxEntries - 1);
    for (size_t i = 0; i < store.presets.size(); ++i)
        store.presets[i].id = store.presets[i].name = "p" + std::to_string(i);
    writeBytes(temp / "more.json", R"([{"name": "One"}, {"name": "Two"}, {"name": "Three"}])");
    int duplicates = -1;
    EXPECT_EQ(store.importPresetsFile((temp / "more.json").string(), &duplicates), 1);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(store.presets.size(), JsonListStoreTuning::maxEntries);
    EXPECT_EQ(store.presets.back().name, "One");
}

}  // namespace
