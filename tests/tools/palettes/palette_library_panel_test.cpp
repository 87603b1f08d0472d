/*
 * Tests the palette library panel. The first tests call pure helpers with hand-built inputs:
 * filter chips by colour count, tag or favourite, chips run against the bundled palette files, row
 * layout geometry, scrolling a row into view, the default name for a palette built from an image,
 * and favourite toggling. PaletteLibraryPanelFixture then builds a three-palette library and one
 * texture with no palette, and calls refreshFilter once so filteredRows starts filled. Later tests
 * drive search, keyboard rows, palette stepping and row selection through that fixture. The last
 * test checks the timed hover preview written into livePreviewView.
 */
#include "tools/palettes/palette_library_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/state/app_state.h"

namespace {

// Fills the palette with copies of one colour; the filters under test look only at the count and
// the tags.
Palette paletteLibraryPanelPalette(const std::string& name, size_t colors, std::vector<std::string> tags = {}) {
    Palette p;
    p.name = name;
    p.colors.assign(colors, Color{1, 2, 3, 255});
    p.tags = std::move(tags);
    return p;
}

TEST(PaletteLibraryPanel, FilterChips) {
    struct Row {
        PaletteFilter filter;
        Palette palette;
        bool kept;
    };
    // Size chips split at the edges shown: UpTo8 keeps 8 but not 9, Middle keeps 9 through 31, and
    // Many starts at 32. Tag matching is case-sensitive, so "Retro" fails the Retro chip while
    // "handheld" passes it. All keeps even an empty palette.
    const Row rows[] = {
        {PaletteFilter::UpTo8, paletteLibraryPanelPalette("a", 8), true},
        {PaletteFilter::UpTo8, paletteLibraryPanelPalette("a", 9), false},
        {PaletteFilter::Middle, paletteLibraryPanelPalette("a", 8), false},
        {PaletteFilter::Middle, paletteLibraryPanelPalette("a", 9), true},
        {PaletteFilter::Middle, paletteLibraryPanelPalette("a", 31), true},
        {PaletteFilter::Middle, paletteLibraryPanelPalette("a", 32), false},
        {PaletteFilter::Many, paletteLibraryPanelPalette("a", 31), false},
        {PaletteFilter::Many, paletteLibraryPanelPalette("a", 32), true},
        {PaletteFilter::Retro, paletteLibraryPanelPalette("a", 4, {"Retro"}), false},
        {PaletteFilter::Retro, paletteLibraryPanelPalette("a", 4, {"handheld"}), true},
        {PaletteFilter::Modern, paletteLibraryPanelPalette("a", 4, {"modern"}), true},
        {PaletteFilter::Mono, paletteLibraryPanelPalette("a", 4, {"2-color"}), true},
        {PaletteFilter::Mono, paletteLibraryPanelPalette("a", 4, {"retro"}), false},
        {PaletteFilter::All, paletteLibraryPanelPalette("a", 0), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.filter));
        SCOPED_TRACE(row.palette.colors.size());
        EXPECT_EQ(PaletteLibraryPanels::keepsPalette(row.filter, row.palette, {}), row.kept);
    }
    Palette fav = paletteLibraryPanelPalette("f", 2);
    fav.id = "user:f";
    // Favourites match the palette id exactly, so "user:F" does not match "user:f".
    EXPECT_FALSE(PaletteLibraryPanels::keepsPalette(PaletteFilter::Favorites, fav, {"user:F"}));
    EXPECT_TRUE(PaletteLibraryPanels::keepsPalette(PaletteFilter::Favorites, fav, {"user:f"}));
}

