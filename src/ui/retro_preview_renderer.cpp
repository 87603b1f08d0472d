/*
 * Renders the open model with the retro shader into an offscreen target. syncScene keeps GPU
 * meshes in step with the document's model, uploadPose rewrites posed vertex positions, and render
 * draws the meshes, the optional wireframe overlay and the grid with depth testing and alpha
 * blending. Material maps are looked up among the document's textures first, with a 1×1 white
 * texture standing in when none is found. When the console shader fails to build, loadShaderFrom
 * makes a plain program that render uses instead. stateHash folds material textures and colours
 * into one number, and renderTurntableFrames renders evenly spaced orbit angles and reads back
 * their pixels.
 */
#include "ui/retro_preview_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>

#include "app/state/app_services.h"
#include "app/view/clip_playback.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "export/gltf_export_options.h"
#include "gpu/gpu_texture.h"
#include "models/model.h"
#include "platform/mat4.h"
#include "platform/trace_log.h"

namespace RetroPreviewRenderer {

namespace {

// Copies the model's sixteen transform elements, in their stored order, into the matrix type the
// shader takes.
Mat4::Matrix modelMatrix(const Models::Model& model) {
    const ModelMath::Matrix& t = model.transform;
    return {t.m0, t.m1, t.m2, t.m3, t.m4, t.m5, t.m6, t.m7, t.m8, t.m9, t.m10, t.m11, t.m12, t.m13, t.m14, t.m15};
}

// The GPU texture standing for a material's map: the processed result of
// the texture that feeds it (the last one), else its source; 0 when none.
unsigned mapTexture(const Document& document, const AppServices& services, int material, MapSlot slot) {
    // Stops at the first match counted from the back; if that entry has neither a processed nor a
    // source texture on the GPU, it returns 0 without trying earlier entries.
    for (size_t i = document.textures.size(); i-- > 0;) {
        const TextureEntry* entry = document.textures[i].get();
        if (!entry || entry->materialIndex != material || entry->mapType != slot) continue;
        const unsigned result = GpuTextures::resultId(services.gpuTextures, entry->id);
        return result ? result : GpuTextures::sourceId(services.gpuTextures, entry->id);
    }
    return 0;
}

// Lines into the batch's GPU mesh: rewritten in place when the count is
// the same (the colours are then the same too), made again otherwise.
void uploadLines(LineBatch& batch) {
    // Three floats per vertex: 42 floats make 14 vertices.
    const int vertices = int(batch.positions.size() / 3);
    if (batch.mesh.vertexArray && batch.mesh.vertexCount == vertices) {
        GpuMesh::updatePositions(batch.mesh, batch.positions.data(), nullptr);
        return;
    }
    // A changed count, or no mesh yet, frees the old buffers first; an empty batch ends with no
    // GPU mesh at all.
    GpuMesh::unload(batch.mesh);
    if (vertices == 0) return;
    GpuMesh::Arrays arrays;
    arrays.positions = batch.positions.data();
    arrays.colors = batch.colors.data();
    arrays.vertexCount = vertices;
    // Dynamic, so later calls with the same count can rewrite positions in place.
    arrays.dynamic = true;
    GpuMesh::upload(arrays, batch.mesh);
}

// Each line adds two vertices: six floats and eight colour bytes, the colour repeated for both
// ends.
void addLine(LineBatch& batch, const float* a, const float* b, const uint8_t rgba[4]) {
    batch.positions.insert(batch.positions.end(), a, a + 3);
    batch.positions.insert(batch.positions.end(), b, b + 3);
    for (int k = 0; k < 2; ++k) batch.colors.insert(batch.colors.end(), rgba, rgba + 4);
}

// Empties the CPU arrays only; the GPU mesh stays until uploadLines replaces it.
void clearLines(LineBatch& batch) {
    batch.positions.clear();
    batch.colors.clear();
}

// The grid's lines change only with the cell size and the background.
void prepareGrid(RetroRenderer& renderer, float framingDistance, bool lightBackground) {
    // The grid has 21 lines each way, from -10 to 10 cells, so it spans 20 cells on a side.
    const float s = ModelViewRules::gridCellSize(framingDistance);
    // The float cell size is compared exactly, so any change in framing distance that changes the
    // cell rebuilds the grid.
    if (renderer.grid.mesh.vertexArray && renderer.gridCell == s && renderer.gridLight == lightBackground) return;
    renderer.gridCell = s;
    renderer.gridLight = lightBackground;
    LineBatch& batch = renderer.grid;
    clearLines(batch);
    // Unloaded first because the vertex count is always 84, so uploadLines would otherwise only
    // rewrite positions and keep the old greys after a background change.
    GpuMesh::unload(batch.mesh);
    // Just below y = 0: with a cell size of 2 the grid lies at y = -0.01.
    const float y = -0.005f * s;
    for (int i = -10; i <= 10; ++i) {
        // The centre lines (i == 0) get their own grey: darker than the rest on a light
        // background, lighter on a dark one.
        const uint8_t grey = lightBackground ? (i == 0 ? 0x6E : 0x96) : (i == 0 ? 0x78 : 0x48);
        const uint8_t rgba[4] = {grey, grey, grey, 255};
        const float a1[3] = {float(i) * s, y, -10 * s}, b1[3] = {float(i) * s, y, 10 * s};
        const float a2[3] = {-10 * s, y, float(i) * s}, b2[3] = {10 * s, y, float(i) * s};
        addLine(batch, a1, b1, rgba);
        addLine(batch, a2, b2, rgba);
    }
    uploadLines(batch);
}

// Rebuilt on every call, so the overlay follows whatever pose the meshes hold now.
void prepareWireframe(LineBatch& batch, const Models::Model& model) {
    clearLines(batch);
    // Alpha 0x64 of 255 leaves the lines mostly see-through once blended over the surfaces.
    const uint8_t rgba[4] = {0xE8, 0xEE, 0xF8, 0x64};
    for (const Models::Mesh& mesh : model.meshes) {
        const auto& positions = mesh.animPositions.empty() ? mesh.positions : mesh.animPositions;
        const size_t vertices = positions.size() / 3;
        for (int t = 0; t < mesh.triangleCount; ++t) {
            size_t corner[3];
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                // Corner k of triangle t is entry 3t+k: triangle 2 uses entries 6, 7 and 8, read
                // from the index list or taken as vertex numbers when the mesh has none.
                const size_t i = size_t(t) * 3 + size_t(k);
                if (!mesh.indices.empty()) {
                    if (i >= mesh.indices.size()) { ok = false; break; }
                    corner[k] = mesh.indices[i];
                } else {
                    corner[k] = i;
                }
                // Any corner out of range, or an index list too short, skips the whole triangle
                // instead of reading past the positions.
                ok = ok && corner[k] < vertices;
            }
            if (!ok) continue;
            // Each triangle adds its three edges on its own, so an edge shared by two triangles is
            // drawn twice.
            for (int k = 0; k < 3; ++k)
                addLine(batch, &positions[corner[k] * 3], &positions[corner[(k + 1) % 3] * 3], rgba);
        }
    }
    uploadLines(batch);
}

// Scales 0–255 channels to 0–1: 255 gives 1.0 and 128 about 0.502.
std::array<float, 4> colorOf(const Color& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// Indexes a 3×3 table by the two wraps, S picking the row and T the column; loadShaderFrom fills
// all nine pairs.
size_t samplerIndex(TextureWrap wrapS, TextureWrap wrapT) { return size_t(wrapS) * 3 + size_t(wrapT); }

// The map's wraps on `unit`, for whatever texture is bound there.
void bindWrap(const RetroRenderer& renderer, int unit, const Models::MaterialMap* map) {
    // With no map, both directions repeat.
    const TextureWrap s = map ? map->wrapS : TextureWrap::Repeat, t = map ? map->wrapT : TextureWrap::Repeat;
    GpuTexture::bindSampler(unit, renderer.samplers[samplerIndex(s, t)]);
}

}  // namespace

// Builds the console shader, then makes the white texture and the samplers only where they do not
// exist yet, so a repeated call reuses them.
void loadShaderFrom(RetroRenderer& renderer, const char* vertexText, const char* fragmentText) {
    renderer.program = RetroShader::build(vertexText, fragmentText);
    // A program id of 0 means the build failed.
    renderer.shaderBuilt = renderer.program.id != 0;
    if (!renderer.shaderBuilt) {
        TraceLog::warning("SHADER: the 3D view shows models without the console look");
        renderer.plainProgram = RetroShader::buildPlain();
    }
    if (!renderer.whiteTexture) {
        // One opaque white texel stands in wherever a material has no albedo or normal texture,
        // and for the wireframe and grid.
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &renderer.whiteTexture);
        glBindTexture(GL_TEXTURE_2D, renderer.whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // One sampler per pair of wrap modes, nine in all.
    for (const TextureWrap s : {TextureWrap::Repeat, TextureWrap::MirroredRepeat, TextureWrap::ClampToEdge})
        for (const TextureWrap t : {TextureWrap::Repeat, TextureWrap::MirroredRepeat, TextureWrap::ClampToEdge})
            if (!renderer.samplers[samplerIndex(s, t)])
                renderer.samplers[samplerIndex(s, t)] = GpuTexture::createSampler(s, t);
}

void loadShader(RetroRenderer& renderer) {
    loadShaderFrom(renderer, RetroShader::vertexSource(), RetroShader::fragmentSource());
}

// Frees everything loadShaderFrom and syncScene made; clearing sceneModel and sceneArrays makes
// the next syncScene see a changed scene and rebuild.
void release(RetroRenderer& renderer) {
    RetroShader::release(renderer.program);
    RetroShader::release(renderer.plainProgram);
    renderer.shaderBuilt = false;
    for (GpuMesh::Mesh& mesh : renderer.meshes) GpuMesh::unload(mesh);
    renderer.meshes.clear();
    renderer.sceneModel.reset();
    renderer.sceneArrays.clear();
    GpuMesh::unload(renderer.grid.mesh);
    GpuMesh::unload(renderer.wire.mesh);
    renderer.gridCell = 0.0f;
    if (renderer.whiteTexture) glDeleteTextures(1, &renderer.whiteTexture);
    renderer.whiteTexture = 0;
    for (unsigned& sampler : renderer.samplers) GpuTexture::deleteSampler(sampler);
}

namespace {

// The data pointers and vertex count identify a mesh's arrays, so a reallocated array or a new
// count reads as a changed scene in sceneCurrent.
RetroRenderer::MeshArrays arraysOf(const Models::Mesh& mesh) {
    return {mesh.positions.data(), mesh.texcoords.data(), mesh.colors.data(), mesh.indices.data(), mesh.vertexCount};
}

// Same model and the same arrays behind every mesh: the GPU copy stands.
bool sceneCurrent(const RetroRenderer& renderer, const Document& document) {
    // A different model pointer always rebuilds; with no model on either side the empty scene
    // stands.
    if (renderer.sceneModel != document.model) return false;
    if (!document.model) return true;
    if (renderer.sceneArrays.size() != document.model->meshes.size()) return false;
    for (size_t i = 0; i < document.model->meshes.size(); ++i)
        if (!(arraysOf(document.model->meshes[i]) == renderer.sceneArrays[i])) return false;
    return true;
}

}  // namespace

// Rebuilds every GPU mesh when sceneCurrent finds a change; slots stay index-aligned with the
// model's meshes, so an empty or failed upload leaves an empty mesh in its slot rather than
// shifting later ones.
void syncScene(RetroRenderer& renderer, const Document& document) {
    if (sceneCurrent(renderer, document)) return;
    for (GpuMesh::Mesh& mesh : renderer.meshes) GpuMesh::unload(mesh);
    renderer.meshes.clear();
    renderer.sceneArrays.clear();
    renderer.sceneModel = document.model;
    if (!document.model) return;
    // Uploaded as dynamic only when a playable rig exists, so uploadPose can later rewrite
    // positions.
    const bool posed = ClipPlayback::playableRig(document) != nullptr;
    for (const Models::Mesh& mesh : document.model->meshes) {
        renderer.sceneArrays.push_back(arraysOf(mesh));
        GpuMesh::Arrays arrays;
        // A negative vertex count is treated as zero, which leaves that slot empty.
        const size_t n = size_t(std::max(0, mesh.vertexCount));
        arrays.vertexCount = mesh.vertexCount;
        arrays.dynamic = posed;
        // A posed mesh keeps its pose when the scene is made again.
        if (mesh.animPositions.size() >= n * 3) arrays.positions = mesh.animPositions.data();
        else if (mesh.positions.size() >= n * 3) arrays.positions = mesh.positions.data();
        // Each attribute is passed only if its array covers every vertex: 100 vertices need 200
        // texcoord floats and 400 colour values.
        if (mesh.texcoords.size() >= n * 2) arrays.texcoords = mesh.texcoords.data();
        if (mesh.colors.size() >= n * 4) arrays.colors = mesh.colors.data();
        if (mesh.animNormals.size() >= n * 3) arrays.normals = mesh.animNormals.data();
        else if (mesh.normals.size() >= n * 3) arrays.normals = mesh.normals.data();
        if (!mesh.indices.empty()) {
            arrays.indices = mesh.indices.data();
            // Capped at three indices per triangle and at the indices held: 10 triangles with 36
            // indices draw 30.
            arrays.indexCount = int(std::min(mesh.indices.size(), size_t(std::max(0, mesh.triangleCount)) * 3));
        }
        GpuMesh::Mesh uploaded;
        if (n == 0 || !GpuMesh::upload(arrays, uploaded)) uploaded = GpuMesh::Mesh{};
        renderer.meshes.push_back(uploaded);
    }
}

// Runs only for a rigged model whose scene is already on the GPU; it skips empty slots and meshes
// the rig cannot pose, and sends normals only when the animated normals cover every vertex.
void uploadPose(RetroRenderer& renderer, const Document& document) {
    const ModelAnim::Rig* rig = ClipPlayback::playableRig(document);
    if (!rig || renderer.sceneModel != document.model) return;
    for (size_t i = 0; i < renderer.meshes.size() && i < document.model->meshes.size(); ++i) {
        const Models::Mesh& mesh = document.model->meshes[i];
        if (!renderer.meshes[i].vertexArray || !ClipPlayback::meshPosable(*rig, mesh, i)) continue;
        const size_t floats = size_t(mesh.vertexCount) * 3;
        GpuMesh::updatePositions(renderer.meshes[i], mesh.animPositions.data(),
                                 mesh.animNormals.size() >= floats ? mesh.animNormals.data() : nullptr);
    }
}

// Turns preview settings into shader uniforms; features that are switched off keep the Look
// defaults.
RetroShader::Look lookFor(const RetroPreviewSettings& s, int targetWidth, int targetHeight, int viewWidth,
                          int viewHeight, float framingDistance, bool gltf) {
    RetroShader::Look look;
    if (s.vertexSnap) {
        // Vertices snap to the low-res target's own size when rendering low-res, otherwise to the
        // size retroRenderSize derives from the view.
        const ModelViewRules::Size snap = s.lowResFramebuffer ? ModelViewRules::Size{targetWidth, targetHeight}
                                                              : ModelViewRules::retroRenderSize(s, viewWidth, viewHeight);
        look.snapGrid[0] = float(snap.width);
        look.snapGrid[1] = float(snap.height);
    }
    look.affine = s.affineWarp ? s.affineAmount : 0.0f;
    // glTF files get a tint gamma of 1/2.2, about 0.455; other files keep 1.
    look.tintGamma = gltf ? 1.0f / 2.2f : 1.0f;
    look.lightMode = float(int(s.light));
    look.lightDirection = ModelViewRules::orbitDirection(s.lightAzimuth, s.lightElevation);
    look.ambient = s.ambient;
    look.fogColor = s.fogColor;
    if (s.fog) {
        // Fog distances scale with the framing distance: framing 4, start 0.5 and end 2 give fog
        // from 2 to 8.
        look.fogRange[0] = framingDistance * s.fogStart;
        look.fogRange[1] = framingDistance * s.fogEnd;
    }
    look.color15 = s.color15Bit ? 1.0f : 0.0f;
    return look;
}

// Draws one picture into the target: camera matrices, clear, model, optional wireframe and grid,
// then the samplers and program are unbound.
void render(RetroRenderer& renderer, const Document& document, const RetroPreviewSettings& retroPreview,
            const AppServices& services, const RenderTarget::Target& target, const Frame& frame) {
    const ModelViewRules::CameraPose& camera = frame.camera;
    const float dx = camera.position.x - camera.target.x, dy = camera.position.y - camera.target.y,
                dz = camera.position.z - camera.target.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Near is 2% of the camera's distance to its target, never below 1e-6; far is eight times
    // framing plus camera distance, at least 100 times near. With d = 10 and framing 5: near 0.2,
    // far 120.
    const float nearPlane = std::max(0.02f * d, 0.000001f);
    const float farPlane = std::max(8.0f * (frame.framingDistance + d), 100.0f * nearPlane);
    // Sizes are clamped to 1, so a zero-sized target cannot divide by zero.
    const float aspect = float(std::max(1, target.width)) / float(std::max(1, target.height));
    const Mat4::Matrix projection = camera.ortho ? Mat4::orthographic(camera.fovy, aspect, nearPlane, farPlane)
                                                 : Mat4::perspective(camera.fovy, aspect, nearPlane, farPlane);
    const Mat4::Matrix view = Mat4::lookAt(camera.position, camera.target, camera.up);

    RenderTarget::begin(target, frame.clear.r / 255.0f, frame.clear.g / 255.0f, frame.clear.b / 255.0f,
                        frame.clear.a / 255.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Culling is off so both sides of every face draw; blending uses straight alpha.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without the console look the plain program draws everything: its look
    // uniforms are missing, so setting them does nothing.
    const RetroShader::Program& program = renderer.shaderBuilt ? renderer.program : renderer.plainProgram;
    // With neither program built, only the clear happens.
    if (program.id != 0) {
        RetroShader::use(program);
        // Checked every render, so a new or changed model is uploaded before it is drawn.
        syncScene(renderer, document);
        const Models::Model* model = document.model.get();
        if (model) {
            // The glTF gamma applies only with the console shader; the plain program is given
            // default Look values.
            const bool gltf = renderer.shaderBuilt && isGltfPath(document.filePath);
            const RetroShader::Look look = renderer.shaderBuilt
                                               ? lookFor(retroPreview, target.width, target.height,
                                                         frame.viewWidth, frame.viewHeight, frame.framingDistance, gltf)
                                               : RetroShader::Look{};
            RetroShader::setLook(program, look);
            RetroShader::setMatrices(program, projection, view, modelMatrix(*model));
            for (size_t i = 0; i < renderer.meshes.size() && i < model->meshes.size(); ++i) {
                // No material entry, or an out-of-range one, gives -1: no record, so white
                // textures, white diffuse and repeating wraps.
                const int material = i < model->meshMaterial.size() ? model->meshMaterial[i] : -1;
                const Models::Material* record = material >= 0 && size_t(material) < model->materials.size()
                                                     ? &model->materials[size_t(material)]
                                                     : nullptr;
                // Document textures come first; the material's own map is the fallback, as a
                // processed result id only.
                unsigned albedo = mapTexture(document, services, material, MapSlot::Albedo);
                if (!albedo && record && Models::mapHasTexture(record->maps[MapSlot::Albedo]))
                    albedo = GpuTextures::resultId(services.gpuTextures, record->maps[MapSlot::Albedo].texture);
                unsigned normal = mapTexture(document, services, material, MapSlot::Normal);
                if (!normal && record && Models::mapHasTexture(record->maps[MapSlot::Normal]))
                    normal = GpuTextures::resultId(services.gpuTextures, record->maps[MapSlot::Normal].texture);
                // Albedo uses unit 0 and normal unit 2; a missing map binds the white texture
                // there.
                RetroShader::bindTexture(0, albedo ? albedo : renderer.whiteTexture);
                RetroShader::bindTexture(2, normal ? normal : renderer.whiteTexture);
                bindWrap(renderer, 0, record ? &record->maps[MapSlot::Albedo] : nullptr);
                bindWrap(renderer, 2, record ? &record->maps[MapSlot::Normal] : nullptr);
                RetroShader::setHasNormalMap(program, normal != 0);
                RetroShader::setDiffuse(program, record ? colorOf(record->maps[MapSlot::Albedo].color)
                                                        : std::array<float, 4>{1, 1, 1, 1});
                GpuMesh::draw(renderer.meshes[i], false);
            }
            if (retroPreview.wireframeOverlay) {
                // Snapped and fogged like the surfaces, but unlit and not dithered.
                RetroShader::Look wire = look;
                // Starts from the surface look so snap grid, affine warp and fog still match the
                // surfaces beneath.
                wire.lightMode = 0.0f;
                wire.color15 = 0.0f;
                wire.tintGamma = 1.0f;
                RetroShader::setLook(program, wire);
                RetroShader::bindTexture(0, renderer.whiteTexture);
                RetroShader::setHasNormalMap(program, false);
                RetroShader::setDiffuse(program, {1, 1, 1, 1});
                // The model matrix set above still applies, so the lines sit on the surfaces.
                prepareWireframe(renderer.wire, *model);
                GpuMesh::draw(renderer.wire.mesh, true);
            }
        }
        if (frame.showGrid) {
            // The grid is drawn plain: none of the console look.
            RetroShader::setLook(program, RetroShader::Look{});
            // Identity model matrix: the grid stays centred on the world origin whatever the
            // model's transform.
            RetroShader::setMatrices(program, projection, view, Mat4::identity());
            RetroShader::bindTexture(0, renderer.whiteTexture);
            RetroShader::setHasNormalMap(program, false);
            RetroShader::setDiffuse(program, {1, 1, 1, 1});
            prepareGrid(renderer, frame.framingDistance, frame.lightBackground);
            GpuMesh::draw(renderer.grid.mesh, true);
        }
        // The user interface draws the same textures with their own parameters.
        GpuTexture::bindSampler(0, 0);
        GpuTexture::bindSampler(2, 0);
        glUseProgram(0);
    }
    // Depth testing is switched off again for whatever draws next, whether or not a program drew.
    glDisable(GL_DEPTH_TEST);
    RenderTarget::end();
}

// An FNV-1a style hash over all 11 map slots of each material, mixing the texture id, its
// processed GPU id and the packed colour, so a new processing result or colour changes it; no
// model or no materials gives 0.
uint32_t stateHash(const Document& document, const AppServices& services) {
    if (!document.model || document.model->materials.empty()) return 0;
    uint32_t hash = 0x811C9DC5u;
    for (const Models::Material& material : document.model->materials) {
        for (size_t k = 0; k < 11; ++k) {
            const Models::MaterialMap& map = material.maps[k];
            hash = (hash ^ map.texture) * 16777619u;
            hash = (hash ^ GpuTextures::resultId(services.gpuTextures, map.texture)) * 16777619u;
            // Red in the low byte up to alpha in the high byte.
            const uint32_t color = uint32_t(map.color.r) | uint32_t(map.color.g) << 8 | uint32_t(map.color.b) << 16 |
                                   uint32_t(map.color.a) << 24;
            hash = (hash ^ color) * 16777619u;
        }
    }
    return hash;
}

// Renders into its own target, turning the azimuth by 360/n degrees per frame while elevation,
// distance and centre stay: 8 frames step 45 degrees from the current azimuth. An empty readback
// stops early with the frames read so far; no model or no target gives none.
std::vector<std::vector<uint8_t>> renderTurntableFrames(RetroRenderer& renderer, const Document& document,
                                                        const RetroPreviewSettings& retroPreview,
                                                        const AppServices& services, const ModelViewRules::Orbit& orbit,
                                                        const TurntablePictures& pictures) {
    std::vector<std::vector<uint8_t>> frames;
    if (!document.model) return frames;
    RenderTarget::Target target;
    if (!RenderTarget::create(pictures.width, pictures.height, target)) return frames;
    Frame frame;
    // Transparent pictures clear to fully transparent black instead of the preview background.
    frame.clear = pictures.transparent ? ModelViewRules::Rgba{0, 0, 0, 0}
                                       : ModelViewRules::clearColor(retroPreview, pictures.lightBackground);
    frame.showGrid = pictures.includeGrid;
    frame.lightBackground = pictures.lightBackground;
    frame.framingDistance = orbit.framingDistance;
    frame.viewWidth = pictures.width;
    frame.viewHeight = pictures.height;
    // n is at least 1 for the division; a frame count of 0 or less makes no frames.
    const int n = std::max(1, pictures.frameCount);
    for (int i = 0; i < pictures.frameCount; ++i) {
        frame.camera = ModelViewRules::orbitCamera(orbit, orbit.azimuth + float(i) * 360.0f / float(n),
                                                   orbit.elevation, orbit.distance, orbit.centre);
        render(renderer, document, retroPreview, services, target, frame);
        std::vector<uint8_t> pixels = RenderTarget::readPixels(target);
        if (pixels.empty()) break;
        frames.push_back(std::move(pixels));
    }
    // The target is freed on every path once created, including after an early stop.
    RenderTarget::unload(target);
    return frames;
}

}  // namespace RetroPreviewRenderer
