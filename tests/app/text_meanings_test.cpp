// One key, one meaning: a word used in two places gets a context in each,
// two controls of one window never read alike in a built-in language, and a
// menu item reads as the command it names elsewhere. One thing, one word: a
// built-in language names each thing of the program one way, and words an
// action one way in a window.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/source_texts.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

using namespace SourceTexts;

// Where a text is shown: the window a translator pictures it in. A tool's
// folder is its window; everything else (menus, the settings panel, the
// views, the status line and the names of the choices they offer) shares the
// main window.
std::string screenOf(const std::string& path) {
    if (path.rfind("tools/", 0) == 0) return path.substr(0, path.find('/', 6));
    return "main window";
}

// One text as the code uses it: the key the translator finds it by, and
// where it is.
struct KeyUse {
    std::string key;
    std::string file;  // relative to src/, without extension: a header and its source are one place
    int line = 0;
};

// The key a text is found by: a word or letters, however few ("H"), with
// its context when the languages translate that. A key no language lists
// shows as English everywhere ("B" for blue and for the second compare
// slot), so it names nothing two ways.
std::string shownKey(const std::string& text) {
    const std::string key = Text::textBeforeId(text);
    const bool abbreviation = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c));
    });
    if (!abbreviation && lookupKey(text).empty()) return {};
    const std::string found = translationKey(text, key);
    const auto& documents = builtInDocuments();
    const bool listed = std::any_of(documents.begin(), documents.end(),
                                    [&](const auto& entry) { return entry.second.contains(found); });
    return listed ? found : std::string();
}

std::vector<KeyUse> keyUses() {
    std::vector<KeyUse> uses;
    for (const SourceFile& file : sourceFiles())
        for (const FoundText& f : translatedTexts(file.tokens, file.path)) {
            std::string key = shownKey(f.text);
            if (!key.empty()) uses.push_back({std::move(key), fs::path(file.path).replace_extension().generic_string(), f.line});
        }
    return uses;
}

// A single word names different things in different places ("H" for hue in
// one window, height in another; "Custom" for the theme submenu and for a
// look); a phrase says what it names. A word used in several places gets a
// context in each ("H##hue"), unless it is one of these, which mean the same
// wherever they stand. Review a word before adding it: would every language
// write it the same way in each place?
const std::set<std::string>& wordsOfOneMeaning() {
    static const std::set<std::string> words{
        "Amount",   "Auto",     "Background", "Brightness", "Cancel",    "Canceled.", "Checker",   "Clear",
        "Close",    "Color",    "Colors",     "Compare",    "Delete",    "Discard",   "Edges",     "Elevation",
        "Export",   "FPS",      "Fit",        "Frames",     "Grid",      "Height",    "Histogram", "Hue",
        "Image",    "Images",   "Locate...",  "Look",       "Looks",     "Map",       "Mask",      "Name",
        "Nearest",  "None",     "Off",        "Original",   "Ortho",     "Output",    "Palette",   "Pick",
        "Quit",     "Redo",     "Reload",     "Remove",     "Rename...", "Replace",   "Reset",     "Retro",
        "Saturation", "Save",   "Settings",   "Shortcuts",  "Size",      "Source",    "Tile",      "Undo",
        "Working",
    };
    return words;
}

// The words without a context used in two places or more, but for those of
// `oneMeaning`: "word: file:line file:line"; then each word of `oneMeaning`
// no longer used so.
std::vector<std::string> wordsOfTwoPlaces(const std::vector<KeyUse>& uses, const std::set<std::string>& oneMeaning) {
    std::map<std::string, std::map<std::string, int>> placesOfWord;  // word -> file -> first line
    for (const KeyUse& use : uses) {
        if (use.key.find(' ') != std::string::npos || use.key.find("##") != std::string::npos) continue;
        placesOfWord[use.key].emplace(use.file, use.line);
    }
    std::vector<std::string> problems;
    for (const auto& [word, places] : placesOfWord) {
        if (places.size() < 2 || oneMeaning.count(word)) continue;
        std::string problem = quoted(word) + ":";
        for (const auto& [file, line] : places) problem += " src/" + file + ":" + std::to_string(line);
        problems.push_back(problem);
    }
    for (const std::string& word : oneMeaning)
        if (!placesOfWord.count(word) || placesOfWord.at(word).size() < 2)
            problems.push_back(quoted(word) + " is listed as a word of one meaning but is not used in two places");
    return problems;
}

