// An off-screen picture for the 3D views: an RGBA8 colour texture and a depth
// buffer behind one framebuffer. Made, drawn into and read back on the
// thread that holds the GL context.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/texture.h"

namespace RenderTarget {

struct Target {
    unsigned framebuffer = 0;
    Texture2D color;
    unsigned depth = 0;
    int width = 0;
    int height = 0;
};

// False (and nothing held) when the driver refuses the size or the
// framebuffer is incomplete.
bool create(int width, int height, Target& out);
void unload(Target& target);

// Binds the target and its viewport and clears colour (0..1 each) and depth.
void begin(const Target& target, float r, float g, float b, float a);
// Back to the window's framebuffer.
void end();

// Nearest (true) or bilinear filtering when the picture is scaled.
void setNearest(const Target& target, bool nearest);

// The colour texture as RGBA8 rows from the top; empty when the target is
// not valid.
std::vector<uint8_t> readPixels(const Target& target);

}  // namespace RenderTarget
