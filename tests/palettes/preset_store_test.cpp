/*
 * Tests the preset store and its helpers: slugs and trimming, conversion of presets to and from
 * JSON, and reading arrays of presets that contain bad entries. Other tests load and save a
 * presets file, including damaged or unmovable ones, and merge the saves of two stores sharing one
 * path. The rest cover name clashes on save, import and export, and resolving a preset's palette
 * against a library. Tests that touch files use a TempFolder, and LogCapture collects log lines so
 * warnings can be counted or matched. loadPresets records the path in presetsStore, and a later
 * save to that path can leave a merged list in presetsStore.pending until applyPendingMerges
 * adopts it.
 */
#include "palettes/preset_store.h"
#include "core/settings_json.h"
#include "core/unique_names.h"
#include "io/json_text.h"
#include "support/corrupt_names.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::json;
using TestSupport::LogCapture;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// Collects ids in list order so a whole list can be compared in one expectation.
std::vector<std::string> ids(const std::vector<Preset>& presets) {
    std::vector<std::string> out;
    for (const Preset& p : presets) out.push_back(p.id);
    return out;
}

std::vector<std::string> presetNames(const std::vector<Preset>& presets) {
    std::vector<std::string> out;
    for (const Preset& p : presets) out.push_back(p.name);
    return out;
}

// Default settings that differ only in pixelSize, so presets can be told apart by their settings.
ProcessingSettings withPixelSize(int size) {
    ProcessingSettings s;
    s.pixelSize = size;
    return s;
}

// Slugs are lowercased, runs of other characters become one hyphen with none at either end, and an
// empty result falls back to "item". The escaped non-ASCII bytes are dropped: the first such case
// keeps only "t" and the second is left empty, giving "item". An underscore also becomes a hyphen.
TEST(Preset, SlugsAndTrimming) {
    const std::pair<std::string, std::string> slugs[] = {
        {"  My Look #2! ", "my-look-2"},
        {"--Hello, World!--", "hello-world"},
        {"", "item"},
        {"\xC3\xA9t\xC3\xA9", "t"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "item"},
        {"ABC_def", "abc-def"},
    };
    for (const auto& [text, slug] : slugs) EXPECT_EQ(makeSlug(text), slug) << text;
    // trimText strips spaces, tabs, carriage returns and line feeds from both ends; text that is
    // all blanks gives "".
    EXPECT_EQ(trimText(" \t\r\nRetro \n"), "Retro");
    EXPECT_EQ(trimText(" \t "), "");
}

TEST(Preset, JsonRoundTripAndMemberOrder) {
    Preset p;
    p.id = "retro";
    p.name = "Retro";
    p.settings = withPixelSize(7);
    p.paletteId = "builtin:pico-8";
    p.paletteName = "PICO-8";
    p.paletteFilename = "pico-8.hex";
    p.paletteIndex = 3;
    const json j = presetToJson(p);
    std::vector<std::string> keys;
    // The expected order is alphabetical, the order in which nlohmann::json's default object keeps
    // its keys.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "paletteFilename", "paletteId", "paletteIndex",
                                              "paletteName", "settings"}));
    Preset back;
    presetFromJson(j, back);
    // Comparing the re-encoded JSON checks that every field survives the round trip, not just the
    // ones set above.
    EXPECT_EQ(presetToJson(back), j);

    Preset defaults;
    // An empty object yields the defaults: the name "Unnamed", paletteIndex -1 and default
    // settings.
    presetFromJson(json::object(), defaults);
    EXPECT_EQ(defaults.name, "Unnamed");
    EXPECT_EQ(defaults.paletteIndex, -1);
    EXPECT_TRUE(defaults.settings == ProcessingSettings{});

    Preset numbers;
    // paletteIndex is read loosely: 2.9 is cut to 2, true gives 1, and 1e300 is clamped to
    // 2147483647. One Preset is reused, so each read must overwrite the field.
    presetFromJson(json{{"paletteIndex", 2.9}}, numbers);
    EXPECT_EQ(numbers.paletteIndex, 2);
    presetFromJson(json{{"paletteIndex", true}}, numbers);
    EXPECT_EQ(numbers.paletteIndex, 1);
    presetFromJson(json{{"paletteIndex", 1e300}}, numbers);
    EXPECT_EQ(numbers.paletteIndex, 2147483647);
}

