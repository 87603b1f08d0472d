/*
 * Keeps one process-wide LanguageState and drives it. initI18n picks a code and applies it.
 * applyLanguage reads and checks the file, loads any language font and installs the translation
 * table, falling back to English on any failure. Warnings go to a status line when one is given,
 * else they wait until applyPendingLanguage shows them; a menu choice waits the same way. The
 * language list is built lazily from the built-in table and the user's lang folder.
 */
#include "app/settings/languages.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/settings/language_file.h"
#include "app/state/status_prompts.h"
#include "gpu/ui_fonts.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "persist/app_settings.h"
#include "platform/text.h"
#include "platform/translator.h"

namespace fs = std::filesystem;

namespace Languages {
namespace {

// Caps how many folder entries one scan visits, whatever their type.
constexpr int maxUserLangEntries = 64;

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

enum class FileRead : uint8_t { Read, Missing, TooLarge };

// The whole file when it is at most maxLanguageFileBytes.
FileRead readLanguageText(const fs::path& path, std::string& text) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return FileRead::Missing;
    if (size > LanguageFiles::maxLanguageFileBytes) return FileRead::TooLarge;
    return readFileToString(path, text) ? FileRead::Read : FileRead::Missing;
}

// Stays silent while the language came from the system locale, so a locale without a file shows
// English with no warning. Without a status line, the message replaces any warning already
// waiting.
void report(const std::string& message, StatusLine* status) {
    LanguageState& s = state();
    if (s.languageAutoDetected) return;
    if (status)
        setStatus(*status, message, StatusKind::Warning);
    else s.pendingLanguageWarning = message;
}

// Looks in languageList, which scans on first use; a code that is not listed is shown as the code
// itself.
std::string nativeNameOf(const std::string& code) {
    for (const Language& language : languageList())
        if (language.code == code) return language.nativeName;
    return code;
}

std::string builtInFontId(const std::string& code) {
    for (const Language& language : builtInLanguages())
        if (language.code == code) return language.fontId;
    return {};
}

// What the messages call the language: its native name, or the file's name
// for a file tried out through QUORVEL_LANG_FILE (its code is internal).
std::string shownNameOf(const std::string& code) {
    const std::string& file = state().languageFileOverride;
    return file.empty() ? nativeNameOf(code) : displayName(file);
}

// The table is cleared before the report, so every failure leaves English showing.
void fail(const char* format, const std::string& code, StatusLine* status) {
    Translation::clearTranslation();
    report(formatText(format, shownNameOf(code).c_str()), status);
}

}  // namespace

const std::vector<Language>& builtInLanguages() {
    static const std::vector<Language> languages{
        {"en", "English", "", ""},          {"pl", "Polski", "", ""},
        {"de", "Deutsch", "", ""},          {"zh-CN", "简体中文", "noto-sc", ""},
        {"ja", "日本語", "noto-jp", ""}, {"ru", "Русский", "", ""},
    };
    return languages;
}

LanguageState& state() {
    static LanguageState languageState;
    return languageState;
}

void initI18n(const std::string& savedCode) {
    LanguageState& s = state();
    const fs::path& dataDir = AppPaths::userDataDir();
    s.userLanguageDir = dataDir.empty() ? std::string() : (dataDir / "lang").string();
    // Reset so that the next languageList call rescans with the new folder.
    s.languageListScanned = false;
    s.languageAutoDetected = false;
    s.languageFileOverride.clear();
    if (const char* log = std::getenv("QUORVEL_I18N_LOG")) Translation::openI18nLog(log);

    std::string code;
    // Precedence: QUORVEL_LANG_FILE under the internal code qps, then QUORVEL_LANG, then the saved
    // code, then the system locale. Only the last counts as auto-detected, which silences
    // warnings.
    if (const char* file = std::getenv("QUORVEL_LANG_FILE")) {
        s.languageFileOverride = file;
        code = "qps";
    } else if (const char* lang = std::getenv("QUORVEL_LANG")) {
        code = lang;
    } else {
        code = savedCode.empty() ? LanguageFiles::localeToLanguageCode(LanguageFiles::systemLocaleName()) : savedCode;
        s.languageAutoDetected = savedCode.empty();
    }
    // An invalid code from any source becomes English. English needs no file, so nothing is
    // applied.
    if (!LanguageFiles::isValidLanguageCode(code)) code = "en";
    if (code != "en") applyLanguage(code, nullptr);
}

