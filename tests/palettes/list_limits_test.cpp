// The user lists past 16 MiB: presets.json and user_palettes.json were saved
// at any size but read only up to 16 MiB, so a long list was set aside at the
// next start and lost. Now each list has one limit for reading and writing,
// from its entry cap and its largest entry: a save or an import that would
// pass it stops and says so, and what was saved reads back whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "io/json_list_store.h"
#include "io/json_text.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "support/temp_folder.h"

using nlohmann::json;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

constexpr uint64_t mebibyte = 1024 * 1024;

Preset presetNamed(const std::string& name) {
    Preset preset;
    preset.name = name;
    preset.id = makeSlug(name);
    return preset;
}

Palette fullPalette(int n) {
    Palette palette;
    palette.name = "Gradient " + std::to_string(n);
    palette.id = "gradient-" + std::to_string(n);
    palette.isUser = true;
    for (int i = 0; i < maxPaletteColors; ++i)
        palette.colors.push_back(Color{uint8_t(i), uint8_t(i >> 4), uint8_t(n), 255});
    return palette;
}

json presetFile(int count, const std::string& prefix) {
    json file = json::array();
    for (int i = 0; i < count; ++i) file.push_back(presetToJson(presetNamed(prefix + std::to_string(i))));
    return file;
}

// Each list at a length whose file passes 16 MiB: saved, then read by a
// fresh start, all of it.
TEST(ListLimits, AListSavedPast16MiBReadsBackWhole) {
    struct Kind {
        const char* name;
        std::function<void()> fill;
        std::function<bool(const std::string&)> save;
        std::function<std::string(const std::string&)> loadFresh;
        std::function<size_t()> held;
        size_t expected;
    };
    PresetStore presets;
    PaletteLibrary library;
    const std::string longText(300, 'x');
    const Kind kinds[] = {
        {"presets.json",
         [&] {
             for (size_t i = 0; i < JsonListStoreTuning::maxEntries; ++i)
                 presets.presets.push_back(presetNamed("Look " + std::to_string(i)));
         },
         [&](const std::string& path) { return presets.savePresets(path); },
         [&](const std::string& path) { presets = PresetStore{}; return presets.loadPresets(path); },
         [&] { return presets.presets.size(); }, JsonListStoreTuning::maxEntries},
        {"batch_rules.json",
         [&] {
             for (size_t i = 0; i < JsonListStoreTuning::maxEntries; ++i) {
                 BatchRule rule;
                 rule.name = "Rule " + std::to_string(i) + longText;
                 rule.id = "rule-" + std::to_string(i);
                 rule.textureNameContains = rule.materialNameContains = rule.recipeId = rule.paletteId = longText;
                 presets.rules.push_back(rule);
             }
         },
         [&](const std::string& path) { return presets.saveBatchRules(path); },
         [&](const std::string& path) { presets = PresetStore{}; return presets.loadBatchRules(path); },
         [&] { return presets.rules.size(); }, JsonListStoreTuning::maxEntries},
        {"user_palettes.json",
         [&] {
             for (int i = 0; i < 230; ++i) library.palettes.push_back(fullPalette(i));
         },
         [&](const std::string& path) { return library.save(path); },
         [&](const std::string& path) { library = PaletteLibrary{}; return library.loadUserPalettes(path); },
         [&] { return library.palettes.size(); }, 230},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder temp;
        const std::string path = (temp / kind.name).string();
        ASSERT_EQ(kind.loadFresh(path), "");  // no file yet: bound to it
        kind.fill();
        ASSERT_TRUE(kind.save(path));
        ASSERT_GT(std::filesystem::file_size(path), maxReadFileSize);
        EXPECT_EQ(kind.loadFresh(path), "");
        EXPECT_EQ(kind.held(), kind.expected);
        EXPECT_EQ(temp.entries(), std::vector<std::string>({kind.name, std::string(kind.name) + ".lock"}));
    }
}