TEST(MeaningChecks, TellAWordUsedInTwoPlaces) {
    const struct {
        const char* name;
        std::vector<KeyUse> uses;
        std::set<std::string> oneMeaning;
        std::vector<std::string> problems;
    } cases[] = {
        {"hue and height", {{"H", "tools/palettes/palette_editor_window", 3}, {"H", "tools/image_tools/rip_crop_tab", 9}},
         {}, {"\"H\": src/tools/image_tools/rip_crop_tab:9 src/tools/palettes/palette_editor_window:3"}},
        {"a context in one place", {{"H##hue", "tools/palettes/editor", 3}, {"H", "tools/image_tools/crop", 9}}, {}, {}},
        {"one place, twice", {{"H", "tools/image_tools/crop", 9}, {"H", "tools/image_tools/crop", 12}}, {}, {}},
        {"a phrase", {{"Export All", "ui/menu", 1}, {"Export All", "app/input/shortcuts", 2}}, {}, {}},
        {"listed", {{"Cancel", "ui/menu", 1}, {"Cancel", "ui/modals", 2}}, {"Cancel"}, {}},
        {"listed but used once", {{"Cancel", "ui/menu", 1}}, {"Cancel"},
         {"\"Cancel\" is listed as a word of one meaning but is not used in two places"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wordsOfTwoPlaces(c.uses, c.oneMeaning), c.problems) << c.name;
}

TEST(BuiltInLanguageFiles, GiveAWordOfTwoMeaningsAContextInEachPlace) {
    const std::vector<KeyUse> uses = keyUses();
    ASSERT_GT(uses.size(), 1000u) << "the texts under src/ were not found";
    std::string problems;
    for (const std::string& problem : wordsOfTwoPlaces(uses, wordsOfOneMeaning())) problems += problem + "\n";
    EXPECT_TRUE(problems.empty()) << "one word, two places: give each its context (\"Word##context\") or, when it "
                                     "means the same in both, list it in wordsOfOneMeaning\n"
                                  << problems;
}

// Two keys of one window that a language may write alike because they mean
// the same thing there: pairs in lower case, without "..." or ":", each
// pair in order (std::minmax).
const std::set<std::pair<std::string, std::string>>& trueSynonyms() {
    static const std::set<std::pair<std::string, std::string>> pairs{
        {"h", "height"},                     // the crop tab's short labels, in a language
        {"w", "width"},                      //   that spells them out
        {"image", "images"},                 // a label and a file filter, in a language
        {"image file", "image files"},       //   without plurals
        {"palette file", "palette files"},
        {"processing", "working"},           // the status of a busy job
        {"export running", "exporting"},
        {"export all presets", "export presets"},  // the menu item and its file dialog
    };
    return pairs;
}

// A translation as a reader compares it: without the trailing "..." of a menu
// item or the ":" of a label, and without its "##" context.
std::string readAs(const std::string& translation) {
    std::string text = Text::textBeforeId(translation);
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const char* tail : {"...", "\u2026", ":", "\uFF1A", " "})
            if (text.size() >= std::strlen(tail) && text.compare(text.size() - std::strlen(tail), std::string::npos, tail) == 0) {
                text.erase(text.size() - std::strlen(tail));
                trimmed = true;
            }
    }
    return text;
}

// A control's name, not a message: no placeholder, no closing full stop (a
// menu item's "..." is none).
bool namesAControl(const std::string& key) {
    if (!Text::formatSpecifiers(key).empty() || key.find('\n') != std::string::npos) return false;
    const std::string shown = readAs(key);
    return !shown.empty() && shown.back() != '.' && shown.back() != '?' && shown.back() != '!';
}

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

using LanguageDocuments = std::map<std::string, nlohmann::json>;
using EnglishPair = std::pair<std::string, std::string>;

// Two controls of one window that a language writes alike: "code (window):
// "A" and "B" both read "T" (where, where)", with every English pair met,
// listed synonyms or not.
struct AlikeControls {
    std::vector<std::string> problems;
    std::set<EnglishPair> pairsMet;
};

// The controls of each window: window -> key -> first use; the main window
// always has its entry.
using ControlsOfWindows = std::map<std::string, std::map<std::string, KeyUse>>;

ControlsOfWindows controlsOfWindows(const std::vector<KeyUse>& uses) {
    ControlsOfWindows windows{{"main window", {}}};
    for (const KeyUse& use : uses)
        if (namesAControl(use.key)) windows[screenOf(use.file)].emplace(use.key, use);
    return windows;
}

