#include "platform/text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/process_state.h"

namespace {

// Installs a fixed translation table as the text and label hooks.
class TranslationScope {
public:
    explicit TranslationScope(std::map<std::string, std::string> table)
        : table_(std::move(table)), text_(Text::setTextHook, lookup()), label_(Text::setLabelHook, lookup()) {}

private:
    Text::Hook lookup() {
        return [this](const char* english) -> const char* {
            const auto it = table_.find(english);
            return it == table_.end() ? nullptr : it->second.c_str();
        };
    }

    std::map<std::string, std::string> table_;
    ProcessState::Scoped<Text::Hook> text_;
    ProcessState::Scoped<Text::Hook> label_;
};

TEST(Text, PassThroughWithoutTranslator) {
    EXPECT_STREQ(tr("Saved"), "Saved");
    EXPECT_STREQ(tr(nullptr), "");
    EXPECT_EQ(formatText("Saved %s, %dx%d", "a.png", 16, 8), "Saved a.png, 16x8");
    EXPECT_EQ(formatText("%s", ""), "");
    EXPECT_EQ(Text::label("Settings"), "Settings");
}

TEST(Text, TranslatedFormatsAreUsedOnlyWhenTheirArgumentsMatch) {
    TranslationScope scope({
        {"Saved %s, %dx%d", "Gespeichert: %s (%dx%d)"},
        {"Frames: %llu. The limit is %d.", "Bilder: %d. Grenze %llu."},  // types swapped
        {"%s could not be read.", "%s konnte nicht gelesen werden. %s"},  // one argument too many
        {"Count %d", "Anzahl %n%d"},                                      // would write memory
        {"%s of %s", "%2$s von %1$s"},                                    // reordered: same types
        {"Width %*d", "Breite %*i"},
        {"Broken %d", "Kaputt %"},
        {"Settings", "Einstellungen"},
        {"Batch###Batch", "Stapel###Batch"},
    });
    EXPECT_STREQ(tr("Settings"), "Einstellungen");
    EXPECT_EQ(formatText("Saved %s, %dx%d", "a.png", 16, 8), "Gespeichert: a.png (16x8)");
    EXPECT_EQ(formatText("Frames: %llu. The limit is %d.", 2001ull, 2000), "Frames: 2001. The limit is 2000.");
    EXPECT_EQ(formatText("%s could not be read.", "x.json"), "x.json could not be read.");
    EXPECT_EQ(formatText("Count %d", 3), "Count 3");
    EXPECT_EQ(formatText("%s of %s", "one", "two"), "two von one");
    EXPECT_EQ(formatText("Width %*d", 4, 7), "Breite    7");
    EXPECT_EQ(formatText("Broken %d", 1), "Broken 1");

    EXPECT_EQ(Text::label("Settings"), "Einstellungen###Settings");
    EXPECT_EQ(Text::label("Batch###Batch"), "Stapel###Batch");
    EXPECT_EQ(Text::label("Untranslated"), "Untranslated");
}

TEST(Text, FormatCompatibility) {
    struct Case {
        const char* english;
        const char* translated;
        bool compatible;
    };
    const Case cases[] = {
        {"%d%%", "%i %%", true},
        {"%5.2f", "%.1f", true},
        {"%u", "%x", true},
        {"%d", "%ld", false},
        {"%d", "%s", false},
        {"%s %s", "%1$s %1$s", false},   // the second argument is never consumed
        {"%s %d", "%2$d %1$s", true},
        {"%s %d", "%2$d %s", false},     // mixing positional and sequential
        {"%s", "%0$s", false},
        {"plain", "schlicht", true},
        {"%s", "%q", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::formatsCompatible(c.english, c.translated), c.compatible) << c.translated;
}

}  // namespace
