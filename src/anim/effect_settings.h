// The switches and parameters of the six animation effects, with the frame
// count and rate of an animation made from a still image and the loop count
// of the exported file. A plain value copied into every render job.
#pragma once

struct GlitchSettings {
    float intensity = 0.5f;        // how far rows shift sideways
    float speed = 1.0f;            // how fast the pattern changes between frames
    float blockCorruption = 0.3f;  // chance of a block copied from elsewhere
    float channelSplit = 0.5f;     // red and blue moved in opposite directions
};

struct CrtSettings {
    float scanlines = 0.5f;
    float curvature = 0.3f;
    float vignette = 0.3f;
    float phosphorGlow = 0.2f;
    float flicker = 0.1f;
};

struct CycleSettings {
    float speed = 1.0f;            // whole cycles over the animation
    float range = 1.0f;            // 1 is all the way round
    bool paletteRotation = false;  // step through the texture's palette instead of the hue
};

struct GhostSettings {
    float trailOpacity = 0.5f;
    int trailLength = 3;  // earlier frames shown as trails
    float decay = 0.6f;   // opacity factor per trail step
    float offsetX = 2.0f; // pixels per trail step
    float offsetY = 1.0f;
};

struct DitherSettings {
    float intensity = 0.5f;
    float speed = 1.0f;
    int patternSize = 4;  // Bayer matrix of 2, 4 or 8
};

struct ChromaticSettings {
    float maxOffset = 3.0f;  // pixels red and blue move at most
    float speed = 1.0f;
    float angle = 0.0f;      // degrees; 0 is sideways
    bool pulsing = true;     // off keeps the offset constant
};

struct AnimationEffectSettings {
    bool glitchEnabled = false;
    bool crtEnabled = false;
    bool cycleEnabled = false;
    bool ghostEnabled = false;
    bool ditherEnabled = false;
    bool chromaticEnabled = false;
    GlitchSettings glitch;
    CrtSettings crt;
    CycleSettings cycle;
    GhostSettings ghost;
    DitherSettings dither;
    ChromaticSettings chromatic;
    int frameCount = 30;  // frames made from a still image; the loop length of the effects
    int fps = 10;         // of an animation made from a still image
    int loopCount = 0;    // plays of the exported file; 0 forever
};

// The defaults above.
inline AnimationEffectSettings initAnimationEffectSettings() { return AnimationEffectSettings{}; }