AlikeControls controlsReadingAlike(const std::vector<KeyUse>& uses, const LanguageDocuments& documents,
                                   const std::set<EnglishPair>& synonyms) {
    const ControlsOfWindows keysOfScreen = controlsOfWindows(uses);
    const std::map<std::string, KeyUse>& main = keysOfScreen.at("main window");
    AlikeControls found;
    for (const auto& language : documents)
        for (const auto& [screen, keys] : keysOfScreen) {
            const std::string& code = language.first;
            const nlohmann::json& document = language.second;
            std::map<std::string, std::vector<const KeyUse*>> byReading;
            const auto read = [&](const std::map<std::string, KeyUse>& shown) {
                for (const auto& [key, use] : shown) {
                    const auto translation = document.find(key);
                    if (translation == document.end() || !translation->is_string()) continue;  // the coverage test tells
                    const std::string reading = readAs(translation->get<std::string>());
                    if (!reading.empty()) byReading[reading].push_back(&use);
                }
            };
            // A tool's window floats over the main window, and its undo steps show in the Edit menu.
            read(keys);
            if (screen != "main window") read(main);
            for (const auto& [reading, alike] : byReading)
                for (size_t a = 0; a < alike.size(); ++a)
                    for (size_t b = a + 1; b < alike.size(); ++b) {
                        if (screen != "main window" && screenOf(alike[a]->file) == "main window" &&
                            screenOf(alike[b]->file) == "main window")
                            continue;  // the main window's own pairs are told once
                        const std::string first = lowerAscii(readAs(alike[a]->key)),
                                          second = lowerAscii(readAs(alike[b]->key));
                        if (first == second) continue;  // one text, written two ways ("Output folder", "Output Folder")
                        const EnglishPair pair = std::minmax(first, second);
                        found.pairsMet.insert(pair);
                        if (synonyms.count(pair)) continue;
                        found.problems.push_back(code + " (" + screen + "): " + quoted(alike[a]->key) + " and " +
                                                 quoted(alike[b]->key) + " both read " + quoted(reading) + " (src/" +
                                                 alike[a]->file + ":" + std::to_string(alike[a]->line) + ", src/" +
                                                 alike[b]->file + ":" + std::to_string(alike[b]->line) + ")");
                    }
        }
    return found;
}

TEST(MeaningChecks, TellControlsOfOneWindowThatReadAlike) {
    const LanguageDocuments documents{{"de", nlohmann::json{{"Remove", "Entfernen"},
                                                            {"Clear", "Entfernen"},
                                                            {"Delete", "Löschen"},
                                                            {"Delete...", "Löschen..."},
                                                            {"Erase", "Löschen"},
                                                            {"Output folder", "Ausgabeordner"},
                                                            {"Output Folder", "Ausgabeordner"},
                                                            {"Image file", "Bilddatei"},
                                                            {"Image Files", "Bilddatei"},
                                                            {"Erased.", "Löschen."}}}};
    const std::set<EnglishPair> synonyms{{"image file", "image files"}};
    const struct {
        const char* name;
        std::vector<KeyUse> uses;
        std::vector<std::string> problems;
    } cases[] = {
        {"one tool's window", {{"Remove", "tools/batch/window", 4}, {"Clear", "tools/batch/window", 9}},
         {"de (tools/batch): \"Clear\" and \"Remove\" both read \"Entfernen\" (src/tools/batch/window:9, "
          "src/tools/batch/window:4)"}},
        {"a tool over the main window", {{"Remove", "tools/batch/window", 4}, {"Clear", "ui/settings", 7}},
         {"de (tools/batch): \"Remove\" and \"Clear\" both read \"Entfernen\" (src/tools/batch/window:4, "
          "src/ui/settings:7)"}},
        {"the main window's pair, once", {{"Delete", "ui/menu", 1}, {"Erase", "ui/settings", 2}, {"Clear", "tools/a/b", 3}},
         {"de (main window): \"Delete\" and \"Erase\" both read \"Löschen\" (src/ui/menu:1, src/ui/settings:2)"}},
        {"two tools' windows", {{"Remove", "tools/batch/window", 4}, {"Clear", "tools/palettes/editor", 9}}, {}},
        {"one text written two ways",
         {{"Delete", "ui/menu", 1}, {"Delete...", "ui/menu", 2}, {"Output folder", "ui/a", 3}, {"Output Folder", "ui/b", 4}},
         {}},
        {"synonyms", {{"Image file", "ui/menu", 1}, {"Image Files", "ui/menu", 2}}, {}},
        {"a message is no control", {{"Delete", "ui/menu", 1}, {"Erased.", "ui/menu", 2}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(controlsReadingAlike(c.uses, documents, synonyms).problems, c.problems) << c.name;
    EXPECT_EQ(controlsReadingAlike(cases[5].uses, documents, synonyms).pairsMet, synonyms);
}

TEST(BuiltInLanguageFiles, KeepTheControlsOfOneWindowApart) {
    const AlikeControls found = controlsReadingAlike(keyUses(), builtInDocuments(), trueSynonyms());
    ASSERT_GT(found.pairsMet.size(), 3u) << "no pair was compared";
    std::string problems;
    for (const std::string& problem : found.problems) problems += problem + "\n";
    for (const EnglishPair& pair : trueSynonyms())
        if (!found.pairsMet.count(pair))
            problems += "trueSynonyms lists " + quoted(pair.first) + " and " + quoted(pair.second) +
                        ", which no language reads alike any more\n";
    EXPECT_TRUE(problems.empty()) << "two controls of one window that read alike: translate them apart, or list "
                                     "the pair in trueSynonyms when the English words mean the same\n"
                                  << problems;
}

// A menu item that opens a dialog ("Export PNG...") names the action its
// command names elsewhere ("Export PNG" in the Shortcuts window): a language
// writes the two alike, not a noun in one place and a verb in the other.
// Single words may differ ("Edit" names a menu, "Edit..." an action).
TEST(BuiltInLanguageFiles, NameAnActionAlikeWithAndWithoutItsDots) {
    std::set<std::string> keys;
    for (const KeyUse& use : keyUses()) keys.insert(use.key);
    std::string problems;
    int compared = 0;
    for (const std::string& key : keys) {
        const std::string command = key.size() > 3 ? key.substr(0, key.size() - 3) : std::string();
        if (key.compare(command.size(), std::string::npos, "...") != 0 || command.find(' ') == std::string::npos ||
            !keys.count(command))
            continue;
        ++compared;
        for (const auto& [code, document] : builtInDocuments()) {
            const auto withDots = document.find(key), without = document.find(command);
            if (withDots == document.end() || without == document.end()) continue;  // the coverage test tells
            if (readAs(withDots->get<std::string>()) != readAs(without->get<std::string>()))
                problems += code + ": " + quoted(key) + " reads " + quoted(withDots->get<std::string>()) + " but " +
                            quoted(command) + " reads " + quoted(without->get<std::string>()) + "\n";
        }
    }
    EXPECT_GT(compared, 3) << "no menu item was found with its command";
    EXPECT_TRUE(problems.empty()) << problems;
}

// --- One thing, one word -----------------------------------------------------

// A letter of the Latin-1, Latin Extended-A or Cyrillic blocks in lower case
// (Ä, Ł, Ś, Ж, Ё); any other character as it is.
char32_t lowerLetter(char32_t c) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À..Þ, but ×
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;  // pairs from an even capital
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c + (c & 1);  // from an odd capital
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ
    return c;
}

// A text in lower case, so that a word matches at the start of a sentence
// too: ASCII and the two-byte letters of UTF-8.
std::string lowerCase(const std::string& text) {
    std::string lower;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            lower += static_cast<char>(std::tolower(lead));
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            const char32_t c = lowerLetter(static_cast<char32_t>(((lead & 0x1F) << 6) | (next & 0x3F)));
            lower += static_cast<char>(0xC0 | (c >> 6));
            lower += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        } else {
            lower += text[i];
        }
    }
    return lower;
}

