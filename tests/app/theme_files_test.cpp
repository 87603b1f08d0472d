// Theme files: what is read, clamped, skipped or refused; how the list is
// built across the two folders; where and in what form a theme is saved.
#include "app/settings/theme_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/working_folder.h"

namespace fs = std::filesystem;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;
using Col = Themes::Col;

namespace {

// Compares every colour slot of two styles channel by channel with exact float equality, so only a
// bit-for-bit match passes; metrics are not compared.
bool sameColors(const Themes::ThemeStyle& a, const Themes::ThemeStyle& b) {
    for (size_t i = 0; i < a.colors.size(); ++i) {
        const ImVec4 &x = a.colors[i], &y = b.colors[i];
        if (x.x != y.x || x.y != y.y || x.z != y.z || x.w != y.w) return false;
    }
    return true;
}

// The program folder (working folder) with assets/themes; the user's themes
// folder emptied after each test.
class ThemeFilesTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the temporary program folder exists before the
    // working folder is switched into it, and on teardown the working folder is restored before
    // the temporary folder goes away.
    TempFolder program;
    TestSupport::WorkingFolder working{program.path()};

    // The active theme is process-wide, so each test starts from built-in 0; the themes folder
    // must exist before themeFile writes into it.
    void SetUp() override {
        fs::create_directories(program / "assets/themes");
        Themes::applyBuiltIn(0);
    }
    void TearDown() override {
        std::error_code ignored;
        // The user's themes folder is not inside the temporary folder, so it is removed here; the
        // error code keeps a missing folder from throwing.
        fs::remove_all(ThemeFiles::userThemesDir(), ignored);
        Themes::applyBuiltIn(0);
    }
    // Returns a path relative to the program folder, which resolves only because the working
    // folder was switched into it.
    std::string themeFile(const std::string& name, const std::string& text) {
        writeBytes(program / "assets/themes" / name, text);
        return "assets/themes/" + name;
    }
};

// Built-in 7 is active first, so matching seed 0 shows that a file with only a name starts from
// seed 0, not from the current theme. The display name falls back to the file stem when "name" is
// absent or empty, or when the file does not parse.
TEST_F(ThemeFilesTest, NameOnlyGivesSeedZero) {
    const Themes::ThemeStyle seedZero = Themes::activeStyle();
    Themes::applyBuiltIn(7);
    const std::string path = themeFile("dusk.json", R"({"name": "Dusk"})");
    ASSERT_TRUE(ThemeFiles::loadThemeFile(path));
    EXPECT_TRUE(sameColors(Themes::activeStyle(), seedZero));
    EXPECT_EQ(ThemeFiles::themeDisplayName(path), "Dusk");
    EXPECT_EQ(ThemeFiles::themeDisplayName(themeFile("Night Sky.json", R"({"colors": {}})")), "Night Sky");
    EXPECT_EQ(ThemeFiles::themeDisplayName(themeFile("blank.json", R"({"name": ""})")), "blank");
    EXPECT_EQ(ThemeFiles::themeDisplayName(themeFile("broken.json", "{")), "broken");
}

// The file still loads. Keys -1 and 63 fall outside the slots, and the three-number value and the
// string value are dropped. " 22", despite its leading space, still reaches slot 22.
TEST_F(ThemeFilesTest, ValuesAreClampedAndStrayMembersSkipped) {
    const std::string path = themeFile("t.json", R"({
        "colors": {"-1": [0, 0, 0, 1], "63": [0, 0, 0, 1], "2": [0.1, 0.2, 0.3], "5x": "red",
                   " 22": [1.5, -0.5, 0.5, 2], "13": [0.2, 0.2, 0.2, 0.5]},
        "rounding": {"window": 30, "frame": -2, "grab": 3.5, "other": "x"}})");
    ASSERT_TRUE(ThemeFiles::loadThemeFile(path));
    const Themes::ThemeStyle& style = Themes::activeStyle();
    // WindowBg stays seed 0's: the three-number value was skipped.
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0x13, 0x13, 0x14, 255}));
    const ImVec4 menuBar = style.colors[colorSlot(Col::MenuBarBg)];
    EXPECT_FLOAT_EQ(menuBar.w, 0.5f);
    // 30 is cut to the top of the range, 20.
    EXPECT_EQ(style.metrics.WindowRounding, 20.0f);
    // -2 is raised to 0.
    EXPECT_EQ(style.metrics.FrameRounding, 0.0f);
    EXPECT_EQ(style.metrics.GrabRounding, 3.0f);  // 3.5 at scale 1, floored as a whole pixel
    // Popup and child rounding are absent from the file, so seed 0's values remain.
    EXPECT_EQ(style.metrics.PopupRounding, 6.0f);
    EXPECT_EQ(style.metrics.ChildRounding, 4.0f);
    // Button (22) was clamped to (1, 0, 0.5, 1), then darkened under the light text.
    EXPECT_EQ(style.colors[colorSlot(Col::Button)].w, 1.0f);
    // The -0.5 green was clamped to 0, and darkening leaves it there.
    EXPECT_EQ(style.colors[colorSlot(Col::Button)].y, 0.0f);
}

