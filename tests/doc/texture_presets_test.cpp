#include "doc/texture_presets.h"

#include <gtest/gtest.h>

#include "support/palette_fixtures.h"

namespace {

using TestSupport::threePalettes;

TEST(PresetPalette, ApplyToTexture) {
    const PaletteLibrary library = threePalettes();
    TextureEntry texture;
    texture.paletteIndex = 0;
    texture.paletteId = "builtin:amber-hex";
    texture.recipeId = "old";
    texture.settings.paletteEnabled = true;

    Preset look;  // a built-in look: no id, no palette
    look.settings.pixelSize = 5;
    applyPresetToTexture(look, texture, library);
    EXPECT_EQ(texture.settings.pixelSize, 5);
    EXPECT_TRUE(texture.settings.paletteEnabled);  // its own switch is kept
    EXPECT_EQ(texture.recipeId, "");
    EXPECT_EQ(texture.paletteId, "builtin:amber-hex");

    Preset gone;
    gone.id = "gone";
    gone.paletteId = "user:deleted-1";
    gone.paletteName = "Deleted";
    applyPresetToTexture(gone, texture, library);
    EXPECT_EQ(texture.paletteIndex, -1);
    EXPECT_EQ(texture.paletteId, "user:deleted-1");
    EXPECT_EQ(texture.recipeId, "gone");
    EXPECT_FALSE(texture.settings.paletteEnabled);

    Preset byName;
    byName.paletteName = "blues";
    applyPresetToTexture(byName, texture, library);
    EXPECT_EQ(texture.paletteIndex, 1);
    EXPECT_EQ(texture.paletteId, "builtin:blues-hex");
}

}  // namespace