TEST(Preset, ArrayReadSkipsBadEntriesAndNormalisesIds) {
    const json array = json::parse(R"([
        {"id": "look", "name": "A"},
        {"id": "look", "name": "B"},
        {"name": "No Id Here"},
        {"name": ""},
        {"id": "x", "paletteIndex": "3"},
        7,
        {"id": "y", "settings": {"pixelSize": "big"}},
        {"id": "Odd Id!", "name": "C"}
    ])");
    std::vector<Preset> presets;
    std::vector<std::string> made;
    LogCapture log;
    // The return value counts the skipped entries. There are 3: the string paletteIndex, the bare
    // 7 and the string pixelSize. Of the kept entries, the second "look" becomes "look-2", and a
    // missing id is made from the name slug ("no-id-here"). An empty name gives "item", and "Odd
    // Id!" is slugged to "odd-id".
    EXPECT_EQ(presetsFromJsonArray(array, presets, "p.json", &made), 3);
    EXPECT_EQ(ids(presets), (std::vector<std::string>{"look", "look-2", "no-id-here", "item", "odd-id"}));
    // made holds one slot per input entry with the id it ended up with, including ids left
    // unchanged. Skipped entries get "", so positions line up with the array.
    EXPECT_EQ(made, (std::vector<std::string>{"look", "look-2", "no-id-here", "item", "", "", "", "odd-id"}));
    // The two warnings are for the two object entries whose fields fail to parse. The next line
    // checks that the parser's type message is part of the warning.
    EXPECT_EQ(log.count("WARNING: Skipping invalid preset in 'p.json': "), 2);  // the number is counted silently
    EXPECT_TRUE(log.contains("type must be number, but is string"));
}

TEST(PresetStore, LoadSaveAndReload) {
    TempFolder folder;
    const std::string path = (folder / "presets.json").string();
    PresetStore store;
    EXPECT_EQ(store.loadPresets(path), "");  // missing: nothing to say, the first save creates it
    // The path is recorded even when the file is missing, so the first save goes to it.
    EXPECT_EQ(store.presetsStore.path, path);
    store.addPreset("My Look", withPixelSize(6), nullptr, -1);
    // A second preset with the same name keeps that name, but its id gets a "-2" suffix.
    store.addPreset("My Look", withPixelSize(8), nullptr, 2);
    EXPECT_EQ(ids(store.presets), (std::vector<std::string>{"my-look", "my-look-2"}));
    ASSERT_TRUE(store.savePresets(path));
    // The saved file holds exactly JsonText::write of presetsToJson, byte for byte.
    EXPECT_EQ(readBytes(path), JsonText::write(presetsToJson(store.presets)));

    PresetStore again;
    EXPECT_EQ(again.loadPresets(path), "");
    EXPECT_EQ(presetsToJson(again.presets), presetsToJson(store.presets));
}

