// Language files and locale names: which entries count, which files fail,
// which locale gives which language.
#include "app/settings/language_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

using namespace std::string_literals;
using LanguageFiles::loadLanguageFile;

namespace {

TEST(LocaleToLanguageCode, MapsLocaleNamesToBuiltInCodes) {
    const struct {
        const char* locale;
        const char* code;
    } cases[] = {
        {"de-DE", "de"},           {"de_DE.UTF-8", "de"},    {"PL_pl", "pl"},        {"ja_JP.eucJP", "ja"},
        {"ru_RU@euro", "ru"},      {"ru:de", "ru"},          {"zh-Hant-TW", "en"},   {"zh_TW.UTF-8", "en"},
        {"zh-HK", "en"},           {"zh_MO", "en"},          {"zh-SG", "zh-CN"},     {"zh_CN.GB2312", "zh-CN"},
        {"zh", "zh-CN"},           {"zh-Hans-CN", "zh-CN"},  {"fr_FR", "en"},        {"C", "en"},
        {"POSIX", "en"},           {"", "en"},               {"dee_DE", "en"},       {"de.UTF-8@x_TW", "de"},
    };
    // The expected code follows the language part before `-`, `_`, `.`, `@` or `:`, matched
    // without regard to case (PL_pl gives pl). For Chinese, TW, HK, MO and Hant give en, while
    // other zh locales give zh-CN. Languages without a built-in code, a three-letter match like
    // "dee", and no locale at all give en.
    for (const auto& c : cases) EXPECT_EQ(LanguageFiles::localeToLanguageCode(std::string_view(c.locale)), c.code) << c.locale;
    EXPECT_EQ(LanguageFiles::localeToLanguageCode(std::nullopt), "en");
}

TEST(LanguageCode, AcceptsLettersDigitsDashAndUnderscoreUpTo16) {
    const struct {
        const char* code;
        bool valid;
    } cases[] = {{"de", true},          {"zh-CN", true},   {"pt_BR", true}, {"x1234567890abcde", true},
                 {"x1234567890abcdef", false}, {"", false}, {"de DE", false}, {"../de", false}, {"de.json", false},
                 {"日本", false}};
    // "x1234567890abcde" has 16 characters and passes, while the 17-character one fails. A dot,
    // slash, space or non-ASCII character makes a code invalid, so a code cannot become a path or
    // a file name.
    for (const auto& c : cases) EXPECT_EQ(LanguageFiles::isValidLanguageCode(c.code), c.valid) << c.code;
}

TEST(LanguageFile, CountsEveryRejectedEntryAndKeepsTheRest) {
    const std::string longText(LanguageFiles::maxEntryBytes + 1, 'x');
    const std::string text = R"({
        "_language": "Deutsch", "_font": "noto-jp", "_comment": 5, "_note": "ignored",
        "Open": "Öffnen",
        "Saved %s": "Gespeichert",
        "Saved %s in %d s": "%s in %d s gespeichert",
        "Rows %d": "Zeilen %i",
        "Count": 3,
        "Empty": "",
        "": "leer",
        "Speed##glitch": "Tempo",
        "##glitch": "Tempo",
        "Speed##": "Tempo",
        "Speed##a##b": "Tempo",
        "Speed###id": "Tempo",
        "Hash": "A##B",
        "Nul": "a\u0000b",
        "Long": ")" + longText + R"(",
        "Close": "Schließen"
    })";
    const LanguageFiles::LanguageFile file = loadLanguageFile(text);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(file.name, "Deutsch");
    EXPECT_EQ(file.font, "noto-jp");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Open", "Öffnen"},
        {"Saved %s in %d s", "%s in %d s gespeichert"},
        {"Speed##glitch", "Tempo"},  // a word with its context
        {"Close", "Schließen"}};
    EXPECT_EQ(file.entries, expected);
    // Keys beginning with "_" are metadata and never count. Of the other 16 entries, 12 are
    // rejected: format specifiers that differ (%s dropped, %d changed to %i), a non-string or
    // empty value, an empty key, bad `##` use in a key or value, a NUL byte, and text over
    // `maxEntryBytes`. The 4 accepted entries keep their order in the file.
    EXPECT_EQ(file.badEntries, 12);
}

