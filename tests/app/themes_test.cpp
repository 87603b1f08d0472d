// Theme maths and derivation: contrast ratios, the contrast fix-ups of the
// finishing step, the seeds' special cases and the scaled metrics.
#include "app/settings/themes.h"

#include <gtest/gtest.h>

#include "app/settings/theme_colors.h"

using ThemeColors::Rgb;
using Col = Themes::Col;

namespace {

// Builds a finished style for one built-in seed at the given scale on local objects; the accent
// palette is thrown away and the active theme is not touched.
Themes::ThemeStyle finished(int seedIndex, float scale = 1.0f) {
    Themes::ThemeStyle style;
    Themes::AccentPalette accents;
    Themes::applySeed(style, Themes::builtInThemes()[static_cast<size_t>(seedIndex)].seed);
    Themes::finalize(style, scale, accents);
    return style;
}

// Alpha is dropped.
Rgb rgb(const Themes::ThemeStyle& style, Themes::Col color) {
    return Themes::rgbOf(style.colors[Themes::colorSlot(color)]);
}

// Alpha is not compared, and each channel may differ by 1e-4.
void expectRgb(Rgb actual, Rgb expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4f) << what;
}

// These match the well-known contrast ratio (L1 + 0.05) / (L2 + 0.05), with the lighter luminance
// on top: white on black gives 1.05 / 0.05 = 21, and argument order does not matter. Mid grey 0x80
// maps to about 0.2159 through the sRGB curve.
TEST(ThemeColors, ContrastRatios) {
    const Rgb white{1, 1, 1}, black{0, 0, 0};
    EXPECT_FLOAT_EQ(ThemeColors::contrastBetween(white, black), 21.0f);
    EXPECT_FLOAT_EQ(ThemeColors::contrastBetween(black, white), 21.0f);
    EXPECT_FLOAT_EQ(ThemeColors::contrastBetween(ThemeColors::fromHex(0x777777), ThemeColors::fromHex(0x777777)), 1.0f);
    EXPECT_NEAR(ThemeColors::relativeLuminance(ThemeColors::fromHex(0x808080)), 0.2159f, 1e-4f);
    // The low end of the sRGB curve is linear.
    EXPECT_NEAR(ThemeColors::relativeLuminance({0.04f, 0.04f, 0.04f}), 0.04f / 12.92f, 1e-6f);
}

// The four cases are grey on dark, grey on near-white, a colour on itself (ratio 1) and two nearby
// blues. Each is moved until it just meets the minimum, staying within 1% above it.
TEST(ThemeColors, EnsureContrastMovesOnlyAsFarAsNeeded) {
    const Rgb grey = ThemeColors::fromHex(0x777777), dark = ThemeColors::fromHex(0x202020);
    // A ratio that is already met leaves the colour exactly as it was.
    EXPECT_EQ(ThemeColors::ensureContrast(grey, dark, 3.0f), grey);
    const struct {
        Rgb fg, bg;
        float minimum;
    } cases[] = {{grey, dark, 4.5f}, {grey, ThemeColors::fromHex(0xF0F0F0), 7.0f}, {dark, dark, 4.5f},
                 {ThemeColors::fromHex(0x3060C0), ThemeColors::fromHex(0x2050B0), 3.0f}};
    for (const auto& c : cases) {
        const Rgb moved = ThemeColors::ensureContrast(c.fg, c.bg, c.minimum);
        const float ratio = ThemeColors::contrastBetween(moved, c.bg);
        EXPECT_GE(ratio, c.minimum);
        EXPECT_LT(ratio, c.minimum * 1.01f);  // the least change, not all the way
    }
    // Toward white on a dark background, toward black on a light one.
    EXPECT_GT(ThemeColors::ensureContrast(grey, dark, 4.5f).r, grey.r);
    EXPECT_LT(ThemeColors::ensureContrast(grey, ThemeColors::fromHex(0xF0F0F0), 7.0f).r, grey.r);
}

// At t = 0 and t = 1 the mix returns its inputs within 1e-4; the black-to-white midpoint stays
// neutral, with red equal to green.
TEST(ThemeColors, OklabMixEndsAtItsInputs) {
    const Rgb a = ThemeColors::fromHex(0x131314), b = ThemeColors::fromHex(0xEDEDEE);
    expectRgb(ThemeColors::mixOklab(a, b, 0.0f), a, "t = 0");
    expectRgb(ThemeColors::mixOklab(a, b, 1.0f), b, "t = 1");
    const Rgb mid = ThemeColors::mixOklab({0, 0, 0}, {1, 1, 1}, 0.5f);
    // Perceptual middle grey is lighter than the sRGB halfway point's luminance.
    EXPECT_NEAR(mid.r, mid.g, 1e-4f);
    EXPECT_GT(ThemeColors::relativeLuminance(mid), 0.1f);
    EXPECT_LT(ThemeColors::relativeLuminance(mid), 0.25f);
}

