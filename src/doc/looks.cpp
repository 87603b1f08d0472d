/*
 * Builds presets in three layers of looks. An era look starts from default settings, takes the
 * texture's palette choice and writes its eraRows values. A target look builds its base era look
 * and writes its targetRows values over it. A mood look builds its base target look, writes its
 * values, raises float settings to floors and shifts the tone. Display and recipe tables are
 * indexed directly by id, which covers() checks at compile time, and randomLook jitters an era
 * look with a seeded generator so a seed always gives the same look.
 */
#include "doc/looks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <type_traits>

#include "doc/texture_entry.h"
#include "io/export_names.h"
#include "platform/text.h"

namespace {

using EraLook::Ps1Horror, EraLook::N64Fog, EraLook::DreamcastArcade, EraLook::SaturnNoisy, EraLook::Late90sPc;
using TargetLook::Ps1Prop, TargetLook::DreamcastUi, TargetLook::LowColorHorror, TargetLook::CrtSpriteSheet;
using MoodLook::FloodedCathedral, MoodLook::CabinetOverdrive, MoodLook::ToxicFog, MoodLook::NeonRuin;

// Display names and descriptions; the look makers pass these names through tr.
constexpr EraLookInfo eraTable[] = {
    {Ps1Horror, "PS1 Horror", "Few colors, high contrast."},
    {N64Fog, "N64 Fog", "Soft textures, muted colors."},
    {DreamcastArcade, "Dreamcast Arcade", "Bright colors, clean pixels."},
    {SaturnNoisy, "Saturn Noisy", "Heavy dither, rough edges."},
    {Late90sPc, "Late 90s PC", "Large pixels, mild grime."},
};

// The second column is the era that a target look is built on; makeTargetLook reads it.
constexpr TargetLookInfo targetTable[] = {
    {Ps1Prop, Ps1Horror, EngineLayoutId::Blender, 2, "PS1 Prop", "Large pixels, mild wear."},
    {DreamcastUi, DreamcastArcade, EngineLayoutId::Unity, 2, "Dreamcast UI", "Bright, for menus and signs."},
    {LowColorHorror, SaturnNoisy, EngineLayoutId::Godot, 1, "Low-Color Horror", "Few colors, strong banding, grime."},
    {CrtSpriteSheet, Late90sPc, EngineLayoutId::Custom, 4, "CRT Sprite Sheet", "Clean edges, warm color bleed."},
};

// The second column is the target look that a mood is built on.
constexpr MoodLookInfo moodTable[] = {
    {FloodedCathedral, LowColorHorror, "Flooded Cathedral", "Cold and dark, heavy grime."},
    {CabinetOverdrive, DreamcastUi, "Cabinet Overdrive", "Bright highlights, strong color bleed."},
    {ToxicFog, LowColorHorror, "Toxic Fog", "Green tint, low detail."},
    {NeonRuin, CrtSpriteSheet, "Neon Ruin", "Warm color bleed, noise."},
};

// Each table here, of looks and of their recipes, has a row for every look
// of its layer in number order, so an id finds its row directly.
template <typename Row, size_t N>
constexpr bool covers(const Row (&rows)[N]) {
    using Id = decltype(Row::id);
    // The row count must equal Count and row i must carry id i, or the build stops.
    if (N != size_t(Id::Count)) return false;
    for (size_t i = 0; i < N; ++i)
        if (rows[i].id != Id(i)) return false;
    return true;
}
static_assert(covers(eraTable) && covers(targetTable) && covers(moodTable),
              "a look has no row, or the rows are out of number order");

// The row of `id`; null for a value outside the table.
template <typename Row, size_t N>
const Row* rowOf(const Row (&rows)[N], decltype(Row::id) id) {
    const int32_t n = int32_t(id);
    // An id cast from a negative or too-large number gives null rather than a read past the table.
    return n >= 0 && size_t(n) < N ? &rows[n] : nullptr;
}

// The row of `id`, or the first row.
template <typename Row, size_t N>
const Row& rowOrFirst(const Row (&rows)[N], decltype(Row::id) id) {
    const Row* row = rowOf(rows, id);
    // The display getters fall back to the first row, so an unknown era reads as the first era's
    // name.
    return row ? *row : rows[0];
}

// The mood adjustments, in single precision; a value that is not a number
// stays as it is.
void raiseTo(float& value, float floor) {
    // Without the check, std::max(floor, NaN) would return floor and turn a NaN into the floor.
    if (!std::isnan(value)) value = std::max(floor, value);
}
void addUpTo(float& value, float delta, float ceiling) {
    if (!std::isnan(value)) value = std::min(value + delta, ceiling);
}
void subtractDownTo(float& value, float delta, float floor) {
    if (!std::isnan(value)) value = std::max(value - delta, floor);
}

bool namesPalette(const Preset& preset) { return preset.paletteIndex >= 0 || !preset.paletteId.empty(); }

// The settings a look writes; the empty ones keep what the look is built on.
struct LookValues {
    // An empty member leaves its setting untouched. A member added here takes effect only once
    // forEachValue visits it.
    std::optional<int32_t> pixelSize{}, posterizeLevels{};
    std::optional<float> exposure{}, brightness{}, contrast{}, saturation{}, blurRadius{};
    std::optional<Vec3> tintColor{};
    std::optional<float> tintStrength{}, paletteImpact{};
    std::optional<decltype(ProcessingSettings::ditherMode)> ditherMode{};
    std::optional<float> ditherStrength{};
    std::optional<decltype(ProcessingSettings::outlineMode)> outlineMode{};
    std::optional<float> outlineThreshold{}, artifactBanding{}, artifactChannelBleed{}, artifactNoise{}, wearGrime{},
        wearEdgeWear{};
};

// Calls visit(value, setting) for each value of the record with its setting.
template <typename Visit>
void forEachValue(const LookValues& v, ProcessingSettings& s, Visit visit) {
    visit(v.pixelSize, s.pixelSize);
    visit(v.posterizeLevels, s.posterizeLevels);
    visit(v.exposure, s.exposure);
    visit(v.brightness, s.brightness);
    visit(v.contrast, s.contrast);
    visit(v.saturation, s.saturation);
    visit(v.blurRadius, s.blurRadius);
    visit(v.tintColor, s.tintColor);
    visit(v.tintStrength, s.tintStrength);
    visit(v.paletteImpact, s.paletteImpact);
    visit(v.ditherMode, s.ditherMode);
    visit(v.ditherStrength, s.ditherStrength);
    visit(v.outlineMode, s.outlineMode);
    visit(v.outlineThreshold, s.outlineThreshold);
    visit(v.artifactBanding, s.artifactBanding);
    visit(v.artifactChannelBleed, s.artifactChannelBleed);
    visit(v.artifactNoise, s.artifactNoise);
    visit(v.wearGrime, s.wearGrime);
    visit(v.wearEdgeWear, s.wearEdgeWear);
}

void setValues(const LookValues& values, ProcessingSettings& s) {
    forEachValue(values, s, [](const auto& value, auto& setting) {
        // Writes only the values that are present, in forEachValue's visit order.
        if (value) setting = *value;
    });
}

// Each float setting given a floor is raised to it.
void raiseToFloors(const LookValues& floors, ProcessingSettings& s) {
    forEachValue(floors, s, [](const auto& floor, auto& setting) {
        // Only float settings take floors; a floor set on an integer, enum or colour member is
        // skipped at compile time.
        if constexpr (std::is_same_v<std::decay_t<decltype(setting)>, float>)
            if (floor) raiseTo(setting, *floor);
    });
}

// Moves a tone setting by `shift`, held at the end of its range it moves to.
void shiftWithin(float& value, const std::optional<float>& shift, float low, float high) {
    if (!shift) return;
    // A positive shift is capped only at high and a negative one floored only at low; for example,
    // saturation 0.9 shifted by 0.22 ends at 1.0.
    if (*shift >= 0.0f) addUpTo(value, *shift, high);
    else subtractDownTo(value, -*shift, low);
}

// How an era look sets its colors.
enum class EraColors {
    AsTheTextureHas,
    // Limited to `limitColors` from the image unless a palette is on.
    LimitedWithoutPalette,
    // The palette on when the look names one, else `limitColors` from the image.
    PaletteWhenNamed,
};

struct EraRow {
    EraLook id;
    LookValues values;
    EraColors colors;
    // The colour count used when the era limits colours; it is unused for AsTheTextureHas.
    int32_t limitColors;
    RetroPreviewSettings retroPreview;  // the 3D preview that goes with the era
};

// Settings an era leaves empty keep the ProcessingSettings defaults, because makeEraLook resets
// the settings before applying a row.
constexpr EraRow eraRows[] = {
    {Ps1Horror,
     {.pixelSize = 4, .posterizeLevels = 10, .brightness = -0.05f, .contrast = 0.25f, .saturation = -0.2f,
      .blurRadius = 0.2f, .ditherMode = DitherMode::Bayer4, .ditherStrength = 0.85f, .outlineMode = OutlineMode::Edges,
      .outlineThreshold = 0.8f},
     EraColors::PaletteWhenNamed, 16,
     {.lowResFramebuffer = true, .vertexSnap = true, .affineWarp = true, .color15Bit = true}},
    {N64Fog,
     {.pixelSize = 3, .posterizeLevels = 16, .contrast = 0.12f, .saturation = -0.08f, .blurRadius = 0.6f,
      .tintColor = Vec3{0.86f, 0.92f, 1.0f}, .tintStrength = 0.18f, .ditherMode = DitherMode::BlueNoise,
      .ditherStrength = 0.65f},
     EraColors::LimitedWithoutPalette, 32,
     {.lowResFramebuffer = true, .nearestUpscale = false, .fog = true}},
    {DreamcastArcade,
     {.pixelSize = 2, .posterizeLevels = 20, .exposure = 0.05f, .contrast = 0.14f, .saturation = 0.22f,
      .blurRadius = 0.0f, .ditherMode = DitherMode::BlueNoise, .ditherStrength = 0.45f},
     EraColors::LimitedWithoutPalette, 64,
     {.resolution = RetroResolution::Size640x480}},
    {SaturnNoisy,
     {.pixelSize = 3, .posterizeLevels = 12, .contrast = 0.22f, .saturation = -0.15f, .blurRadius = 0.35f,
      .ditherMode = DitherMode::FloydSteinberg, .ditherStrength = 1.0f, .outlineMode = OutlineMode::Inner,
      .outlineThreshold = 0.52f},
     EraColors::PaletteWhenNamed, 32,
     {.lowResFramebuffer = true, .vertexSnap = true, .affineWarp = true, .color15Bit = true}},
    {Late90sPc,
     {.pixelSize = 2, .posterizeLevels = 18, .contrast = 0.1f, .saturation = -0.06f, .blurRadius = 0.18f,
      .tintColor = Vec3{0.94f, 0.92f, 0.88f}, .tintStrength = 0.12f, .ditherMode = DitherMode::None},
     EraColors::AsTheTextureHas, 0,
     {.lowResFramebuffer = true, .resolution = RetroResolution::Size640x480, .nearestUpscale = false}},
};

struct TargetRow {
    TargetLook id;
    LookValues values;
};

// Applied over the base era's settings. Members left empty keep the era's values, so
// LowColorHorror keeps SaturnNoisy's blur of 0.35.
constexpr TargetRow targetRows[] = {
    {Ps1Prop,
     {.pixelSize = 5, .posterizeLevels = 9, .artifactBanding = 0.3f, .artifactChannelBleed = 0.18f,
      .wearGrime = 0.14f, .wearEdgeWear = 0.3f}},
    {DreamcastUi,
     {.pixelSize = 2, .posterizeLevels = 22, .contrast = 0.18f, .saturation = 0.28f, .blurRadius = 0.0f,
      .artifactBanding = 0.08f, .artifactChannelBleed = 0.12f}},
    {LowColorHorror,
     {.pixelSize = 4, .posterizeLevels = 7, .paletteImpact = 1.0f, .ditherMode = DitherMode::Bayer4,
      .ditherStrength = 1.1f, .artifactBanding = 0.45f, .artifactNoise = 0.28f, .wearGrime = 0.24f}},
    {CrtSpriteSheet,
     {.pixelSize = 3, .posterizeLevels = 18, .saturation = 0.14f, .tintColor = Vec3{1.0f, 0.93f, 0.84f},
      .tintStrength = 0.22f, .artifactChannelBleed = 0.2f, .artifactNoise = 0.12f, .wearGrime = 0.08f}},
};

// A mood on top of its target look: settings it sets, float settings it
// raises to a floor, and shifts of the tone held in their ranges.
struct MoodRow {
    MoodLook id;
    LookValues values{};
    LookValues floors{};
    std::optional<float> saturationShift{}, contrastShift{}, exposureShift{};
};

constexpr MoodRow moodRows[] = {
    {.id = FloodedCathedral,
     .values = {.tintColor = Vec3{0.72f, 0.84f, 0.95f}, .tintStrength = 0.28f},
     .floors = {.blurRadius = 0.45f, .artifactNoise = 0.12f, .wearGrime = 0.32f, .wearEdgeWear = 0.18f}},
    {.id = CabinetOverdrive,
     .floors = {.artifactChannelBleed = 0.24f, .artifactNoise = 0.1f},
     .saturationShift = 0.22f,
     .contrastShift = 0.16f,
     .exposureShift = 0.08f},
    {.id = ToxicFog,
     .values = {.tintColor = Vec3{0.72f, 0.92f, 0.66f}, .tintStrength = 0.34f},
     .floors = {.blurRadius = 0.75f, .artifactBanding = 0.34f, .wearGrime = 0.22f},
     .saturationShift = -0.18f},
    {.id = NeonRuin,
     .values = {.tintColor = Vec3{0.98f, 0.82f, 0.96f}, .tintStrength = 0.26f},
     .floors = {.artifactChannelBleed = 0.22f, .artifactNoise = 0.16f, .wearGrime = 0.16f},
     .saturationShift = 0.18f},
};

static_assert(covers(eraRows) && covers(targetRows) && covers(moodRows),
              "a look has no recipe, or the recipes are out of number order");

void applyEraValues(EraLook id, Preset& look) {
    const EraRow* era = rowOf(eraRows, id);
    if (!era) return;
    ProcessingSettings& s = look.settings;
    setValues(era->values, s);
    // PaletteWhenNamed turns the palette on exactly when the look names one; the other modes keep
    // paletteEnabled as copied from the texture.
    const bool palette = era->colors == EraColors::PaletteWhenNamed ? namesPalette(look) : s.paletteEnabled;
    if (era->colors == EraColors::PaletteWhenNamed) s.paletteEnabled = palette;
    // For example, Ps1Horror with no palette named gives palette off and 16 limited colours, while
    // N64Fog on a texture whose palette is on limits nothing.
    if (era->colors != EraColors::AsTheTextureHas && !palette) {
        s.limitColorsEnabled = true;
        s.limitColors = era->limitColors;
    }
}

void applyTargetValues(TargetLook id, ProcessingSettings& s) {
    if (const TargetRow* target = rowOf(targetRows, id)) setValues(target->values, s);
}

void applyMoodValues(MoodLook id, ProcessingSettings& s) {
    const MoodRow* mood = rowOf(moodRows, id);
    if (!mood) return;
    // Order matters: values first, then floors, then shifts. For CabinetOverdrive, saturation goes
    // from 0.22 (era) to 0.28 (target), then to 0.5 after the +0.22 shift.
    setValues(mood->values, s);
    raiseToFloors(mood->floors, s);
    shiftWithin(s.saturation, mood->saturationShift, -1.0f, 1.0f);
    shiftWithin(s.contrast, mood->contrastShift, -1.0f, 1.0f);
    shiftWithin(s.exposure, mood->exposureShift, -2.0f, 2.0f);
}

// The random look's draws. Written out by hand rather than with the standard
// distributions, whose results differ between library implementations.
struct LookRandom {
    std::mt19937 engine;
    explicit LookRandom(uint32_t seed) : engine(seed) {}