// The largest entry each list declares is larger than any the program makes.
TEST(ListLimits, TheLargestEntriesFitWhatTheirListsAllowFor) {
    const std::string text(256, 'x');
    Preset preset = presetNamed(text);
    preset.id = preset.paletteId = preset.paletteName = preset.paletteFilename = text;
    preset.paletteIndex = 2147483647;
    ProcessingSettings& settings = preset.settings;
    settings.colorReplaceMoreCount = colorReplaceMoreSlots;
    for (ColorReplaceRule& rule : settings.colorReplaceMore) rule = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, 0.7f};
    EXPECT_LE(listEntryBytes(presetToJson(preset), ""), PresetLimits::largestPresetBytes);

    BatchRule rule;
    rule.id = rule.name = rule.textureNameContains = rule.materialNameContains = rule.recipeId = rule.paletteId = text;
    rule.minDimension = rule.maxDimension = -2147483647;
    rule.mapType = MapSlot(-2147483647);
    rule.exportMode = BatchRuleExport(-2147483647);
    EXPECT_LE(listEntryBytes(batchRulesToJson({rule})[0], ""), PresetLimits::largestRuleBytes);

    Palette palette = fullPalette(1);
    for (Color& color : palette.colors) color.a = 128;  // eight digits each
    palette.name = palette.author = palette.filename = palette.id = text;
    palette.tags.assign(8, std::string(64, 't'));
    EXPECT_LE(listEntryBytes(userPalettesToJson({palette})[0], "palettes"), PaletteLimits::largestPaletteBytes);

    // And the sum of entries is the file as written.
    const json two = presetFile(2, "P");
    EXPECT_EQ(listFileBytes(json::array(), "") + listEntryBytes(two[0], "") + listEntryBytes(two[1], ""),
              JsonText::write(two).size());
    const json palettes = userPalettesToJson({fullPalette(1), fullPalette(2)});
    EXPECT_EQ(listFileBytes(json::array(), "palettes") + listEntryBytes(palettes[0], "palettes") +
                  listEntryBytes(palettes[1], "palettes"),
              JsonText::write(json{{"palettes", palettes}}).size());
}

// A save that would pass a limit writes nothing, leaves the file for a later
// start, and the status line says that the list is full.
TEST(ListLimits, ASavePastALimitWritesNothingAndSaysTheListIsFull) {
    struct Case {
        const char* what;
        ListLimits limits;
        int mine;
        int onDisk;  // presets another copy saved; -1 for no file
        ListSaveFailure failure;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"too many entries", {5, 16 * mebibyte}, 6, -1, ListSaveFailure::TooManyEntries,
         "Saved Retro for this session. The list is full: it holds at most 5 entries."},
        {"too many bytes", {10000, mebibyte}, 600, -1, ListSaveFailure::TooLarge,
         "Saved Retro for this session. The list is full: its file may take at most 1 MiB."},
        {"merged with another copy's, too many bytes", {10000, mebibyte}, 300, 300, ListSaveFailure::TooLarge,
         "Saved Retro for this session. The list is full: its file may take at most 1 MiB."},
        {"another copy's file past the limit", {10000, mebibyte}, 1, 700, ListSaveFailure::TooLarge,
         "Saved Retro for this session. The list is full: its file may take at most 1 MiB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string path = (temp / "presets.json").string();
        PresetStore store;
        store.presetsStore.limits = c.limits;
        ASSERT_EQ(store.loadPresets(path), "");
        std::string disk;
        if (c.onDisk >= 0) {
            disk = JsonText::write(presetFile(c.onDisk, "Theirs "));
            writeBytes(path, disk);
        }
        for (int i = 0; i < c.mine; ++i) store.presets.push_back(presetNamed("Mine " + std::to_string(i)));
        EXPECT_FALSE(store.savePresets(path));
        EXPECT_EQ(store.presetsStore.lastFailure, c.failure);
        EXPECT_EQ(sessionOnlyMessage("Saved Retro", store.presetsStore), c.message);
        if (c.onDisk >= 0) EXPECT_EQ(readBytes(path), disk);
        else EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(temp.entries().size(), c.onDisk >= 0 ? 2u : 1u);  // the file and its lock, no copy aside
    }
    PresetStore store;
    store.presetsStore.lastFailure = ListSaveFailure::LockBusy;
    EXPECT_EQ(sessionOnlyMessage("Saved Retro", store.presetsStore),
              "Saved Retro for this session. Could not save it to user data.");
}

