#include "core/processing_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool vecEqual(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool ruleEqual(const ColorReplaceRule& a, const ColorReplaceRule& b) {
    return vecEqual(a.from, b.from) && vecEqual(a.to, b.to) && a.tolerance == b.tolerance;
}

void clampInt(int32_t& value, int32_t lo, int32_t hi) { value = std::clamp(value, lo, hi); }

void resetEnum(int32_t& value, int32_t count, int32_t fallback) {
    if (value < 0 || value >= count) value = fallback;
}

void clampFloat(float& value, float fallback, float lo, float hi) {
    if (!std::isfinite(value)) value = fallback;
    value = std::clamp(value, lo, hi);
}

void cleanComponent(float& value, float fallback) {
    if (!std::isfinite(value)) value = fallback;
    value = std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

bool ProcessingSettings::operator==(const ProcessingSettings& o) const {
    if (colorReplaceMoreCount != o.colorReplaceMoreCount) return false;
    const int used = std::clamp(colorReplaceMoreCount, 0, colorReplaceMoreSlots);
    for (int i = 0; i < used; ++i) {
        if (!ruleEqual(colorReplaceMore[size_t(i)], o.colorReplaceMore[size_t(i)])) return false;
    }
    return pixelSize == o.pixelSize && pixelHeight == o.pixelHeight && gridOffsetX == o.gridOffsetX &&
           gridOffsetY == o.gridOffsetY && sizeMode == o.sizeMode && targetWidth == o.targetWidth &&
           targetHeight == o.targetHeight && targetKeepAspect == o.targetKeepAspect &&
           downscaleMethod == o.downscaleMethod && linearAverage == o.linearAverage &&
           preSharpen == o.preSharpen && enabled == o.enabled && brightness == o.brightness &&
           contrast == o.contrast && exposure == o.exposure && saturation == o.saturation &&
           blurRadius == o.blurRadius && smoothRadius == o.smoothRadius && vecEqual(tintColor, o.tintColor) &&
           tintStrength == o.tintStrength && hueShift == o.hueShift && gamma == o.gamma &&
           blackPoint == o.blackPoint && whitePoint == o.whitePoint && posterizeLevels == o.posterizeLevels &&
           paletteEnabled == o.paletteEnabled && paletteImpact == o.paletteImpact && colorMatch == o.colorMatch &&
           limitColorsEnabled == o.limitColorsEnabled && limitColors == o.limitColors &&
           ditherMode == o.ditherMode && ditherStrength == o.ditherStrength &&
           ditherPatternScale == o.ditherPatternScale && ditherSerpentine == o.ditherSerpentine &&
           ditherShadows == o.ditherShadows && ditherHighlights == o.ditherHighlights &&
           removeSpecks == o.removeSpecks && seamlessMode == o.seamlessMode && seamlessWidth == o.seamlessWidth &&
           seamlessAxis == o.seamlessAxis && tileSafe == o.tileSafe && outlineMode == o.outlineMode &&
           vecEqual(outlineColor, o.outlineColor) && outlineThreshold == o.outlineThreshold &&
           outlineWidth == o.outlineWidth && outlineDiagonals == o.outlineDiagonals &&
           outlineSelective == o.outlineSelective && colorReplaceEnabled == o.colorReplaceEnabled &&
           vecEqual(colorReplaceFrom, o.colorReplaceFrom) && vecEqual(colorReplaceTo, o.colorReplaceTo) &&
           colorReplaceTolerance == o.colorReplaceTolerance && artifactBanding == o.artifactBanding &&
           artifactChannelBleed == o.artifactChannelBleed && artifactNoise == o.artifactNoise &&
           wearGrime == o.wearGrime && wearEdgeWear == o.wearEdgeWear && wearSeed == o.wearSeed &&
           wearScale == o.wearScale && maskEnabled == o.maskEnabled && maskSource == o.maskSource &&
           maskThreshold == o.maskThreshold && maskInvert == o.maskInvert && preserveAlpha == o.preserveAlpha &&
           alphaThreshold == o.alphaThreshold;
}

ProcessingSettings initProcessingSettings() { return ProcessingSettings{}; }

bool settingsEqual(const ProcessingSettings& a, const ProcessingSettings& b) { return a == b; }

void clampVec3(Vec3& color, const Vec3& fallback) {
    cleanComponent(color.x, fallback.x);
    cleanComponent(color.y, fallback.y);
    cleanComponent(color.z, fallback.z);
}

void sanitizeSettings(ProcessingSettings& s) {
    const ProcessingSettings d;

    clampInt(s.pixelSize, 1, 32);
    clampInt(s.pixelHeight, 0, 32);
    clampInt(s.gridOffsetX, 0, 31);
    clampInt(s.gridOffsetY, 0, 31);
    clampInt(s.targetWidth, 1, 16384);
    clampInt(s.targetHeight, 1, 16384);
    clampInt(s.smoothRadius, 0, 8);
    clampInt(s.limitColors, 2, 256);
    clampInt(s.ditherPatternScale, 1, 4);
    clampInt(s.removeSpecks, 0, 4);
    clampInt(s.seamlessWidth, 1, 50);
    clampInt(s.outlineWidth, 1, 4);
    clampInt(s.colorReplaceMoreCount, 0, colorReplaceMoreSlots);
    clampInt(s.alphaThreshold, 0, 255);

    resetEnum(s.sizeMode, SizeMode::Count, d.sizeMode);
    resetEnum(s.downscaleMethod, DownscaleMethod::Count, d.downscaleMethod);
    resetEnum(s.colorMatch, ColorMatch::Count, d.colorMatch);
    resetEnum(s.ditherMode, DitherMode::Count, d.ditherMode);
    resetEnum(s.seamlessMode, SeamlessMode::Count, d.seamlessMode);
    resetEnum(s.seamlessAxis, SeamlessAxis::Count, d.seamlessAxis);
    resetEnum(s.outlineMode, OutlineMode::Count, d.outlineMode);
    resetEnum(s.maskSource, MaskSource::Count, d.maskSource);

    if (s.posterizeLevels != 0) clampInt(s.posterizeLevels, 2, 32);

    clampFloat(s.preSharpen, d.preSharpen, 0.0f, 2.0f);
    clampFloat(s.brightness, d.brightness, -1.0f, 1.0f);
    clampFloat(s.contrast, d.contrast, -1.0f, 1.0f);
    clampFloat(s.exposure, d.exposure, -2.0f, 2.0f);
    clampFloat(s.saturation, d.saturation, -1.0f, 1.0f);
    clampFloat(s.blurRadius, d.blurRadius, 0.0f, 10.0f);
    clampFloat(s.tintStrength, d.tintStrength, 0.0f, 1.0f);
    clampFloat(s.hueShift, d.hueShift, -180.0f, 180.0f);
    clampFloat(s.gamma, d.gamma, 0.2f, 3.0f);
    clampFloat(s.paletteImpact, d.paletteImpact, 0.0f, 1.0f);
    clampFloat(s.ditherStrength, d.ditherStrength, 0.0f, 2.0f);
    clampFloat(s.ditherShadows, d.ditherShadows, 0.0f, 1.0f);
    clampFloat(s.ditherHighlights, d.ditherHighlights, 0.0f, 1.0f);
    clampFloat(s.outlineThreshold, d.outlineThreshold, 0.0f, 2.0f);
    clampFloat(s.colorReplaceTolerance, d.colorReplaceTolerance, 0.0f, 1.0f);
    clampFloat(s.artifactBanding, d.artifactBanding, 0.0f, 1.0f);
    clampFloat(s.artifactChannelBleed, d.artifactChannelBleed, 0.0f, 1.0f);
    clampFloat(s.artifactNoise, d.artifactNoise, 0.0f, 1.0f);
    clampFloat(s.wearGrime, d.wearGrime, 0.0f, 1.0f);
    clampFloat(s.wearEdgeWear, d.wearEdgeWear, 0.0f, 1.0f);
    clampFloat(s.wearScale, d.wearScale, 0.25f, 8.0f);
    clampFloat(s.maskThreshold, d.maskThreshold, 0.0f, 1.0f);

    // The white point wins: a black point above it is pulled down.
    const float minRange = 1.0f / 255.0f;
    clampFloat(s.blackPoint, d.blackPoint, 0.0f, 1.0f);
    clampFloat(s.whitePoint, d.whitePoint, 0.0f, 1.0f);
    s.whitePoint = std::max(s.whitePoint, minRange);
    s.blackPoint = std::min(s.blackPoint, s.whitePoint - minRange);

    clampVec3(s.tintColor, d.tintColor);
    clampVec3(s.outlineColor, d.outlineColor);
    clampVec3(s.colorReplaceFrom, d.colorReplaceFrom);
    clampVec3(s.colorReplaceTo, d.colorReplaceTo);

    const ColorReplaceRule defaultRule;
    for (int i = 0; i < colorReplaceMoreSlots; ++i) {
        ColorReplaceRule& rule = s.colorReplaceMore[size_t(i)];
        if (i < s.colorReplaceMoreCount) {
            clampVec3(rule.from, Vec3{0.0f, 0.0f, 0.0f});
            clampVec3(rule.to, Vec3{1.0f, 1.0f, 1.0f});
            cleanComponent(rule.tolerance, defaultRule.tolerance);
        } else {
            rule = defaultRule;
        }
    }
}

int colorReplaceRuleCount(const ProcessingSettings& s) {
    return 1 + std::clamp(s.colorReplaceMoreCount, 0, colorReplaceMoreSlots);
}

ColorReplaceRule colorReplaceRule(const ProcessingSettings& s, int index) {
    if (index <= 0) return ColorReplaceRule{s.colorReplaceFrom, s.colorReplaceTo, s.colorReplaceTolerance};
    return s.colorReplaceMore[size_t(std::min(index - 1, colorReplaceMoreSlots - 1))];
}

namespace SettingsLabels {
namespace {

template <size_t N>
const char* pick(const char* const (&table)[N], int value) {
    return value >= 0 && size_t(value) < N ? table[value] : "";
}

const char* const downscaleWords[] = {"box", "nearest", "mode", "k-centroid", "detail"};
const char* const ditherWords[] = {"none",    "floyd-steinberg", "bayer-2",     "bayer-4", "bayer-8",     "blue-noise",
                                   "atkinson", "sierra-lite",     "stucki",      "ps1",     "clustered-dot", "checker",
                                   "lines",   "burkes",          "jarvis",      "knoll"};

template <size_t N>
int find(const char* const (&table)[N], const char* word) {
    if (!word) return -1;
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(table[i], word) == 0) return int(i);
    }
    return -1;
}

}  // namespace