// The clear colour is seed 0's window background. A dark background gets no frame border, unlike
// the light seed 23 below. ImGuiDir_None leaves windows without the menu button.
TEST(Themes, SeedZeroIsTheDarkDefault) {
    Themes::ThemeStyle style;
    Themes::AccentPalette accents;
    Themes::applySeed(style, Themes::builtInThemes()[0].seed);
    Themes::finalize(style, 1.0f, accents);
    EXPECT_EQ(accents.clearColor, (Color{0x13, 0x13, 0x14, 255}));
    EXPECT_EQ(style.metrics.FrameBorderSize, 0.0f);
    EXPECT_FLOAT_EQ(style.colors[colorSlot(Col::NavWindowingDimBg)].w, 0.45f);
    EXPECT_FLOAT_EQ(style.colors[colorSlot(Col::ModalWindowDimBg)].w, 0.5f);
    EXPECT_EQ(style.metrics.WindowRounding, 6.0f);
    EXPECT_EQ(style.metrics.WindowMenuButtonPosition, ImGuiDir_None);
    EXPECT_EQ(style.extra.selectableRounding, 4.0f);
}

// As the UI scale grows, the padding and spacing grow with it, while the three border sizes stay
// at 1 and the main font scale is the UI scale itself.
TEST(Themes, MetricsScaleWithTheUiButBordersStayOnePixel) {
    const Themes::ThemeStyle style = finished(0, 1.5f);
    EXPECT_EQ(style.metrics.WindowPadding.x, 18.0f);
    EXPECT_EQ(style.metrics.WindowPadding.y, 15.0f);
    EXPECT_EQ(style.metrics.FramePadding.y, 6.0f);
    EXPECT_EQ(style.metrics.ItemSpacing.y, 9.0f);
    EXPECT_EQ(style.metrics.WindowBorderSize, 1.0f);
    EXPECT_EQ(style.metrics.PopupBorderSize, 1.0f);
    EXPECT_EQ(style.extra.tabBarBorderSize, 1.0f);
    EXPECT_EQ(style.mainFontScale, 1.5f);
    // Whole pixels, rounded down.
    EXPECT_EQ(finished(0, 1.25f).metrics.WindowPadding.y, 12.0f);
}

// Seed 23 fills frames pure white and draws borders 55% of the way from its background to its text
// colour in Oklab. Every rounding is 0, and its modal dim is lighter: 0.25 against seed 0's 0.5.
TEST(Themes, WindowsNinetyFiveUsesItsWhiteFieldAndNoRounding) {
    const Themes::ThemeStyle style = finished(23);
    expectRgb(rgb(style, Col::FrameBg), {1, 1, 1}, "FrameBg");
    const auto& seed = Themes::builtInThemes()[23].seed;
    expectRgb(rgb(style, Col::Border),
              ThemeColors::mixOklab(ThemeColors::fromHex(seed.background), ThemeColors::fromHex(seed.text), 0.55f),
              "Border");
    for (float rounding : {style.metrics.WindowRounding, style.metrics.PopupRounding, style.metrics.FrameRounding,
                           style.metrics.ScrollbarRounding, style.metrics.TabRounding, style.metrics.GrabRounding})
        EXPECT_EQ(rounding, 0.0f);
    EXPECT_EQ(style.metrics.FrameBorderSize, 1.0f);  // a light background
    EXPECT_FLOAT_EQ(style.colors[colorSlot(Col::ModalWindowDimBg)].w, 0.25f);
}

// Seed 8's link and navigation cursor take the text colour instead of an accent, while the check
// mark has its own colour.
TEST(Themes, MsDosTakesItsHighlightsFromTheText) {
    const Themes::ThemeStyle style = finished(8);
    expectRgb(rgb(style, Col::TextLink), ThemeColors::fromHex(0xF2F2F2), "TextLink");
    expectRgb(rgb(style, Col::NavCursor), ThemeColors::fromHex(0xF2F2F2), "NavCursor");
    expectRgb(rgb(style, Col::CheckMark), ThemeColors::fromHex(0xFFFF55), "CheckMark");
}

