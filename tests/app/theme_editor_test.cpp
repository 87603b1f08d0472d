// The theme editor's logic: roles pulling their shades along, contrast
// warnings, restoring the starting theme, saving and replacing.
#include "app/settings/theme_editor.h"

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/settings/theme_choice.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"
#include "support/working_folder.h"

namespace fs = std::filesystem;
using ThemeEditing::ThemeEditor;
using TestSupport::TempFolder;
using TestSupport::writeBytes;
using Col = Themes::Col;

namespace {

// Returns the position of the role whose label matches exactly, or -1 when no role has that label.
int roleIndex(const char* label) {
    const auto& roles = ThemeEditing::themeRoles();
    for (size_t i = 0; i < roles.size(); ++i)
        if (std::string(roles[i].label) == label) return static_cast<int>(i);
    return -1;
}

// The temporary program folder becomes the working directory, so relative paths such as
// assets/themes land inside it. The active theme is global state. Resetting to built-in 0 in both
// SetUp and TearDown, and deleting the user themes folder, keeps tests from seeing each other's
// themes.
class ThemeEditorTest : public ::testing::Test {
protected:
    TempFolder program;
    TestSupport::WorkingFolder working{program.path()};
    AppState state;
    ThemeEditor editor;

    void SetUp() override {
        fs::create_directories(program / "assets/themes");
        Themes::applyBuiltIn(0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(ThemeFiles::userThemesDir(), ignored);
        Themes::applyBuiltIn(0);
    }
    void setRole(const char* label, ImVec4 colour) {
        const int role = roleIndex(label);
        // The label must exist, because -1 would index past the role table. The colour goes
        // straight into the working copy. roleEdited is then called so derived shades, warnings
        // and the edited flags follow.
        editor.theme.colors[static_cast<size_t>(ThemeEditing::themeRoles()[size_t(role)].color)] = colour;
        editor.roleEdited(role);
    }
};

TEST_F(ThemeEditorTest, StartsFromTheActiveTheme) {
    // A default ActiveTheme starts from the active theme under the placeholder name "My theme".
    editor.begin(ActiveTheme{});
    EXPECT_TRUE(editor.open);
    EXPECT_FALSE(editor.edited);
    EXPECT_EQ(editor.nameText(), "My theme");
    EXPECT_EQ(editor.theme.windowRounding, 6.0f);
    writeBytes(program / "assets/themes/x.json", R"({"name": "Harbour Fog"})");
    ASSERT_TRUE(ThemeFiles::loadThemeFile("assets/themes/x.json"));
    // Index 30 is the number these tests use for a theme chosen from a file.
    editor.begin(ActiveTheme{ThemeSource::File, 30, "assets/themes/x.json"});
    EXPECT_EQ(editor.nameText(), "Harbour Fog");
    // A long name is cut to 63 bytes, never inside a character.
    writeBytes(program / "assets/themes/y.json", R"({"name": ")" + std::string(62, 'a') + "語\"}");
    // 62 ASCII bytes plus a 3-byte character make 65 bytes. A cut at 63 would land inside that
    // character, so the whole character is dropped and only the 62 a's remain.
    editor.begin(ActiveTheme{ThemeSource::File, 31, "assets/themes/y.json"});
    EXPECT_EQ(editor.nameText(), std::string(62, 'a'));
}

TEST_F(ThemeEditorTest, RolesMoveTheirShadesTowardTheText) {
    editor.begin(ActiveTheme{});
    const ImVec4 text = editor.theme.colors[colorSlot(Col::Text)];
    const ImVec4 button(0.2f, 0.3f, 0.4f, 1.0f);
    const float hoveredAlpha = editor.theme.colors[colorSlot(Col::ButtonHovered)].w;
    // Hovered moves 18% of the way from the button colour to the text colour, and active moves
    // 30%. Each shade keeps its own alpha. For a red channel of 0.2 against text at 1.0, hovered
    // gets 0.2 + 0.8 × 0.18 = 0.344.
    setRole("Button", button);
    const ImVec4 hovered = editor.theme.colors[colorSlot(Col::ButtonHovered)];
    const ImVec4 active = editor.theme.colors[colorSlot(Col::ButtonActive)];
    EXPECT_FLOAT_EQ(hovered.x, button.x + (text.x - button.x) * 0.18f);
    EXPECT_FLOAT_EQ(hovered.z, button.z + (text.z - button.z) * 0.18f);
    EXPECT_FLOAT_EQ(active.y, button.y + (text.y - button.y) * 0.3f);
    EXPECT_EQ(hovered.w, hoveredAlpha);
    EXPECT_TRUE(editor.edited);
    EXPECT_TRUE(editor.applyPending);

    // Background carries its colour into the scrollbar track, at alpha 0, and into the empty
    // docking area.
    setRole("Background", ImVec4(0.9f, 0.9f, 0.85f, 1.0f));
    const ImVec4 scrollbarBg = editor.theme.colors[colorSlot(Col::ScrollbarBg)];
    const ImVec4 empty = editor.theme.colors[colorSlot(Col::DockingEmptyBg)];
    EXPECT_EQ(scrollbarBg.x, 0.9f);
    EXPECT_EQ(scrollbarBg.z, 0.85f);
    EXPECT_EQ(scrollbarBg.w, 0.0f);
    EXPECT_EQ(empty.z, 0.85f);
    // Slider grabs follow field and accent, with the light background's shares.
    const ThemeColors::Rgb field = Themes::rgbOf(editor.theme.colors[colorSlot(Col::FrameBg)]);
    const ThemeColors::Rgb accent = Themes::rgbOf(editor.theme.colors[colorSlot(Col::CheckMark)]);
    // The slider grab is a 16% Oklab mix from field toward accent.
    const ThemeColors::Rgb grab = ThemeColors::mixOklab(field, accent, 0.16f);
    EXPECT_FLOAT_EQ(editor.theme.colors[colorSlot(Col::SliderGrab)].x, grab.r);
}

TEST_F(ThemeEditorTest, WarnsAboutPoorContrast) {
    editor.begin(ActiveTheme{});
    EXPECT_TRUE(editor.warnings.empty());
    // Text set to exactly the window background gives a 1.0:1 ratio against the 4.5:1 required for
    // text.
    setRole("Text", editor.theme.colors[colorSlot(Col::WindowBg)]);
    ASSERT_FALSE(editor.warnings.empty());
    const ThemeEditing::ContrastWarning& first = editor.warnings.front();
    EXPECT_EQ(first.foreground, "Text");
    EXPECT_EQ(first.background, "Background");
    EXPECT_FLOAT_EQ(first.ratio, 1.0f);
    EXPECT_EQ(first.required, 4.5f);
    EXPECT_EQ(ThemeEditing::contrastWarningText(first), "Text on Background is 1.0:1. Aim for 4.5:1 or more.");

    // This works on a copy, so the editor's own warnings stay untouched. White text clears the
    // text checks here. Only the accent, set equal to the field colour, fails, and its bar is
    // 3.0:1.
    ThemeFiles::EditorTheme theme = editor.theme;
    theme.colors[colorSlot(Col::Text)] = ImVec4(1, 1, 1, 1);
    theme.colors[colorSlot(Col::TextDisabled)] = ImVec4(1, 1, 1, 1);
    theme.colors[colorSlot(Col::CheckMark)] = theme.colors[colorSlot(Col::FrameBg)];
    const auto warnings = ThemeEditing::contrastWarnings(theme);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(ThemeEditing::contrastWarningText(warnings[0]), "Accent on Field is 1.0:1. Aim for 3.0:1 or more.");
}

TEST_F(ThemeEditorTest, ClosingAfterEditsRestoresTheStartingTheme) {
    ThemeChoice::chooseBuiltInTheme(state.theme, 5);
    const Themes::ThemeStyle before = Themes::activeStyle();
    editor.begin(state.theme);
    setRole("Background", ImVec4(1, 0, 0, 1));
    // beforeDraw is what pushes the pending working copy into the live theme. Here that makes the
    // clear colour pure red.
    editor.beforeDraw(state.theme);
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{255, 0, 0, 255}));
    // Closing with edits puts back built-in theme 5's colours, both the clear colour and the
    // button colour.
    editor.close();
    EXPECT_FALSE(editor.open);
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0x0F, 0x38, 0x0F, 255}));
    EXPECT_EQ(Themes::activeStyle().colors[colorSlot(Col::Button)].x, before.colors[colorSlot(Col::Button)].x);
}