// Whether an English text names `word` (lower case): as a word of its own, in
// any case, plural or as a verb ("Sheets", "exporting"). A file name
// ("atlas.png", ".import") and a field of a name template ("{model}") name
// nothing.
bool namesWord(const std::string& english, const std::string& word) {
    const std::string text = lowerAscii(english);
    const auto letter = [&](size_t at) { return at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])); };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        if (at > 0 && (letter(at - 1) || text[at - 1] == '.' || text[at - 1] == '{' || text[at - 1] == '_')) continue;
        size_t end = at + word.size();
        while (letter(end)) ++end;
        const std::string ending = text.substr(at + word.size(), end - at - word.size());
        if (end + 1 < text.size() && text[end] == '.' && letter(end + 1)) continue;
        if (ending.empty() || ending == "s" || ending == "es" || ending == "ed" || ending == "ing") return true;
    }
    return false;
}

// A thing many texts name, and the word a language names it by in every one
// of them: each form of that word holds one of `spellings`, its stem or each
// stem where the word changes inside ("Bogen", "Bögen"), in lower case.
struct Term {
    std::string english;  // lower case, singular
    std::vector<std::string> spellings;
};
using LanguageTerms = std::map<std::string, std::vector<Term>>;  // language -> its terms

const LanguageTerms& termsOfLanguages() {
    static const LanguageTerms terms{
        {"de",
         {{"look", {"stil"}},
          {"sheet", {"bogen", "bögen"}},
          {"atlas", {"atlas"}},
          {"palette", {"palette"}},
          {"preset", {"vorlage"}},
          {"frame", {"frame"}},
          {"texture", {"textur"}},
          {"model", {"modell"}},
          {"export", {"export"}},
          {"import", {"import"}},
          {"turntable", {"drehteller"}},
          {"preview", {"vorschau"}},
          {"seed", {"seed"}}}},
        {"pl",
         {{"look", {"styl"}},
          {"sheet", {"arkusz"}},
          {"atlas", {"atlas"}},
          {"palette", {"palet", "palec"}},
          {"preset", {"preset"}},
          {"frame", {"klat"}},
          {"texture", {"tekstur"}},
          {"model", {"model"}},
          {"export", {"ekspor"}},
          {"import", {"impor"}},
          {"turntable", {"obrotnic"}},
          {"preview", {"podgląd"}},
          {"seed", {"ziarn"}}}},
        {"ru",
         {{"look", {"стил"}},
          {"sheet", {"лист"}},
          {"atlas", {"атлас"}},
          {"palette", {"палитр"}},
          {"preset", {"пресет"}},
          {"frame", {"кадр"}},
          {"texture", {"текстур"}},
          {"model", {"модел"}},
          {"export", {"экспорт"}},
          {"import", {"импорт"}},
          {"turntable", {"кругов"}},
          {"preview", {"предпросмотр"}},
          {"seed", {"зерн"}}}},
        {"ja",
         {{"look", {"ルック"}},
          {"sheet", {"シート"}},
          {"atlas", {"アトラス"}},
          {"palette", {"パレット"}},
          {"preset", {"プリセット"}},
          {"frame", {"フレーム"}},
          {"texture", {"テクスチャ"}},
          {"model", {"モデル"}},
          {"export", {"エクスポート"}},
          {"import", {"インポート"}},
          {"turntable", {"ターンテーブル"}},
          {"preview", {"プレビュー"}},
          {"seed", {"シード"}}}},
        {"zh-CN",
         {{"look", {"风格"}},
          {"sheet", {"表"}},
          {"atlas", {"图集"}},
          {"palette", {"调色板"}},
          {"preset", {"预设"}},
          {"frame", {"帧"}},
          {"texture", {"纹理"}},
          {"model", {"模型"}},
          {"export", {"导出"}},
          {"import", {"导入"}},
          {"turntable", {"转台"}},
          {"preview", {"预览"}},
          {"seed", {"种子"}}}},
    };
    return terms;
}

