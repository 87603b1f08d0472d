/*
 * Checks, through tables of inputs and expected results, the rules the widget kit builds on:
 * case-folded substring search over UTF-8, splitting a search into words and matching them to a
 * row, slider fractions, wheel steps, when a reset shows, where a slider's marker may run beside
 * its number, when a label stacks above its control, and whether the next item fits on the row.
 * The rule functions are called directly, with no UI context.
 */
#include "ui/widget_rules.h"

#include <gtest/gtest.h>

namespace {

using WidgetRules::containsCaseFolded;

TEST(WidgetRules, CaseFoldedMatchingTable) {
    struct Case {
        const char* name;
        std::string haystack, needle;
        bool found;
    };
    // Beyond plain ASCII case, these cases show three rules. A cut or badly continued sequence is
    // matched as its lead byte alone. A needle cannot start on a byte inside a character.
    const std::vector<Case> cases = {
        {"ASCII upper finds lower", "dither strength", "DITH", true},
        {"Latin-1: Ä finds ä", "Bildgr\xC3\xA4\xC3\x9F" "e", "GR\xC3\x84", true},
        {"Cyrillic: П finds п", "\xD0\xBF\xD0\xB8\xD0\xBA\xD1\x81\xD0\xB5\xD0\xBB\xD1\x8C", "\xD0\x9F\xD0\x98", true},
        {"Cyrillic Ё finds ё", "\xD1\x91\xD0\xB6", "\xD0\x81", true},
        {"Latin Extended-A: Ł finds ł", "\xC5\x82\xC3\xB3\x64\xC5\xBA", "\xC5\x81", true},
        {"Latin Extended-A: Ž finds ž", "\xC5\xBE", "\xC5\xBD", true},
        {"Ÿ finds ÿ", "\xC3\xBF", "\xC5\xB8", true},
        {"× is no letter", "\xC3\xB7", "\xC3\x97", false},
        {"İ folds to ı", "\xC4\xB1", "\xC4\xB0", true},
        {"not there", "Outline", "dith", false},
        {"needle longer than haystack", "Dit", "Dither", false},
        {"needle at the very end", "Pixel Size", "size", true},
        {"empty needle matches", "Dither", "", true},
        {"empty haystack never matches", "", "", false},
        {"cut sequence counts as its lead byte", "a\xC3", "\xC3", true},
        {"bad continuation counts as its lead byte", "\xC3" "A", "\xC3" "a", true},
        {"no match inside a code point", "\xC3\xA4", "\xA4", false},
    };
    // An empty needle is found in any non-empty haystack, but an empty haystack finds nothing, not
    // even the empty needle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(containsCaseFolded(c.haystack, c.needle), c.found);
    }
}

TEST(WidgetRules, SearchWordsAndRowMatching) {
    using Words = std::vector<std::string_view>;
    // Leading, trailing and repeated spaces give no empty words, and a blank search gives none at
    // all.
    EXPECT_EQ(WidgetRules::searchWords("  dith   str "), (Words{"dith", "str"}));
    EXPECT_TRUE(WidgetRules::searchWords("   ").empty());
    EXPECT_EQ(WidgetRules::searchWords("a\tb"), (Words{"a\tb"}));  // only the space splits

    struct Case {
        const char* name;
        std::string search, label, help, section;
        bool shown;
    };
    // A row shows only when every word is found in the label's text before ##, in its help or in
    // its section title. With no words, every row shows.
    const std::vector<Case> cases = {
        {"dith str: label and help", "dith str", "Dither##d", "How strong the dither strength is.", "Colors", true},
        {"a word only after ## does not count", "mode", "Dither##mode", "", "Colors", false},
        {"the section title counts", "colors", "Dither", "", "Colors", true},
        {"every word must be found", "dith outline", "Dither", "strength", "Colors", false},
        {"no words", "", "Anything", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WidgetRules::rowMatches(WidgetRules::searchWords(c.search), c.label, c.help, c.section), c.shown);
    }
}