// The chips found almost none of the bundled palettes: their tags named
// "home computer", "pc" and "gray", which no chip looks for.
TEST(PaletteLibraryPanel, ChipsFindTheBundledPalettes) {
    PaletteLibrary library;
    // Loads the palette files shipped in the source tree's assets folder.
    loadBuiltinPalettes(library, QUORVEL_SOURCE_DIR "/assets/palettes");
    const auto kept = [&](PaletteFilter filter) {
        std::vector<std::string> names;
        for (const Palette& palette : library.palettes)
            if (PaletteLibraryPanels::keepsPalette(filter, palette, {})) names.push_back(palette.name);
        return names;
    };
    struct Chip {
        PaletteFilter filter;
        std::vector<std::string> names;  // in library order
    };
    const Chip chips[] = {
        {PaletteFilter::Retro,
         {"Amstrad CPC", "Apple II", "CGA", "Commodore 64", "Game Boy", "Intellivision", "MSX", "Master System", "NES",
          "Teletext", "VIC-20", "Virtual Boy", "Windows 16", "ZX Spectrum"}},
        {PaletteFilter::Modern, {"Arne 16", "DawnBringer 16", "DawnBringer 32", "Endesga 32", "PICO-8", "Sweetie 16"}},
        {PaletteFilter::Mono, {"1-Bit", "Game Boy", "Grayscale 16", "Virtual Boy"}},
    };
    // A failing chip prints its label. Game Boy and Virtual Boy appear under both Retro and Mono,
    // so a palette can satisfy more than one chip.
    for (const Chip& chip : chips) EXPECT_EQ(kept(chip.filter), chip.names) << PaletteLibraryPanels::filterLabel(chip.filter);
}

TEST(PaletteLibraryPanel, RowPartsNeverOverlap) {
    const float fontSize = 18.0f;
    // Seven pixels a character, as wide as the program's font at this size.
    const auto textWidth = [](const char* text) { return 7.0f * float(std::strlen(text)); };
    // Covers narrow to wide rows, counts from none up to maxPaletteColors, and rows with and
    // without the mark.
    for (const float width : {180.0f, 300.0f, 520.0f})
        for (const size_t colors : {size_t(0), size_t(2), size_t(256), size_t(300), size_t(maxPaletteColors)})
            for (const bool marked : {false, true}) {
                SCOPED_TRACE(testing::Message() << width << " wide, " << colors << " colours, marked " << marked);
                const PaletteLibraryPanels::PaletteRowLayout row =
                    PaletteLibraryPanels::paletteRowLayout(width, fontSize, colors, marked, textWidth);
                // The count text is right-aligned at countRight, so its left edge is countRight
                // minus the width of its digits.
                const float countLeft = row.countRight - textWidth(std::to_string(colors).c_str());
                // The name starts at least 6 pixels in, plus half the font size (9 at size 18)
                // when the row is marked.
                EXPECT_GE(row.nameX, 6.0f + (marked ? 0.5f * fontSize : 0.0f));
                EXPECT_LE(row.nameX + row.nameWidth, row.stripX);
                // At least one pixel must separate the strip's end from the count.
                EXPECT_GE(countLeft, row.stripX + row.stripLength + 1.0f) << "the count covers the strip";
                EXPECT_LE(row.countRight, row.starX);
                // The star, one font size wide, must end within the row width.
                EXPECT_LE(row.starX + fontSize, width);
            }
}

// After Add, the new last row ended 6 pixels below the list's bottom edge.
TEST(PaletteLibraryPanel, ScrollingToARowShowsAllOfIt) {
    const float rowHeight = 28.0f, padding = 10.0f, height = 200.0f, fontSize = 18.0f;
    struct Case {
        const char* name;
        int row;
        float scroll;
    };
    const Case cases[] = {
        {"last of forty from the top", 39, 0.0f},
        {"below the view", 12, 100.0f},
        {"above the view", 2, 400.0f},
        {"already shown", 5, 60.0f},
    };
    for (const Case& c : cases) {
        const float scroll =
            PaletteLibraryPanels::scrollToShowRow(c.row, rowHeight, padding, height, c.scroll, fontSize);
        // A row's top in view coordinates is padding plus row times row height, minus the scroll.
        // Row 39 spans 1102 to 1130 in content, so a 200-pixel view must scroll to at least 930.
        const float top = padding + float(c.row) * rowHeight - scroll;
        EXPECT_GE(top, 0.0f) << c.name;
        EXPECT_LE(top + rowHeight, height) << c.name;
        // Row 5 at scroll 60 sits at 90 to 118, already inside 200, so the scroll must not change.
        if (std::string(c.name) == "already shown") EXPECT_EQ(scroll, c.scroll);
    }
}