TEST(PresetStore, DamagedFilesAreSetAsideAndTheRestLoads) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // start of the message for the user
        size_t presetsAfter;
        bool syntaxLogged;
    };
    // Whole-file failures rename the file and keep the running list: bad syntax, a top-level
    // object and deep nesting. A single bad entry keeps the good entries and saves a copy instead.
    // Parse failures log "Failed to load presets"; the top-level object and the bad entry do not.
    // Each case ends with one preset.
    const Case cases[] = {
        {"not JSON", "{oops", "presets.json could not be read. It was renamed to presets.json.corrupt-", 1, true},
        {"object instead of array", "{\"id\": \"a\"}", "presets.json could not be read. It was renamed to presets.json.corrupt-",
         1, false},
        {"nested too deeply", std::string(3000, '['), "presets.json could not be read. It was renamed to", 1, true},
        {"one bad entry", R"([{"id": "ok", "name": "Fine"}, {"id": "bad", "paletteIndex": "3"}])",
         "Bad entries skipped in presets.json: 1. Saved a copy as presets.json.corrupt-", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "presets.json";
        writeBytes(file, c.text);
        PresetStore store;
        store.addPreset("Kept", {}, nullptr, -1);  // a failed load never empties the running list
        LogCapture log;
        const std::string message = store.loadPresets(file.string());
        // rfind with position 0 is a starts-with check. Only the start is compared because the
        // name of the set-aside copy ends with a stamp.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_TRUE(log.contains("WARNING: " + message));
        EXPECT_EQ(log.contains("Failed to load presets '" + file.string() + "': "), c.syntaxLogged);
        EXPECT_EQ(store.presets.size(), c.presetsAfter);
        EXPECT_EQ(TestSupport::countCorruptCopies(file), 1);
        // Once the file has been moved or copied aside, no load error is kept, so saving to the
        // same path is allowed again. The save and the reread below show that.
        EXPECT_TRUE(store.presetsLoadErrorPath.empty());
        ASSERT_TRUE(store.savePresets(file.string()));
        PresetStore reread;  // the file now holds the good entries only
        EXPECT_EQ(reread.loadPresets(file.string()), "");
        EXPECT_EQ(ids(reread.presets), ids(store.presets));
    }
}

TEST(PresetStore, UnmovableFileRefusesSaves) {
    TempFolder folder;
    const fs::path file = folder / "presets.json";
    writeBytes(file, "not json");
    // takeEveryCorruptName takes up every name a set-aside copy could use, so the rename fails.
    // The result is held in a local for the rest of the test.
    const auto frozenStamp = TestSupport::takeEveryCorruptName(file);
    PresetStore store;
    LogCapture log;
    EXPECT_EQ(store.loadPresets(file.string()), "presets.json could not be read or moved. Changes to it will not be saved.");
    // When the file can be neither read nor moved, its path is recorded, and saves to that path
    // are refused without any log line. The file keeps its original bytes.
    EXPECT_EQ(store.presetsLoadErrorPath, file.string());
    store.addPreset("A", {}, nullptr, -1);
    log.clear();
    EXPECT_FALSE(store.savePresets(file.string()));
    EXPECT_TRUE(log.lines().empty());  // a refused save is silent
    EXPECT_EQ(readBytes(file), "not json");
    // The refusal covers only the path that failed to load; saving to another path still works.
    EXPECT_TRUE(store.savePresets((folder / "export.json").string()));  // exports still work
}

TEST(PresetStore, SkippedEntriesWithoutACopyRefuseSaves) {
    TempFolder folder;
    const fs::path file = folder / "presets.json";
    const std::string text = R"([{"id": "ok"}, 5])";
    writeBytes(file, text);
    const auto frozenStamp = TestSupport::takeEveryCorruptName(file);
    PresetStore store;
    // With every copy name taken, skipped entries also block saves to the file, so the bad entry
    // stays on disk and the file is unchanged.
    EXPECT_EQ(store.loadPresets(file.string()), "Bad entries skipped in presets.json: 1. Changes to it will not be saved.");
    EXPECT_EQ(store.presets.size(), 1u);
    EXPECT_FALSE(store.savePresets(file.string()));
    EXPECT_EQ(readBytes(file), text);
}

// Ids the loader had to make or change must survive the first save: the
// merge must not take them for presets another copy deleted, nor bring the
// file's own versions back beside them.
TEST(PresetStore, NormalisedIdsSurviveTheFirstSave) {
    TempFolder folder;
    const fs::path file = folder / "presets.json";
    writeBytes(file, R"([
        {"id": "look", "name": "A"},
        {"id": "look", "name": "B"},
        {"name": "No Id"},
        {"id": "Odd Id", "name": "C"},
        {"id": "bad", "paletteIndex": "x"}
    ])");
    PresetStore store;
    store.loadPresets(file.string());
    // The bad entry is dropped. The other ids are made or changed as in the array test above.
    ASSERT_EQ(ids(store.presets), (std::vector<std::string>{"look", "look-2", "no-id", "odd-id"}));
    ASSERT_TRUE(store.savePresets(file.string()));
    // Adopting the merge found by the first save must change neither the ids nor the names, and
    // must not bring back the file's original "look", "Odd Id" or missing ids.
    store.applyPendingMerges();
    EXPECT_EQ(ids(store.presets), (std::vector<std::string>{"look", "look-2", "no-id", "odd-id"}));
    EXPECT_EQ(presetNames(store.presets), (std::vector<std::string>{"A", "B", "No Id", "C"}));
    PresetStore reread;
    EXPECT_EQ(reread.loadPresets(file.string()), "");
    EXPECT_EQ(ids(reread.presets), ids(store.presets));
    EXPECT_EQ(presetNames(reread.presets), presetNames(store.presets));
}