    uint32_t next() { return uint32_t(engine()); }
    // [0, 1) from the top 24 bits.
    float unit() { return float(next() >> 8) * 0x1.0p-24f; }
    // Unbiased integer in 0..bound-1 by multiply and reject.
    uint32_t below(uint32_t bound) {
        // threshold is 2^32 mod bound. A product whose low 32 bits fall below it is drawn again,
        // so each result 0..bound-1 comes from equally many draws. For the bounds used here, 5
        // gives a threshold of 1 and 9 gives 4.
        const uint32_t threshold = uint32_t(0x100000000ull % bound);
        uint64_t m = uint64_t(next()) * bound;
        while (uint32_t(m) < threshold) m = uint64_t(next()) * bound;
        // The high 32 bits of next() x bound are the result.
        return uint32_t(m >> 32);
    }
    // ((U x factor) - offset) + value, then the upper and the lower bound.
    void jitter(float& value, float factor, float offset, float low, float high) {
        // The order of steps is fixed so float rounding matches everywhere. The drawn change spans
        // -offset to factor - offset, so contrast with 0.3 and 0.12 moves by -0.12..+0.18 before
        // clamping.
        float v = unit() * factor;
        v = v - offset;
        v = v + value;
        v = std::min(v, high);
        value = std::max(v, low);
    }
};

}  // namespace