// English texts in which a term's word means something else, by term:
// framing the model in the 3D view, how colors look to the eye, and the
// console the retro preview imitates.
const std::map<std::string, std::set<std::string>>& otherSenses() {
    static const std::map<std::string, std::set<std::string>> texts{
        {"frame", {"Frame", "Frame the model, over the 3D view"}},
        {"look",
         {"Console look for this preview.",
          "OKLab matches colors as they look. RGB matches the numbers. Luminance matches brightness only, like a "
          "gradient map."}},
    };
    return texts;
}

// The translations that name a term without the language's word for it:
// "code: "English" reads "translation", without "word"", then each term no
// text of a language names and each text of `senses` no language has.
std::vector<std::string> termsWordedOtherwise(const LanguageDocuments& documents, const LanguageTerms& terms,
                                              const std::map<std::string, std::set<std::string>>& senses) {
    std::vector<std::string> problems;
    std::set<std::string> sensesMet;
    for (const auto& [code, termsOfLanguage] : terms) {
        const auto document = documents.find(code);
        if (document == documents.end()) continue;
        for (const Term& term : termsOfLanguage) {
            const auto other = senses.find(term.english);
            bool named = false;
            for (const auto& [key, translation] : document->second.items()) {
                const std::string english = Text::textBeforeId(key);
                if (!translation.is_string() || !namesWord(english, term.english)) continue;
                if (other != senses.end() && other->second.count(english)) {
                    sensesMet.insert(english);
                    continue;
                }
                named = true;
                const std::string text = lowerCase(translation.get<std::string>());
                if (std::none_of(term.spellings.begin(), term.spellings.end(),
                                 [&](const std::string& spelling) { return text.find(spelling) != std::string::npos; })) {
                    std::string words;
                    for (const std::string& spelling : term.spellings)
                        words += (words.empty() ? "" : " or ") + quoted(spelling);
                    problems.push_back(code + ": " + quoted(key) + " reads " + quoted(translation.get<std::string>()) +
                                       ", without " + words);
                }
            }
            if (!named) problems.push_back(code + ": no text names " + quoted(term.english));
        }
    }
    for (const auto& [word, texts] : senses)
        for (const std::string& text : texts)
            if (!sensesMet.count(text))
                problems.push_back(quoted(text) + " is listed as naming no " + quoted(word) + " but no language has it");
    return problems;
}

