// The language the window speaks: chosen at start from QUORVEL_LANG_FILE,
// QUORVEL_LANG, the saved setting or the system locale; changed from the
// Language menu at the start of the next frame, so fonts never change while a
// frame is being built. A language that cannot be shown (no file, a file over
// its size limit, a damaged file, a missing font) leaves English active and
// says so on the status line, except when the language only came from the
// system locale.
//
// User-interface thread only; the tables it installs are read by every
// thread (platform/translator.h).
#pragma once

#include <string>
#include <vector>

struct StatusLine;
struct UiPreferences;

namespace Languages {

struct Language {
    std::string code;
    std::string nativeName;
    std::string fontId;    // "", "noto-sc" or "noto-jp"
    std::string filePath;  // the language file found for it; empty when none
};

// en, pl, de, zh-CN, ja, ru, with their native names and fonts.
const std::vector<Language>& builtInLanguages();

struct LanguageState {
    std::vector<Language> languageList;
    bool languageListScanned = false;
    std::string pendingLanguage;         // applied at the start of the next frame
    std::string pendingLanguageWarning;  // posted by the first frame
    bool languageAutoDetected = false;   // from the system locale: failures stay quiet
    std::string languageFileOverride;    // QUORVEL_LANG_FILE
    std::string userLanguageDir;         // user data + "lang"; empty without user data
};

LanguageState& state();

// "assets/lang", relative to the program's folder.
constexpr const char* builtInLanguageDir = "assets/lang";

// Start-up, after the fonts are built: opens the text log (QUORVEL_I18N_LOG),
// picks the code and applies it. Never fails; an unusable code is English.
void initI18n(const std::string& savedCode);

// Loads the language's file and font and makes it current; failures and
// skipped entries go to the status line (or, with none, wait in
// pendingLanguageWarning). "en" only clears the translation.
void applyLanguage(const std::string& code, StatusLine* status);

// Once per frame before the UI is built: posts the start-up warning, then
// applies a language chosen in the menu.
void applyPendingLanguage(StatusLine& status);

// What the Language menu does on a click: the saved setting (in
// uiPreferences) and the next frame's language become `code`; the choice is
// no longer automatic.
void chooseLanguage(UiPreferences& uiPreferences, const std::string& code);

// The user's file, else the built-in one, for a valid code other than "en";
// empty when neither is a regular file.
std::string languageFilePath(const std::string& code);

// Rebuilds languageList: the built-ins with their files, then languages found
// in the user's "lang" folder (at most 64 directory entries looked at).
void scanLanguages();

// The list the Language menu shows, scanned on first need.
const std::vector<Language>& languageList();

}  // namespace Languages
