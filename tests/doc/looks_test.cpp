/*
 * Tests the built-in looks: the era, target and mood tables, and the presets made from them. Each
 * era's settings are checked, along with how an era sets a colour limit or follows a texture's
 * palette choice. Targets build on their base era and moods on their base target, so values not
 * overwritten show through. Unknown ids still yield a usable look. Also checked: the "None" preset
 * made from a texture, the seeded random looks against reference draws and value ranges, and the
 * retro preview settings for each era.
 */
#include "doc/looks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/settings_json.h"
#include "doc/texture_entry.h"
#include "io/export_names.h"

namespace {

// Builds a texture whose edit has only the palette switch, index and id set, which are the three
// inputs the era colour rules read; every other field keeps its default.
TextureEntry textureWithPalette(bool paletteEnabled, int32_t index, const std::string& id) {
    TextureEntry t;
    t.edit.settings.paletteEnabled = paletteEnabled;
    t.edit.paletteIndex = index;
    t.edit.paletteId = id;
    return t;
}

// Presets are compared through their settings serialised as JSON text, so one equality covers
// every setting and a failure prints the differing text; name, id and palette fields are not part
// of it.
std::string jsonOf(const Preset& p) { return settingsToJson(p.settings).dump(); }

}  // namespace

// The sizes fix the table counts at five eras, four targets and four moods. Lookups with ids above
// (9) and below (-1) the table still return an entry rather than failing, and id 9 returns the
// "PS1 Horror" entry.
TEST(Looks, Tables) {
    ASSERT_EQ(Looks::eraLooks().size(), 5u);
    ASSERT_EQ(Looks::targetLooks().size(), 4u);
    ASSERT_EQ(Looks::moodLooks().size(), 4u);
    EXPECT_STREQ(Looks::eraLook(EraLook::Late90sPc).name, "Late 90s PC");
    EXPECT_STREQ(Looks::eraLook(EraLook{9}).name, "PS1 Horror");
    EXPECT_STREQ(Looks::eraLook(EraLook{-1}).description, "Few colors, high contrast.");
    EXPECT_EQ(Looks::targetLook(TargetLook::Ps1Prop).layout, EngineLayoutId::Blender);
    EXPECT_EQ(Looks::targetLook(TargetLook::CrtSpriteSheet).exportScale, 4);
    // A target records the era it is built on, and a mood records its base target, as the next
    // check shows.
    EXPECT_EQ(Looks::targetLook(TargetLook::LowColorHorror).baseEra, EraLook::SaturnNoisy);
    EXPECT_STREQ(Looks::moodLook(MoodLook::NeonRuin).name, "Neon Ruin");
    EXPECT_EQ(Looks::moodLook(MoodLook::CabinetOverdrive).baseTarget, TargetLook::DreamcastUi);
}