// Every case refuses the whole file, and none of its valid parts are applied: colours, frame
// rounding and clear colour all stay those of built-in 12. Unlike the string-valued "5x" of the
// test above, a "5x" key holding four numbers is an error. Each case overwrites the same bad.json.
TEST_F(ThemeFilesTest, BrokenFilesLeaveTheThemeUntouched) {
    Themes::applyBuiltIn(12);
    const Themes::ThemeStyle before = Themes::activeStyle();
    const Color clearBefore = Themes::accentPalette().clearColor;
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"letter key", R"({"colors": {"a": [0, 0, 0, 1]}})"},
        {"key past 32 bits", R"({"colors": {"99999999999": [0, 0, 0, 1]}})"},
        {"trailing characters", R"({"colors": {"5x": [0, 0, 0, 1]}})"},
        {"string element", R"({"colors": {"5": [0, "0", 0, 1]}})"},
        {"colors not an object", R"({"colors": [[0, 0, 0, 1]]})"},
        {"string rounding", R"({"rounding": {"frame": "4"}})"},
        {"rounding not an object", R"({"rounding": 4})"},
        {"not an object", R"([1, 2])"},
        {"syntax error", R"({"name": )"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ThemeFiles::loadThemeFile(themeFile("bad.json", c.text))) << c.what;
        EXPECT_TRUE(sameColors(Themes::activeStyle(), before)) << c.what;
        EXPECT_EQ(Themes::activeStyle().metrics.FrameRounding, before.metrics.FrameRounding) << c.what;
        EXPECT_EQ(Themes::accentPalette().clearColor, clearBefore) << c.what;
    }
    // A file that does not exist is refused the same way.
    EXPECT_FALSE(ThemeFiles::loadThemeFile("assets/themes/missing.json"));
}

// The 30 built-ins come first, then the files of both folders together, sorted by display name
// with uppercase before lowercase: "C", "a", "b". The .txt file and the directory named
// folder.json are left out, while the uppercase .JSON extension is accepted, giving 30 + 3 = 33
// entries.
TEST_F(ThemeFilesTest, ListSortsFilesOfBothFoldersByName) {
    themeFile("first.json", R"({"name": "b"})");
    themeFile("notes.txt", "not a theme");
    themeFile("UPPER.JSON", R"({"name": "C"})");
    fs::create_directories(ThemeFiles::userThemesDir());
    writeBytes(fs::path(ThemeFiles::userThemesDir()) / "second.json", R"({"name": "a"})");
    fs::create_directories(program / "assets/themes/folder.json");
    const std::vector<ThemeFiles::ThemeInfo> list = ThemeFiles::listThemes("assets/themes");
    ASSERT_EQ(list.size(), 33u);
    EXPECT_EQ(list[0].name, "Quorvel Dark");
    EXPECT_EQ(list[29].name, "macOS Modern");
    // Built-in entries carry no file path.
    EXPECT_EQ(list[29].file, "");
    EXPECT_EQ(list[30].name, "C");
    EXPECT_EQ(list[30].file, "assets/themes/UPPER.JSON");
    EXPECT_EQ(list[31].name, "a");
    // Files from the user folder are listed under the user folder path; those from the program
    // folder keep the relative path they were found under.
    EXPECT_EQ(list[31].file, ThemeFiles::userThemesDir() + "/second.json");
    EXPECT_EQ(list[32].name, "b");
}

