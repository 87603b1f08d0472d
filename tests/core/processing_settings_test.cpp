/*
 * Pins down how settings are sanitized, compared and named on the command line. Defaults must come
 * through sanitizing unchanged. A table of single-field edits checks each clamp or reset that
 * sanitizeSettings applies. Equality is checked for skipping rule slots past the count and for its
 * float semantics. The dither and downscale word tables must round-trip. Every table case starts
 * from default-constructed settings, so a result shows only the effect of that case's own change.
 */
#include "core/processing_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Non-finite inputs that the sanitizer must turn back into finite values, and that equality must
// handle.
constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::nanf("");

// A default-constructed value and initProcessingSettings() must agree, and sanitizing must move
// neither, so every default already sits inside the ranges the sanitizer enforces.
TEST(ProcessingSettings, DefaultsAreStableUnderSanitizing) {
    ProcessingSettings a;
    ProcessingSettings b = initProcessingSettings();
    EXPECT_TRUE(settingsEqual(a, b));
    sanitizeSettings(b);
    EXPECT_TRUE(settingsEqual(a, b));
}

// change writes a bad value into default settings, and holds checks the field after
// sanitizeSettings; name labels the failing case.
struct SanitizeCase {
    const char* name;
    std::function<void(ProcessingSettings&)> change;
    std::function<bool(const ProcessingSettings&)> holds;
};

TEST(ProcessingSettings, SanitizerTable) {
    // One 8-bit step is the smallest gap kept between the points: white 0 rises to step with black
    // at 0, and black 0.9 above white 0.5 drops to 0.5 - step.
    const float step = 1.0f / 255.0f;
    // Posterize keeps 0 but lifts 1 and negatives to 2 and cuts 40 to 32. Out-of-range enums fall
    // back to a default. Pixel size is clamped to 1..32, target width to 16384, gamma to at most 3
    // (inf becomes 1), and wear scale to at least 0.25. A tint channel clamps to 0..1 and NaN
    // becomes 1. A negative seed is kept.
    const SanitizeCase cases[] = {
        {"white and black zero", [](auto& s) { s.whitePoint = 0; s.blackPoint = 0; },
         [&](auto& s) { return s.whitePoint == step && s.blackPoint == 0.0f; }},
        {"black above white", [](auto& s) { s.whitePoint = 0.5f; s.blackPoint = 0.9f; },
         [&](auto& s) { return s.whitePoint == 0.5f && s.blackPoint == 0.5f - step; }},
        {"nan white point", [](auto& s) { s.whitePoint = nan; }, [](auto& s) { return s.whitePoint == 1.0f; }},
        {"posterize -3", [](auto& s) { s.posterizeLevels = -3; }, [](auto& s) { return s.posterizeLevels == 2; }},
        {"posterize 1", [](auto& s) { s.posterizeLevels = 1; }, [](auto& s) { return s.posterizeLevels == 2; }},
        {"posterize 0", [](auto& s) { s.posterizeLevels = 0; }, [](auto& s) { return s.posterizeLevels == 0; }},
        {"posterize 40", [](auto& s) { s.posterizeLevels = 40; }, [](auto& s) { return s.posterizeLevels == 32; }},
        {"dither 16", [](auto& s) { s.ditherMode = DitherMode(16); },
         [](auto& s) { return s.ditherMode == DitherMode::None; }},
        {"match -1", [](auto& s) { s.colorMatch = ColorMatch(-1); }, [](auto& s) { return s.colorMatch == ColorMatch::Oklab; }},
        {"mask source 3", [](auto& s) { s.maskSource = MaskSource(3); }, [](auto& s) { return s.maskSource == MaskSource::Alpha; }},
        {"pixel size 0", [](auto& s) { s.pixelSize = 0; }, [](auto& s) { return s.pixelSize == 1; }},
        {"pixel size 100", [](auto& s) { s.pixelSize = 100; }, [](auto& s) { return s.pixelSize == 32; }},
        {"target width", [](auto& s) { s.targetWidth = 20000; }, [](auto& s) { return s.targetWidth == 16384; }},
        {"gamma inf", [](auto& s) { s.gamma = inf; }, [](auto& s) { return s.gamma == 1.0f; }},
        {"gamma 10", [](auto& s) { s.gamma = 10; }, [](auto& s) { return s.gamma == 3.0f; }},
        {"wear scale", [](auto& s) { s.wearScale = 0.1f; }, [](auto& s) { return s.wearScale == 0.25f; }},
        {"rule count 9", [](auto& s) { s.colorReplaceMoreCount = 9; },
         [](auto& s) { return s.colorReplaceMoreCount == 7; }},
        {"rule count -1 resets slots",
         [](auto& s) {
             // A negative rule count becomes 0 and resets every slot to its default, even slots
             // whose tolerance was changed.
             s.colorReplaceMoreCount = -1;
             for (auto& r : s.colorReplaceMore) r.tolerance = 0.7f;
         },
         [](auto& s) {
             // All slots are checked here, not only those below the count.
             for (auto& r : s.colorReplaceMore)
                 if (r.tolerance != 0.1f || r.from.x != 0.0f || r.to.x != 1.0f) return false;
             return s.colorReplaceMoreCount == 0;
         }},
        {"tint nan 2 -1", [](auto& s) { s.tintColor = {nan, 2.0f, -1.0f}; },
         [](auto& s) { return s.tintColor.x == 1.0f && s.tintColor.y == 1.0f && s.tintColor.z == 0.0f; }},
        {"seed kept", [](auto& s) { s.wearSeed = -123456; }, [](auto& s) { return s.wearSeed == -123456; }},
        {"rule in use cleaned",
         [](auto& s) {
             // With count 1, slot 0 is in use and gets cleaned rather than reset.
             s.colorReplaceMoreCount = 1;
             // The fields are from, to and tolerance. NaN channels go to the slot default (from.x
             // 0, to.x 1), 2 and -1 clamp to 1 and 0, and an infinite tolerance becomes 0.1.
             s.colorReplaceMore[0] = {{nan, 2.0f, 0.5f}, {nan, -1.0f, 0.5f}, inf};
         },
         [](auto& s) {
             const auto& r = s.colorReplaceMore[0];
             return r.from.x == 0.0f && r.from.y == 1.0f && r.to.x == 1.0f && r.to.y == 0.0f && r.tolerance == 0.1f;
         }},
    };
    // A fresh default value per case keeps one case's change from leaking into the next.
    for (const auto& c : cases) {
        ProcessingSettings s;
        c.change(s);
        sanitizeSettings(s);
        EXPECT_TRUE(c.holds(s)) << c.name;
    }
}