namespace Looks {

// Spans over the display tables, in id order.
std::span<const EraLookInfo> eraLooks() { return eraTable; }
std::span<const TargetLookInfo> targetLooks() { return targetTable; }
std::span<const MoodLookInfo> moodLooks() { return moodTable; }

const EraLookInfo& eraLook(EraLook id) { return rowOrFirst(eraTable, id); }
const TargetLookInfo& targetLook(TargetLook id) { return rowOrFirst(targetTable, id); }
const MoodLookInfo& moodLook(MoodLook id) { return rowOrFirst(moodTable, id); }

}  // namespace Looks

Preset makeNonePreset(const TextureEntry& texture) {
    Preset preset;
    preset.name = tr("None");
    // The None preset keeps default settings but carries the texture's palette choice and, when
    // one was detected, its pixel size.
    preset.paletteIndex = texture.edit.paletteIndex;
    preset.paletteId = texture.edit.paletteId;
    if (texture.autoPixelSize > 0) preset.settings.pixelSize = texture.autoPixelSize;
    return preset;
}

Preset makeEraLook(EraLook era, const TextureEntry* texture) {
    Preset look;
    look.name = tr(Looks::eraLook(era).name);
    // Settings start from defaults, so none of the texture's own settings carry over beyond the
    // palette switch copied below.
    look.settings = ProcessingSettings{};
    look.settings.enabled = true;
    // With a texture, its palette switch and palette are copied so that applyEraValues can decide
    // on limiting colours.
    if (texture) {
        look.settings.paletteEnabled = texture->edit.settings.paletteEnabled;
        look.paletteIndex = texture->edit.paletteIndex;
        look.paletteId = texture->edit.paletteId;
    }
    applyEraValues(era, look);
    return look;
}

