/*
 * Checks the start-up handling of the saved window layout text. `migrateImGuiIni` rewrites old
 * `[Window][Name]` headers of known windows to the `###Name` form, and running it again must
 * change nothing. `readSavedLayout` decides whether a saved file is used. A layout from another
 * version, or an unreadable one, is renamed to a corrupt copy so the default layout can replace
 * it. When that rename cannot happen, the result forbids saving over the file.
 */
#include "app/view/imgui_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/corrupt_names.h"
#include "support/temp_folder.h"

namespace {

TEST(ImGuiIni, OldWindowSectionsMigrate) {
    struct Case {
        const char* name;
        std::string text;
        std::string migrated;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"plain name", "[Window][Settings]\nPos=10,20\n", "[Window][###Settings]\nPos=10,20\n"},
        {"already migrated", "[Window][###Settings]\nPos=10,20\n", "[Window][###Settings]\nPos=10,20\n"},
        // Both forms: the current one holds the layout, the old one is left.
        {"both forms", "[Window][Settings]\nPos=1,1\n[Window][###Settings]\nPos=2,2\n",
         "[Window][Settings]\nPos=1,1\n[Window][###Settings]\nPos=2,2\n"},
        {"only the first occurrence", "[Window][Image]\n[Window][Image]\n", "[Window][###Image]\n[Window][Image]\n"},
        // "Batch" must not match inside "Batch Rules", and each is renamed
        // on its own.
        {"Batch Rules alone", "[Window][Batch Rules]\n", "[Window][###Batch Rules]\n"},
        {"Batch and Batch Rules", "[Window][Batch Rules]\n[Window][Batch]\n",
         "[Window][###Batch Rules]\n[Window][###Batch]\n"},
        {"other windows untouched", "[Window][Debug##Default]\n[Window][Palette Library]\n",
         "[Window][Debug##Default]\n[Window][Palette Library]\n"},
        {"name differs in case", "[Window][settings]\n", "[Window][settings]\n"},
        {"not a window section", "[Table][Settings]\n", "[Table][Settings]\n"},
        {"all ten names",
         "[Window][Settings]\n[Window][Image]\n[Window][3D]\n[Window][Textures]\n[Window][Batch]\n"
         "[Window][Batch Rules]\n[Window][Histogram]\n[Window][GIF Export]\n[Window][Budget Estimate]\n"
         "[Window][Turntable]\n",
         "[Window][###Settings]\n[Window][###Image]\n[Window][###3D]\n[Window][###Textures]\n[Window][###Batch]\n"
         "[Window][###Batch Rules]\n[Window][###Histogram]\n[Window][###GIF Export]\n"
         "[Window][###Budget Estimate]\n[Window][###Turntable]\n"},
        {"mixed old and new", "[Window][###3D]\n[Window][3D]\n[Window][Textures]\n",
         "[Window][###3D]\n[Window][3D]\n[Window][###Textures]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string once = migrateImGuiIni(c.text);
        // Migration renames a header only when its name matches exactly, in the same case. Only
        // the first plain occurrence is renamed, and only if no `###` form of that name already
        // exists.
        EXPECT_EQ(once, c.migrated);
        // A migrated file stays as it is, so the caller writes it once.
        EXPECT_EQ(migrateImGuiIni(once), once);
    }
}

// What start-up takes of the saved layout, and which files it keeps aside
// because the default layout will replace them.
TEST(ImGuiIni, ALayoutThatIsNotUsedIsKeptAside) {
    const std::string good = "[Window][###Histogram]\nPos=10,20\n";
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no file
        bool otherVersion;
        bool use;
        bool keptAside;
        bool message;
    };
    const Case cases[] = {
        {"no file", std::nullopt, false, false, false, false},
        {"this version's layout", good, false, true, false, false},
        {"another version's layout", good, true, false, true, false},
        {"NUL bytes", std::string("[Window]\0\0\0", 11), false, false, true, true},
        {"invalid UTF-8", "[Window][###Caf\xE9]\n", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder temp;
        const std::filesystem::path file = temp / "imgui.ini";
        if (c.file) TestSupport::writeBytes(file, *c.file);
        // A layout is used only when the file exists, comes from this version and reads as valid
        // text. A layout from another version is moved aside silently, while unreadable bytes also
        // produce a message.
        const SavedLayout saved = readSavedLayout(file.string(), c.otherVersion);
        EXPECT_EQ(saved.use, c.use);
        EXPECT_EQ(saved.text, c.use ? *c.file : "");
        // In all of these cases the move aside succeeded or was not needed, so later saves may
        // still write the file.
        EXPECT_TRUE(saved.mayReplace);
        EXPECT_EQ(TestSupport::countCorruptCopies(file), c.keptAside ? 1 : 0);
        // The original path remains only when a file was written and nothing was moved aside.
        EXPECT_EQ(std::filesystem::exists(file), c.file.has_value() && !c.keptAside);
        if (c.message)
            EXPECT_EQ(saved.message.rfind("imgui.ini could not be read. It was renamed to imgui.ini.corrupt-", 0), 0u)
                << saved.message;
        else EXPECT_EQ(saved.message, "");
    }
    // When it cannot be moved aside, no save may replace it.
    TestSupport::TempFolder temp;
    const std::filesystem::path file = temp / "imgui.ini";
    TestSupport::writeBytes(file, std::string("\0\0", 2));
    // `frozen` holds every corrupt-copy name for the rest of the test, so the rename below has
    // nowhere to go.
    const auto frozen = TestSupport::takeEveryCorruptName(file);
    const SavedLayout saved = readSavedLayout(file.string(), false);
    EXPECT_FALSE(saved.use);
    EXPECT_FALSE(saved.mayReplace);
    EXPECT_EQ(saved.message, "imgui.ini could not be read or moved. Changes to it will not be saved.");
}

}  // namespace