const char* sizeMode(int v) {
    static const char* const t[] = {"Pixel size", "Output size"};
    return pick(t, v);
}
const char* downscaleMethod(int v) {
    static const char* const t[] = {"Box", "Nearest", "Most common", "K-Centroid", "Detail"};
    return pick(t, v);
}
const char* colorMatch(int v) {
    static const char* const t[] = {"RGB", "OKLab", "Luminance"};
    return pick(t, v);
}
const char* ditherMode(int v) {
    static const char* const t[] = {"None",         "Floyd-Steinberg", "Bayer 2x2",   "Bayer 4x4",
                                    "Bayer 8x8",    "Blue Noise",      "Atkinson",    "Sierra Lite",
                                    "Stucki",       "PS1",             "Clustered dot", "Checker",
                                    "Lines",        "Burkes",          "Jarvis-Judice-Ninke", "Knoll"};
    return pick(t, v);
}
const char* seamlessMode(int v) {
    static const char* const t[] = {"Off", "Blend", "Balance"};
    return pick(t, v);
}
const char* seamlessAxis(int v) {
    static const char* const t[] = {"Both", "X", "Y"};
    return pick(t, v);
}
const char* outlineMode(int v) {
    static const char* const t[] = {"None", "Edges", "Inner", "Outer"};
    return pick(t, v);
}
const char* maskSource(int v) {
    static const char* const t[] = {"Alpha", "Brightness", "Image file"};
    return pick(t, v);
}

const char* downscaleWord(int v) {
    const char* w = pick(downscaleWords, v);
    return *w ? w : nullptr;
}
const char* ditherWord(int v) {
    const char* w = pick(ditherWords, v);
    return *w ? w : nullptr;
}
int downscaleFromWord(const char* word) { return find(downscaleWords, word); }
int ditherFromWord(const char* word) { return find(ditherWords, word); }

}  // namespace SettingsLabels
