// The console-look shader of the 3D views (GLSL 330 core): vertex snap to a
// low-resolution grid, affine texture warp, vertex or pixel lighting with an
// optional normal map, distance fog and 15-bit colour with a 4 x 4 ordered
// dither fixed to window pixels. With its neutral values it also draws the
// grid and plain lines.
#pragma once

#include <array>

#include "platform/mat4.h"
#include "platform/vec3.h"

namespace RetroShader {

// Uniform locations; -1 when the driver dropped one, which skips it.
struct Program {
    unsigned id = 0;
    int mvp = -1, model = -1, view = -1, normal = -1;
    int snapGrid = -1, affine = -1, tintGamma = -1, lightMode = -1, lightDirection = -1, ambient = -1;
    int hasNormalMap = -1, fogRange = -1, fogColor = -1, color15 = -1, diffuse = -1;
    int albedo = -1, normalMap = -1;
};

// What one picture's surfaces are drawn with.
struct Look {
    float snapGrid[2] = {0.0f, 0.0f};
    float affine = 0.0f;
    float tintGamma = 1.0f;
    float lightMode = 0.0f;
    Vec3 lightDirection{0.0f, 1.0f, 0.0f};
    float ambient = 1.0f;
    float fogRange[2] = {0.0f, 0.0f};
    Vec3 fogColor;
    float color15 = 0.0f;
};

const char* vertexSource();
const char* fragmentSource();
// Textured and tinted, nothing more: what the views draw with when the
// console-look shader cannot be built. The look's uniforms are -1 in it.
const char* plainVertexSource();
const char* plainFragmentSource();

// Compiles and links; id 0 (and the log in the trace log) on failure.
Program build();
Program buildPlain();
Program build(const char* vertexText, const char* fragmentText);
void release(Program& program);

// Makes the program current with samplers 0 (albedo) and 2 (normal map).
void use(const Program& program);
void setLook(const Program& program, const Look& look);
void setMatrices(const Program& program, const Mat4::Matrix& projection, const Mat4::Matrix& view,
                 const Mat4::Matrix& model);
void setDiffuse(const Program& program, const std::array<float, 4>& color);
void setHasNormalMap(const Program& program, bool has);
// Binds a texture to the albedo (unit 0) or normal-map (unit 2) sampler.
void bindTexture(int unit, unsigned texture);

}  // namespace RetroShader
