#include "doc/looks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <type_traits>

#include "doc/texture_entry.h"
#include "io/export_names.h"
#include "platform/text.h"

namespace {

// The era looks' ids, as presets and the menus store them.
enum class Era : int32_t { Ps1Horror, N64Fog, DreamcastArcade, SaturnNoisy, Late90sPc };

constexpr int32_t eraId(Era era) { return int32_t(era); }

constexpr std::array<EraLookInfo, 5> eraTable = {{
    {eraId(Era::Ps1Horror), "PS1 Horror", "Few colors, high contrast."},
    {eraId(Era::N64Fog), "N64 Fog", "Soft textures, muted colors."},
    {eraId(Era::DreamcastArcade), "Dreamcast Arcade", "Bright colors, clean pixels."},
    {eraId(Era::SaturnNoisy), "Saturn Noisy", "Heavy dither, rough edges."},
    {eraId(Era::Late90sPc), "Late 90s PC", "Large pixels, mild grime."},
}};

constexpr std::array<TargetLookInfo, 4> targetTable = {{
    {0, eraId(Era::Ps1Horror), EngineLayoutId::Blender, 2, "PS1 Prop", "Large pixels, mild wear."},
    {1, eraId(Era::DreamcastArcade), EngineLayoutId::Unity, 2, "Dreamcast UI", "Bright, for menus and signs."},
    {2, eraId(Era::SaturnNoisy), EngineLayoutId::Godot, 1, "Low-Color Horror", "Few colors, strong banding, grime."},
    {3, eraId(Era::Late90sPc), EngineLayoutId::Custom, 4, "CRT Sprite Sheet", "Clean edges, warm color bleed."},
}};

constexpr std::array<MoodLookInfo, 4> moodTable = {{
    {0, 2, "Flooded Cathedral", "Cold and dark, heavy grime."},
    {1, 1, "Cabinet Overdrive", "Bright highlights, strong color bleed."},
    {2, 2, "Toxic Fog", "Green tint, low detail."},
    {3, 3, "Neon Ruin", "Warm color bleed, noise."},
}};

template <typename Row, size_t N>
const Row& rowById(const std::array<Row, N>& table, int32_t id) {
    for (const Row& row : table)
        if (row.id == id) return row;
    return table.front();
}

template <typename Row, size_t N>
bool inTable(const std::array<Row, N>& table, int32_t id) {
    return std::any_of(table.begin(), table.end(), [id](const Row& row) { return row.id == id; });
}

// The mood adjustments, in single precision; a value that is not a number
// stays as it is.
void raiseTo(float& value, float floor) {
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
        if (value) setting = *value;
    });
}

// Each float setting given a floor is raised to it.
void raiseToFloors(const LookValues& floors, ProcessingSettings& s) {
    forEachValue(floors, s, [](const auto& floor, auto& setting) {
        if constexpr (std::is_same_v<std::decay_t<decltype(setting)>, float>)
            if (floor) raiseTo(setting, *floor);
    });
}

// Moves a tone setting by `shift`, held at the end of its range it moves to.
void shiftWithin(float& value, const std::optional<float>& shift, float low, float high) {
    if (!shift) return;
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
    int32_t id;
    LookValues values;
    EraColors colors;
    int32_t limitColors;
    RetroPreviewSettings retroPreview;  // the 3D preview that goes with the era
};

const EraRow eraRows[] = {
    {eraId(Era::Ps1Horror),
     {.pixelSize = 4, .posterizeLevels = 10, .brightness = -0.05f, .contrast = 0.25f, .saturation = -0.2f,
      .blurRadius = 0.2f, .ditherMode = DitherMode::Bayer4, .ditherStrength = 0.85f, .outlineMode = OutlineMode::Edges,
      .outlineThreshold = 0.8f},
     EraColors::PaletteWhenNamed, 16,
     {.lowResFramebuffer = true, .vertexSnap = true, .affineWarp = true, .color15Bit = true}},
    {eraId(Era::N64Fog),
     {.pixelSize = 3, .posterizeLevels = 16, .contrast = 0.12f, .saturation = -0.08f, .blurRadius = 0.6f,
      .tintColor = Vec3{0.86f, 0.92f, 1.0f}, .tintStrength = 0.18f, .ditherMode = DitherMode::BlueNoise,
      .ditherStrength = 0.65f},
     EraColors::LimitedWithoutPalette, 32,
     {.lowResFramebuffer = true, .nearestUpscale = false, .fog = true}},
    {eraId(Era::DreamcastArcade),
     {.pixelSize = 2, .posterizeLevels = 20, .exposure = 0.05f, .contrast = 0.14f, .saturation = 0.22f,
      .blurRadius = 0.0f, .ditherMode = DitherMode::BlueNoise, .ditherStrength = 0.45f},
     EraColors::LimitedWithoutPalette, 64,
     {.resolution = RetroResolution::Size640x480}},
    {eraId(Era::SaturnNoisy),
     {.pixelSize = 3, .posterizeLevels = 12, .contrast = 0.22f, .saturation = -0.15f, .blurRadius = 0.35f,
      .ditherMode = DitherMode::FloydSteinberg, .ditherStrength = 1.0f, .outlineMode = OutlineMode::Inner,
      .outlineThreshold = 0.52f},
     EraColors::PaletteWhenNamed, 32,
     {.lowResFramebuffer = true, .vertexSnap = true, .affineWarp = true, .color15Bit = true}},
    {eraId(Era::Late90sPc),
     {.pixelSize = 2, .posterizeLevels = 18, .contrast = 0.1f, .saturation = -0.06f, .blurRadius = 0.18f,
      .tintColor = Vec3{0.94f, 0.92f, 0.88f}, .tintStrength = 0.12f, .ditherMode = DitherMode::None},
     EraColors::AsTheTextureHas, 0,
     {.lowResFramebuffer = true, .resolution = RetroResolution::Size640x480, .nearestUpscale = false}},
};

