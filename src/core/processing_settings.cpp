/*
 * Implements comparison, sanitising and the colour-replace rule list for the settings record, plus
 * the choice tables behind its enums. Comparison and sanitising both walk the SettingsFields field
 * list, so each member's rule lives there; sanitising then adds the one rule linking black and
 * white point. The rule accessors join the flat first-rule fields and the array of extra slots
 * into one indexed list.
 */
#include "core/processing_settings.h"

#include <algorithm>
#include <cmath>

#include "core/settings_fields.h"

namespace {

// A NaN or infinity is replaced first, because clamping would pass a NaN through unchanged; a
// finite value is only clamped, so 1.7 becomes 1.
void cleanComponent(float& value, float fallback) {
    if (!std::isfinite(value)) value = fallback;
    value = std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

bool ProcessingSettings::operator==(const ProcessingSettings& other) const {
    // Equal only if every listed field compares equal; all_of stops at the first difference.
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
    // Per-field ranges come first, so the black/white rule below works on values already in range.
    for (const SettingsFields::Field& f : SettingsFields::all()) SettingsFields::sanitize(f, s);

    // The white point wins: a black point above it is pulled down.
    const float minRange = 1.0f / 255.0f;
    // This keeps at least one 8-bit step between the points: a white of 0 becomes 1/255, and with
    // white 0.5 a black of 0.6 drops to about 0.496.
    s.whitePoint = std::max(s.whitePoint, minRange);
    s.blackPoint = std::min(s.blackPoint, s.whitePoint - minRange);
}

int colorReplaceRuleCount(const ProcessingSettings& s) {
    // Always 1 to 8: a stored count of 10 gives 8 and -3 gives 1, so the first rule always counts.
    return 1 + std::clamp(s.colorReplaceMoreCount, 0, colorReplaceMoreSlots);
}

ColorReplaceRule colorReplaceRule(const ProcessingSettings& s, int index) {
    // Index 0 or below is built from the flat first-rule fields; index k reads slot k-1, capped at
    // the last slot, so index 9 reads slot 6. The count is not consulted.
    if (index <= 0) return ColorReplaceRule{s.colorReplaceFrom, s.colorReplaceTo, s.colorReplaceTolerance};
    return s.colorReplaceMore[size_t(std::min(index - 1, colorReplaceMoreSlots - 1))];
}

namespace SettingsChoices {
namespace {

template <typename Enum>
using Row = ChoiceTable::Choice<Enum>;

constexpr Row<SizeMode> sizeModeRows[] = {{SizeMode::PixelSize, "Pixel size"}, {SizeMode::OutputSize, "Output size"}};
constexpr Row<DownscaleMethod> downscaleRows[] = {
    {DownscaleMethod::Box, "Box", "box"},
    {DownscaleMethod::Nearest, "Nearest", "nearest"},
    {DownscaleMethod::Mode, "Most common", "mode"},
    {DownscaleMethod::KCentroid, "K-Centroid", "k-centroid"},
    {DownscaleMethod::Detail, "Detail", "detail"},
};
constexpr Row<ColorMatch> colorMatchRows[] = {
    {ColorMatch::Rgb, "RGB"}, {ColorMatch::Oklab, "OKLab"}, {ColorMatch::Luminance, "Luminance"}};
constexpr Row<SeamlessMode> seamlessModeRows[] = {
    {SeamlessMode::Off, "Off"}, {SeamlessMode::Blend, "Blend"}, {SeamlessMode::Balance, "Balance"}};
constexpr Row<SeamlessAxis> seamlessAxisRows[] = {
    {SeamlessAxis::Both, "Both"}, {SeamlessAxis::X, "X"}, {SeamlessAxis::Y, "Y"}};
constexpr Row<OutlineMode> outlineModeRows[] = {
    {OutlineMode::None, "None"}, {OutlineMode::Edges, "Edges"}, {OutlineMode::Inner, "Inner"}, {OutlineMode::Outer, "Outer"}};
constexpr Row<MaskSource> maskSourceRows[] = {
    {MaskSource::Alpha, "Alpha"}, {MaskSource::Brightness, "Brightness"}, {MaskSource::ImageFile, "Image file"}};

// Each table has a row for every value, in number order.
template <typename Enum, size_t N>
constexpr bool covers(const Row<Enum> (&rows)[N]) {
    return N == size_t(Enum::Count) && ChoiceTable::inNumberOrder(rows);
}
// Adding an enum value without a matching row here stops the build.
static_assert(covers(sizeModeRows) && covers(downscaleRows) && covers(colorMatchRows) && covers(seamlessModeRows) &&
                  covers(seamlessAxisRows) && covers(outlineModeRows) && covers(maskSourceRows),
              "a settings choice has no row, or its rows are out of number order");

}  // namespace

// Each returns a view of a static table, valid for the whole run.
Rows<SizeMode> sizeModes() { return sizeModeRows; }
Rows<DownscaleMethod> downscaleMethods() { return downscaleRows; }
Rows<ColorMatch> colorMatches() { return colorMatchRows; }
Rows<SeamlessMode> seamlessModes() { return seamlessModeRows; }
Rows<SeamlessAxis> seamlessAxes() { return seamlessAxisRows; }
Rows<OutlineMode> outlineModes() { return outlineModeRows; }
Rows<MaskSource> maskSources() { return maskSourceRows; }

const char* downscaleWord(DownscaleMethod method) {
    const Row<DownscaleMethod>* row = ChoiceTable::find(downscaleRows, method);
    return row ? row->word : nullptr;
}

std::optional<DownscaleMethod> downscaleFromWord(std::string_view word) {
    return ChoiceTable::fromWord(downscaleRows, word);
}

}  // namespace SettingsChoices
