// The per-texture description of how the pipeline turns a source image into
// pixel art. A plain value: copied, assigned and compared freely.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/dither_mode.h"
#include "platform/choice_table.h"
#include "platform/vec3.h"

// The choices of the settings, numbered as settings, presets and projects
// store them; each ends in its count. Their labels and words are the tables
// of SettingsChoices below.
enum class SizeMode : int32_t { PixelSize = 0, OutputSize = 1, Count };
enum class DownscaleMethod : int32_t { Box = 0, Nearest = 1, Mode = 2, KCentroid = 3, Detail = 4, Count };
enum class ColorMatch : int32_t { Rgb = 0, Oklab = 1, Luminance = 2, Count };
enum class SeamlessMode : int32_t { Off = 0, Blend = 1, Balance = 2, Count };
enum class SeamlessAxis : int32_t { Both = 0, X = 1, Y = 2, Count };
enum class OutlineMode : int32_t { None = 0, Edges = 1, Inner = 2, Outer = 3, Count };
enum class MaskSource : int32_t { Alpha = 0, Brightness = 1, ImageFile = 2, Count };

struct ColorReplaceRule {
    Vec3 from{0.0f, 0.0f, 0.0f};
    Vec3 to{1.0f, 1.0f, 1.0f};
    float tolerance = 0.1f;
};

// Up to eight colour-replace rules: the first one plus these extra slots.
constexpr int colorReplaceMoreSlots = 7;
constexpr int colorReplaceMaxRules = colorReplaceMoreSlots + 1;

// Each member is listed once more in src/core/settings_fields.cpp, with its
// JSON key, range and map roles; a member missing there does not build.
struct ProcessingSettings {
    int32_t pixelSize = 4;
    int32_t pixelHeight = 0;
    int32_t gridOffsetX = 0;
    int32_t gridOffsetY = 0;
    SizeMode sizeMode = SizeMode::PixelSize;
    int32_t targetWidth = 256;
    int32_t targetHeight = 256;
    bool targetKeepAspect = true;
    DownscaleMethod downscaleMethod = DownscaleMethod::Box;
    bool linearAverage = false;
    float preSharpen = 0.0f;
    bool enabled = true;
    float brightness = 0.0f;
    float contrast = 0.0f;
    float exposure = 0.0f;
    float saturation = 0.0f;
    float blurRadius = 0.0f;
    int32_t smoothRadius = 0;
    Vec3 tintColor{1.0f, 1.0f, 1.0f};
    float tintStrength = 0.0f;
    float hueShift = 0.0f;
    float gamma = 1.0f;
    float blackPoint = 0.0f;
    float whitePoint = 1.0f;
    int32_t posterizeLevels = 0;
    bool paletteEnabled = false;
    float paletteImpact = 1.0f;
    ColorMatch colorMatch = ColorMatch::Oklab;
    bool limitColorsEnabled = false;
    int32_t limitColors = 16;
    DitherMode ditherMode = DitherMode::None;
    float ditherStrength = 1.0f;
    int32_t ditherPatternScale = 1;
    bool ditherSerpentine = true;
    float ditherShadows = 1.0f;
    float ditherHighlights = 1.0f;
    int32_t removeSpecks = 0;
    SeamlessMode seamlessMode = SeamlessMode::Off;
    int32_t seamlessWidth = 25;
    SeamlessAxis seamlessAxis = SeamlessAxis::Both;
    bool tileSafe = false;
    OutlineMode outlineMode = OutlineMode::None;
    Vec3 outlineColor{0.0f, 0.0f, 0.0f};
    float outlineThreshold = 0.5f;
    int32_t outlineWidth = 1;
    bool outlineDiagonals = false;
    bool outlineSelective = false;
    bool colorReplaceEnabled = false;
    Vec3 colorReplaceFrom{0.0f, 0.0f, 0.0f};
    Vec3 colorReplaceTo{1.0f, 1.0f, 1.0f};
    float colorReplaceTolerance = 0.1f;
    std::array<ColorReplaceRule, colorReplaceMoreSlots> colorReplaceMore{};
    int32_t colorReplaceMoreCount = 0;
    float artifactBanding = 0.0f;
    float artifactChannelBleed = 0.0f;
    float artifactNoise = 0.0f;
    float wearGrime = 0.0f;
    float wearEdgeWear = 0.0f;
    int32_t wearSeed = 0;
    float wearScale = 1.0f;
    bool maskEnabled = false;
    MaskSource maskSource = MaskSource::Alpha;
    float maskThreshold = 0.5f;
    bool maskInvert = false;
    bool preserveAlpha = true;
    int32_t alphaThreshold = 128;

    // Field by field over the field list; extra rule slots past the count are
    // ignored, and a NaN equals nothing (itself included).
    bool operator==(const ProcessingSettings& other) const;
};

// The record with every default (the default constructor).
ProcessingSettings initProcessingSettings();

bool settingsEqual(const ProcessingSettings& a, const ProcessingSettings& b);

// Brings every field into its range (the field list's), then a black point
// above the white point is pulled below it; never fails, reports nothing.
void sanitizeSettings(ProcessingSettings& settings);

// Non-finite components take the fallback's component, then each is clamped
// to 0..1.
void clampVec3(Vec3& color, const Vec3& fallback);

// The one colour-replace rule list: the first rule, then the extra slots in use.
int colorReplaceRuleCount(const ProcessingSettings& settings);
ColorReplaceRule colorReplaceRule(const ProcessingSettings& settings, int index);

// The tables of the choices above (the dither modes' are in
// core/dither_mode.h), in number order: the Settings window's labels (English,
// untranslated) and, for the downscale methods, the words of "--filter".
namespace SettingsChoices {
template <typename Enum>
using Rows = std::span<const ChoiceTable::Choice<Enum>>;

Rows<SizeMode> sizeModes();
Rows<DownscaleMethod> downscaleMethods();
Rows<ColorMatch> colorMatches();
Rows<SeamlessMode> seamlessModes();
Rows<SeamlessAxis> seamlessAxes();
Rows<OutlineMode> outlineModes();
Rows<MaskSource> maskSources();

// A method's "--filter" word, null out of range; the method a word names
// (exact, case-sensitive), empty when none.
const char* downscaleWord(DownscaleMethod method);
std::optional<DownscaleMethod> downscaleFromWord(std::string_view word);
}  // namespace SettingsChoices