TEST(LanguageFile, MetaMembersOfAnotherTypeAreIgnored) {
    // Metadata of the wrong type is dropped and left uncounted, so `badEntries` stays 0.
    const LanguageFiles::LanguageFile file = loadLanguageFile(R"({"_language": 7, "_font": null, "Open": "Otwórz"})");
    EXPECT_EQ(file.name, "");
    EXPECT_EQ(file.font, "");
    EXPECT_EQ(file.badEntries, 0);
    EXPECT_EQ(file.entries.size(), 1u);
}

TEST(LanguageFile, RefusesWholeFiles) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"not json", "not valid JSON"},
        {R"(["Open", "Öffnen"])", "not valid JSON"},
        {R"("text")", "not valid JSON"},
        {R"({"Open": "Öffnen")", "not valid JSON"},
        {std::string(LanguageFiles::maxLanguageFileBytes + 1, ' '), "file is too large"},
    };
    // Only a JSON object is accepted. The oversize case is all spaces, which would also fail to
    // parse, and it reports the size, so the size check comes before parsing.
    for (const auto& c : cases) {
        const LanguageFiles::LanguageFile file = loadLanguageFile(c.text);
        EXPECT_EQ(file.error, c.error) << c.text.substr(0, 40);
        EXPECT_TRUE(file.entries.empty());
    }
}

TEST(LanguageFile, MetaTextIsCleanedAndCutTo64Bytes) {
    // The `#`, tab and newline are removed, and the text is cut to 64 bytes.
    EXPECT_EQ(LanguageFiles::cleanLanguageMeta("De#ut\tsch\n"), "Deutsch");
    EXPECT_EQ(LanguageFiles::cleanLanguageMeta(std::string(80, 'a')), std::string(64, 'a'));
    // Bytes are counted: the cut may fall inside a character.
    EXPECT_EQ(LanguageFiles::cleanLanguageMeta(std::string(63, 'a') + "語").size(), 64u);
}

}  // namespace

namespace {

// The language files that ship: every entry accepted, the native name and
// font the language list expects, and the same English texts in each.
TEST(ShippedLanguageFiles, AreCompleteAndClean) {
    const struct {
        const char* code;
        const char* name;
        const char* font;
    } languages[] = {{"pl", "Polski", ""},         {"de", "Deutsch", ""}, {"zh-CN", "简体中文", "noto-sc"},
                     {"ja", "日本語", "noto-jp"}, {"ru", "Русский", ""}};
    std::vector<std::string> englishOfFirst;
    for (const auto& language : languages) {
        // `QUORVEL_SOURCE_DIR` points at the source tree, so this test reads the files as checked
        // in, not copies from an installed build.
        const std::string path = std::string(QUORVEL_SOURCE_DIR) + "/assets/lang/" + language.code + ".json";
        const std::string text = TestSupport::readBytes(path);
        const LanguageFiles::LanguageFile file = loadLanguageFile(text);
        EXPECT_EQ(file.error, "") << path;
        EXPECT_EQ(file.badEntries, 0) << path;
        EXPECT_EQ(file.name, language.name);
        EXPECT_EQ(file.font, language.font);
        std::vector<std::string> english;
        for (const auto& entry : file.entries) english.push_back(entry.first);
        if (englishOfFirst.empty()) englishOfFirst = english;
        // Each file must list the same English keys in the same order as the first one, so a key
        // added to one file and not the others fails here.
        EXPECT_EQ(english, englishOfFirst) << path;
    }
    EXPECT_GT(englishOfFirst.size(), 50u);
}

}  // namespace
