/*
 * Tests applyPresetToTexture against a library of three palettes. A built-in look with no id or
 * palette sets the settings, clears the recipe id and keeps the texture's palette choice and
 * switch. A preset whose palette id is missing from the library keeps that id, stores index -1,
 * records the preset id and switches the palette off. A palette named only by name resolves to its
 * library index and id.
 */
#include "doc/texture_presets.h"

#include <gtest/gtest.h>

#include "support/palette_fixtures.h"

namespace {

using TestSupport::threePalettes;

TEST(PresetPalette, ApplyToTexture) {
    const PaletteLibrary library = threePalettes();
    TextureEntry texture;
    texture.edit.paletteIndex = 0;
    texture.edit.paletteId = "builtin:amber-hex";
    texture.edit.recipeId = "old";
    texture.edit.settings.paletteEnabled = true;

    Preset look;  // a built-in look: no id, no palette
    look.settings.pixelSize = 5;
    applyPresetToTexture(look, texture, library);
    EXPECT_EQ(texture.edit.settings.pixelSize, 5);
    EXPECT_TRUE(texture.edit.settings.paletteEnabled);  // its own switch is kept
    EXPECT_EQ(texture.edit.recipeId, "");
    EXPECT_EQ(texture.edit.paletteId, "builtin:amber-hex");

    Preset gone;
    gone.id = "gone";
    gone.paletteId = "user:deleted-1";
    gone.paletteName = "Deleted";
    applyPresetToTexture(gone, texture, library);
    EXPECT_EQ(texture.edit.paletteIndex, -1);
    EXPECT_EQ(texture.edit.paletteId, "user:deleted-1");
    EXPECT_EQ(texture.edit.recipeId, "gone");
    EXPECT_FALSE(texture.edit.settings.paletteEnabled);

    Preset byName;
    byName.paletteName = "blues";
    applyPresetToTexture(byName, texture, library);
    EXPECT_EQ(texture.edit.paletteIndex, 1);
    EXPECT_EQ(texture.edit.paletteId, "builtin:blues-hex");
}

}  // namespace
