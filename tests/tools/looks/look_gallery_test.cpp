/*
 * Tests the look gallery's helpers directly, without a window. It covers filtering the look list
 * by a search, marking where category headings begin, handing a hovered look to the live preview
 * after a short rest, laying cells out in rows that headings break, and deciding when Escape
 * closes the window. Each test builds its own look list, state or geometry. The hover test runs on
 * a fake clock that the test moves itself, so every delay is exact.
 */
#include "tools/looks/look_gallery.h"

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "platform/clock.h"
#include "support/test_images.h"

namespace {

// Gives the state one 40 x 30 texture, selected, so the hover test can build its look list from a
// real texture entry and compare against the look that texture already shows.
void lookGalleryDocument(AppState& state) {
    auto texture = std::make_unique<TextureEntry>();
    texture->name = "tex";
    EXPECT_TRUE(copyToSharedImage(texture->source, TestImage(40, 30, Color{90, 140, 200, 255}).image));
    state.document.textures.push_back(std::move(texture));
    state.document.activeTexture = 0;
}

// Maps shown indices back to entry names so each case compares against a readable list; every
// index must be valid for list.
std::vector<std::string> lookGalleryNames(const std::vector<LookEntry>& list, const std::vector<int>& shown) {
    std::vector<std::string> names;
    for (int index : shown) names.push_back(list[size_t(index)].name);
    return names;
}

TEST(LookGallery, TheSearchShowsEntriesHoldingEveryWordUnderTheirHeadings) {
    PaletteLibrary library;
    PresetStore presets;
    Preset mine;
    mine.name = "My Fog Study";
    presets.presets.push_back(mine);
    // No texture is passed; the user preset is added so that searches also reach the user
    // category, as the fog case shows.
    const std::vector<LookEntry> list = LooksSection::buildLookList(nullptr, library, presets);
    struct LookGallerySearch {
        const char* query;
        std::vector<std::string> names;
        std::vector<bool> headings;
    };
    // Each case gives the expected names in order and, for each one, whether it starts a heading.
    // Words match case-insensitively ("ps1 hor" finds "PS1 Horror"), and every word must be
    // present. The doubled space in "o  n" still counts as two words. A heading starts only at a
    // new category among the shown entries, so Saturn Noisy follows N64 Fog without one. None
    // never starts a heading.
    const LookGallerySearch cases[] = {
        {"ps1 hor", {"PS1 Horror"}, {true}},
        {"PS1", {"PS1", "PS1 Horror", "PS1 Prop"}, {true, true, true}},
        {"fog", {"N64 Fog", "Toxic Fog", "My Fog Study"}, {true, true, true}},
        {"o  n",
         {"None", "N64 Fog", "Saturn Noisy", "Cabinet Overdrive", "Neon Ruin"},
         {false, true, false, true, false}},
        {"zzz", {}, {}},
    };
    for (const LookGallerySearch& c : cases) {
        SCOPED_TRACE(c.query);
        const std::vector<int> shown = LookGallery::shownLooks(list, c.query);
        EXPECT_EQ(lookGalleryNames(list, shown), c.names);
        // Bounding by both sizes keeps a wrong-length result from reading past the headings
        // vector; the name comparison above already reports the mismatch.
        for (size_t i = 0; i < shown.size() && i < c.headings.size(); ++i)
            EXPECT_EQ(LookGallery::startsHeading(list, shown, i), c.headings[i]) << i;
    }
    // An empty query filters nothing, so every entry is shown.
    EXPECT_EQ(LookGallery::shownLooks(list, "").size(), list.size());
    // Without a search a heading starts each category once.
    const std::vector<int> all = LookGallery::shownLooks(list, "");
    int headings = 0;
    for (size_t i = 0; i < all.size(); ++i) headings += LookGallery::startsHeading(list, all, i) ? 1 : 0;
    // Five headings for the whole list; the None entry's category adds none.
    EXPECT_EQ(headings, 5);
}

TEST(LookGallery, APreviewFollowsARestOfAMomentAndTheWheelStartsItAgain) {
    // The clock starts at 10 s. hover() sets it to each given time before the hand-off, so the
    // rests below are exact differences.
    Clock::ScopedFake clock(10.0);
    AppState state;
    lookGalleryDocument(state);
    PaletteLibrary library;
    PresetStore presets;
    LooksPanel panel;
    const std::vector<LookEntry> list = LooksSection::buildLookList(state.document.textures[0].get(), library, presets);
    // A reference into the state, so it reflects the request flag after each hand-off.
    const auto& requested = state.livePreviewView.previewRequested[PreviewSlot::LookGalleryHover];
    // Sets what the gallery would set before calling handOffHover: the hovered index and, for a
    // real index, that entry's preset. wheel marks a scroll during the hover.
    const auto hover = [&](int index, double at, bool wheel = false) {
        clock.set(at);
        panel.hoveredLook = index;
        if (index >= 0) panel.hoveredPreset = list[size_t(index)].look;
        LookGallery::handOffHover(panel, state, library, Clock::now(), wheel);
    };
    hover(6, 10.0);
    EXPECT_FALSE(requested);
    hover(6, 10.1, true);  // scrolled: the rest starts again
    // At 10.2 s the look has been hovered for 0.2 s but only 0.1 s since the wheel, and nothing is
    // requested. At 10.26 s, 0.16 s after the wheel, it is. So the rest is counted from the
    // scroll, and the required rest lies between 0.1 and 0.16 s.
    hover(6, 10.2);
    EXPECT_FALSE(requested);
    hover(6, 10.26);
    EXPECT_TRUE(requested);
    EXPECT_EQ(panel.previewedLook, 6);
    // The request carries the hovered look's own settings, not the texture's.
    EXPECT_TRUE(settingsEqual(state.livePreviewView.previewRequests[PreviewSlot::LookGalleryHover].settings,
                              list[6].look.settings));
    // Away and back within the moment keeps the first preview.
    hover(7, 10.3);
    hover(6, 10.35);
    EXPECT_TRUE(requested);
    EXPECT_EQ(panel.previewedLook, 6);
    // Nothing hovered: released at once.
    hover(-2, 10.4);
    EXPECT_FALSE(requested);
    EXPECT_EQ(panel.previewedLook, -2);
    // The look the texture already shows previews nothing new.
    hover(0, 11.0);
    // Half a second is well past the 0.16 s that sufficed above, yet still nothing is requested.
    hover(0, 11.5);
    EXPECT_FALSE(requested);
    EXPECT_EQ(panel.previewedLook, 0);
    // A colour pick in progress counts as nothing hovered.
    FocusedTools::beginPick(state.focusedTool, [](Color) {});
    hover(8, 12.0);
    // A full second's rest during the pick still requests nothing.
    hover(8, 13.0);
    EXPECT_FALSE(requested);
}

// Two cells a row; a heading starts a row of its own below its line; each
// line ends on a whole pixel; the clip shows the first two rows.
TEST(LookGallery, CellsFillRowsThatHeadingsBreak) {
    std::vector<LookEntry> list(5);
    list[1].category = list[2].category = list[3].category = LookCategory::Quick;
    // Entry 0 keeps the default category, which draws no heading, so it sits at the origin.
    list[4].category = LookCategory::Era;
    LookGallery::CellRegion region;
    region.originX = 5.0f;
    region.originY = 7.5f;
    region.width = 25.0f;
    region.clipMinX = 5.0f;
    region.clipMaxX = 30.0f;
    region.clipMaxY = 45.0f;
    LookGallery::CellMetrics metrics;
    metrics.cell = 10.0f;
    metrics.cellHeight = 15.0f;
    metrics.spacingX = metrics.spacingY = 4.0f;
    metrics.headingGap = 2.0f;
    metrics.fontSize = 6.0f;
    const std::vector<LookGallery::CellPlace> places =
        LookGallery::placeCells(list, {0, 1, 2, 3, 4}, region, metrics);
    struct Expected {
        float x, y;
        bool visible;
    };
    // Columns: width 25 from x 5 holds two cells of 10 with 4 between, at x 5 and 19; a third
    // would end at 43, past 30. A row without a heading steps cellHeight 15 plus spacing 4, so 42
    // becomes 61. The longer steps from 7.5 to 42 and from 61 to 96 include a heading line. Only
    // rows starting above clipMaxY 45 are visible.
    const Expected expected[] = {{5, 7.5f, true}, {5, 42, true}, {19, 42, true}, {5, 61, false}, {5, 96, false}};
    ASSERT_EQ(places.size(), std::size(expected));
    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(places[i].look, int(i));
        EXPECT_EQ(places[i].x, expected[i].x);
        EXPECT_EQ(places[i].y, expected[i].y);
        EXPECT_EQ(places[i].visible, expected[i].visible);
    }
}

TEST(LookGallery, EscapeClosesOnlyWhenNoFieldIsTyping) {
    // Only the first combination closes: first and third arguments true, second false. Flipping
    // any single argument keeps the window open.
    EXPECT_TRUE(LookGallery::closesOnEscape(true, false, true));
    EXPECT_FALSE(LookGallery::closesOnEscape(true, true, true));
    EXPECT_FALSE(LookGallery::closesOnEscape(false, false, true));
    EXPECT_FALSE(LookGallery::closesOnEscape(true, false, false));
}

}  // namespace
