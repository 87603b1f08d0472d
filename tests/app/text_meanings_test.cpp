// One key, one meaning: a word used in two places gets a context in each,
// two controls of one window never read alike in a built-in language, and a
// menu item reads as the command it names elsewhere.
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

// A control's name, not a message: no placeholder, no closing full stop.
bool namesAControl(const std::string& key) {
    if (!Text::formatSpecifiers(key).empty() || key.find('\n') != std::string::npos) return false;
    const std::string shown = Text::textBeforeId(key);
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

AlikeControls controlsReadingAlike(const std::vector<KeyUse>& uses, const LanguageDocuments& documents,
                                   const std::set<EnglishPair>& synonyms) {
    std::map<std::string, std::map<std::string, KeyUse>> keysOfScreen;  // screen -> key -> first use
    for (const KeyUse& use : uses)
        if (namesAControl(use.key)) keysOfScreen[screenOf(use.file)].emplace(use.key, use);
    const std::map<std::string, KeyUse> main = keysOfScreen["main window"];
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

}  // namespace