TEST(MeaningChecks, TellATermWordedTwoWays) {
    const LanguageTerms terms{{"de", {{"look", {"stil"}}, {"sheet", {"bogen", "bögen"}}}},
                              {"ru", {{"sheet", {"лист"}}}}};
    const struct {
        const char* name;
        LanguageDocuments documents;
        std::map<std::string, std::set<std::string>> senses;
        std::vector<std::string> problems;
    } cases[] = {
        {"a loan word beside the language's own",
         {{"de", {{"Looks", "Stile"}, {"Search looks", "Looks suchen"}, {"Sheet", "Bogen"}}}}, {},
         {"de: \"Search looks\" reads \"Looks suchen\", without \"stil\""}},
        {"compounds, inflections and capitals",
         {{"de", {{"Look sheet", "Stilbogen"}, {"Direction sheets", "Richtungsbögen"}}},
          {"ru", {{"Sheet columns", "Столбцы листа"}, {"Sheets", "Листы"}}}},
         {}, {}},
        {"two words for one thing",
         {{"de", {{"Look", "Stil"}, {"Export Sheet", "Sheet exportieren"}, {"Sheet size", "Blattgröße"}}}}, {},
         {"de: \"Export Sheet\" reads \"Sheet exportieren\", without \"bogen\" or \"bögen\"",
          "de: \"Sheet size\" reads \"Blattgröße\", without \"bogen\" or \"bögen\""}},
        {"a word inside another, a context and file names",
         {{"de", {{"Look", "Stil"}, {"Sheet", "Bogen"}, {"Outlook", "Aussicht"}, {"Custom##look", "Eigener"},
                  {"Written to sheet.png", "In sheet.png geschrieben"}, {"{sheet}_{map}", "{sheet}_{map}"}}}},
         {}, {}},
        {"another sense",
         {{"de", {{"Look", "Stil"}, {"Sheet", "Bogen"}, {"Colors as they look", "Farben nach Aussehen"}}}},
         {{"look", {"Colors as they look"}}}, {}},
        {"a term no text names, a sense no text has",
         {{"de", {{"Look", "Stil"}}}}, {{"look", {"Looks good"}}},
         {"de: no text names \"sheet\"", "\"Looks good\" is listed as naming no \"look\" but no language has it"}},
    };
    for (const auto& c : cases) EXPECT_EQ(termsWordedOtherwise(c.documents, terms, c.senses), c.problems) << c.name;
}

TEST(BuiltInLanguageFiles, NameEachThingOneWay) {
    std::string problems;
    for (const std::string& problem : termsWordedOtherwise(builtInDocuments(), termsOfLanguages(), otherSenses()))
        problems += problem + "\n";
    EXPECT_TRUE(problems.empty()) << "a thing named two ways: use the language's word for it (termsOfLanguages), or "
                                     "list the text in otherSenses when the English word means something else there\n"
                                  << problems;
}

// The grammatical form an action takes on a control: "Экспортировать GIF",
// "Eksportuj GIF", "Экспорт GIF".
enum class ActionForm { Verb, Imperative, Noun };

const char* formName(ActionForm form) {
    switch (form) {
        case ActionForm::Verb: return "verb";
        case ActionForm::Imperative: return "imperative";
        case ActionForm::Noun: return "noun";
    }
    return "";
}

// The words a language may begin a control with that names an action (in a
// language that puts the verb last: end it with), for the English verb the
// control starts with. A control worded by none of them is no action in that
// language ("Export size", "Размер экспорта").
struct ActionWording {
    std::string english;
    std::string words;
    ActionForm form;
};
struct LanguageActions {
    bool verbLast = false;
    std::vector<ActionWording> wordings;
};
using ActionsOfLanguages = std::map<std::string, LanguageActions>;

const ActionsOfLanguages& actionsOfLanguages() {
    static const ActionsOfLanguages actions{
        {"de",
         {true,
          {{"Export", "exportieren", ActionForm::Verb},
           {"Export", "Export", ActionForm::Noun},
           {"Import", "importieren", ActionForm::Verb},
           {"Import", "Import", ActionForm::Noun}}}},
        {"pl",
         {false,
          {{"Export", "Eksportuj", ActionForm::Imperative},
           {"Export", "Eksportować", ActionForm::Verb},
           {"Export", "Eksport", ActionForm::Noun},
           {"Import", "Importuj", ActionForm::Imperative},
           {"Import", "Importować", ActionForm::Verb},
           {"Import", "Import", ActionForm::Noun}}}},
        {"ru",
         {false,
          {{"Export", "Экспортировать", ActionForm::Verb},
           {"Export", "Экспорт", ActionForm::Noun},
           {"Import", "Импортировать", ActionForm::Verb},
           {"Import", "Импорт", ActionForm::Noun},
           {"Choose", "Выбрать", ActionForm::Verb},
           {"Choose", "Выберите", ActionForm::Imperative},
           {"Choose", "Выбор", ActionForm::Noun},
           {"Select", "Выбрать", ActionForm::Verb},
           {"Select", "Выбор", ActionForm::Noun},
           {"Pause", "Приостановить", ActionForm::Verb},
           {"Pause", "Пауза", ActionForm::Noun},
           {"Play", "Воспроизвести", ActionForm::Verb},
           {"Play", "Воспроизведение", ActionForm::Noun}}}},
        {"ja",
         {true,
          {{"Export", "エクスポート", ActionForm::Noun},
           {"Export", "書き出す", ActionForm::Verb},
           {"Export", "書き出し", ActionForm::Noun},
           {"Import", "インポート", ActionForm::Noun},
           {"Import", "読み込む", ActionForm::Verb},
           {"Import", "読み込み", ActionForm::Noun},
           {"Replace", "置き換え", ActionForm::Noun},
           {"Replace", "置き換える", ActionForm::Verb},
           {"Replace", "置換", ActionForm::Noun}}}},
    };
    return actions;
}