// Index 30 is the first entry after the built-ins, here the only theme file. Slot 2 set to (0, 0,
// 0.5) becomes the clear colour, with 0.5 × 255 = 127.5 giving 128.
TEST_F(ThemeFilesTest, ApplyByIndexFindsTheSavedFileAmongTheListed) {
    const std::string path = themeFile("mine.json", R"({"colors": {"2": [0, 0, 0.5, 1]}})");
    ActiveTheme active;
    Themes::applyThemeByIndex(active, 30, path);
    EXPECT_EQ(active.index, 30);
    EXPECT_EQ(active.file, path);
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0, 0, 128, 255}));
    // The UI-scale change applies the same file again.
    Themes::applyBuiltIn(0);
    // applyActiveTheme reads the file again, restoring its colours after built-in 0 replaced them,
    // and leaves the record as a file source at index 30.
    Themes::applyActiveTheme(active);
    EXPECT_EQ(active, (ActiveTheme{ThemeSource::File, 30, path}));
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0, 0, 128, 255}));
}

// Red climbs from 0 in slot 0 to 1 in slot 62 (i / 62), so each of the 63 slots differs and a
// misordered write shows.
ThemeFiles::EditorTheme sampleTheme() {
    ThemeFiles::EditorTheme theme;
    for (size_t i = 0; i < theme.colors.size(); ++i) theme.colors[i] = ImVec4(float(i) / 62.0f, 0.1f, 0.25f, 1.0f);
    theme.windowRounding = 6;
    theme.frameRounding = 4;
    theme.grabRounding = 4;
    theme.tabRounding = 2.5f;
    return theme;
}

// Keys are sorted as strings, so "10" and "19" come before "2", and "colors" precedes "name" and
// "rounding". Floats are widened to double when written, so 0.1f appears as 0.10000000149011612.
// The space in "My theme" becomes an underscore in the file name.
TEST_F(ThemeFilesTest, SavedFileHasSortedKeysIndentedByTwo) {
    const std::string path = ThemeFiles::saveThemeFile(sampleTheme(), "My theme").path;
    EXPECT_EQ(path, ThemeFiles::userThemesDir() + "/My_theme.json");
    const std::string text = readBytes(path);
    EXPECT_EQ(text.rfind("{\n  \"colors\": {\n    \"0\": [\n      0.0,\n      0.10000000149011612,", 0), 0u) << text;
    EXPECT_LT(text.find("\"1\": ["), text.find("\"10\": ["));
    EXPECT_LT(text.find("\"19\": ["), text.find("\"2\": ["));
    EXPECT_LT(text.find("\"colors\""), text.find("\"name\": \"My theme\""));
    EXPECT_NE(text.find("\"rounding\": {\n    \"frame\": 4.0,\n    \"grab\": 4.0,\n    \"tab\": 2.5,\n    \"window\": 6.0\n  }"),
              std::string::npos)
        << text;
    const nlohmann::json document = nlohmann::json::parse(text);
    EXPECT_EQ(document["colors"].size(), 63u);
    ASSERT_TRUE(ThemeFiles::loadThemeFile(path));
    // The saved file is found again by its display name.
    EXPECT_EQ(ThemeFiles::existingThemePath("My theme"), path);
}

// A plain file where the folder should be makes writing there fail, so the save lands under the
// program folder's assets/themes, given as a relative path.
TEST_F(ThemeFilesTest, SaveGoesToTheAssetsFolderWhenTheUserFolderCannotBeWritten) {
    // A file where the user's themes folder should be.
    fs::create_directories(fs::path(ThemeFiles::userThemesDir()).parent_path());
    writeBytes(ThemeFiles::userThemesDir(), "in the way");
    EXPECT_EQ(ThemeFiles::saveThemeFile(sampleTheme(), "Mine").path, "assets/themes/Mine.json");
    fs::remove(ThemeFiles::userThemesDir());
}

// The existing file holds "old", not JSON, yet it is found by its name with the space turned into
// an underscore; the save rewrites it in place instead of adding a copy to the user folder.
TEST_F(ThemeFilesTest, SaveOverwritesTheFileThatHasTheName) {
    const std::string path = themeFile("Retro_Night.json", "old");
    EXPECT_EQ(ThemeFiles::existingThemePath("Retro Night"), path);
    EXPECT_EQ(ThemeFiles::saveThemeFile(sampleTheme(), "Retro Night").path, path);
    EXPECT_NE(readBytes(program / path).find("\"name\": \"Retro Night\""), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(ThemeFiles::userThemesDir()) / "Retro_Night.json"));
}

// The parent-folder steps in the name do not carry the file out of the user folder, and nothing
// appears beside the program folder.
TEST_F(ThemeFilesTest, NamesCannotReachOutsideTheThemeFolders) {
    const std::string path = ThemeFiles::saveThemeFile(sampleTheme(), "../../escape").path;
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path().string(), ThemeFiles::userThemesDir());
    EXPECT_FALSE(fs::exists(program / "escape.json"));
}

}  // namespace