Preset makeTargetLook(TargetLook id, const TextureEntry* texture) {
    const TargetLookInfo& target = Looks::targetLook(id);
    // targetLook falls back to the first row, so an unknown id builds the first target's era. The
    // rowOf check then returns that era look unchanged, with the era's name.
    Preset look = makeEraLook(target.baseEra, texture);
    if (!rowOf(targetTable, id)) return look;
    look.name = tr(target.name);
    applyTargetValues(id, look.settings);
    return look;
}

Preset makeMoodLook(MoodLook id, const TextureEntry* texture) {
    const MoodLookInfo& mood = Looks::moodLook(id);
    // An unknown mood id likewise yields the first mood's target look, without any mood values.
    Preset look = makeTargetLook(mood.baseTarget, texture);
    if (!rowOf(moodTable, id)) return look;
    look.name = tr(mood.name);
    applyMoodValues(id, look.settings);
    return look;
}

Preset randomLook(EraLook era, const TextureEntry* texture, uint32_t seed) {
    Preset look = makeEraLook(era, texture);
    look.name = std::string(tr(Looks::eraLook(era).name)) + tr(" Surprise");
    ProcessingSettings& s = look.settings;
    LookRandom random(seed);

    // The top two bits give 0..3, so pixel size moves by -1..+2 and is held to 1..12. Posterize
    // levels move by -4..+4 within 0..32.
    s.pixelSize = std::clamp(s.pixelSize + int32_t(random.next() >> 30) - 1, 1, 12);
    s.posterizeLevels = std::clamp(s.posterizeLevels + int32_t(random.below(9)) - 4, 0, 32);
    random.jitter(s.contrast, 0.3f, 0.12f, -1.0f, 1.0f);
    random.jitter(s.saturation, 0.4f, 0.2f, -1.0f, 1.0f);
    random.jitter(s.brightness, 0.16f, 0.08f, -1.0f, 1.0f);
    random.jitter(s.exposure, 0.3f, 0.15f, -2.0f, 2.0f);
    random.jitter(s.blurRadius, 0.70000005f, 0.15f, 0.0f, 10.0f);
    // An offset of -0.0 makes tint strength only rise, by up to 0.2.
    random.jitter(s.tintStrength, 0.2f, -0.0f, 0.0f, 1.0f);
    random.jitter(s.tintColor.x, 0.18f, 0.1f, 0.0f, 1.0f);
    random.jitter(s.tintColor.y, 0.18f, 0.1f, 0.0f, 1.0f);
    random.jitter(s.tintColor.z, 0.18f, 0.1f, 0.0f, 1.0f);
    random.jitter(s.outlineThreshold, 0.18f, 0.1f, 0.0f, 1.0f);
    constexpr DitherMode ditherChoices[5] = {DitherMode::None, DitherMode::Bayer2, DitherMode::Bayer4,
                                             DitherMode::FloydSteinberg, DitherMode::BlueNoise};
    // Each of the five dither modes is equally likely, whatever the era set.
    s.ditherMode = ditherChoices[random.below(5)];
    random.jitter(s.ditherStrength, 0.6f, 0.25f, 0.0f, 2.0f);
    return look;
}

RetroPreviewSettings eraRetroPreviewSettings(EraLook id) {
    // An unknown era gets default preview settings.
    const EraRow* era = rowOf(eraRows, id);
    return era ? era->retroPreview : RetroPreviewSettings{};
}
