// Language files and locale names: the pure rules behind choosing a language.
// A language file is a UTF-8 JSON object (at most 8 MiB) mapping English texts
// to translations, with the meta members "_language" (native name) and
// "_font" (font id).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace LanguageFiles {

constexpr size_t maxLanguageFileBytes = 8u * 1024u * 1024u;
constexpr size_t maxEntryBytes = 16384;

struct LanguageFile {
    std::vector<std::pair<std::string, std::string>> entries;  // accepted only, in file order
    std::string name;  // "_language"
    std::string font;  // "_font"
    int badEntries = 0;
    std::string error;  // empty, "file is too large" or "not valid JSON"
};

// Members whose key begins with '_' are never entries: "_language" and
// "_font" are taken when they are strings, the rest ignored. Every other
// member counts as a bad entry unless its value is a string, key and value
// are 1..16384 bytes without NUL or "##" (but a key's one "##" before a
// context of its own, "H##hue"), and both have the same printf placeholders
// in the same order.
LanguageFile loadLanguageFile(std::string_view text);

// Drops bytes 0..31 and '#', then keeps at most 64 bytes.
std::string cleanLanguageMeta(std::string_view text);

// 1 to 16 characters, each an ASCII letter, digit, '-' or '_'.
bool isValidLanguageCode(std::string_view code);

// A locale name (de_DE.UTF-8, zh-Hant-TW, sr@latin) to one of the built-in
// codes, "en" for anything else or none. Chinese written in Traditional
// characters (Hant, Taiwan, Hong Kong, Macau) has no table and gets English.
std::string localeToLanguageCode(std::optional<std::string_view> name);

// The system locale as POSIX names it: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG; none when all are unset or empty.
std::optional<std::string> systemLocaleName();

}  // namespace LanguageFiles