TEST(WidgetRules, SliderRulesTable) {
    struct FractionCase {
        float value, minimum, maximum;
        bool log;
        float expected;
    };
    // Worked values: 0 in -1..1 is (0 + 1) / 2 = 0.5, and values outside the range clamp to 0 or
    // 1. An empty range 3..3 gives 0. On the log scale, 10 in 1..100 is log 10 / log 100 = 0.5. A
    // log range reaching below zero gives the linear (-1 + 2) / 4 = 0.25.
    const std::vector<FractionCase> fractions = {
        {0, -1, 1, false, 0.5f},  {0.5f, 0, 1, false, 0.5f}, {5, 0, 1, false, 1},  {-5, 0, 1, false, 0},
        {3, 3, 3, false, 0},      {10, 1, 100, true, 0.5f},  {0.5f, 1, 100, true, 0}, {-1, -2, 2, true, 0.25f},
    };
    for (const FractionCase& c : fractions)
        EXPECT_NEAR(WidgetRules::sliderFraction(c.value, c.minimum, c.maximum, c.log), c.expected, 1e-6)
            << c.value << " in " << c.minimum << ".." << c.maximum;

    // One wheel step moves 1 % of the range, 0.1 in 0..10, whatever the wheel's size: -2 takes 5
    // to 4.9, and 9.95 goes up only to the clamp at 10.
    EXPECT_FLOAT_EQ(WidgetRules::wheelStep(9.95f, 0.0f, 10.0f, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ(WidgetRules::wheelStep(5.0f, 0.0f, 10.0f, -2.0f), 4.9f);
    EXPECT_FLOAT_EQ(WidgetRules::wheelStep(0.0f, 0.0f, 10.0f, -1.0f), 0.0f);
    // Integer steps are at least 1, though 1 % of 1..32 is less. The largest int stays put instead
    // of wrapping.
    EXPECT_EQ(WidgetRules::wheelStep(32, 1, 32, 1.0f), 32);
    EXPECT_EQ(WidgetRules::wheelStep(7, 1, 32, -0.5f), 6);
    EXPECT_EQ(WidgetRules::wheelStep(2147483647, 1, 2147483647, 1.0f), 2147483647);

    // 0.50009 still counts as the default 0.5, so small float drift shows no reset.
    EXPECT_FALSE(WidgetRules::resetShown(0.5f, 0.5f));
    EXPECT_FALSE(WidgetRules::resetShown(0.50009f, 0.5f));
    EXPECT_TRUE(WidgetRules::resetShown(0.7f, 0.5f));
    EXPECT_FALSE(WidgetRules::resetShown(4, 4));
    EXPECT_TRUE(WidgetRules::resetShown(5, 4));
}

// The value marker of a slider stops short of the number it would cross
// (German "0.00 EV" at the middle of Exposure read "0.0|").
TEST(WidgetRules, SliderMarkerLeavesTheNumberClear) {
    using WidgetRules::Span;
    struct Case {
        const char* name;
        Span markerX, textX, textY;
        std::vector<std::pair<float, float>> parts;
    };
    const Span markerY{1, 24};
    // The number's box, widened by the 2-pixel margin, covers x 38..82 and y 6..19. A marker
    // touching it, even at 37..39, keeps only y 1..6 and 19..24. A number from y 3.5 leaves the
    // sliver 1..1.5 above, which is dropped.
    const std::vector<Case> cases = {
        {"left of the number", {10, 12}, {40, 80}, {8, 17}, {{1, 24}}},
        {"within the gap before the number", {37, 39}, {40, 80}, {8, 17}, {{1, 6}, {19, 24}}},
        {"through the number", {60, 62}, {40, 80}, {8, 17}, {{1, 6}, {19, 24}}},
        {"a number as tall as the frame", {60, 62}, {40, 80}, {1, 24}, {}},
        {"a sliver left above", {60, 62}, {40, 80}, {3.5f, 17}, {{19, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<float, float>> parts;
        for (const Span part : WidgetRules::sliderMarkerParts(c.markerX, markerY, c.textX, c.textY, 2.0f))
            parts.emplace_back(part.from, part.to);
        EXPECT_EQ(parts, c.parts);
    }
}

TEST(WidgetRules, LabelColumnStacksWhenCramped) {
    struct Case {
        const char* name;
        float avail, labelWidth, font;
        bool stacked;
        float column, control;
    };
    // At font 18 and width 400, the column is 47 %, 188, leaving 212. At 150 the column gives way
    // to 70 so the control keeps 80. At 149 the control would get 79, so the row stacks and the
    // control takes all 149. At font 36 the minimum is 160, and 300 - 141 = 159 falls short.
    const std::vector<Case> cases = {
        {"label and control side by side", 400, 80, 18, false, 188, 212},
        {"label too long for 47 %", 400, 170, 18, true, 188, 400},
        {"control exactly 80 units", 150, 10, 18, false, 70, 80},
        {"control narrower than 80 units", 149, 10, 18, true, 70, 149},
        {"80 units grow with the font", 300, 10, 36, true, 141, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WidgetRules::LabelColumn got = WidgetRules::labelColumn(c.avail, c.labelWidth, 4, c.font);
        EXPECT_EQ(got.stacked, c.stacked);
        EXPECT_FLOAT_EQ(got.column, c.column);
        EXPECT_FLOAT_EQ(got.controlWidth, c.control);
    }
}

TEST(WidgetRules, NextItemStaysOnTheRowWhenItFits) {
    struct Case {
        const char* name;
        float takenRight, gap, width, rowRight;
        bool fits;
    };
    // The edge is inclusive: 100 + 8 + 92 = 200 fits, and 92.5 does not. At width 95, only the gap
    // fails to fit.
    const std::vector<Case> cases = {
        {"room to spare", 100, 8, 50, 200, true},
        {"ends exactly at the edge", 100, 8, 92, 200, true},
        {"half a pixel past the edge", 100, 8, 92.5f, 200, false},
        {"the gap is what does not fit", 100, 8, 95, 200, false},
        {"no gap", 100, 0, 100, 200, true},
        {"the row already runs past the edge", 210, 8, 0, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WidgetRules::fitsOnRow(c.takenRight, c.gap, c.width, c.rowRight), c.fits);
    }
}

}  // namespace
