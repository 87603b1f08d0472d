/*
 * Parses a language file's JSON into accepted entries, meta values and a count of rejected
 * members. It also holds the string rules used to pick a language: cleaning meta text, checking
 * codes, and mapping POSIX locale names to built-in codes. Parsing never throws; a file that is
 * too large or malformed returns only an error text.
 */
#include "app/settings/language_file.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace LanguageFiles {
namespace {

// Used for whole keys, for both parts of a key, and for translations. The limit counts UTF-8
// bytes, not characters.
bool acceptableText(const std::string& text) {
    return !text.empty() && text.size() <= maxEntryBytes && text.find('\0') == std::string::npos &&
           text.find("##") == std::string::npos;
}

// A key may name its meaning after one "##" ("H##hue"): a word and a
// context, neither empty, and no "###" identifier.
bool acceptableKey(const std::string& key) {
    // Examples: "H##hue" splits at 1 into "H" and "hue" and passes; "##hue" fails on the empty
    // word; "a##b##c" fails because its context holds '#'.
    const size_t marker = key.find("##");
    if (marker == std::string::npos) return acceptableText(key);
    const std::string context = key.substr(marker + 2);
    return marker > 0 && !context.empty() && context.find('#') == std::string::npos &&
           acceptableText(key.substr(0, marker)) && acceptableText(context);
}

}  // namespace

LanguageFile loadLanguageFile(std::string_view text) {
    LanguageFile file;
    if (text.size() > maxLanguageFileBytes) {
        file.error = "file is too large";
        return file;
    }
    // Ordered, so a repeated key keeps its place and entries follow the file.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text, nullptr, false);
    // With exceptions turned off, bad input parses to a discarded value. Valid JSON whose top
    // level is not an object, such as an array, is rejected as well.
    if (document.is_discarded() || !document.is_object()) {
        file.error = "not valid JSON";
        return file;
    }
    for (const auto& [key, value] : document.items()) {
        // A meta member that is not a string is skipped without counting as a bad entry.
        if (!key.empty() && key[0] == '_') {
            if (!value.is_string()) continue;
            if (key == "_language") file.name = cleanLanguageMeta(value.get_ref<const std::string&>());
            if (key == "_font") file.font = cleanLanguageMeta(value.get_ref<const std::string&>());
            continue;
        }
        if (!value.is_string()) {
            ++file.badEntries;
            continue;
        }
        const std::string& translation = value.get_ref<const std::string&>();
        // The translation must keep the key's placeholders, so "%d files" cannot become a text
        // without %d.
        if (!acceptableKey(key) || !acceptableText(translation) || !Text::sameFormatSpecifiers(key, translation)) {
            ++file.badEntries;
            continue;
        }
        file.entries.emplace_back(key, translation);
    }
    return file;
}

std::string cleanLanguageMeta(std::string_view text) {
    std::string clean;
    for (const char c : text) {
        // The unsigned cast keeps UTF-8 bytes 128..255, which a signed char would read as negative
        // and drop.
        if (static_cast<unsigned char>(c) < 32 || c == '#') continue;
        if (clean.size() == 64) break;
        clean += c;
    }
    return clean;
}

bool isValidLanguageCode(std::string_view code) {
    if (code.empty() || code.size() > 16) return false;
    for (const char c : code) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-' && c != '_') return false;
    }
    return true;
}

std::string localeToLanguageCode(std::optional<std::string_view> name) {
    if (!name) return "en";
    std::string lower;
    for (const char c : *name) {
        // Everything from the codeset or modifier on is cut off, and hyphens become underscores.
        // "de_DE.UTF-8" gives "de_de" and language "de". "zh-Hant-TW" gives "zh_hant_tw", which
        // counts as traditional and returns "en". "zh_CN.UTF-8" gives "zh-CN".
        if (c == '.' || c == ':' || c == '@') break;
        if (c == '-') lower += '_';
        else if (c >= 'A' && c <= 'Z') lower += static_cast<char>(c - 'A' + 'a');
        else lower += c;
    }
    const std::string language = lower.substr(0, lower.find('_'));
    if (language == "pl" || language == "de" || language == "ja" || language == "ru") return language;
    if (language == "zh") {
        const bool traditional = (lower.size() > 3 && lower.find("hant") != std::string::npos) ||
                                 (lower.size() > 2 && (lower.find("_tw") != std::string::npos ||
                                                       lower.find("_hk") != std::string::npos ||
                                                       lower.find("_mo") != std::string::npos));
        return traditional ? "en" : "zh-CN";
    }
    return "en";
}

std::optional<std::string> systemLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return std::string(value);
    }
    return std::nullopt;
}

}  // namespace LanguageFiles
