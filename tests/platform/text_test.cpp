/*
 * Checks the text layer. tr and formatText pass English through. A translated format is used only
 * when its conversions take the same argument types as the English one, and otherwise formatText
 * falls back to English. Text::label appends the English id after "###" to a translated label. The
 * helper predicates are checked case by case.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/language_scope.h"

namespace {

using TestSupport::LanguageScope;

TEST(Text, PassThroughWithoutTranslator) {
    EXPECT_STREQ(tr("Saved"), "Saved");
    // A null text comes back as an empty string.
    EXPECT_STREQ(tr(nullptr), "");
    EXPECT_EQ(formatText("Saved %s, %dx%d", "a.png", 16, 8), "Saved a.png, 16x8");
    EXPECT_EQ(formatText("%s", ""), "");
    EXPECT_EQ(Text::label("Settings"), "Settings");
}

TEST(Text, TranslatedFormatsAreUsedOnlyWhenTheirArgumentsMatch) {
    // Each pair maps English text to its translation for the life of this scope.
    LanguageScope german("text-formats", {
        {"Saved %s, %dx%d", "Gespeichert: %s (%dx%d)"},
        {"Frames: %llu. The limit is %d.", "Bilder: %d. Grenze %llu."},  // types swapped
        {"%s could not be read.", "%s konnte nicht gelesen werden. %s"},  // one argument too many
        {"Count %d", "Anzahl %n%d"},                                      // would write memory
        {"%s of %s", "%2$s von %1$s"},                                    // reordered: same types
        {"Width %*d", "Breite %*i"},
        {"Broken %d", "Kaputt %"},
        {"Settings", "Einstellungen"},
        {"Batch", "Stapel"},
    });
    EXPECT_STREQ(tr("Settings"), "Einstellungen");
    EXPECT_EQ(formatText("Saved %s, %dx%d", "a.png", 16, 8), "Gespeichert: a.png (16x8)");
    // The swapped types make the translation unusable, so the English format is used.
    EXPECT_EQ(formatText("Frames: %llu. The limit is %d.", 2001ull, 2000), "Frames: 2001. The limit is 2000.");
    // The translation wants a second %s that is never passed, so English is used.
    EXPECT_EQ(formatText("%s could not be read.", "x.json"), "x.json could not be read.");
    // %n would write through an argument, so English is used.
    EXPECT_EQ(formatText("Count %d", 3), "Count 3");
    // A reordering with the same types is accepted and swaps the arguments.
    EXPECT_EQ(formatText("%s of %s", "one", "two"), "two von one");
    // Both forms take an int width, then an int. Width 4 pads 7 to four characters.
    EXPECT_EQ(formatText("Width %*d", 4, 7), "Breite    7");
    // A lone trailing % makes the translation unusable.
    EXPECT_EQ(formatText("Broken %d", 1), "Broken 1");

    // A label already holding "###" keeps its own id, and an untranslated label comes back
    // unchanged.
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
    // %u and %x both take an unsigned int, but %ld takes a long. Positions start at 1, and every
    // argument must be consumed.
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

// English: the hooks are absent and every text comes back as the very
// pointer given, labels with "###" included.
TEST(Text, EnglishReturnsTheSamePointer) {
    const char* open = "Open";
    const char* settings = "Settings###Settings";
    // Equality of pointers, not of strings: no copy is made.
    EXPECT_EQ(tr(open), open);
    EXPECT_EQ(trLabel(open), open);
    EXPECT_EQ(trLabel(settings), settings);
    EXPECT_STREQ(trLabel(nullptr), "");
}

TEST(Text, TextBeforeId) {
    // The cut is at the first "##", whether or not a third # follows. A single # separates
    // nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"Histogram###Histogram", "Histogram"},
        {"Speed##glitch", "Speed"},
        {"##rows", ""},
        {"Open", "Open"},
        {"a#b", "a#b"},
        {"", ""},
    };
    for (const auto& [text, before] : cases) EXPECT_EQ(Text::textBeforeId(text), before) << text;
}

TEST(Text, FormatSpecifiers) {
    struct Case {
        const char* text;
        std::vector<std::string> specs;
    };
    // A specifier runs from % through flags, width, precision and length to its conversion letter,
    // and "%%" is skipped. Where no letter follows, it keeps what it reached: "100%" gives "%",
    // and "%5." gives "%5.".
    const Case cases[] = {
        {"Saved %s, %s", {"%s", "%s"}},
        {"%.0f%%", {"%.0f"}},
        {"100%", {"%"}},
        {"50%-", {"%-"}},
        {"%5.", {"%5."}},
        {"%%%s", {"%s"}},
        {"%-5.2lf and %+ d", {"%-5.2lf", "%+ d"}},
        {"%*d %.*f", {"%*d", "%.*f"}},
        {"%zu %lld %hhx %'d", {"%zu", "%lld", "%hhx", "%'d"}},
        {"%1$s", {"%1$"}},  // a positional form stops at '$', so it matches no plain one
        {"plain text", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::formatSpecifiers(c.text), c.specs) << c.text;
}

// The rule for translations read from files: the same placeholders in the
// same order, as written.
TEST(Text, SameFormatSpecifiers) {
    struct Case {
        const char* english;
        const char* translated;
        bool same;
    };
    // The expected results equal a comparison of the two formatSpecifiers lists item by item. So
    // %d against %i, different precisions and any reordering differ, while a trailing lone % gives
    // "%" on both sides.
    const Case cases[] = {
        {"Saved %s, %dx%d", "Gespeichert: %s (%dx%d)", true},
        {"%.0f%%", "%.0f %%", true},
        {"plain", "schlicht", true},
        {"%d", "%i", false},
        {"%s %d", "%d %s", false},
        {"%s", "%1$s", false},
        {"%s of %s", "%2$s von %1$s", false},
        {"%s", "%s %s", false},
        {"%s %s", "%s", false},
        {"%.1f", "%.2f", false},
        {"Done 100%", "Fertig 100%", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::sameFormatSpecifiers(c.english, c.translated), c.same) << c.translated;
}

}  // namespace
