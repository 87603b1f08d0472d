// Choosing and applying a language: files found in the user and built-in
// folders, the messages for missing files and fonts, the quiet failures of
// a language taken from the system, and the font that goes with a language.
#include "app/settings/languages.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include "app/settings/language_file.h"
#include "app/state/app_state.h"
#include "gpu/ui_fonts.h"
#include "platform/text.h"
#include "platform/translator.h"
#include "support/temp_folder.h"
#include "support/working_folder.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// A font file that passes the header check: one table inside the file.
std::string tinyFont() {
    // Only the existing comment's claim is relied on here: the later test cuts the last byte off
    // this font to make its table run past the file's end.
    std::string bytes("\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
    bytes += std::string("glyf\0\0\0\0\0\0\0\x1c\0\0\0\x04", 16);
    bytes += "abcd";
    return bytes;
}

// Sets an environment variable, or unsets it when the value is null, for the lifetime of the
// object. On destruction it puts back the earlier value, or unsets the variable if it had none.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied into a std::string because the string getenv returns may be
        // overwritten by the setenv call that follows.
        if (const char* old = std::getenv(name)) previous_ = old, hadValue_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvironmentVariable() {
        if (hadValue_) ::setenv(name_, previous_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the caller's pointer is kept, so the name must outlive the object. The string literals
    // used in these tests do.
    const char* name_;
    std::string previous_;
    bool hadValue_ = false;
};

// A program folder with assets/lang and assets/fonts, as the working folder,
// and a user "lang" folder; English and a fresh language state around each test.
class LanguagesTest : public ::testing::Test {
protected:
    TempFolder program;
    TempFolder userData;
    // Declared after program, so the folder already exists when it becomes the working folder.
    // Members are destroyed in reverse order, so this goes before the folder is removed.
    TestSupport::WorkingFolder working{program.path()};
    // Clears the three variables so that settings in the shell running the tests cannot pick a
    // language or a log. Each is restored when the fixture ends.
    EnvironmentVariable noLangFile{"QUORVEL_LANG_FILE", nullptr};
    EnvironmentVariable noLang{"QUORVEL_LANG", nullptr};
    EnvironmentVariable noLog{"QUORVEL_I18N_LOG", nullptr};

    void SetUp() override {
        fs::create_directories(program / "assets/lang");
        fs::create_directories(program / "assets/fonts");
        fs::create_directories(userData / "lang");
        // Languages::state() outlives a single test, so it is reset here. Otherwise an override, a
        // pending warning or the auto-detected flag from an earlier test would carry over.
        Languages::state() = {};
        Languages::state().userLanguageDir = (userData / "lang").string();
        Translation::clearTranslation();
    }
    void TearDown() override { Translation::clearTranslation(); }

    // Paths are relative to the working folder. scanLanguages reports such files as
    // "assets/lang/<code>.json".
    void builtInFile(const std::string& code, const std::string& text) {
        writeBytes(program / "assets/lang" / (code + ".json"), text);
    }
};

// No font file exists at first, so the Japanese table cannot be shown. applyLanguage stays in
// English and, given a status line, reports the loss at once, naming the language by its _language
// entry.
TEST_F(LanguagesTest, MissingLanguageFontFallsBackToEnglishWithItsMessage) {
    builtInFile("ja", R"({"_language": "日本語", "Ready": "準備完了"})");
    AppState state;
    Languages::applyLanguage("ja", &state.status);
    EXPECT_EQ(Translation::currentLanguageCode(), "en");
    EXPECT_EQ(state.status.text, "The font for 日本語 is missing. Showing English.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);

    // A font whose table directory points past its end counts as missing too.
    std::string broken = tinyFont();
    broken.resize(broken.size() - 1);
    writeBytes(program / "assets/fonts/noto-jp.ttf", broken);
    // The status is cleared so the second message can only come from the second call.
    state.status = {};
    Languages::applyLanguage("ja", &state.status);
    EXPECT_EQ(state.status.text, "The font for 日本語 is missing. Showing English.");
}

// With no status line, applyLanguage parks its message in pendingLanguageWarning. "xq" has no file
// and no name, so the code itself appears. "de" is cut-off JSON. "ru" is valid JSON but an array,
// not an object.
TEST_F(LanguagesTest, FailuresAtStartWaitForTheFirstFrame) {
    const struct {
        const char* code;
        const char* fileText;  // null: no file
        const char* message;
    } cases[] = {
        {"xq", nullptr, "The xq language file is missing. Showing English."},
        {"de", "{\"Ready\": ", "The Deutsch language file is damaged. Showing English."},
        {"ru", "[1, 2]", "The Русский language file is damaged. Showing English."},
    };
    // Each case runs on the same state, so every call replaces the pending warning instead of
    // adding to it.
    for (const auto& c : cases) {
        if (c.fileText) builtInFile(c.code, c.fileText);
        Languages::applyLanguage(c.code, nullptr);
        EXPECT_EQ(Translation::currentLanguageCode(), "en") << c.code;
        EXPECT_EQ(Languages::state().pendingLanguageWarning, c.message) << c.code;
    }
    AppState state;
    Languages::applyPendingLanguage(state.status);
    // Only the last parked warning, ru's, reaches the status line. Applying it also empties
    // pendingLanguageWarning.
    EXPECT_EQ(state.status.text, cases[2].message);
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    EXPECT_EQ(Languages::state().pendingLanguageWarning, "");
}

// A file past the size limit was called missing, and a file tried out
// through QUORVEL_LANG_FILE was named by its internal code, "qps".
TEST_F(LanguagesTest, AFileOverItsLimitOrTriedOutIsNamedByItsFileName) {
    // With the 11 bytes before and the 2 bytes after the x run, the file is 13 bytes over
    // maxLanguageFileBytes. The expected messages give that limit as 8 MiB.
    std::string big = R"({"Ready": ")";
    big.append(LanguageFiles::maxLanguageFileBytes, 'x');
    big += "\"}";
    builtInFile("de", big);
    writeBytes(userData / "lang/ko.json", big);
    // Truncated JSON, used for the damaged tried-out file.
    writeBytes(program / "pseudo.json", "{\"Ready\": ");
    const struct {
        const char* name;
        const char* code;
        const char* fileOverride;  // QUORVEL_LANG_FILE; null: none
        const char* message;
    } cases[] = {
        {"built-in over the limit", "de", nullptr,
         "The language file de.json is over the size limit of 8 MiB. Showing English."},
        {"user file over the limit", "ko", nullptr,
         "The language file ko.json is over the size limit of 8 MiB. Showing English."},
        {"tried-out file over the limit", "qps", "assets/lang/de.json",
         "The language file de.json is over the size limit of 8 MiB. Showing English."},
        {"tried-out file damaged", "qps", "pseudo.json", "The pseudo.json language file is damaged. Showing English."},
        {"tried-out file missing", "qps", "gone.json", "The gone.json language file is missing. Showing English."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The override stays in the shared state, so it is reset to empty for the cases without
        // one. Relative paths resolve against the program folder, and messages give only the file
        // name, such as de.json for assets/lang/de.json.
        Languages::state().languageFileOverride = c.fileOverride ? c.fileOverride : "";
        AppState state;
        Languages::applyLanguage(c.code, &state.status);
        EXPECT_EQ(Translation::currentLanguageCode(), "en");
        EXPECT_EQ(state.status.text, c.message);
        EXPECT_EQ(state.status.kind, StatusKind::Warning);
    }
}

// "Saved %s" translated without its %s is one bad entry: it is dropped, and tr returns the key
// unchanged. The count message itself comes out in the new language, because it is reported after
// the table is installed.
TEST_F(LanguagesTest, BadEntriesAreSkippedAndCountedAfterTheTableIsInstalled) {
    builtInFile("qa-bad", R"({"Ready": "Bereit", "Saved %s": "Gespeichert",
        "Language file: bad entries skipped: %d": "Sprachdatei: %d übersprungen"})");
    AppState state;
    Languages::applyLanguage("qa-bad", &state.status);
    EXPECT_EQ(Translation::currentLanguageCode(), "qa-bad");
    EXPECT_STREQ(tr("Ready"), "Bereit");
    EXPECT_STREQ(tr("Saved %s"), "Saved %s");
    EXPECT_EQ(state.status.text, "Sprachdatei: 1 übersprungen");
}

// languageFilePath returns "" for English, which needs no file, and for a code containing a path
// step such as "..".
TEST_F(LanguagesTest, UserFileWinsOverTheBuiltInOne) {
    builtInFile("qa-user", R"({"Ready": "built in"})");
    writeBytes(userData / "lang/qa-user.json", R"({"Ready": "from the user"})");
    EXPECT_EQ(Languages::languageFilePath("qa-user"), (userData / "lang/qa-user.json").string());
    Languages::applyLanguage("qa-user", nullptr);
    EXPECT_STREQ(tr("Ready"), "from the user");
    EXPECT_EQ(Languages::languageFilePath("en"), "");
    EXPECT_EQ(Languages::languageFilePath("../qa-user"), "");
}

// LC_ALL picks de. Without a de.json file the result is English with no pending warning, and the
// flag still records that the code came from the system.
TEST_F(LanguagesTest, LanguageFromTheSystemLocaleFailsQuietly) {
    EnvironmentVariable all("LC_ALL", "de_DE.UTF-8");
    Languages::initI18n("");
    EXPECT_TRUE(Languages::state().languageAutoDetected);
    EXPECT_EQ(Translation::currentLanguageCode(), "en");
    EXPECT_EQ(Languages::state().pendingLanguageWarning, "");

    // Once the file exists, the same call with no saved choice applies de.
    builtInFile("de", R"({"Ready": "Bereit"})");
    Languages::initI18n("");
    EXPECT_EQ(Translation::currentLanguageCode(), "de");
}

// Start-up order: QUORVEL_LANG_FILE before QUORVEL_LANG before the saved code. A tried-out file is
// installed under the code "qps".
TEST_F(LanguagesTest, StartUpPicksTheCodeInOrder) {
    builtInFile("qa-saved", R"({"Ready": "saved"})");
    builtInFile("qa-env", R"({"Ready": "environment"})");
    writeBytes(program / "pseudo.json", R"({"Ready": "[Ready]"})");

    Languages::initI18n("qa-saved");
    EXPECT_EQ(Translation::currentLanguageCode(), "qa-saved");
    EXPECT_FALSE(Languages::state().languageAutoDetected);
    {
        EnvironmentVariable lang("QUORVEL_LANG", "qa-env");
        Languages::initI18n("qa-saved");
        EXPECT_EQ(Translation::currentLanguageCode(), "qa-env");
        // Both variables are restored, in reverse order, when the inner block ends.
        EnvironmentVariable file("QUORVEL_LANG_FILE", (program / "pseudo.json").c_str());
        Languages::initI18n("qa-saved");
        EXPECT_EQ(Translation::currentLanguageCode(), "qps");
        EXPECT_STREQ(tr("Ready"), "[Ready]");
    }
    // A code with a character outside letters, digits, '-' and '_': English, silently.
    Translation::clearTranslation();
    // The saved qa-saved file is still present, yet the rejected environment code gives English
    // instead of falling back to the saved choice.
    EnvironmentVariable odd("QUORVEL_LANG", "de/../x");
    Languages::initI18n("qa-saved");
    EXPECT_EQ(Translation::currentLanguageCode(), "en");
    EXPECT_EQ(Languages::state().pendingLanguageWarning, "");
}

// chooseLanguage records the choice and marks it as no longer auto-detected, but does not switch
// yet. The switch happens in applyPendingLanguage, which also clears pendingLanguage.
TEST_F(LanguagesTest, ChosenLanguageIsAppliedByTheNextFrame) {
    builtInFile("qa-menu", R"({"Ready": "menu"})");
    AppState state;
    Languages::state().languageAutoDetected = true;
    Languages::chooseLanguage(state.uiPreferences, "qa-menu");
    EXPECT_EQ(state.uiPreferences.language, "qa-menu");
    EXPECT_FALSE(Languages::state().languageAutoDetected);
    EXPECT_EQ(Translation::currentLanguageCode(), "en");
    Languages::applyPendingLanguage(state.status);
    EXPECT_EQ(Translation::currentLanguageCode(), "qa-menu");
    EXPECT_EQ(Languages::state().pendingLanguage, "");
}

// zh-CN's file names no font, yet the noto-sc font is chosen for it. Switching back to English
// leaves the current font alone.
TEST_F(LanguagesTest, FontsFollowTheLanguageFont) {
    writeBytes(program / "assets/fonts/noto-sc.ttf", tinyFont());
    builtInFile("zh-CN", R"({"Ready": "就绪"})");
    builtInFile("qa-font", R"({"_font": "../../etc/x", "Ready": "latin"})");
    Languages::applyLanguage("zh-CN", nullptr);
    EXPECT_EQ(Translation::currentLanguageCode(), "zh-CN");
    EXPECT_EQ(UiFonts::currentFontId(), "noto-sc");
    Languages::applyLanguage("en", nullptr);
    EXPECT_EQ(UiFonts::currentFontId(), "noto-sc");  // English keeps the fonts
    // Only the two known font ids name a file.
    Languages::applyLanguage("qa-font", nullptr);
    EXPECT_EQ(Translation::currentLanguageCode(), "qa-font");
    EXPECT_EQ(UiFonts::currentFontId(), "");
}

TEST_F(LanguagesTest, UserFolderAddsOnlyUsableLanguageFiles) {
    writeBytes(userData / "lang/template.json", R"({"Ready": "x"})");
    writeBytes(userData / "lang/en.json", R"({"Ready": "x"})");
    writeBytes(userData / "lang/a b.json", R"({"Ready": "x"})");
    writeBytes(userData / "lang/ko.json", R"({"_language": "한국어", "Ready": "준비"})");
    writeBytes(userData / "lang/eo.json", R"({"_language": "Esperanto", "Ready": 5})");
    writeBytes(userData / "lang/vi.JSON", R"({"Ready": "x"})");
    writeBytes(userData / "lang/ja.json", R"({"_font": "noto-sc", "Ready": "x"})");
    writeBytes(userData / "lang/fi.json", R"({"Ready": "Valmis"})");
    builtInFile("pl", R"({"Ready": "Gotowe"})");
    Languages::scanLanguages();
    const auto& list = Languages::languageList();
    // Eight entries, of which the last two are the added fi and ko. ja keeps its place and native
    // name while taking the font its user file names.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[1].code, "pl");
    EXPECT_EQ(list[1].filePath, "assets/lang/pl.json");
    EXPECT_EQ(list[4].code, "ja");
    EXPECT_EQ(list[4].fontId, "noto-sc");
    EXPECT_EQ(list[4].nativeName, "日本語");
    // The order of the two added entries is not fixed, so they are sorted before comparing. fi has
    // no _language, so its code serves as its native name.
    std::vector<std::pair<std::string, std::string>> added{{list[6].code, list[6].nativeName},
                                                           {list[7].code, list[7].nativeName}};
    std::sort(added.begin(), added.end());
    const std::vector<std::pair<std::string, std::string>> expected{{"fi", "fi"}, {"ko", "한국어"}};
    EXPECT_EQ(added, expected);
}

}  // namespace
