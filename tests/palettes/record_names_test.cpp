// Names from imported files had no length limit: a .gpl named with a
// megabyte was stored whole and filled the status line, and presets of 10 KB
// names made the look menu as wide as the window. An import now keeps at most
// 256 bytes of a name, ending on a whole character. Names read from the
// user's own list files are shown on one line within that limit too, while
// the files keep them as they are.
#include "palettes/record_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "io/json_text.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "support/palette_fixtures.h"
#include "support/temp_folder.h"

using TestSupport::repeated;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

TEST(RecordNames, ImportedNamesAreCutToTheLimitOnAWholeCharacter) {
    struct Case {
        const char* what;
        std::string name;
        std::string kept;
    };
    const Case cases[] = {
        {"a megabyte", "Sunset " + std::string(1000000, 'x'), "Sunset " + std::string(249, 'x')},
        {"two-byte letters across the limit", repeated("é", 200), repeated("é", 128)},
        {"three-byte letters across the limit", repeated("語", 100), repeated("語", 85)},
        {"four-byte letters across the limit", "a" + repeated("🌅", 70), "a" + repeated("🌅", 63)},
        {"exactly the limit", std::string(256, 'y'), std::string(256, 'y')},
        {"short", "Night Sky", "Night Sky"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.kept.size(), RecordNames::maxNameBytes);
        EXPECT_EQ(RecordNames::withinNameLimit(c.name), c.kept);

        TempFolder temp;
        // A palette file, as the palette search's + imports it.
        writeBytes(temp / "long name.gpl", "GIMP Palette\nName: " + c.name + "\n#\n255 0 0\n0 0 255\n");
        PaletteLibrary library;
        const PaletteImportResult imported =
            library.importFile((temp / "long name.gpl").string(), [](const std::string&) { return NameClash::KeepBoth; });
        ASSERT_GE(imported.index, 0);
        EXPECT_EQ(library.palettes[size_t(imported.index)].name, c.kept);

        // A preset file, as Import presets... and the batch's recipe read it.
        nlohmann::json presets = nlohmann::json::array({{{"name", c.name}, {"paletteIndex", -1}}});
        writeBytes(temp / "long presets.json", JsonText::write(presets));
        PresetStore store;
        ASSERT_EQ(store.importPresetsFile((temp / "long presets.json").string(), nullptr), 1);
        EXPECT_EQ(store.presets[0].name, c.kept);
    }
}

// Names read from the user's list files came in as the files held them: a
// palette named with 300 line breaks made the quit question a blank box as
// high as the window and cut the status line short. They are now on one
// line and bounded as imported ones are; the file keeps them as they are
// while this copy does not change the entry (a save of another change
// writes them whole).
TEST(RecordNames, NamesReadFromEachListFileAreOnOneLineAndBounded) {
    struct NameCase {
        const char* what;
        std::string stored;
        std::string shown;
    };
    const NameCase names[] = {
        {"300 line breaks", "Top" + std::string(300, '\n') + "Bottom", "Top Bottom"},
        {"Windows line ends and tabs, spaces around them", "Warm \r\n\tEarth\r\n", "Warm Earth"},
        {"breaks at either end", "\n\n Dusk \n", "Dusk"},
        {"Unicode line breaks", "A\xC2\x85" "B\xE2\x80\xA8" "C\xE2\x80\xA9" "D", "A B C D"},
        {"other control characters", std::string("Night\0 Sky", 10) + "\x1B[31m\x7F\xC2\x9B", "Night Sky[31m"},
        {"only line breaks", "\n\r\n", ""},
        {"the user's own spaces", "  Two  Spaces ", "  Two  Spaces "},
        {"a megabyte", "Sunset " + std::string(1000000, 'x'), "Sunset " + std::string(249, 'x')},
        {"a megabyte of line breaks", "Tide" + std::string(1000000, '\n') + "Pool", "Tide Pool"},
        {"three-byte letters across the limit", repeated("語", 100), repeated("語", 85)},
        {"cut where a break was", repeated("abc\n", 100), "abc" + repeated(" abc", 63)},
    };
    PresetStore store;
    PaletteLibrary library;
    struct ListKind {
        const char* file;
        std::function<std::string(const std::string& name)> text;  // the file with one entry, id "odd"
        std::function<std::string(const std::string& path)> load;
        std::function<std::string()> shown;  // the entry's name after the load
        std::function<bool(const std::string& path)> addAndSave;
        std::function<nlohmann::json(const nlohmann::json& file)> list;
    };
    const auto topLevel = [](const nlohmann::json& file) { return file; };
    const ListKind kinds[] = {
        {"presets.json",
         [](const std::string& name) {
             return JsonText::write(nlohmann::json::array({{{"id", "odd"}, {"name", name}, {"paletteIndex", -1}}}));
         },
         [&](const std::string& path) { return store.loadPresets(path); }, [&] { return store.presets.at(0).name; },
         [&](const std::string& path) {
             store.addPreset("New", {}, nullptr, -1);
             return store.savePresets(path);
         },
         topLevel},
        {"batch_rules.json",
         [](const std::string& name) {
             return JsonText::write(nlohmann::json::array({{{"id", "odd"}, {"name", name}}}));
         },
         [&](const std::string& path) { return store.loadBatchRules(path); }, [&] { return store.rules.at(0).name; },
         [&](const std::string& path) {
             store.addBatchRule(BatchRule{});
             return store.saveBatchRules(path);
         },
         topLevel},
        {"user_palettes.json",
         [](const std::string& name) {
             const nlohmann::json entry = {{"id", "odd"}, {"name", name}, {"colors", {"FF8000"}}};
             return JsonText::write(nlohmann::json{{"palettes", {entry}}});
         },
         [&](const std::string& path) { return library.loadUserPalettes(path); },
         [&] { return library.palettes.at(size_t(library.indexOfId("odd"))).name; },
         [&](const std::string& path) {
             library.addPalette(TestSupport::namedPalette("New", {Color{1, 2, 3, 255}}));
             return library.save(path);
         },
         [](const nlohmann::json& file) { return file.at("palettes"); }},
    };
    for (const ListKind& kind : kinds) {
        for (const NameCase& name : names) {
            SCOPED_TRACE(std::string(kind.file) + ", " + name.what);
            ASSERT_LE(name.shown.size(), RecordNames::maxNameBytes);
            TempFolder temp;
            const std::string path = (temp / kind.file).string();
            writeBytes(path, kind.text(name.stored));
            store = PresetStore{};
            library = PaletteLibrary{};
            EXPECT_EQ(kind.load(path), "");
            EXPECT_TRUE(kind.shown() == name.shown) << kind.shown().size() << " bytes: " << kind.shown().substr(0, 80);
            ASSERT_TRUE(kind.addAndSave(path));
            const nlohmann::json list = kind.list(nlohmann::json::parse(TestSupport::readBytes(path)));
            ASSERT_EQ(list.size(), 2u);
            const auto odd =
                std::find_if(list.begin(), list.end(), [](const nlohmann::json& e) { return e["id"] == "odd"; });
            ASSERT_NE(odd, list.end());
            EXPECT_TRUE((*odd)["name"] == name.stored) << "the file's name was rewritten";
        }
    }
}

}  // namespace