TEST(PresetStore, PendingMergeIsAdoptedOnTheNextFrame) {
    TempFolder folder;
    const std::string path = (folder / "presets.json").string();
    // Two stores share one path. theirs saves after mine, so its save merges in mine's preset.
    // That preset waits in presetsStore.pending and enters theirs' list only when
    // applyPendingMerges runs, which also clears pending.
    PresetStore mine, theirs;
    mine.loadPresets(path);
    theirs.loadPresets(path);
    mine.addPreset("Mine", {}, nullptr, -1);
    ASSERT_TRUE(mine.savePresets(path));
    theirs.addPreset("Theirs", {}, nullptr, -1);
    ASSERT_TRUE(theirs.savePresets(path));
    EXPECT_EQ(ids(theirs.presets), (std::vector<std::string>{"theirs"}));
    theirs.applyPendingMerges();
    EXPECT_EQ(ids(theirs.presets), (std::vector<std::string>{"theirs", "mine"}));
    EXPECT_TRUE(theirs.presetsStore.pending.is_null());

    // A delete in one copy reaches the other with its next save.
    theirs.presets.erase(theirs.presets.begin() + 1);
    ASSERT_TRUE(theirs.savePresets(path));
    mine.addPreset("Another", {}, nullptr, -1);
    ASSERT_TRUE(mine.savePresets(path));
    mine.applyPendingMerges();
    // mine's list holds "mine" and "another", but the file holds only "theirs". The merge
    // therefore drops "mine" as deleted elsewhere and appends "theirs".
    EXPECT_EQ(ids(mine.presets), (std::vector<std::string>{"another", "theirs"}));
}

TEST(PresetStore, SavePresetNamesAndClashes) {
    PresetStore store;
    // answer makes a clash callback that always returns the given choice.
    const auto answer = [](NameClash a) { return [a](const std::string&) { return a; }; };
    // The name is trimmed before it is stored. A blank name gives BlankName, and a clash answered
    // with Cancel gives Cancelled with nothing added.
    EXPECT_EQ(store.savePreset("  Retro  ", withPixelSize(3), nullptr, -1, answer(NameClash::Cancel)),
              PresetSaveOutcome::Added);
    EXPECT_EQ(store.presets.back().name, "Retro");
    EXPECT_EQ(store.savePreset(" \t ", {}, nullptr, -1, answer(NameClash::Cancel)), PresetSaveOutcome::BlankName);
    EXPECT_EQ(store.savePreset("Retro", {}, nullptr, -1, answer(NameClash::Cancel)), PresetSaveOutcome::Cancelled);
    store.addPreset("Taken", {}, nullptr, -1);
    // Setting this id by hand makes the slug of "Retro (2)" collide, so the new id takes a further
    // suffix: "retro-2-2".
    store.presets.back().id = "retro-2";
    EXPECT_EQ(store.savePreset("Retro", {}, nullptr, -1, answer(NameClash::KeepBoth)), PresetSaveOutcome::Added);
    EXPECT_EQ(store.presets.back().name, "Retro (2)");
    EXPECT_EQ(store.presets.back().id, "retro-2-2");

    std::string asked;
    EXPECT_EQ(store.savePreset("Retro", withPixelSize(9), nullptr, 5,
                               [&](const std::string& name) {
                                   asked = name;
                                   return NameClash::Replace;
                               }),
              PresetSaveOutcome::Replaced);
    EXPECT_EQ(asked, "Retro");
    EXPECT_EQ(store.presets[0].id, "retro");
    EXPECT_EQ(store.presets[0].settings.pixelSize, 9);
    EXPECT_EQ(store.presets[0].paletteIndex, 5);
    EXPECT_EQ(store.presets.size(), 3u);
}

