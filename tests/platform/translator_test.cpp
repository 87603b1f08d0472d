#include "platform/translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "support/language_scope.h"
#include "support/temp_folder.h"

namespace {

using TestSupport::LanguageScope;
using TestSupport::readBytes;
using TestSupport::TempFolder;

// Opens the text log for the life of the object. The texts already written
// are remembered for the whole run, so each test logs texts of its own.
class TextLogScope {
public:
    explicit TextLogScope(const std::string& path) { Translation::openI18nLog(path); }
    ~TextLogScope() { Translation::openI18nLog(""); }
};

const char* viaText(const char* s) { return tr(s); }
const char* viaLabel(const char* s) { return trLabel(s); }

TEST(Translator, LookupAndComposition) {
    LanguageScope german("composition", {
        {"Open", "Öffnen"},
        {"Settings", "Einstellungen"},
        {"Speed", "Tempo"},
        {"Size", "Größe"},
        {"H", "Hö"},
        {"H##hue", "F"},
        {"Custom", "Eigene"},
        {"Custom##look", "Eigener"},
    });
    struct Case {
        const char* (*translate)(const char*);
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {viaText, "Open", "Öffnen"},
        {viaLabel, "Open", "Öffnen###Open"},
        {viaLabel, "Settings###Settings", "Einstellungen###Settings"},
        {viaText, "Settings###Settings", "Einstellungen###Settings"},
        {viaLabel, "Speed##glitch", "Tempo##glitch"},
        {viaText, "Speed##glitch", "Tempo##glitch"},
        {viaText, "Size##a##b", "Größe##a##b"},
        {viaText, "##rows", "##rows"},
        {viaLabel, "##rows", "##rows"},
        {viaText, "Slow##glitch", "Slow##glitch"},
        // A word of two meanings: its "Text##context" key first, then the word.
        {viaLabel, "H##hue", "F##hue"},
        {viaText, "H##hue", "F##hue"},
        {viaLabel, "H##hue###slider", "F##hue###slider"},
        {viaLabel, "H##height", "Hö##height"},
        {viaLabel, "H", "Hö###H"},
        {viaText, "Custom##look", "Eigener##look"},
        {viaText, "Custom", "Eigene"},
        {viaLabel, "Unknown", "Unknown"},
        {viaText, "open", "open"},  // keys are compared byte for byte
        {viaText, "", ""},
    };
    for (const Case& c : cases) {
        const char* first = c.translate(c.input);
        EXPECT_STREQ(first, c.expected) << c.input;
        EXPECT_EQ(c.translate(c.input), first) << c.input << ": the same pointer every frame";
        if (std::string(c.expected) == c.input) EXPECT_EQ(first, c.input) << c.input << ": untranslated is the argument";
    }
    // The string form composes once, not twice.
    EXPECT_EQ(Text::label("Open"), "Öffnen###Open");
    EXPECT_EQ(Text::label("Settings###Settings"), "Einstellungen###Settings");
    // A plain text shows neither its context nor, without a language, any "##".
    EXPECT_EQ(trPlain("Custom##look"), "Eigener");
    EXPECT_EQ(trPlain("Custom"), "Eigene");
    EXPECT_EQ(trPlain("Other##look"), "Other");
}

TEST(Translator, PlainTextsInEnglishDropTheirContext) {
    EXPECT_EQ(trPlain("Custom##look"), "Custom");
    EXPECT_EQ(trPlain("Custom"), "Custom");
    EXPECT_EQ(trPlain("##id"), "");
    EXPECT_EQ(trPlain(nullptr), "");
}

TEST(Translator, TableBuilding) {
    LanguageScope scope("building", {
        {"Save", "first"},
        {"Save", "later"},
        {"", "never empty"},
    });
    EXPECT_STREQ(tr("Save"), "later");
    EXPECT_STREQ(tr(""), "");
    EXPECT_STREQ(trLabel("Save"), "later###Save");
}

TEST(Translator, LanguagesAreBuiltOnceAndKept) {
    EXPECT_EQ(Translation::currentLanguageCode(), "en");
    Translation::installTranslationTable("kept-de", {{"Open", "Öffnen"}, {"Close", "Schließen"}});
    EXPECT_EQ(Translation::currentLanguageCode(), "kept-de");
    const char* label = trLabel("Open");
    const char* text = tr("Close");
    EXPECT_STREQ(label, "Öffnen###Open");

    Translation::installTranslationTable("kept-fr", {{"Open", "Ouvrir"}});
    EXPECT_EQ(Translation::currentLanguageCode(), "kept-fr");
    EXPECT_STREQ(trLabel("Open"), "Ouvrir###Open");
    EXPECT_STREQ(tr("Close"), "Close");
    // Texts handed out by a language that is no longer current stay valid.
    EXPECT_STREQ(label, "Öffnen###Open");
    EXPECT_STREQ(text, "Schließen");

    Translation::clearTranslation();
    EXPECT_EQ(Translation::currentLanguageCode(), "en");
    const char* english = "Open";
    EXPECT_EQ(trLabel(english), english);
    EXPECT_STREQ(text, "Schließen");

    // A second table for the same code is ignored; the first one's texts and
    // composed labels come back.
    Translation::installTranslationTable("kept-de", {{"Open", "Aufmachen"}});
    EXPECT_EQ(trLabel("Open"), label);
    EXPECT_EQ(tr("Close"), text);
    Translation::clearTranslation();
}

// Texts that carry changing values after "##" must not grow memory without
// limit: past the bound each cache hands back the English text.
TEST(Translator, CachesAreBounded) {
    const size_t limit = Translation::translationCacheLimit;
    TestSupport::TranslationEntries entries = {{"Row", "Zeile"}};
    std::vector<std::string> labels;
    for (size_t i = 0; i <= limit; ++i) labels.push_back("Label " + std::to_string(i));
    for (const std::string& l : labels) entries.emplace_back(l, "T " + l);
    LanguageScope scope("bounded", entries);

    std::vector<std::string> rows;
    for (size_t i = 0; i <= limit; ++i) rows.push_back("Row##" + std::to_string(i));
    for (size_t i = 0; i < limit; ++i) ASSERT_EQ(std::string(tr(rows[i].c_str())), "Zeile" + rows[i].substr(3));
    EXPECT_EQ(tr(rows[limit].c_str()), rows[limit].c_str());
    EXPECT_STREQ(tr(rows[0].c_str()), "Zeile##0");  // cached ones are still served

    for (size_t i = 0; i < limit; ++i) ASSERT_EQ(std::string(trLabel(labels[i].c_str())), "T " + labels[i] + "###" + labels[i]);
    EXPECT_EQ(trLabel(labels[limit].c_str()), labels[limit].c_str());
    EXPECT_STREQ(tr(labels[limit].c_str()), ("T " + labels[limit]).c_str());  // plain lookups need no cache
}

TEST(Translator, LogWritesEachTextOnceAsJson) {
    TempFolder folder;
    const std::string path = (folder / "texts.jsonl").string();
    TestSupport::writeBytes(path, "\"from an earlier run\"\n");
    {
        TextLogScope log(path);
        for (int frame = 0; frame < 3; ++frame) {
            trLabel("Log Histogram###Histogram");
            tr("Log \"quoted\" \\ back");
            formatText("Log %d frames", frame);
        }
        tr("##log only an id");
        tr("Log\ttab\nline\x01");
        tr("Log bad \xff byte");
        trLabel("Log Histogram");  // same shown text as the window title: already written
    }
    const std::string firstRun = readBytes(path);
    EXPECT_EQ(firstRun,
              "\"from an earlier run\"\n"
              "\"Log Histogram\"\n"
              "\"Log \\\"quoted\\\" \\\\ back\"\n"
              "\"Log %d frames\"\n"
              "\"Log\\ttab\\nline\\u0001\"\n"
              "\"Log bad \xEF\xBF\xBD byte\"\n");

    // Reopening appends; texts written earlier in the run are not written again.
    {
        TextLogScope log(path);
        tr("Log Histogram");
        tr("Log after reopening");
    }
    tr("Log after closing");
    EXPECT_EQ(readBytes(path), firstRun + "\"Log after reopening\"\n");
}

TEST(Translator, LogKeepsTranslating) {
    TempFolder folder;
    LanguageScope german("logged", {{"Logged Open", "Geöffnet"}});
    TextLogScope log((folder / "texts.jsonl").string());
    EXPECT_STREQ(tr("Logged Open"), "Geöffnet");
    EXPECT_STREQ(trLabel("Logged Open"), "Geöffnet###Logged Open");
    EXPECT_EQ(readBytes(folder / "texts.jsonl"), "\"Logged Open\"\n");
}

TEST(Translator, LogThatCannotOpenStaysOff) {
    TempFolder folder;
    TextLogScope log((folder / "missing" / "texts.jsonl").string());
    const char* text = "Unlogged";
    EXPECT_EQ(tr(text), text);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

// Workers format messages while the user-interface thread draws labels.
TEST(Translator, ManyThreadsTranslate) {
    TempFolder folder;
    LanguageScope german("threads", {{"Busy", "Beschäftigt"}, {"Item", "Eintrag"}, {"Done %d", "Fertig %d"}});
    TextLogScope log((folder / "texts.jsonl").string());
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const std::string row = "Item##" + std::to_string(i % 300);
                const std::string unique = "Thread " + std::to_string(t) + " text " + std::to_string(i % 50);
                wrong[size_t(t)] += std::string(trLabel("Busy")) != "Beschäftigt###Busy";
                wrong[size_t(t)] += std::string(tr(row.c_str())) != "Eintrag" + row.substr(4);
                wrong[size_t(t)] += formatText("Done %d", i) != "Fertig " + std::to_string(i);
                wrong[size_t(t)] += tr(unique.c_str()) != unique;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));

    // Each distinct text exactly once: 3 shared ones and 50 per thread.
    const std::string written = readBytes(folder / "texts.jsonl");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3 + 8 * 50);
}

}  // namespace