TEST_F(ThemeEditorTest, ChoosingAnotherThemeRestartsTheEditor) {
    editor.begin(ActiveTheme{});
    setRole("Button", ImVec4(1, 0, 0, 1));
    ThemeChoice::chooseBuiltInTheme(state.theme, 3);
    // The active theme no longer matches the editor's source. beforeDraw therefore restarts from
    // theme 3 and drops the red button edit.
    editor.beforeDraw(state.theme);
    EXPECT_FALSE(editor.edited);
    EXPECT_EQ(editor.source.index, 3);
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0xF7, 0xF8, 0xFA, 255}));
}

TEST_F(ThemeEditorTest, UiScaleChangeReappliesTheWorkingCopy) {
    editor.begin(ActiveTheme{});
    setRole("Background", ImVec4(0, 0, 1, 1));
    editor.beforeDraw(ActiveTheme{});
    Themes::currentUiScale() = 2.0f;
    Themes::applyBuiltIn(0);  // what the scale change does
    // The built-in theme applied at the new scale overwrote the edited colours. The next
    // beforeDraw lays the working copy on again, and the metrics stay scaled. The scale is global,
    // so it is set back to 1 at the end.
    editor.beforeDraw(ActiveTheme{});
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0, 0, 255, 255}));
    EXPECT_EQ(Themes::activeStyle().metrics.WindowPadding.x, 24.0f);
    Themes::currentUiScale() = 1.0f;
}