// Whether the character that holds byte `at` is a letter of an alphabet
// that spaces its words: ASCII, Latin or Cyrillic, one or two bytes long. A
// Japanese or Chinese word joins the next without a space.
bool spacedLetterAt(const std::string& text, size_t at) {
    if (at >= text.size()) return false;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    const auto c = static_cast<unsigned char>(text[at]);
    return c < 0x80 ? std::isalpha(c) != 0 : (c & 0xE0) == 0xC0;
}

// The wording of an action a translation uses, or null.
const ActionWording* wordingOf(const std::string& verb, const std::string& translation, const LanguageActions& actions) {
    for (const ActionWording& wording : actions.wordings) {
        if (wording.english != verb || translation.size() < wording.words.size()) continue;
        const size_t at = actions.verbLast ? translation.size() - wording.words.size() : 0;
        if (translation.compare(at, wording.words.size(), wording.words) != 0) continue;
        const bool partOfAWord = actions.verbLast ? at > 0 && spacedLetterAt(translation, at - 1)
                                                  : spacedLetterAt(translation, wording.words.size());
        if (!partOfAWord) return &wording;
    }
    return nullptr;
}

// The actions a window words two ways: "code (window): "Verb" worded two
// ways: "words" (form) in "English" (where), ...". A tool's window is read
// with the main window under it, and told when it adds a wording of its own.
struct ActionWordingsFound {
    std::vector<std::string> problems;
    std::map<std::string, int> actionsOfLanguage;  // language -> action controls worded
};

ActionWordingsFound actionsWordedTwoWays(const std::vector<KeyUse>& uses, const LanguageDocuments& documents,
                                         const ActionsOfLanguages& actions) {
    const ControlsOfWindows windows = controlsOfWindows(uses);
    ActionWordingsFound found;
    for (const auto& entry : actions) {
        const std::string& code = entry.first;
        const LanguageActions& actionsOfLanguage = entry.second;
        const auto document = documents.find(code);
        if (document == documents.end()) continue;
        // verb -> words -> the wording and its first control, the window's own first
        using Wordings = std::map<std::string, std::map<std::string, std::pair<const ActionWording*, const KeyUse*>>>;
        const auto read = [&](const std::map<std::string, KeyUse>& controls, Wordings& wordings) {
            int worded = 0;
            for (const auto& [key, use] : controls) {
                const std::string english = readAs(key);
                const size_t space = english.find(' ');
                const auto translation = document->second.find(key);
                if (space == std::string::npos || translation == document->second.end() || !translation->is_string())
                    continue;
                const std::string verb = english.substr(0, space);
                const std::string reading = readAs(translation->get<std::string>());
                if (const ActionWording* wording = wordingOf(verb, reading, actionsOfLanguage)) {
                    wordings[verb].emplace(wording->words, std::make_pair(wording, &use));
                    ++worded;
                }
            }
            return worded;
        };
        Wordings ofMain;
        read(windows.at("main window"), ofMain);
        for (const auto& [window, controls] : windows) {
            Wordings wordings;
            found.actionsOfLanguage[code] += read(controls, wordings);
            std::map<std::string, size_t> ownWordings;
            for (const auto& [verb, ofVerb] : wordings) ownWordings[verb] = ofVerb.size();
            if (window != "main window") read(windows.at("main window"), wordings);
            for (const auto& [verb, ofVerb] : wordings) {
                // A tool that only shares the main window's mix leaves it to the main window.
                const auto onMain = ofMain.find(verb);
                const bool told = window != "main window" && ownWordings[verb] < 2 && onMain != ofMain.end() &&
                                  onMain->second.size() == ofVerb.size();
                if (ofVerb.size() < 2 || told) continue;
                std::string problem = code + " (" + window + "): " + quoted(verb) + " worded two ways:";
                for (const auto& [words, first] : ofVerb)
                    problem += std::string(problem.back() == ':' ? " " : ", ") + quoted(words) + " (" +
                               formName(first.first->form) + ") in " + quoted(first.second->key) + " (src/" +
                               first.second->file + ":" + std::to_string(first.second->line) + ")";
                found.problems.push_back(problem);
            }
        }
    }
    return found;
}