TEST(PresetStore, ImportSkipsEquivalentPresets) {
    TempFolder folder;
    PresetStore store;
    store.addPreset("Retro", withPixelSize(3), nullptr, -1);
    Preset same = store.presets[0];
    same.id = "other-id";
    // The equivalence test ignores the id and paletteIndex and trims the name, so same and renamed
    // count as the 2 duplicates. differs is imported as "Retro (2)", and the blank name becomes
    // "Imported Recipe". The entry with a numeric name logs one warning, while the bare "text" is
    // skipped without one.
    same.paletteIndex = 4;  // neither id nor index counts
    Preset renamed = same;
    renamed.name = "  Retro  ";  // trimmed before the test: still the same
    Preset differs = store.presets[0];
    differs.settings.pixelSize = 5;
    Preset blank;
    blank.name = " ";
    const json file = json::array({presetToJson(same), presetToJson(renamed), presetToJson(differs), presetToJson(blank),
                                   json{{"name", 3}}, "text"});
    writeBytes(folder / "in.json", JsonText::write(file));
    int duplicates = -1;
    LogCapture log;
    EXPECT_EQ(store.importPresetsFile((folder / "in.json").string(), &duplicates), 2);
    EXPECT_EQ(duplicates, 2);
    EXPECT_EQ(presetNames(store.presets), (std::vector<std::string>{"Retro", "Retro (2)", "Imported Recipe"}));
    EXPECT_EQ(ids(store.presets), (std::vector<std::string>{"retro", "retro-2", "imported-recipe"}));
    EXPECT_EQ(log.count("Skipping invalid imported preset in '"), 1);

    writeBytes(folder / "bad.json", "[1,");
    // A file that fails to parse imports nothing and logs a failure. A missing file returns 0 and
    // still sets the duplicate count to 0.
    EXPECT_EQ(store.importPresetsFile((folder / "bad.json").string(), nullptr), 0);
    EXPECT_TRUE(log.contains("Failed to import presets '"));
    EXPECT_EQ(store.importPresetsFile((folder / "missing.json").string(), &duplicates), 0);
    EXPECT_EQ(duplicates, 0);
}

// Every entry of one name used to rescan the list for each numbered
// candidate. The names and ids must come out as the rescanning rules give
// them, replayed here one entry at a time.
TEST(PresetStore, ImportOfManyEntriesOfOneNameNumbersThemAsBefore) {
    TempFolder folder;
    PresetStore store;
    // The expected list is built by numbering each entry against the list as it grows, so the
    // import must number its entries the same way. pixelSize 2 + i keeps every imported entry
    // distinct. The final entry copies presets[0], so it is the one duplicate, and exactly count
    // entries are added.
    store.addPreset("x", withPixelSize(1), nullptr, -1);
    store.addPreset("x (3)", withPixelSize(1), nullptr, -1);
    std::vector<Preset> expected = store.presets;
    json file = json::array();
    constexpr int count = 400;
    for (int i = 0; i < count; ++i) {
        Preset preset;
        preset.name = i % 100 == 99 ? "x (3)" : "x";  // a numbered name imported as it is, now and then
        preset.settings = withPixelSize(2 + i);
        file.push_back(presetToJson(preset));
        preset.name = UniqueNames::numberedName(expected, &Preset::name, preset.name);
        preset.id = UniqueNames::numberedId(expected, &Preset::id, idSlug(preset));
        expected.push_back(preset);
    }
    file.push_back(presetToJson(store.presets[0]));  // the same as one already there
    writeBytes(folder / "many.json", JsonText::write(file));
    int duplicates = -1;
    EXPECT_EQ(store.importPresetsFile((folder / "many.json").string(), &duplicates), count);
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(presetNames(store.presets), presetNames(expected));
    EXPECT_EQ(ids(store.presets), ids(expected));
}