struct TargetRow {
    int32_t id;
    LookValues values;
};

const TargetRow targetRows[] = {
    {0,  // PS1 Prop
     {.pixelSize = 5, .posterizeLevels = 9, .artifactBanding = 0.3f, .artifactChannelBleed = 0.18f,
      .wearGrime = 0.14f, .wearEdgeWear = 0.3f}},
    {1,  // Dreamcast UI
     {.pixelSize = 2, .posterizeLevels = 22, .contrast = 0.18f, .saturation = 0.28f, .blurRadius = 0.0f,
      .artifactBanding = 0.08f, .artifactChannelBleed = 0.12f}},
    {2,  // Low-Color Horror
     {.pixelSize = 4, .posterizeLevels = 7, .paletteImpact = 1.0f, .ditherMode = DitherMode::Bayer4,
      .ditherStrength = 1.1f, .artifactBanding = 0.45f, .artifactNoise = 0.28f, .wearGrime = 0.24f}},
    {3,  // CRT Sprite Sheet
     {.pixelSize = 3, .posterizeLevels = 18, .saturation = 0.14f, .tintColor = Vec3{1.0f, 0.93f, 0.84f},
      .tintStrength = 0.22f, .artifactChannelBleed = 0.2f, .artifactNoise = 0.12f, .wearGrime = 0.08f}},
};

// A mood on top of its target look: settings it sets, float settings it
// raises to a floor, and shifts of the tone held in their ranges.
struct MoodRow {
    int32_t id;
    LookValues values{};
    LookValues floors{};
    std::optional<float> saturationShift{}, contrastShift{}, exposureShift{};
};

const MoodRow moodRows[] = {
    {.id = 0,  // Flooded Cathedral
     .values = {.tintColor = Vec3{0.72f, 0.84f, 0.95f}, .tintStrength = 0.28f},
     .floors = {.blurRadius = 0.45f, .artifactNoise = 0.12f, .wearGrime = 0.32f, .wearEdgeWear = 0.18f}},
    {.id = 1,  // Cabinet Overdrive
     .floors = {.artifactChannelBleed = 0.24f, .artifactNoise = 0.1f},
     .saturationShift = 0.22f,
     .contrastShift = 0.16f,
     .exposureShift = 0.08f},
    {.id = 2,  // Toxic Fog
     .values = {.tintColor = Vec3{0.72f, 0.92f, 0.66f}, .tintStrength = 0.34f},
     .floors = {.blurRadius = 0.75f, .artifactBanding = 0.34f, .wearGrime = 0.22f},
     .saturationShift = -0.18f},
    {.id = 3,  // Neon Ruin
     .values = {.tintColor = Vec3{0.98f, 0.82f, 0.96f}, .tintStrength = 0.26f},
     .floors = {.artifactChannelBleed = 0.22f, .artifactNoise = 0.16f, .wearGrime = 0.16f},
     .saturationShift = 0.18f},
};

template <typename Row, size_t N>
const Row* recipeById(const Row (&rows)[N], int32_t id) {
    for (const Row& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

void applyEraValues(int32_t eraId, Preset& look) {
    const EraRow* era = recipeById(eraRows, eraId);
    if (!era) return;
    ProcessingSettings& s = look.settings;
    setValues(era->values, s);
    const bool palette = era->colors == EraColors::PaletteWhenNamed ? namesPalette(look) : s.paletteEnabled;
    if (era->colors == EraColors::PaletteWhenNamed) s.paletteEnabled = palette;
    if (era->colors != EraColors::AsTheTextureHas && !palette) {
        s.limitColorsEnabled = true;
        s.limitColors = era->limitColors;
    }
}

void applyTargetValues(int32_t targetId, ProcessingSettings& s) {
    if (const TargetRow* target = recipeById(targetRows, targetId)) setValues(target->values, s);
}

void applyMoodValues(int32_t moodId, ProcessingSettings& s) {
    const MoodRow* mood = recipeById(moodRows, moodId);
    if (!mood) return;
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
        const uint32_t threshold = uint32_t(0x100000000ull % bound);
        uint64_t m = uint64_t(next()) * bound;
        while (uint32_t(m) < threshold) m = uint64_t(next()) * bound;
        return uint32_t(m >> 32);
    }
    // ((U x factor) - offset) + value, then the upper and the lower bound.
    void jitter(float& value, float factor, float offset, float low, float high) {
        float v = unit() * factor;
        v = v - offset;
        v = v + value;
        v = std::min(v, high);
        value = std::max(v, low);
    }
};

}  // namespace