TEST(MeaningChecks, TellAnActionWordedTwoWaysInOneWindow) {
    const LanguageDocuments documents{
        {"ru", nlohmann::json{{"Export GIF...", "Экспортировать GIF..."},
                              {"Export APNG...", "Экспорт APNG..."},
                              {"Export size", "Размер экспорта"},
                              {"Export Sheet", "Экспортировать лист"},
                              {"Export PNG", "Экспорт PNG"},
                              {"Exported.", "Экспорт завершён."}}},
        {"de", nlohmann::json{{"Export GIF...", "GIF exportieren..."},
                              {"Export APNG...", "APNG-Export..."},
                              {"Export running", "Export läuft"}}},
        {"ja", nlohmann::json{{"Export GIF...", "GIF をエクスポート..."}, {"Export APNG...", "APNG を書き出す..."}}}};
    const ActionsOfLanguages actions{
        {"ru", {false, {{"Export", "Экспорт", ActionForm::Noun}, {"Export", "Экспортировать", ActionForm::Verb}}}},
        {"de", {true, {{"Export", "exportieren", ActionForm::Verb}, {"Export", "Export", ActionForm::Noun}}}},
        {"ja", {true, {{"Export", "エクスポート", ActionForm::Noun}, {"Export", "書き出す", ActionForm::Verb}}}}};
    const struct {
        const char* name;
        std::vector<KeyUse> uses;
        std::vector<std::string> problems;
    } cases[] = {
        {"a verb and a noun in one window",
         {{"Export GIF...", "tools/gif/window", 4}, {"Export APNG...", "tools/gif/window", 5}},
         {"de (tools/gif): \"Export\" worded two ways: \"Export\" (noun) in \"Export APNG...\" (src/tools/gif/window:5), "
          "\"exportieren\" (verb) in \"Export GIF...\" (src/tools/gif/window:4)",
          "ja (tools/gif): \"Export\" worded two ways: \"エクスポート\" (noun) in \"Export GIF...\" (src/tools/gif/window:4), "
          "\"書き出す\" (verb) in \"Export APNG...\" (src/tools/gif/window:5)",
          "ru (tools/gif): \"Export\" worded two ways: \"Экспорт\" (noun) in \"Export APNG...\" (src/tools/gif/window:5), "
          "\"Экспортировать\" (verb) in \"Export GIF...\" (src/tools/gif/window:4)"}},
        {"names that are no actions",
         {{"Export GIF...", "tools/gif/window", 4}, {"Export size", "tools/gif/window", 5},
          {"Export running", "tools/gif/window", 6}, {"Exported.", "tools/gif/window", 7}},
         {}},
        {"two windows", {{"Export GIF...", "tools/gif/window", 4}, {"Export APNG...", "tools/sheet/window", 5}}, {}},
        {"a tool over the main window",
         {{"Export Sheet", "tools/sheet/window", 4}, {"Export PNG", "ui/menu", 5}},
         {"ru (tools/sheet): \"Export\" worded two ways: \"Экспорт\" (noun) in \"Export PNG\" (src/ui/menu:5), "
          "\"Экспортировать\" (verb) in \"Export Sheet\" (src/tools/sheet/window:4)"}},
        {"the main window's mix, once",
         {{"Export Sheet", "ui/settings", 4}, {"Export PNG", "ui/menu", 5}, {"Export GIF...", "tools/gif/window", 6}},
         {"ru (main window): \"Export\" worded two ways: \"Экспорт\" (noun) in \"Export PNG\" (src/ui/menu:5), "
          "\"Экспортировать\" (verb) in \"Export Sheet\" (src/ui/settings:4)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(actionsWordedTwoWays(c.uses, documents, actions).problems, c.problems) << c.name;
}

TEST(BuiltInLanguageFiles, WordEachActionOneWayInAWindow) {
    const ActionWordingsFound found = actionsWordedTwoWays(keyUses(), builtInDocuments(), actionsOfLanguages());
    std::string problems;
    for (const std::string& problem : found.problems) problems += problem + "\n";
    for (const auto& [code, actions] : actionsOfLanguages())
        if (found.actionsOfLanguage.count(code) == 0 || found.actionsOfLanguage.at(code) < 3)
            problems += code + ": hardly any control reads as an action of actionsOfLanguages\n";
    EXPECT_TRUE(problems.empty()) << "an action worded two ways in one window: word it as its other controls do\n"
                                  << problems;
}

}  // namespace