// Every float is compared exactly, so the factory must store these values as written, with no
// arithmetic on the way. Built-in looks carry no id and are always enabled.
TEST(Looks, EraValues) {
    struct Case {
        EraLook id;
        const char* name;
        int32_t pixelSize, posterize;
        DitherMode dither;
        float contrast, saturation, blur, ditherStrength;
        OutlineMode outline;
    };
    const Case cases[] = {
        {EraLook::Ps1Horror, "PS1 Horror", 4, 10, DitherMode::Bayer4, 0.25f, -0.2f, 0.2f, 0.85f, OutlineMode::Edges},
        {EraLook::N64Fog, "N64 Fog", 3, 16, DitherMode::BlueNoise, 0.12f, -0.08f, 0.6f, 0.65f, OutlineMode::None},
        {EraLook::DreamcastArcade, "Dreamcast Arcade", 2, 20, DitherMode::BlueNoise, 0.14f, 0.22f, 0.0f, 0.45f,
         OutlineMode::None},
        {EraLook::SaturnNoisy, "Saturn Noisy", 3, 12, DitherMode::FloydSteinberg, 0.22f, -0.15f, 0.35f, 1.0f,
         OutlineMode::Inner},
        {EraLook::Late90sPc, "Late 90s PC", 2, 18, DitherMode::None, 0.1f, -0.06f, 0.18f, 1.0f, OutlineMode::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no texture there is no palette choice to follow, so only the era's own values
        // decide the result.
        const Preset p = makeEraLook(c.id, nullptr);
        EXPECT_EQ(p.name, c.name);
        EXPECT_TRUE(p.id.empty());
        EXPECT_TRUE(p.settings.enabled);
        EXPECT_EQ(p.settings.pixelSize, c.pixelSize);
        EXPECT_EQ(p.settings.posterizeLevels, c.posterize);
        EXPECT_EQ(p.settings.ditherMode, c.dither);
        EXPECT_EQ(p.settings.contrast, c.contrast);
        EXPECT_EQ(p.settings.saturation, c.saturation);
        EXPECT_EQ(p.settings.blurRadius, c.blur);
        EXPECT_EQ(p.settings.ditherStrength, c.ditherStrength);
        EXPECT_EQ(p.settings.outlineMode, c.outline);
    }
    // These fields sit outside the shared table and are set by only some eras, so each is checked
    // just for the era that changes it.
    const Preset ps1 = makeEraLook(EraLook::Ps1Horror, nullptr);
    EXPECT_EQ(ps1.settings.brightness, -0.05f);
    EXPECT_EQ(ps1.settings.outlineThreshold, 0.8f);
    const Preset n64 = makeEraLook(EraLook::N64Fog, nullptr);
    EXPECT_EQ(n64.settings.tintColor.y, 0.92f);
    EXPECT_EQ(n64.settings.tintStrength, 0.18f);
    EXPECT_EQ(makeEraLook(EraLook::DreamcastArcade, nullptr).settings.exposure, 0.05f);
    EXPECT_EQ(makeEraLook(EraLook::Late90sPc, nullptr).settings.tintColor.z, 0.88f);
}

// The cases encode the colour rules. PS1 Horror switches to the texture's palette whenever the
// texture names one, by id or by index at 0 or above, even with its switch off. If the texture
// names none, it limits colours to 16, even with the switch on. N64 follows the texture's switch,
// limiting to 32 when it is off. Saturn and Dreamcast limit to 32 and 64 when there is no texture.
// Late 90s PC and an unknown era keep the texture's choice.
TEST(Looks, EraColourRules) {
    struct Case {
        const char* name;
        EraLook era;
        bool withTexture;
        bool textureEnabled;
        int32_t index;
        const char* id;
        bool paletteEnabled, limitEnabled;
        int32_t limit;
    };
    // When a palette wins, the colour count is left at its default value rather than cleared, so
    // the expected count comes from a default-constructed settings object.
    const ProcessingSettings defaults;
    const Case cases[] = {
        {"PS1 without texture", EraLook::Ps1Horror, false, false, -1, "", false, true, 16},
        {"PS1, texture names a palette by id", EraLook::Ps1Horror, true, false, -1, "builtin:x", true, false,
         defaults.limitColors},
        {"PS1, texture names a palette by index", EraLook::Ps1Horror, true, false, 3, "", true, false,
         defaults.limitColors},
        {"PS1, texture palette on but none named", EraLook::Ps1Horror, true, true, -1, "", false, true, 16},
        {"Saturn without texture", EraLook::SaturnNoisy, false, false, -1, "", false, true, 32},
        {"N64 with palette off but named", EraLook::N64Fog, true, false, 2, "builtin:x", false, true, 32},
        {"N64 with palette on", EraLook::N64Fog, true, true, 2, "builtin:x", true, false, defaults.limitColors},
        {"Dreamcast without texture", EraLook::DreamcastArcade, false, false, -1, "", false, true, 64},
        {"Late 90s keeps the texture's choice", EraLook::Late90sPc, true, true, 1, "", true, false,
         defaults.limitColors},
        {"unknown era keeps the texture's choice", EraLook{9}, true, true, 1, "", true, false,
         defaults.limitColors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureEntry t = textureWithPalette(c.textureEnabled, c.index, c.id);
        const Preset p = makeEraLook(c.era, c.withTexture ? &t : nullptr);
        EXPECT_EQ(p.settings.paletteEnabled, c.paletteEnabled);
        EXPECT_EQ(p.settings.limitColorsEnabled, c.limitEnabled);
        EXPECT_EQ(p.settings.limitColors, c.limit);
        // The palette index and id are copied from the texture when one is given, and are -1 and
        // empty otherwise. The palette name and filename are never filled in.
        EXPECT_EQ(p.paletteIndex, c.withTexture ? c.index : -1);
        EXPECT_EQ(p.paletteId, c.withTexture ? c.id : "");
        EXPECT_TRUE(p.paletteName.empty());
        EXPECT_TRUE(p.paletteFilename.empty());
    }
}

TEST(Looks, UnknownIds) {
    // An unknown era gets the "PS1 Horror" name but none of its values: its settings serialise
    // exactly like default ProcessingSettings.
    const Preset era = makeEraLook(EraLook{9}, nullptr);
    EXPECT_EQ(era.name, "PS1 Horror");
    EXPECT_EQ(jsonOf(era), settingsToJson(ProcessingSettings{}).dump());
    // Target 9 is the PS1 Horror era look unchanged; mood 9 is the first
    // mood's target unchanged.
    EXPECT_EQ(jsonOf(makeTargetLook(TargetLook{9}, nullptr)), jsonOf(makeEraLook(EraLook::Ps1Horror, nullptr)));
    EXPECT_EQ(makeTargetLook(TargetLook{9}, nullptr).name, "PS1 Horror");
    EXPECT_EQ(jsonOf(makeMoodLook(MoodLook{9}, nullptr)),
              jsonOf(makeTargetLook(TargetLook::LowColorHorror, nullptr)));
    EXPECT_EQ(makeMoodLook(MoodLook{9}, nullptr).name, "Low-Color Horror");
}

// A target copies its era look and overwrites some fields. Contrast here and dither mode below are
// left untouched, so they must equal their era's values.
TEST(Looks, TargetsOnTheirEras) {
    const Preset prop = makeTargetLook(TargetLook::Ps1Prop, nullptr);
    EXPECT_EQ(prop.name, "PS1 Prop");
    EXPECT_EQ(prop.settings.pixelSize, 5);
    EXPECT_EQ(prop.settings.posterizeLevels, 9);
    EXPECT_EQ(prop.settings.contrast, 0.25f);  // from PS1 Horror
    EXPECT_EQ(prop.settings.wearEdgeWear, 0.3f);

    const Preset crt = makeTargetLook(TargetLook::CrtSpriteSheet, nullptr);
    EXPECT_EQ(crt.settings.saturation, 0.14f);
    EXPECT_EQ(crt.settings.tintColor.x, 1.0f);
    EXPECT_EQ(crt.settings.tintColor.y, 0.93f);
    EXPECT_EQ(crt.settings.tintStrength, 0.22f);
    EXPECT_EQ(crt.settings.ditherMode, DitherMode::None);  // from Late 90s PC
}

TEST(Looks, FloodedCathedral) {
    // The look is built in three layers, each step overwriting part of the one below it. This mood
    // rests on Low-Color Horror, which in turn rests on Saturn Noisy. With no texture, the Saturn
    // rule gives the limit of 32.
    const Preset p = makeMoodLook(MoodLook::FloodedCathedral, nullptr);
    EXPECT_EQ(p.name, "Flooded Cathedral");
    EXPECT_EQ(p.settings.pixelSize, 4);
    EXPECT_EQ(p.settings.posterizeLevels, 7);
    EXPECT_EQ(p.settings.ditherMode, DitherMode::Bayer4);
    EXPECT_EQ(p.settings.ditherStrength, 1.1f);
    EXPECT_EQ(p.settings.outlineMode, OutlineMode::Inner);
    EXPECT_EQ(p.settings.outlineThreshold, 0.52f);
    EXPECT_EQ(p.settings.blurRadius, 0.45f);
    EXPECT_EQ(p.settings.wearGrime, 0.32f);
    EXPECT_EQ(p.settings.wearEdgeWear, 0.18f);
    EXPECT_EQ(p.settings.artifactNoise, 0.28f);  // Low-Color Horror's is above the floor
    EXPECT_EQ(p.settings.tintColor.x, 0.72f);
    EXPECT_EQ(p.settings.tintStrength, 0.28f);
    EXPECT_EQ(p.settings.limitColors, 32);  // Saturn Noisy's colour rule
}

TEST(Looks, CabinetOverdriveAndOthers) {
    // Some mood values are added to the base value rather than replacing it. The expected values
    // are written as the same float sums, so they round exactly as the code's addition does. The
    // near check confirms that 0.28 + 0.22 really lands at 0.5.
    const Preset cabinet = makeMoodLook(MoodLook::CabinetOverdrive, nullptr);
    EXPECT_EQ(cabinet.name, "Cabinet Overdrive");
    EXPECT_EQ(cabinet.settings.saturation, 0.28f + 0.22f);
    EXPECT_NEAR(cabinet.settings.saturation, 0.5f, 1e-6f);
    EXPECT_EQ(cabinet.settings.contrast, 0.18f + 0.16f);
    EXPECT_EQ(cabinet.settings.exposure, 0.05f + 0.08f);
    EXPECT_EQ(cabinet.settings.artifactChannelBleed, 0.24f);

    const Preset toxic = makeMoodLook(MoodLook::ToxicFog, nullptr);
    EXPECT_EQ(toxic.settings.blurRadius, 0.75f);
    EXPECT_EQ(toxic.settings.saturation, -0.15f - 0.18f);
    EXPECT_EQ(toxic.settings.artifactBanding, 0.45f);

    const Preset neon = makeMoodLook(MoodLook::NeonRuin, nullptr);
    EXPECT_EQ(neon.settings.saturation, 0.14f + 0.18f);
    EXPECT_EQ(neon.settings.artifactNoise, 0.16f);
    EXPECT_EQ(neon.settings.wearGrime, 0.16f);
}

// The texture has its palette switched on, index 4, a user palette id, a contrast of 0.7 and an
// automatic pixel size of 6.
TEST(Looks, NonePreset) {
    TextureEntry t = textureWithPalette(true, 4, "user:abc-0123456789abcdef");
    t.edit.settings.contrast = 0.7f;
    t.autoPixelSize = 6;
    // The None preset copies the texture's palette index and id but none of its edit settings. The
    // contrast of 0.7 is dropped and the settings equal the defaults, apart from the pixel size
    // taken from autoPixelSize.
    const Preset p = makeNonePreset(t);
    EXPECT_EQ(p.name, "None");
    EXPECT_EQ(p.paletteIndex, 4);
    EXPECT_EQ(p.paletteId, "user:abc-0123456789abcdef");
    ProcessingSettings expected;
    expected.pixelSize = 6;
    EXPECT_EQ(jsonOf(p), settingsToJson(expected).dump());
    // With autoPixelSize at 0 there is no detected size, so the default pixel size stays.
    t.autoPixelSize = 0;
    EXPECT_EQ(makeNonePreset(t).settings.pixelSize, ProcessingSettings{}.pixelSize);
}

// Expected values from an independent implementation of the generator and
// the draws (float32 rounding after every operation).
TEST(Looks, RandomLookMatchesTheReferenceDraws) {
    // The expected values are exact float bit patterns, so any change to the generator, the order
    // of draws or the arithmetic on a draw fails here. The seeds include both ends of the uint32_t
    // range. The dither mode is stored as its integer and converted for comparison.
    struct Case {
        uint32_t seed;
        int32_t pixelSize, posterize, dither;
        float contrast, saturation, brightness, exposure, blur, tintStrength, outline, ditherStrength;
        float tint[3];
    };
    const Case cases[] = {
        {0u, 5, 11, 3, 0x1.60d38p-2f, -0x1.fe4f6p-5f, -0x1.12e7f2p-5f, 0x1.b7d7fp-4f, 0x1.b9c5b4p-2f,
         0x1.5b08c8p-3f, 0x1.89d31ap-1f, 0x1.8e9a46p-1f, {0x1.f3d812p-1f, 1.0f, 1.0f}},
        {1u, 4, 14, 0, 0x1.626758p-2f, -0x1.b9fep-6f, -0x1.0a33dap-3f, -0x1.c8f5f4p-4f, 0x1.0be976p-2f,
         0x1.9934fep-3f, 0x1.8af2eap-1f, 0x1.aa5dbep-1f, {0x1.da5334p-1f, 0x1.e28ed6p-1f, 0x1.d54f58p-1f}},
        {5489u, 6, 7, 2, 0x1.9b6118p-2f, -0x1.0e527p-4f, -0x1.c14208p-4f, 0x1.201284p-3f, 0x1.60f436p-1f,
         0x1.6a246p-5f, 0x1.98d4f4p-1f, 0x1.6d122ap-1f, {1.0f, 0x1.e9336p-1f, 0x1.d5ca1p-1f}},
        {4294967295u, 3, 7, 3, 0x1.9d676ep-2f, -0x1.663ddap-3f, -0x1.ec17ap-9f, 0x1.02bfcp-7f, 0x1.31273ep-1f,
         0x1.3ba4cep-3f, 0x1.94e25cp-1f, 0x1.046dbcp+0f, {0x1.ce740cp-1f, 0x1.e6eedcp-1f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // No texture is given, so the colour rule for PS1 Horror applies. The preset name is the
        // era name followed by " Surprise".
        const Preset p = randomLook(EraLook::Ps1Horror, nullptr, c.seed);
        EXPECT_EQ(p.name, "PS1 Horror Surprise");
        const ProcessingSettings& s = p.settings;
        EXPECT_EQ(s.pixelSize, c.pixelSize);
        EXPECT_EQ(s.posterizeLevels, c.posterize);
        EXPECT_EQ(s.ditherMode, DitherMode(c.dither));
        EXPECT_EQ(s.contrast, c.contrast);
        EXPECT_EQ(s.saturation, c.saturation);
        EXPECT_EQ(s.brightness, c.brightness);
        EXPECT_EQ(s.exposure, c.exposure);
        EXPECT_EQ(s.blurRadius, c.blur);
        EXPECT_EQ(s.tintStrength, c.tintStrength);
        EXPECT_EQ(s.outlineThreshold, c.outline);
        EXPECT_EQ(s.ditherStrength, c.ditherStrength);
        EXPECT_EQ(s.tintColor.x, c.tint[0]);
        EXPECT_EQ(s.tintColor.y, c.tint[1]);
        EXPECT_EQ(s.tintColor.z, c.tint[2]);
        // The colour settings are the era look's.
        EXPECT_EQ(s.limitColorsEnabled, true);
        EXPECT_EQ(s.limitColors, 16);
    }
}

// The same era, texture and seed must give identical settings, and different seeds must give
// different ones. An unknown era takes the "PS1 Horror" name, as it does in makeEraLook.
TEST(Looks, RandomLookIsRepeatableAndBounded) {
    const TextureEntry t = textureWithPalette(true, 2, "builtin:gameboy-hex");
    EXPECT_EQ(jsonOf(randomLook(EraLook::SaturnNoisy, &t, 77)), jsonOf(randomLook(EraLook::SaturnNoisy, &t, 77)));
    EXPECT_NE(jsonOf(randomLook(EraLook::Ps1Horror, nullptr, 0)), jsonOf(randomLook(EraLook::Ps1Horror, nullptr, 1)));
    EXPECT_EQ(randomLook(EraLook{9}, nullptr, 1).name, "PS1 Horror Surprise");
    EXPECT_EQ(randomLook(EraLook::Late90sPc, nullptr, 1).name, "Late 90s PC Surprise");
    const std::set<DitherMode> dithers = {DitherMode::None, DitherMode::FloydSteinberg, DitherMode::Bayer2,
                                          DitherMode::Bayer4, DitherMode::BlueNoise};
    // 400 seeds, with seed % 5 walking the five era values in turn, 80 seeds each. Every draw must
    // stay inside the ranges below: pixel size 1 to 12, posterize 0 to 32, one of the five dither
    // modes, non-negative blur, and dither strength 0 to 2.
    for (uint32_t seed = 0; seed < 400; ++seed) {
        const ProcessingSettings s = randomLook(EraLook(seed % 5), nullptr, seed).settings;
        EXPECT_GE(s.pixelSize, 1);
        EXPECT_LE(s.pixelSize, 12);
        EXPECT_GE(s.posterizeLevels, 0);
        EXPECT_LE(s.posterizeLevels, 32);
        EXPECT_TRUE(dithers.count(s.ditherMode));
        EXPECT_GE(s.blurRadius, 0.0f);
        EXPECT_GE(s.ditherStrength, 0.0f);
        EXPECT_LE(s.ditherStrength, 2.0f);
    }
}

TEST(Looks, EraRetroPreviewSettings) {
    // An unknown era returns the base preview settings: full-resolution 320x240, divisor 4,
    // nearest upscaling, light off, ambient 0.4. Each era below is checked only where it differs
    // from that base.
    const RetroPreviewSettings base = eraRetroPreviewSettings(EraLook{9});
    EXPECT_FALSE(base.lowResFramebuffer);
    EXPECT_EQ(base.resolution, RetroResolution::Size320x240);
    EXPECT_EQ(base.framebufferDivisor, 4);
    EXPECT_TRUE(base.nearestUpscale);
    EXPECT_EQ(base.light, RetroLight::Off);
    EXPECT_EQ(base.ambient, 0.4f);
    EXPECT_EQ(base.fogColor.z, 0.65f);

    // PS1 Horror and Saturn Noisy turn on the low-resolution framebuffer with vertex snapping,
    // affine warping and 15-bit colour, but no fog. N64 uses fog with smooth upscaling and no
    // snapping. Dreamcast stays full resolution at 640x480. Late 90s PC uses a low-resolution
    // 640x480 framebuffer with smooth upscaling.
    for (EraLook era : {EraLook::Ps1Horror, EraLook::SaturnNoisy}) {
        const RetroPreviewSettings r = eraRetroPreviewSettings(era);
        EXPECT_TRUE(r.lowResFramebuffer && r.vertexSnap && r.affineWarp && r.color15Bit);
        EXPECT_FALSE(r.fog);
    }
    const RetroPreviewSettings n64 = eraRetroPreviewSettings(EraLook::N64Fog);
    EXPECT_TRUE(n64.lowResFramebuffer && n64.fog);
    EXPECT_FALSE(n64.nearestUpscale || n64.vertexSnap);
    const RetroPreviewSettings dc = eraRetroPreviewSettings(EraLook::DreamcastArcade);
    EXPECT_EQ(dc.resolution, RetroResolution::Size640x480);
    EXPECT_FALSE(dc.lowResFramebuffer);
    const RetroPreviewSettings pc = eraRetroPreviewSettings(EraLook::Late90sPc);
    EXPECT_TRUE(pc.lowResFramebuffer);
    EXPECT_EQ(pc.resolution, RetroResolution::Size640x480);
    EXPECT_FALSE(pc.nearestUpscale);
}
