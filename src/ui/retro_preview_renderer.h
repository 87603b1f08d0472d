// Draws the open model into a render target with the retro look: the GPU
// copy of the model's meshes, the shader, the grid and wireframe as line
// batches, and the turntable read-back. User-interface thread only (the GL
// context lives there).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/view/model_view_rules.h"
#include "gpu/gpu_mesh.h"
#include "gpu/render_target.h"
#include "gpu/retro_shader.h"

struct AppServices;
struct Document;
struct RetroPreviewSettings;

// Lines kept on the GPU between pictures; the arrays keep their capacity so
// a picture of the same lines allocates nothing.
struct LineBatch {
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    GpuMesh::Mesh mesh;
};

struct RetroRenderer {
    RetroShader::Program program;  // the console look; id 0 when it failed to build
    bool shaderBuilt = false;
    // Without the look: draws the model with its own materials when the
    // console look failed to build.
    RetroShader::Program plainProgram;
    // The GPU copy of the model it was made from (compared by identity and
    // by its meshes' arrays, which a colour bake replaces).
    std::shared_ptr<const Models::Model> sceneModel;
    struct MeshArrays {
        const void* positions;
        const void* texcoords;
        const void* colors;
        const void* indices;
        int vertexCount;
        bool operator==(const MeshArrays&) const = default;
    };
    std::vector<MeshArrays> sceneArrays;
    std::vector<GpuMesh::Mesh> meshes;
    unsigned whiteTexture = 0;
    // One sampler per pair of wraps (samplerIndex), all nearest.
    std::array<unsigned, 9> samplers{};
    LineBatch grid;
    float gridCell = 0.0f;
    bool gridLight = false;
    LineBatch wire;
};

namespace RetroPreviewRenderer {

// Builds the console-look shader (and the plain one when that fails), the
// 1 x 1 white texture untextured surfaces use and the wrap samplers.
void loadShader(RetroRenderer& renderer);
// The same from other shader texts: how tests make the build fail.
void loadShaderFrom(RetroRenderer& renderer, const char* vertexText, const char* fragmentText);
// Frees the shaders, the meshes, the line batches, the white texture and
// the samplers.
void release(RetroRenderer& renderer);

// Uploads the open model's meshes when the model or its mesh arrays changed
// (drops them when it is gone). Meshes of a model with clips get buffers
// made for rewriting.
void syncScene(RetroRenderer& renderer, const Document& document);

// Writes the animated positions and normals of every posed mesh into its
// GPU buffers (after ClipPlayback::poseModel).
void uploadPose(RetroRenderer& renderer, const Document& document);

// The look of one picture of W x H for the document's settings; the snap
// grid is the low-resolution size even on a full-size picture.
RetroShader::Look lookFor(const RetroPreviewSettings& settings, int targetWidth, int targetHeight, int viewWidth,
                          int viewHeight, float framingDistance, bool gltf);

struct Frame {
    ModelViewRules::CameraPose camera;
    ModelViewRules::Rgba clear;
    bool showGrid = true;
    bool lightBackground = false;
    float framingDistance = 5.0f;
    int viewWidth = 800, viewHeight = 600;
};

// One picture into the target: clear, model (or nothing), wireframe, grid.
// The document gives the model and its textures, whose GPU copies the
// services' table holds; the retro settings give the look.
void render(RetroRenderer& renderer, const Document& document, const RetroPreviewSettings& retroPreview,
            const AppServices& services, const RenderTarget::Target& target, const Frame& frame);

// FNV-1a over the texture ids, the GPU textures they show and the colours of
// every material map; 0 without a model or materials.
uint32_t stateHash(const Document& document, const AppServices& services);

// The pictures a turntable asks for: how many, their size, and how each is
// drawn (a see-through background, the grid, the light background).
struct TurntablePictures {
    int width = 0;
    int height = 0;
    int frameCount = 0;
    bool transparent = false;
    bool includeGrid = false;
    bool lightBackground = false;
};

// The pictures turning once around the model from `orbit`, as RGBA8 rows
// from the top; empty without a model or a render target.
std::vector<std::vector<uint8_t>> renderTurntableFrames(RetroRenderer& renderer, const Document& document,
                                                        const RetroPreviewSettings& retroPreview,
                                                        const AppServices& services, const ModelViewRules::Orbit& orbit,
                                                        const TurntablePictures& pictures);

}  // namespace RetroPreviewRenderer
