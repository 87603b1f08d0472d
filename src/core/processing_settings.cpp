#include "core/processing_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/settings_fields.h"

namespace {

void cleanComponent(float& value, float fallback) {
    if (!std::isfinite(value)) value = fallback;
    value = std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

bool ProcessingSettings::operator==(const ProcessingSettings& other) const {
    const auto fields = SettingsFields::all();
    return std::all_of(fields.begin(), fields.end(),
                       [&](const SettingsFields::Field& f) { return SettingsFields::equal(f, *this, other); });
}

ProcessingSettings initProcessingSettings() { return ProcessingSettings{}; }

bool settingsEqual(const ProcessingSettings& a, const ProcessingSettings& b) { return a == b; }

void clampVec3(Vec3& color, const Vec3& fallback) {
    cleanComponent(color.x, fallback.x);
    cleanComponent(color.y, fallback.y);
    cleanComponent(color.z, fallback.z);
}

void sanitizeSettings(ProcessingSettings& s) {
    for (const SettingsFields::Field& f : SettingsFields::all()) SettingsFields::sanitize(f, s);

    // The white point wins: a black point above it is pulled down.
    const float minRange = 1.0f / 255.0f;
    s.whitePoint = std::max(s.whitePoint, minRange);
    s.blackPoint = std::min(s.blackPoint, s.whitePoint - minRange);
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
int downscaleFromWord(const char* word) { return find(downscaleWords, word); }

}  // namespace SettingsLabels