// An import takes a file of any size as far as the list may grow, says how
// many it left out, and what it took is saved and read back.
TEST(ListLimits, AnImportStopsAtTheLimitAndWhatItTookReadsBack) {
    TempFolder temp;
    const ListLimits limits{10000, mebibyte};
    writeBytes(temp / "many presets.json", JsonText::write(presetFile(2000, "Look ")));
    ASSERT_GT(std::filesystem::file_size(temp / "many presets.json"), 2 * mebibyte);
    const std::string path = (temp / "presets.json").string();
    PresetStore store;
    store.presetsStore.limits = limits;
    ASSERT_EQ(store.loadPresets(path), "");
    store.presets.push_back(presetNamed("Mine"));
    int duplicates = -1, leftOut = -1;
    const int added = store.importPresetsFile((temp / "many presets.json").string(), &duplicates, &leftOut);
    EXPECT_GT(added, 100);
    EXPECT_EQ(added + leftOut, 2000);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(store.presets.size(), size_t(added) + 1);
    ASSERT_TRUE(store.savePresets(path));
    EXPECT_LE(std::filesystem::file_size(path), limits.maxFileBytes);
    // One more would not have fitted.
    EXPECT_GT(std::filesystem::file_size(path) + listEntryBytes(presetToJson(presetNamed("Look 1999")), ""),
              limits.maxFileBytes);

    PresetStore fresh;
    fresh.presetsStore.limits = limits;
    EXPECT_EQ(fresh.loadPresets(path), "");
    EXPECT_EQ(fresh.presets.size(), size_t(added) + 1);
    EXPECT_EQ(fresh.presets.back().name, "Look " + std::to_string(added - 1));

    // Full already: nothing added, all left out.
    EXPECT_EQ(fresh.importPresetsFile((temp / "many presets.json").string(), &duplicates, &leftOut), 0);
    EXPECT_EQ(duplicates, added);
    EXPECT_EQ(leftOut, 2000 - added);
}

// Names in an imported preset file lose their control characters, as
// palette names do.
TEST(ListLimits, ImportedPresetNamesLoseTheirControlCharacters) {
    TempFolder temp;
    json file = presetFile(1, "");
    file[0]["name"] = std::string("Night\0 Sky\x1B[31m", 16);
    writeBytes(temp / "in.json", JsonText::write(file));
    PresetStore store;
    EXPECT_EQ(store.importPresetsFile((temp / "in.json").string(), nullptr), 1);
    EXPECT_EQ(store.presets[0].name, "Night Sky[31m");
}

// Imported presets keep their palette strings to a name's length as well:
// the byte limit counts them so (10 KB ones were kept whole). The cut falls
// on a character boundary.
TEST(ListLimits, ImportedPresetStringsAreCutToTheNameLimit) {
    TempFolder temp;
    json file = presetFile(1, "");
    std::string euros;
    for (int i = 0; i < 3400; ++i) euros += "\xE2\x82\xAC";  // 3 bytes each, 10 KB in all
    for (const char* key : {"name", "paletteName", "paletteFilename", "paletteId"}) file[0][key] = euros;
    writeBytes(temp / "in.json", JsonText::write(file));
    PresetStore store;
    ASSERT_EQ(store.importPresetsFile((temp / "in.json").string(), nullptr), 1);
    const Preset& preset = store.presets[0];
    const std::string cut = euros.substr(0, 255);  // 85 whole characters
    for (const std::string* text : {&preset.name, &preset.paletteName, &preset.paletteFilename, &preset.paletteId})
        EXPECT_TRUE(*text == cut) << text->size() << " bytes";
    EXPECT_LE(listEntryBytes(presetToJson(preset), ""), PresetLimits::largestPresetBytes);
}

// A list file larger than its limits (made elsewhere) is read up to them,
// said to be past the limit that cut it, and never saved over.
TEST(ListLimits, AFilePastItsLimitsIsReadToThemAndNeverSavedOver) {
    struct Case {
        const char* what;
        ListLimits limits;
        std::function<std::string(size_t read)> message;
        const char* sessionOnly;
    };
    const Case cases[] = {
        {"cut by its bytes", {10000, mebibyte},
         [](size_t read) {
             return "presets.json is too large: its limit is 1 MiB. Entries skipped: " + std::to_string(700 - read) +
                    ". Changes to it will not be saved.";
         },
         "Saved My Preset for this session. The list is full: its file may take at most 1 MiB."},
        // Past both: the entry cap stops the reading first, and is named.
        {"cut by its entries, past its bytes too", {100, mebibyte},
         [](size_t) {
             return std::string("presets.json holds more entries than its limit of 100. Entries left out: 600. "
                                "Changes to it will not be saved.");
         },
         "Saved My Preset for this session. The list is full: it holds at most 100 entries."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string path = (temp / "presets.json").string();
        const std::string text = JsonText::write(presetFile(700, "Look "));
        ASSERT_GT(text.size(), mebibyte);
        writeBytes(path, text);
        PresetStore store;
        store.presetsStore.limits = c.limits;
        const std::string message = store.loadPresets(path);
        const size_t read = store.presets.size();
        EXPECT_GE(read, 100u);
        EXPECT_LT(read, 700u);
        EXPECT_EQ(message, c.message(read));
        EXPECT_FALSE(store.savePresets(path));
        EXPECT_EQ(sessionOnlyMessage("Saved My Preset", store.presetsStore), c.sessionOnly);
        EXPECT_EQ(readBytes(path), text);
        EXPECT_EQ(temp.entries(), std::vector<std::string>{"presets.json"});
    }
}

}  // namespace