TEST(PresetStore, ExportOnePreset) {
    TempFolder folder;
    PresetStore store;
    store.addPreset("Only", withPixelSize(2), nullptr, -1);
    // Index 1 and index -1 both fall outside the one-preset list and return false.
    EXPECT_FALSE(store.exportPreset(1, (folder / "x.json").string()));
    EXPECT_FALSE(store.exportPreset(-1, (folder / "x.json").string()));
    ASSERT_TRUE(store.exportPreset(0, (folder / "x.json").string()));
    // The export is an array holding the single preset's JSON.
    EXPECT_EQ(json::parse(readBytes(folder / "x.json")), json::array({presetToJson(store.presets[0])}));
    EXPECT_FALSE(fs::exists(folder / "x.json.lock"));  // exports take no lock
}

}  // namespace

#include "support/palette_fixtures.h"

namespace {

using TestSupport::threePalettes;

TEST(PresetPalette, ResolveByIdThenFileNameThenName) {
    // The library ends up with Amber at 0, Blues at 1, Coral at 2 and Dark Blues at 3. An id is
    // tried first, then the file name and then the palette name, both compared without case, and
    // paletteIndex last. A preset that names an id not found, with nothing else set, gives -1 even
    // when its index is valid. A bare index resolves only while it is in range.
    PaletteLibrary library = threePalettes();
    Palette twoLines;
    twoLines.name = "Dark Blues";
    library.palettes.push_back(twoLines);
    struct Case {
        const char* name;
        std::string id, filename, paletteName;
        int index;
        int expected;
    };
    const Case cases[] = {
        {"id wins", "builtin:coral-hex", "amber.hex", "Blues", 0, 2},
        {"file name without case", "user:gone", "BLUES.HEX", "Amber", -1, 1},
        {"name without case", "", "", "coral", -1, 2},
        // The library reads a name written over two lines onto one; a preset
        // keeps the name as the file wrote it.
        {"name written over two lines", "", "", "Dark\r\nBlues", -1, 3},
        {"named but gone", "user:gone", "", "", 1, -1},
        {"old index only", "", "", "", 1, 1},
        {"index out of range", "", "", "", 4, -1},
        {"nothing", "", "", "", -1, -1},
    };
    for (const Case& c : cases) {
        Preset p;
        p.paletteId = c.id;
        p.paletteFilename = c.filename;
        p.paletteName = c.paletteName;
        p.paletteIndex = c.index;
        EXPECT_EQ(resolvePresetPalette(p, library), c.expected) << c.name;
    }
}

TEST(PresetPalette, RefreshFillsIdsAndSavesCarryThem) {
    const PaletteLibrary library = threePalettes();
    PresetStore store;
    // A palette pointer fills the three palette strings at once. With nullptr and index 2,
    // refreshPaletteRefs fills them from that palette. The refresh returns true when it changes
    // something, so a second call returns false, and a preset with index -1 stays empty.
    store.addPreset("Old", {}, nullptr, 2);
    store.addPreset("Kept", {}, &library.palettes[0], 0);
    store.addPreset("None", {}, nullptr, -1);
    EXPECT_EQ(store.presets[1].paletteId, "builtin:amber-hex");
    EXPECT_EQ(store.presets[1].paletteName, "Amber");
    EXPECT_EQ(store.presets[1].paletteFilename, "Amber.hex");
    EXPECT_TRUE(store.refreshPaletteRefs(library));
    EXPECT_EQ(store.presets[0].paletteId, "builtin:coral-hex");
    EXPECT_EQ(store.presets[0].paletteName, "Coral");
    EXPECT_EQ(store.presets[0].paletteFilename, "Coral.hex");
    EXPECT_EQ(store.presets[2].paletteId, "");
    EXPECT_FALSE(store.refreshPaletteRefs(library));

    // Replace with no palette clears the three palette strings.
    EXPECT_EQ(store.savePreset("Kept", {}, nullptr, -1, [](const std::string&) { return NameClash::Replace; }),
              PresetSaveOutcome::Replaced);
    EXPECT_EQ(store.presets[1].paletteId, "");
    EXPECT_EQ(store.presets[1].paletteName, "");
    EXPECT_EQ(store.presets[1].paletteIndex, -1);
}

}  // namespace
