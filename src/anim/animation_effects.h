// Five of the six animation effects (Cycle, Dither, Glitch, Chromatic, CRT)
// and their dispatch over one frame; Ghost spans frames and lives in the
// frame renderer. Every effect derives its motion from the phase of frame i
// in a loop of n frames and runs whole cycles per loop, so exported loops
// have no jump. All work in place on RGBA8 images and leave other layouts
// alone.
#pragma once

#include "anim/effect_settings.h"
#include "anim/render_state.h"
#include "core/palette_matcher.h"
#include "core/palette.h"
#include "platform/image.h"
#include "platform/owned_image.h"

// A copy of `frame` with the enabled effects applied in this order: Cycle,
// Dither, Glitch, Chromatic, CRT, each at frame i of settings.frameCount.
// Empty when the frame is empty or cannot be copied. The frame is not
// changed. The state's scratch frame is used when it is large enough.
OwnedImage applyFrameEffects(AnimationRender::RenderState& state, const Image& frame, int i,
                             const AnimationEffectSettings& settings, const PaletteMatcher* matcher);

// Hue rotation, or with paletteRotation and a matcher, a walk through the
// palette. Fully transparent pixels are left alone.
void applyCycleEffect(Image& image, int i, int n, const CycleSettings& settings, const PaletteMatcher* matcher);

// A scrolling ordered-dither pattern; snapped back into the palette when
// every visible pixel already is a palette colour.
void applyDitherEffect(Image& image, int i, int n, const DitherSettings& settings, const PaletteMatcher* matcher);

// The three effects below read the unchanged frame and build the result in
// `scratch` (at least width x height pixels), or in a temporary buffer when
// it is null; when that cannot be allocated the frame stays as it was.
void applyGlitchEffect(Image& image, int i, int n, const GlitchSettings& settings, Color* scratch);
void applyChromaticEffect(Image& image, int i, int n, const ChromaticSettings& settings, Color* scratch);
void applyCrtEffect(Image& image, int i, int n, const CrtSettings& settings, Color* scratch);

// The matcher Cycle's palette rotation and Dither use: null unless one of
// them is on and the palette has colours. Kept in the state and rebuilt only
// when the palette's colours change.
const PaletteMatcher* effectPaletteMatcher(AnimationRender::RenderState& state, const Palette* palette,
                                           const AnimationEffectSettings& settings);

// HSL (each 0..1) to an RGBA colour with the given alpha.
Color hslToRgba(float hue, float saturation, float lightness, uint8_t alpha);