TEST_F(ThemeEditorTest, SavingMakesTheFileTheActiveTheme) {
    editor.begin(ActiveTheme{});
    setRole("Background", ImVec4(0, 0.5f, 0, 1));
    // No theme of this name exists, so confirmReplace saves without a prompt. The name's space
    // becomes an underscore in the file name, and 0.5 green is stored as 128.
    editor.confirmReplace(state.prompts, state.status, state.theme);
    EXPECT_FALSE(editor.open);
    EXPECT_TRUE(state.prompts.empty());
    const std::string path = ThemeFiles::userThemesDir() + "/My_theme.json";
    EXPECT_EQ(state.theme.file, path);
    EXPECT_EQ(state.theme.index, 30);
    EXPECT_EQ(state.status.text, "Saved theme My theme");
    EXPECT_EQ(state.status.kind, StatusKind::Success);
    EXPECT_EQ(state.status.folder, path);
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0, 128, 0, 255}));
}

TEST_F(ThemeEditorTest, ExistingNameAsksBeforeReplacing) {
    writeBytes(program / "assets/themes/Taken.json", "old");
    editor.begin(ActiveTheme{});
    // The buffer is cleared first so the five copied bytes are followed by zeros and read as
    // "Taken".
    editor.name = {};
    std::copy_n("Taken", 5, editor.name.begin());
    editor.confirmReplace(state.prompts, state.status, state.theme);
    ASSERT_EQ(state.prompts.size(), 1u);
    const Prompt& prompt = state.prompts.front();
    EXPECT_EQ(prompt.title, "Replace theme");
    EXPECT_EQ(prompt.message, "A theme named Taken exists. Replace it?");
    ASSERT_EQ(prompt.buttons.size(), 2u);
    EXPECT_EQ(prompt.buttons[0].label, "Replace");
    EXPECT_EQ(prompt.buttons[1].label, "Cancel");
    // Button 1, Cancel, leaves the old file and keeps the editor open. Button 0, Replace, writes
    // over it, makes that file the active theme and closes the editor.
    answerFrontPrompt(state.prompts, state.status, 1);
    EXPECT_EQ(TestSupport::readBytes(program / "assets/themes/Taken.json"), "old");
    EXPECT_TRUE(editor.open);

    editor.confirmReplace(state.prompts, state.status, state.theme);
    answerFrontPrompt(state.prompts, state.status, 0);
    EXPECT_NE(TestSupport::readBytes(program / "assets/themes/Taken.json"), "old");
    EXPECT_EQ(state.theme.file, "assets/themes/Taken.json");
    EXPECT_FALSE(editor.open);
}

TEST_F(ThemeEditorTest, FailedSaveKeepsTheEditorOpen) {
    // Both save targets, assets/themes and the user themes folder, are blocked by plain files. The
    // error therefore names both places.
    fs::remove_all(program / "assets");
    writeBytes(program / "assets", "a file, not a folder");
    fs::create_directories(fs::path(ThemeFiles::userThemesDir()).parent_path());
    writeBytes(ThemeFiles::userThemesDir(), "a file, not a folder");
    editor.begin(ActiveTheme{});
    editor.save(state.status, state.theme);
    EXPECT_TRUE(editor.open);
    EXPECT_EQ(state.status.text,
              "Could not save the theme. Check that assets/themes or the user data folder can be written.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    fs::remove(ThemeFiles::userThemesDir());
}

// The user's folder on a full disk is named, though the program's folder,
// tried after it, failed for another reason.
TEST_F(ThemeEditorTest, ASaveOnAFullDiskSaysSo) {
    fs::remove_all(program / "assets");
    writeBytes(program / "assets", "a file, not a folder");
    editor.begin(ActiveTheme{});
    // FailingWrites fails the write step of every file save while it lives, so the user folder
    // reports a full disk.
    const TestSupport::FailingWrites fullDisk(SafeFileFaults::Step::Write);
    editor.save(state.status, state.theme);
    EXPECT_TRUE(editor.open);
    EXPECT_EQ(state.status.text, "The file could not be written: the disk is full.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
}

TEST_F(ThemeEditorTest, ThemeMenuReportsAFileThatDoesNotLoad) {
    // This file does not load, so choosing entry 30 returns false. Built-in theme 9 stays chosen,
    // and the status names the file.
    writeBytes(program / "assets/themes/bad.json", R"({"colors": {"a": [0, 0, 0, 1]}})");
    const auto list = ThemeFiles::listThemes("assets/themes");
    ThemeChoice::chooseBuiltInTheme(state.theme, 9);
    EXPECT_FALSE(ThemeChoice::chooseThemeFile(state.status, state.theme, list, 30));
    EXPECT_EQ(state.theme.index, 9);
    EXPECT_EQ(state.status.text, "Could not load the theme file assets/themes/bad.json");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
}

}  // namespace