void applyLanguage(const std::string& code, StatusLine* status) {
    if (code == "en") {
        Translation::clearTranslation();
        return;
    }
    const LanguageState& s = state();
    const std::string path = s.languageFileOverride.empty() ? languageFilePath(code) : s.languageFileOverride;
    std::string text;
    const FileRead read = path.empty() ? FileRead::Missing : readLanguageText(path, text);
    if (read == FileRead::TooLarge) {
        Translation::clearTranslation();
        report(formatText("The language file %s is over the size limit of %d MiB. Showing English.",
                          displayName(path).c_str(), int(LanguageFiles::maxLanguageFileBytes >> 20)),
               status);
        return;
    }
    if (read != FileRead::Read) {
        fail("The %s language file is missing. Showing English.", code, status);
        return;
    }
    const LanguageFiles::LanguageFile file = LanguageFiles::loadLanguageFile(text);
    if (!file.error.empty()) {
        fail("The %s language file is damaged. Showing English.", code, status);
        return;
    }
    // The file's _font takes precedence over the built-in one. An id other than the two accepted
    // language fonts is dropped, and the language then loads with no language font instead of
    // failing.
    std::string fontId = file.font.empty() ? builtInFontId(code) : file.font;
    if (fontId != "noto-sc" && fontId != "noto-jp") fontId.clear();
    if (!fontId.empty() && !UiFonts::loadFontFile(fontId)) {
        fail("The font for %s is missing. Showing English.", code, status);
        return;
    }
    // Characters are collected from the translations only when a language font is in use;
    // otherwise useLanguageFonts receives an empty set.
    std::set<uint32_t> extra;
    if (!fontId.empty())
        for (const auto& entry : file.entries) UiFonts::collectExtraCodepoints(entry.second, extra);
    UiFonts::useLanguageFonts(fontId, extra);
    Translation::installTranslationTable(code, file.entries);
    // Bad entries do not stop the install: the accepted entries are used and the count is
    // reported.
    if (file.badEntries > 0) report(formatText("Language file: bad entries skipped: %d", file.badEntries), status);
}

void applyPendingLanguage(StatusLine& status) {
    LanguageState& s = state();
    if (!s.pendingLanguageWarning.empty()) {
        setStatus(status, s.pendingLanguageWarning, StatusKind::Warning);
        s.pendingLanguageWarning.clear();
    }
    if (s.pendingLanguage.empty()) return;
    // A moved-from string has an unspecified value, so the clear() ensures the request runs only
    // once.
    const std::string code = std::move(s.pendingLanguage);
    s.pendingLanguage.clear();
    applyLanguage(code, &status);
}

void chooseLanguage(UiPreferences& uiPreferences, const std::string& code) {
    uiPreferences.language = code;
    state().pendingLanguage = code;
    // A choice made by hand is not auto-detected, so its failures are reported.
    state().languageAutoDetected = false;
}

std::string languageFilePath(const std::string& code) {
    // Only codes made of letters, digits, '-' and '_' reach the path, so the file name cannot
    // point into another folder. A file in the user folder takes precedence over the built-in one.
    if (code == "en" || !LanguageFiles::isValidLanguageCode(code)) return {};
    const std::string fileName = code + ".json";
    const LanguageState& s = state();
    if (!s.userLanguageDir.empty()) {
        const fs::path user = fs::path(s.userLanguageDir) / fileName;
        if (isRegularFile(user)) return user.string();
    }
    const fs::path builtIn = fs::path(builtInLanguageDir) / fileName;
    if (isRegularFile(builtIn)) return builtIn.string();
    return {};
}

void scanLanguages() {
    LanguageState& s = state();
    s.languageList = builtInLanguages();
    for (Language& language : s.languageList)
        if (language.code != "en") language.filePath = languageFilePath(language.code);
    if (!s.userLanguageDir.empty()) {
        std::error_code error;
        fs::directory_iterator it(s.userLanguageDir, error);
        int visited = 0;
        // The counter counts every entry, not only .json files, and a read error stops the walk.
        for (; !error && it != fs::directory_iterator() && visited < maxUserLangEntries; it.increment(error), ++visited) {
            const fs::path& path = it->path();
            if (path.extension() != ".json") continue;
            const std::string code = path.stem().string();
            // "template" is skipped, as are English and invalid codes. A file that cannot be read,
            // fails to parse or has no accepted entry is skipped too.
            if (!LanguageFiles::isValidLanguageCode(code) || code == "en" || code == "template") continue;
            std::string text;
            if (readLanguageText(path, text) != FileRead::Read) continue;
            const LanguageFiles::LanguageFile file = LanguageFiles::loadLanguageFile(text);
            if (!file.error.empty() || file.entries.empty()) continue;
            // For a code already in the list only the font can change. A new code is added with
            // its _language name, else with the code itself.
            bool known = false;
            for (Language& language : s.languageList) {
                if (language.code != code) continue;
                known = true;
                if (!file.font.empty()) language.fontId = file.font;
            }
            if (!known) s.languageList.push_back({code, file.name.empty() ? code : file.name, file.font, path.string()});
        }
    }
    s.languageListScanned = true;
}

// Scanned once; initI18n resets the flag so that a later call rescans.
const std::vector<Language>& languageList() {
    if (!state().languageListScanned) scanLanguages();
    return state().languageList;
}

}  // namespace Languages