namespace {

// A second record under a name at the limit was numbered past it: "Name (2)"
// read back at the next start cut to the first one's name, two records of one
// name. Each way a list numbers a name keeps the limit and the records apart.
TEST(RecordNames, NumberedNamesAtTheLimitKeepItAndStayApart) {
    const std::string atLimit = std::string(251, 'n') + "\xE8\xAA\x9E!!";  // 256 bytes, a letter across the cut
    ASSERT_EQ(atLimit.size(), RecordNames::maxNameBytes);
    struct ListKind {
        const char* how;
        std::function<std::vector<std::string>(const std::string& folder)> namesAfterTwoAndAReload;
    };
    const auto presetNames = [](const PresetStore& store) {
        std::vector<std::string> names;
        for (const Preset& preset : store.presets) names.push_back(preset.name);
        return names;
    };
    const ListKind kinds[] = {
        {"a preset saved under a taken name, kept both",
         [&](const std::string& folder) {
             PresetStore store;
             for (int i = 0; i < 2; ++i)
                 store.savePreset(atLimit, {}, nullptr, -1, [](const std::string&) { return NameClash::KeepBoth; });
             EXPECT_TRUE(store.savePresets(folder + "/presets.json"));
             store = PresetStore{};
             EXPECT_EQ(store.loadPresets(folder + "/presets.json"), "");
             return presetNames(store);
         }},
        {"presets imported under one name",
         [&](const std::string& folder) {
             nlohmann::json presets = nlohmann::json::array(
                 {{{"name", atLimit}, {"paletteName", "Dusk"}}, {{"name", atLimit}, {"paletteName", "Dawn"}}});
             writeBytes(folder + "/in.json", JsonText::write(presets));
             PresetStore store;
             EXPECT_EQ(store.importPresetsFile(folder + "/in.json", nullptr), 2);
             EXPECT_TRUE(store.savePresets(folder + "/presets.json"));
             store = PresetStore{};
             EXPECT_EQ(store.loadPresets(folder + "/presets.json"), "");
             return presetNames(store);
         }},
        {"batch rules added under one name",
         [&](const std::string& folder) {
             PresetStore store;
             BatchRule rule;
             rule.name = atLimit;
             store.addBatchRule(rule);
             store.addBatchRule(rule);
             EXPECT_TRUE(store.saveBatchRules(folder + "/batch_rules.json"));
             store = PresetStore{};
             EXPECT_EQ(store.loadBatchRules(folder + "/batch_rules.json"), "");
             std::vector<std::string> names;
             for (const BatchRule& r : store.rules) names.push_back(r.name);
             return names;
         }},
        {"palettes added under one name",
         [&](const std::string& folder) {
             PaletteLibrary library;
             library.addPalette(TestSupport::namedPalette(atLimit, {Color{1, 2, 3, 255}}));
             library.addPalette(TestSupport::namedPalette(atLimit, {Color{4, 5, 6, 255}}));
             EXPECT_TRUE(library.save(folder + "/user_palettes.json"));
             library = PaletteLibrary{};
             EXPECT_EQ(library.loadUserPalettes(folder + "/user_palettes.json"), "");
             std::vector<std::string> names;
             for (const Palette& p : library.palettes)
                 if (p.isUser) names.push_back(p.name);
             return names;
         }},
    };
    for (const ListKind& kind : kinds) {
        SCOPED_TRACE(kind.how);
        TempFolder temp;
        const std::vector<std::string> names = kind.namesAfterTwoAndAReload(temp.path().string());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_NE(names[0], names[1]);
        for (const std::string& name : names) {
            EXPECT_LE(name.size(), RecordNames::maxNameBytes);
            EXPECT_EQ(name.substr(0, 200), atLimit.substr(0, 200));
        }
        const std::string& numbered = names[0] == atLimit ? names[1] : names[0];
        EXPECT_EQ(numbered.substr(numbered.size() - 4), " (2)");
    }
}

}  // namespace
