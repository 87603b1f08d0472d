#include "doc/looks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "doc/texture_entry.h"
#include "io/export_names.h"
#include "platform/text.h"

namespace {

namespace Era {
constexpr int32_t Ps1Horror = 0;
constexpr int32_t N64Fog = 1;
constexpr int32_t DreamcastArcade = 2;
constexpr int32_t SaturnNoisy = 3;
constexpr int32_t Late90sPc = 4;
}  // namespace Era

constexpr std::array<EraLookInfo, 5> eraTable = {{
    {Era::Ps1Horror, "PS1 Horror", "Few colors, high contrast."},
    {Era::N64Fog, "N64 Fog", "Soft textures, muted colors."},
    {Era::DreamcastArcade, "Dreamcast Arcade", "Bright colors, clean pixels."},
    {Era::SaturnNoisy, "Saturn Noisy", "Heavy dither, rough edges."},
    {Era::Late90sPc, "Late 90s PC", "Large pixels, mild grime."},
}};

constexpr std::array<TargetLookInfo, 4> targetTable = {{
    {0, Era::Ps1Horror, ExportNames::LayoutBlender, 2, "PS1 Prop", "Large pixels, mild wear."},
    {1, Era::DreamcastArcade, ExportNames::LayoutUnity, 2, "Dreamcast UI", "Bright, for menus and signs."},
    {2, Era::SaturnNoisy, ExportNames::LayoutGodot, 1, "Low-Color Horror", "Few colors, strong banding, grime."},
    {3, Era::Late90sPc, ExportNames::LayoutCustom, 4, "CRT Sprite Sheet", "Clean edges, warm color bleed."},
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

void applyEraValues(int32_t eraId, Preset& look) {
    ProcessingSettings& s = look.settings;
    switch (eraId) {
        case Era::Ps1Horror:
            s.pixelSize = 4;
            s.posterizeLevels = 10;
            s.brightness = -0.05f;
            s.contrast = 0.25f;
            s.saturation = -0.2f;
            s.blurRadius = 0.2f;
            s.ditherMode = DitherMode::Bayer4;
            s.ditherStrength = 0.85f;
            s.outlineMode = OutlineMode::Edges;
            s.outlineThreshold = 0.8f;
            if (namesPalette(look)) {
                s.paletteEnabled = true;
            } else {
                s.paletteEnabled = false;
                s.limitColorsEnabled = true;
                s.limitColors = 16;
            }
            break;
        case Era::N64Fog:
            s.pixelSize = 3;
            s.posterizeLevels = 16;
            s.contrast = 0.12f;
            s.saturation = -0.08f;
            s.blurRadius = 0.6f;
            s.tintColor = Vec3{0.86f, 0.92f, 1.0f};
            s.tintStrength = 0.18f;
            s.ditherMode = DitherMode::BlueNoise;
            s.ditherStrength = 0.65f;
            if (!s.paletteEnabled) {
                s.limitColorsEnabled = true;
                s.limitColors = 32;
            }
            break;
        case Era::DreamcastArcade:
            s.pixelSize = 2;
            s.posterizeLevels = 20;
            s.contrast = 0.14f;
            s.exposure = 0.05f;
            s.saturation = 0.22f;
            s.blurRadius = 0.0f;
            s.ditherMode = DitherMode::BlueNoise;
            s.ditherStrength = 0.45f;
            if (!s.paletteEnabled) {
                s.limitColorsEnabled = true;
                s.limitColors = 64;
            }
            break;
        case Era::SaturnNoisy:
            s.pixelSize = 3;
            s.posterizeLevels = 12;
            s.contrast = 0.22f;
            s.saturation = -0.15f;
            s.blurRadius = 0.35f;
            s.ditherMode = DitherMode::FloydSteinberg;
            s.ditherStrength = 1.0f;
            s.outlineMode = OutlineMode::Inner;
            s.outlineThreshold = 0.52f;
            if (namesPalette(look)) {
                s.paletteEnabled = true;
            } else {
                s.paletteEnabled = false;
                s.limitColorsEnabled = true;
                s.limitColors = 32;
            }
            break;
        case Era::Late90sPc:
            s.pixelSize = 2;
            s.posterizeLevels = 18;
            s.contrast = 0.1f;
            s.saturation = -0.06f;
            s.blurRadius = 0.18f;
            s.tintColor = Vec3{0.94f, 0.92f, 0.88f};
            s.tintStrength = 0.12f;
            s.ditherMode = DitherMode::None;
            break;
        default: break;
    }
}

void applyTargetValues(int32_t targetId, ProcessingSettings& s) {
    switch (targetId) {
        case 0:  // PS1 Prop
            s.pixelSize = 5;
            s.posterizeLevels = 9;
            s.artifactBanding = 0.3f;
            s.artifactChannelBleed = 0.18f;
            s.wearGrime = 0.14f;
            s.wearEdgeWear = 0.3f;
            break;
        case 1:  // Dreamcast UI
            s.pixelSize = 2;
            s.posterizeLevels = 22;
            s.contrast = 0.18f;
            s.saturation = 0.28f;
            s.blurRadius = 0.0f;
            s.artifactBanding = 0.08f;
            s.artifactChannelBleed = 0.12f;
            break;
        case 2:  // Low-Color Horror
            s.pixelSize = 4;
            s.posterizeLevels = 7;
            s.paletteImpact = 1.0f;
            s.ditherMode = DitherMode::Bayer4;
            s.ditherStrength = 1.1f;
            s.artifactBanding = 0.45f;
            s.artifactNoise = 0.28f;
            s.wearGrime = 0.24f;
            break;
        case 3:  // CRT Sprite Sheet
            s.pixelSize = 3;
            s.posterizeLevels = 18;
            s.saturation = 0.14f;
            s.tintColor = Vec3{1.0f, 0.93f, 0.84f};
            s.tintStrength = 0.22f;
            s.artifactChannelBleed = 0.2f;
            s.artifactNoise = 0.12f;
            s.wearGrime = 0.08f;
            break;
        default: break;
    }
}

void applyMoodValues(int32_t moodId, ProcessingSettings& s) {
    switch (moodId) {
        case 0:  // Flooded Cathedral
            raiseTo(s.blurRadius, 0.45f);
            s.tintColor = Vec3{0.72f, 0.84f, 0.95f};
            s.tintStrength = 0.28f;
            raiseTo(s.wearGrime, 0.32f);
            raiseTo(s.wearEdgeWear, 0.18f);
            raiseTo(s.artifactNoise, 0.12f);
            break;
        case 1:  // Cabinet Overdrive
            addUpTo(s.saturation, 0.22f, 1.0f);
            addUpTo(s.contrast, 0.16f, 1.0f);
            addUpTo(s.exposure, 0.08f, 2.0f);
            raiseTo(s.artifactChannelBleed, 0.24f);
            raiseTo(s.artifactNoise, 0.1f);
            break;
        case 2:  // Toxic Fog
            raiseTo(s.blurRadius, 0.75f);
            subtractDownTo(s.saturation, 0.18f, -1.0f);
            s.tintColor = Vec3{0.72f, 0.92f, 0.66f};
            s.tintStrength = 0.34f;
            raiseTo(s.artifactBanding, 0.34f);
            raiseTo(s.wearGrime, 0.22f);
            break;
        case 3:  // Neon Ruin
            addUpTo(s.saturation, 0.18f, 1.0f);
            s.tintColor = Vec3{0.98f, 0.82f, 0.96f};
            s.tintStrength = 0.26f;
            raiseTo(s.artifactChannelBleed, 0.22f);
            raiseTo(s.artifactNoise, 0.16f);
            raiseTo(s.wearGrime, 0.16f);
            break;
        default: break;
    }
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
    RetroPreviewSettings r;
    r.lowResFramebuffer = false;
    r.resolution = RetroResolution::Size320x240;
    r.framebufferDivisor = 4;
    r.nearestUpscale = true;
    r.vertexSnap = false;
    r.affineWarp = false;
    r.affineAmount = 1.0f;
    r.light = RetroLight::Off;
    r.lightAzimuth = 135.0f;
    r.lightElevation = 50.0f;
    r.ambient = 0.4f;
    r.fog = false;
    r.fogStart = 1.0f;
    r.fogEnd = 2.0f;
    r.fogColor = Vec3{0.55f, 0.6f, 0.65f};
    r.color15Bit = false;
    r.wireframeOverlay = false;
    switch (eraId) {
        case Era::Ps1Horror:
        case Era::SaturnNoisy:
            r.lowResFramebuffer = true;
            r.vertexSnap = true;
            r.affineWarp = true;
            r.color15Bit = true;
            break;
        case Era::N64Fog:
            r.lowResFramebuffer = true;
            r.nearestUpscale = false;
            r.fog = true;
            break;
        case Era::DreamcastArcade: r.resolution = RetroResolution::Size640x480; break;
        case Era::Late90sPc:
            r.lowResFramebuffer = true;
            r.resolution = RetroResolution::Size640x480;
            r.nearestUpscale = false;
            break;
        default: break;
    }
    return r;
}