// Each fill is blended over the window background by its alpha before its contrast with the text
// is measured, since that blend is the colour shown. The 4.49 and 2.99 limits leave room for float
// rounding below the 4.5 and 3 targets. The check mark is measured against the raw frame colour.
TEST(Themes, EveryBuiltInThemeKeepsItsTextReadable) {
    for (int i = 0; i < Themes::builtInCount; ++i) {
        const Themes::ThemeStyle style = finished(i);
        const Rgb text = rgb(style, Col::Text), background = rgb(style, Col::WindowBg);
        EXPECT_GE(ThemeColors::contrastBetween(text, background), 4.5f) << Themes::builtInThemes()[size_t(i)].name;
        for (Themes::Col under : {Col::Button, Col::FrameBg, Col::Header, Col::Tab, Col::SliderGrab}) {
            const ImVec4& c = style.colors[Themes::colorSlot(under)];
            const Rgb shown = ThemeColors::over(Themes::rgbOf(c), c.w, background);
            EXPECT_GE(ThemeColors::contrastBetween(text, shown), 4.49f) << Themes::builtInThemes()[size_t(i)].name;
        }
        EXPECT_GE(ThemeColors::contrastBetween(rgb(style, Col::CheckMark), rgb(style, Col::FrameBg)), 2.99f);
    }
}

// Seed 0 has light text, so finishing darkens the light grey button until the pair reaches 4.5,
// leaving the text and the button's alpha alone.
TEST(Themes, FailingButtonMovesTheButtonNotTheText) {
    Themes::ThemeStyle style;
    Themes::AccentPalette accents;
    Themes::applySeed(style, Themes::builtInThemes()[0].seed);
    style.colors[colorSlot(Col::Button)] = ImVec4(0.8f, 0.8f, 0.8f, 1.0f);  // light grey under light text
    const Rgb textBefore = rgb(style, Col::Text);
    Themes::finalize(style, 1.0f, accents);
    expectRgb(rgb(style, Col::Text), textBefore, "Text");
    EXPECT_LT(style.colors[colorSlot(Col::Button)].x, 0.8f);
    EXPECT_GE(ThemeColors::contrastBetween(textBefore, rgb(style, Col::Button)), 4.5f);
    EXPECT_EQ(style.colors[colorSlot(Col::Button)].w, 1.0f);
}

// The accent text must stay readable on the accent in all three states, normal, hovered and
// active; 4.4 is the floor checked.
TEST(Themes, AccentTextIsReadableOnEveryAccentState) {
    for (int i = 0; i < Themes::builtInCount; ++i) {
        Themes::ThemeStyle style;
        Themes::AccentPalette accents;
        Themes::applySeed(style, Themes::builtInThemes()[size_t(i)].seed);
        Themes::finalize(style, 1.0f, accents);
        for (const ImVec4& back : {accents.accent, accents.accentHovered, accents.accentActive})
            EXPECT_GE(ThemeColors::contrastBetween(Themes::rgbOf(accents.accentText), Themes::rgbOf(back)), 4.4f)
                << Themes::builtInThemes()[size_t(i)].name;
    }
}

// Choosing built-in 5 drops the previous file. Index 31 with a file that cannot be read changes
// nothing: the index, file and clear colour stay those of built-in 5. Built-in 0 is restored
// because the active theme is shared with the tests that follow.
TEST(Themes, ApplyByIndexTakesBuiltInsAndIgnoresUnknownFiles) {
    ActiveTheme active;
    active.file = "old.json";
    Themes::applyThemeByIndex(active, 5, "");
    EXPECT_EQ(active.index, 5);
    EXPECT_EQ(active.file, "");
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0x0F, 0x38, 0x0F, 255}));
    Themes::applyThemeByIndex(active, 31, "/nowhere/theme.json");
    EXPECT_EQ(active.index, 5);
    EXPECT_EQ(active.file, "");
    EXPECT_EQ(Themes::accentPalette().clearColor, (Color{0x0F, 0x38, 0x0F, 255}));
    Themes::applyBuiltIn(0);
}

// ImGui::GetStyle needs a current context, so one exists for the length of the test. TabSelected
// lands in ImGuiCol_TabActive and NavCursor in ImGuiCol_NavHighlight; the window padding at scale
// 1 is 12.
TEST(Themes, PublishingMapsColoursOntoTheUiStyle) {
    ImGuiContext* context = ImGui::CreateContext();
    Themes::applyBuiltIn(2);
    const Themes::ThemeStyle& active = Themes::activeStyle();
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.Colors[ImGuiCol_TabActive].x, active.colors[colorSlot(Col::TabSelected)].x);
    EXPECT_EQ(style.Colors[ImGuiCol_NavHighlight].z, active.colors[colorSlot(Col::NavCursor)].z);
    EXPECT_EQ(style.Colors[ImGuiCol_WindowBg].y, active.colors[colorSlot(Col::WindowBg)].y);
    EXPECT_EQ(style.WindowPadding.x, 12.0f);
    ImGui::DestroyContext(context);
    Themes::applyBuiltIn(0);
}

}  // namespace
