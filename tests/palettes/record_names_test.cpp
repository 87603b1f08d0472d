// Names from imported files had no length limit: a .gpl named with a
// megabyte was stored whole and filled the status line, and presets of 10 KB
// names made the look menu as wide as the window. An import now keeps at most
// 256 bytes of a name, ending on a whole character; names the user's own
// lists already hold stay as they are.
#include "palettes/record_names.h"

#include <gtest/gtest.h>

#include <string>

#include "io/json_text.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "support/temp_folder.h"

using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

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

// A list the user already has is not changed behind their back: its long
// names load and save whole.
TEST(RecordNames, NamesStoredInTheUsersListsStayWhole) {
    TempFolder temp;
    const std::string name = "Look " + std::string(10000, 'x');
    const std::string path = (temp / "presets.json").string();
    writeBytes(path, JsonText::write(nlohmann::json::array({{{"id", "look"}, {"name", name}, {"paletteIndex", -1}}})));
    PresetStore store;
    EXPECT_EQ(store.loadPresets(path), "");
    ASSERT_EQ(store.presets.size(), 1u);
    EXPECT_EQ(store.presets[0].name, name);
    ASSERT_TRUE(store.savePresets(path));
    PresetStore again;
    again.loadPresets(path);
    ASSERT_EQ(again.presets.size(), 1u);
    EXPECT_EQ(again.presets[0].name, name);
}

}  // namespace