namespace Looks {

std::span<const EraLookInfo> eraLooks() { return eraTable; }
std::span<const TargetLookInfo> targetLooks() { return targetTable; }
std::span<const MoodLookInfo> moodLooks() { return moodTable; }

const EraLookInfo& eraLook(int32_t id) { return rowById(eraTable, id); }
const TargetLookInfo& targetLook(int32_t id) { return rowById(targetTable, id); }
const MoodLookInfo& moodLook(int32_t id) { return rowById(moodTable, id); }

}  // namespace Looks

Preset makeNonePreset(const TextureEntry& texture) {
    Preset preset;
    preset.name = tr("None");
    preset.paletteIndex = texture.edit.paletteIndex;
    preset.paletteId = texture.edit.paletteId;
    if (texture.autoPixelSize > 0) preset.settings.pixelSize = texture.autoPixelSize;
    return preset;
}

Preset makeEraLook(int32_t eraId, const TextureEntry* texture) {
    Preset look;
    look.name = tr(Looks::eraLook(eraId).name);
    look.settings = ProcessingSettings{};
    look.settings.enabled = true;
    if (texture) {
        look.settings.paletteEnabled = texture->edit.settings.paletteEnabled;
        look.paletteIndex = texture->edit.paletteIndex;
        look.paletteId = texture->edit.paletteId;
    }
    if (inTable(eraTable, eraId)) applyEraValues(eraId, look);
    return look;
}

Preset makeTargetLook(int32_t targetId, const TextureEntry* texture) {
    const TargetLookInfo& target = Looks::targetLook(targetId);
    Preset look = makeEraLook(target.baseEra, texture);
    if (!inTable(targetTable, targetId)) return look;
    look.name = tr(target.name);
    applyTargetValues(targetId, look.settings);
    return look;
}

Preset makeMoodLook(int32_t moodId, const TextureEntry* texture) {
    const MoodLookInfo& mood = Looks::moodLook(moodId);
    Preset look = makeTargetLook(mood.baseTarget, texture);
    if (!inTable(moodTable, moodId)) return look;
    look.name = tr(mood.name);
    applyMoodValues(moodId, look.settings);
    return look;
}

Preset randomLook(int32_t eraId, const TextureEntry* texture, uint32_t seed) {
    Preset look = makeEraLook(eraId, texture);
    look.name = std::string(tr(Looks::eraLook(eraId).name)) + tr(" Surprise");
    ProcessingSettings& s = look.settings;
    LookRandom random(seed);

    s.pixelSize = std::clamp(s.pixelSize + int32_t(random.next() >> 30) - 1, 1, 12);
    s.posterizeLevels = std::clamp(s.posterizeLevels + int32_t(random.below(9)) - 4, 0, 32);
    random.jitter(s.contrast, 0.3f, 0.12f, -1.0f, 1.0f);
    random.jitter(s.saturation, 0.4f, 0.2f, -1.0f, 1.0f);
    random.jitter(s.brightness, 0.16f, 0.08f, -1.0f, 1.0f);
    random.jitter(s.exposure, 0.3f, 0.15f, -2.0f, 2.0f);
    random.jitter(s.blurRadius, 0.70000005f, 0.15f, 0.0f, 10.0f);
    random.jitter(s.tintStrength, 0.2f, -0.0f, 0.0f, 1.0f);
    random.jitter(s.tintColor.x, 0.18f, 0.1f, 0.0f, 1.0f);
    random.jitter(s.tintColor.y, 0.18f, 0.1f, 0.0f, 1.0f);
    random.jitter(s.tintColor.z, 0.18f, 0.1f, 0.0f, 1.0f);
    random.jitter(s.outlineThreshold, 0.18f, 0.1f, 0.0f, 1.0f);
    constexpr DitherMode ditherChoices[5] = {DitherMode::None, DitherMode::Bayer2, DitherMode::Bayer4,
                                             DitherMode::FloydSteinberg, DitherMode::BlueNoise};
    s.ditherMode = ditherChoices[random.below(5)];
    random.jitter(s.ditherStrength, 0.6f, 0.25f, 0.0f, 2.0f);
    return look;
}

RetroPreviewSettings eraRetroPreviewSettings(int32_t eraId) {
    const EraRow* era = recipeById(eraRows, eraId);
    return era ? era->retroPreview : RetroPreviewSettings{};
}