TEST(PaletteLibraryPanel, PaletteFromImageNameLeavesOutTheExtension) {
    struct Case {
        const char* texture;
        const char* name;
    };
    // Known image extensions are stripped whatever their case (.png, .JPEG). Other suffixes such
    // as .txt stay, and a bare name just gets " Palette" added.
    for (const Case& c : {Case{"wood.png", "wood Palette"},
                          {"Old Photo.JPEG", "Old Photo Palette"},
                          {"notes.txt", "notes.txt Palette"},
                          {"bark", "bark Palette"}}) {
        TextureEntry texture;
        texture.name = c.texture;
        EXPECT_EQ(PaletteLibraryPanels::fromImageDefaultName(texture), c.name);
    }
}

TEST(PaletteLibraryPanel, FavoriteTwiceIsRemovedTwice) {
    std::vector<std::string> favorites = {"user:a", "user:b", "user:a"};
    // One toggle removes every copy of an id already present; an absent id is appended at the end.
    PaletteLibraryPanels::toggleFavorite(favorites, "user:a");
    EXPECT_EQ(favorites, std::vector<std::string>{"user:b"});
    PaletteLibraryPanels::toggleFavorite(favorites, "user:c");
    EXPECT_EQ(favorites, (std::vector<std::string>{"user:b", "user:c"}));
}

// Three palettes, one texture using none.
struct PaletteLibraryPanelFixture {
    AppState state;
    PaletteLibrary library;
    UndoHistory undo;
    PaletteLibraryPanel panel;

    PaletteLibraryPanelFixture() {
        // Palettes of 4, 16 and 40 colours, one in each size chip; only Amber carries a tag.
        library.addPalette(paletteLibraryPanelPalette("Amber", 4, {"retro"}));
        library.addPalette(paletteLibraryPanelPalette("Blues", 16));
        library.addPalette(paletteLibraryPanelPalette("Coral", 40));
        auto texture = std::make_unique<TextureEntry>();
        texture->needsProcessing = false;
        state.document.textures.push_back(std::move(texture));
        state.document.activeTexture = 0;
        // Fills filteredRows before any test changes the search text or filter.
        PaletteLibraryPanels::refreshFilter(panel, state.uiPreferences, library);
    }
    TextureEntry& texture() { return *state.document.textures[0]; }
};

TEST(PaletteLibraryPanel, SearchAndFilterFollowTheirKeys) {
    PaletteLibraryPanelFixture f;
    EXPECT_EQ(f.panel.filteredRows, (std::vector<int>{0, 1, 2}));
    // Search ignores case: "BLU" finds Blues, and filteredRows holds library indices.
    std::strcpy(f.panel.searchText.data(), "BLU");
    PaletteLibraryPanels::refreshFilter(f.panel, f.state.uiPreferences, f.library);
    EXPECT_EQ(f.panel.filteredRows, (std::vector<int>{1}));
    f.panel.searchText.fill('\0');
    f.panel.filter = PaletteFilter::Favorites;
    PaletteLibraryPanels::refreshFilter(f.panel, f.state.uiPreferences, f.library);
    EXPECT_TRUE(f.panel.filteredRows.empty());
    // Favourites hold palette ids assigned by the library, taken here from the third palette.
    f.state.uiPreferences.favoritePalettes.push_back(f.library.palettes[2].id);
    PaletteLibraryPanels::refreshFilter(f.panel, f.state.uiPreferences, f.library);
    EXPECT_EQ(f.panel.filteredRows, (std::vector<int>{2}));
}

