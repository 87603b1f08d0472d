/*
 * Tests the palette naming rules: slugify, makePaletteId for user and builtin palettes, and the
 * deduplication done by assignPaletteId and uniquePaletteId against a library. Ids are compared as
 * exact strings, so each expectation pins down the format.
 */
#include "core/palette.h"

#include <gtest/gtest.h>

namespace {

// Builds a bare palette; by default it has one opaque black colour, so the hash has something to
// cover.
Palette makePalette(std::string name, std::string filename, std::vector<Color> colors = {{0, 0, 0, 255}}) {
    Palette p;
    p.name = std::move(name);
    p.filename = std::move(filename);
    p.colors = std::move(colors);
    return p;
}

TEST(Palette, Slugify) {
    struct Case { const char* text; const char* slug; };
    // Letters are lowercased, each run of other bytes (spaces, punctuation, UTF-8 bytes) becomes a
    // single hyphen, and hyphens at either end are trimmed. Text with no ASCII letters or digits
    // gives an empty slug.
    for (Case c : {Case{"Game Boy (DMG)", "game-boy-dmg"},
                   {"gameboy.hex", "gameboy-hex"},
                   {"--Hello, World!--", "hello-world"},
                   {"ABC123", "abc123"},
                   {"a  \t b", "a-b"},
                   {"caf\xc3\xa9 noir", "caf-noir"},
                   {"\xe6\x97\xa5\xe6\x9c\xac", ""},
                   {"---", ""},
                   {"", ""}})
        EXPECT_EQ(slugify(c.text), c.slug) << c.text;
}

TEST(Palette, MakeIdForBothForms) {
    Palette user = makePalette("abc", "", {{255, 0, 0, 255}});
    user.isUser = true;
    // A user id is "user:", the slug (from the name when there is no filename), a hyphen and 16
    // hex digits of hash.
    EXPECT_EQ(makePaletteId(user), "user:abc-9126bc59bc05842b");

    // The hash covers the name, whatever the slug base.
    user.filename = "Sunset.gpl";
    EXPECT_EQ(makePaletteId(user), "user:sunset-gpl-9126bc59bc05842b");

    // ... and every channel, alpha included.
    user.colors[0].a = 254;
    EXPECT_NE(makePaletteId(user), "user:sunset-gpl-9126bc59bc05842b");

    // Builtin ids carry no hash and take their slug from the filename; an empty slug falls back to
    // "palette".
    EXPECT_EQ(makePaletteId(makePalette("Nintendo Handheld", "gameboy.hex")), "builtin:gameboy-hex");
    EXPECT_EQ(makePaletteId(makePalette("", "")), "builtin:palette");
    EXPECT_EQ(makePaletteId(makePalette("\xe6\x97\xa5", "")), "builtin:palette");

    Palette unnamedUser = makePalette("", "");
    unnamedUser.isUser = true;
    const std::string id = makePaletteId(unnamedUser);
    // Even with no name, a user id keeps the "palette" slug and the 16-digit hash.
    EXPECT_EQ(id.rfind("user:palette-", 0), 0u) << id;
    EXPECT_EQ(id.size(), std::string("user:palette-").size() + 16);
}

TEST(Palette, IdsStayUniqueInTheLibrary) {
    std::vector<Palette> library;
    for (const char* file : {"Game Boy.hex", "game_boy.hex", "GAME-BOY.HEX"}) {
        Palette p = makePalette("Game Boy", file);
        // The third argument sets isUser; each id is checked against the palettes already pushed.
        assignPaletteId(p, library, false);
        EXPECT_FALSE(p.isUser);
        library.push_back(p);
    }
    EXPECT_EQ(library[0].id, "builtin:game-boy-hex");
    // The three filenames slug to the same text, so the later ones get "-2" and "-3".
    EXPECT_EQ(library[1].id, "builtin:game-boy-hex-2");
    EXPECT_EQ(library[2].id, "builtin:game-boy-hex-3");

    // An empty candidate is returned as it is rather than numbered.
    EXPECT_EQ(uniquePaletteId(library, ""), "");
    EXPECT_EQ(uniquePaletteId(library, "builtin:other"), "builtin:other");
    // Byte-for-byte comparison: case differs, so no clash.
    EXPECT_EQ(uniquePaletteId(library, "builtin:Game-boy-hex"), "builtin:Game-boy-hex");

    // A palette that carries an id keeps it unless it is taken.
    Palette carried = makePalette("Mine", "mine.gpl");
    carried.id = "user:kept-0123456789abcdef";
    assignPaletteId(carried, library, true);
    EXPECT_TRUE(carried.isUser);
    EXPECT_EQ(carried.id, "user:kept-0123456789abcdef");

    carried.id = "builtin:game-boy-hex-2";
    assignPaletteId(carried, library, true);
    // A taken id gets "-2" appended to the whole id, even when it already ends in "-2".
    EXPECT_EQ(carried.id, "builtin:game-boy-hex-2-2");
}

}  // namespace
