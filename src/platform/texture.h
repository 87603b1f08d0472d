// A GPU texture as the rest of the program refers to it. Zero id means none.
#pragma once

struct Texture2D {
    unsigned id = 0;
    int width = 0;
    int height = 0;
    int mipmaps = 0;
    int format = 0;
};

// How a texture is sampled outside 0..1, per axis (glTF's sampler wrap
// modes). Filtering is always nearest.
enum class TextureWrap { Repeat, MirroredRepeat, ClampToEdge };