TEST(PaletteLibraryPanel, KeyboardRowAndPaletteStepClamp) {
    PaletteLibraryPanelFixture f;
    // Moving up from the start stops on the None row, and moving down by ten clamps to the last
    // row, 2, and asks the list to scroll there.
    PaletteLibraryPanels::moveKeyboardRow(f.panel, f.state.document, -1);
    EXPECT_EQ(f.panel.keyboardRow, nonePaletteRow);
    PaletteLibraryPanels::moveKeyboardRow(f.panel, f.state.document, 10);
    EXPECT_EQ(f.panel.keyboardRow, 2);
    EXPECT_TRUE(f.panel.scrollToSelection);

    // Stepping from None by +1 picks palette 0, +5 clamps to 2, and a step past the end returns
    // false because nothing changed.
    EXPECT_TRUE(PaletteLibraryPanels::stepPalette(f.panel, f.state.document, f.state.activePaletteIndex, f.library, f.undo, 1));
    EXPECT_EQ(f.texture().edit.paletteIndex, 0);
    EXPECT_TRUE(PaletteLibraryPanels::stepPalette(f.panel, f.state.document, f.state.activePaletteIndex, f.library, f.undo, 5));
    EXPECT_EQ(f.texture().edit.paletteIndex, 2);
    EXPECT_FALSE(PaletteLibraryPanels::stepPalette(f.panel, f.state.document, f.state.activePaletteIndex, f.library, f.undo, 1));
    // Stepping far back lands on None, which turns the palette off but leaves the index at 2; a
    // further step back changes nothing.
    EXPECT_TRUE(PaletteLibraryPanels::stepPalette(f.panel, f.state.document, f.state.activePaletteIndex, f.library, f.undo, -9));
    EXPECT_FALSE(f.texture().edit.settings.paletteEnabled);
    EXPECT_EQ(f.texture().edit.paletteIndex, 2);  // None keeps the index
    EXPECT_FALSE(PaletteLibraryPanels::stepPalette(f.panel, f.state.document, f.state.activePaletteIndex, f.library, f.undo, -1));

    // Enter on the None row: palette off, index kept.
    PaletteLibraryPanels::selectRow(f.panel, f.state.document, f.state.activePaletteIndex, f.state.livePreviewView, f.library, f.undo, 1);
    EXPECT_TRUE(f.texture().edit.settings.paletteEnabled);
    EXPECT_TRUE(PaletteLibraryPanels::selectRow(f.panel, f.state.document, f.state.activePaletteIndex, f.state.livePreviewView, f.library, f.undo, nonePaletteRow));
    EXPECT_FALSE(f.texture().edit.settings.paletteEnabled);
    EXPECT_EQ(f.texture().edit.paletteIndex, 1);
}

TEST(PaletteLibraryPanel, RestingOnARowPreviewsIt) {
    PaletteLibraryPanelFixture f;
    const auto& view = f.state.livePreviewView;
    // Sets the hovered row and runs hoverPreview at time now, so each call stands for one frame.
    const auto rest = [&](int row, double now) {
        f.panel.hoveredRow = row;
        PaletteLibraryPanels::hoverPreview(f.panel, f.state.focusedTool, f.state.document, f.state.livePreviewView, f.library, {now, false, false});
    };
    // Resting 0.1 seconds is too short; by 0.16 seconds the preview is requested with Blues and
    // the palette enabled.
    rest(1, 10.0);
    rest(1, 10.1);
    EXPECT_FALSE(view.previewRequested[PreviewSlot::PaletteLibraryHover]);
    rest(1, 10.16);
    ASSERT_TRUE(view.previewRequested[PreviewSlot::PaletteLibraryHover]);
    EXPECT_EQ(view.previewRequests[PreviewSlot::PaletteLibraryHover].palette.name, "Blues");
    EXPECT_TRUE(view.previewRequests[PreviewSlot::PaletteLibraryHover].paletteEnabled);
    // Leaving the list restores the image.
    rest(noPaletteRow, 10.2);
    EXPECT_FALSE(view.previewRequested[PreviewSlot::PaletteLibraryHover]);

    // The palette in use shows no preview, unless the editor is open.
    PaletteLibraryPanels::selectRow(f.panel, f.state.document, f.state.activePaletteIndex, f.state.livePreviewView, f.library, f.undo, 2);
    rest(2, 20.0);
    rest(2, 20.2);
    EXPECT_FALSE(view.previewRequested[PreviewSlot::PaletteLibraryHover]);
    // With the editor open, the palette in use does get a preview.
    f.panel.editor.open = true;
    rest(2, 20.3);
    EXPECT_TRUE(view.previewRequested[PreviewSlot::PaletteLibraryHover]);
    f.panel.editor.open = false;

    // No preview starts while a colour pick is pending.
    rest(noPaletteRow, 21.0);
    // A pick with an empty callback is left pending, so a full second of hovering still requests
    // no preview.
    FocusedTools::beginPick(f.state.focusedTool, [](Color) {});
    rest(0, 30.0);
    rest(0, 31.0);
    EXPECT_FALSE(view.previewRequested[PreviewSlot::PaletteLibraryHover]);
}

}  // namespace