// Only the first colorReplaceMoreCount slots take part in equality, and floats compare with IEEE
// ==.
TEST(ProcessingSettings, EqualityIgnoresUnusedRuleSlotsAndNanIsUnequal) {
    ProcessingSettings a, b;
    // Slot 3 and slot 5 lie past count 2, so differences there are ignored.
    a.colorReplaceMoreCount = b.colorReplaceMoreCount = 2;
    a.colorReplaceMore[3].tolerance = 0.9f;
    b.colorReplaceMore[5].to.x = 0.2f;
    EXPECT_TRUE(settingsEqual(a, b));
    // The counts now differ (3 against 2), which alone makes the values unequal.
    b.colorReplaceMoreCount = 3;
    EXPECT_FALSE(settingsEqual(a, b));

    ProcessingSettings n;
    n.brightness = nan;
    ProcessingSettings copy = n;
    // NaN never equals itself, so a value holding NaN differs even from its own copy.
    EXPECT_FALSE(settingsEqual(n, copy));

    ProcessingSettings z1, z2;
    // -0.0 == 0.0 under IEEE, so a sign-only difference counts as equal.
    z1.hueShift = -0.0f;
    z2.hueShift = 0.0f;
    EXPECT_TRUE(settingsEqual(z1, z2));
}

// Every dither mode and downscale method must map to a word and back. An unknown word gives
// nullopt, an out-of-range mode gives nullptr, and the display label is separate from the word.
TEST(ProcessingSettings, CommandLineWordsRoundTrip) {
    for (int v = 0; v < ditherModeCount; ++v)
        EXPECT_EQ(DitherModes::fromWord(DitherModes::word(DitherMode(v))), DitherMode(v));
    for (int v = 0; v < int(DownscaleMethod::Count); ++v)
        EXPECT_EQ(SettingsChoices::downscaleFromWord(SettingsChoices::downscaleWord(DownscaleMethod(v))), DownscaleMethod(v));
    EXPECT_EQ(DitherModes::fromWord("floyd"), std::nullopt);
    EXPECT_EQ(DitherModes::word(DitherMode(16)), nullptr);
    EXPECT_STREQ(DitherModes::label(DitherMode::Jarvis), "Jarvis-Judice-Ninke");
}

}  // namespace
