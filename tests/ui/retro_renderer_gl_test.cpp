// The retro shader on a real GL context (the test display; see window_run.h),
// read back from a render target and checked against the CPU formulas.
#include "app/state/app_state.h"
#include "ui/retro_preview_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "app/view/model_view_rules.h"
#include "gpu/gpu_mesh.h"
#include "gpu/gpu_texture.h"
#include "gpu/render_target.h"
#include "gpu/retro_shader.h"
#include "support/test_images.h"
#include "support/window_frame.h"
#include "support/window_run.h"
#include "models/model.h"

namespace {

// The base supplies the GL context; the tests need nothing more.
class RetroRendererGlTest : public TestSupport::GlContextTest {};

// A flat grey square over the whole target, drawn with `look`.
std::vector<uint8_t> drawFlatGrey(uint8_t grey, const RetroShader::Look& look, int size) {
    // Each call makes and frees its own program, target, texture and mesh; failures use EXPECT
    // because ASSERT cannot return from a function that returns a value.
    RetroShader::Program program = RetroShader::build();
    EXPECT_NE(program.id, 0u);
    RenderTarget::Target target;
    EXPECT_TRUE(RenderTarget::create(size, size, target));
    Texture2D texture;
    // A 1 x 1 texture, so every texture coordinate reads the same grey.
    EXPECT_TRUE(GpuTexture::create(TestImages::solid(1, 1, Color{grey, grey, grey, 255}).image, texture));
    // Two triangles spanning clip space -1..1 at z 0; with the identity matrices below they cover
    // every pixel of the target.
    const float positions[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    GpuMesh::Arrays arrays;
    arrays.positions = positions;
    arrays.vertexCount = 6;
    GpuMesh::Mesh mesh;
    EXPECT_TRUE(GpuMesh::upload(arrays, mesh));

    RenderTarget::begin(target, 0, 0, 0, 1);
    RetroShader::use(program);
    RetroShader::setLook(program, look);
    RetroShader::setMatrices(program, Mat4::identity(), Mat4::identity(), Mat4::identity());
    RetroShader::setDiffuse(program, {1, 1, 1, 1});
    RetroShader::setHasNormalMap(program, false);
    RetroShader::bindTexture(0, texture.id);
    GpuMesh::draw(mesh, false);
    RenderTarget::end();
    // Read before the target is unloaded; four bytes per pixel.
    std::vector<uint8_t> pixels = RenderTarget::readPixels(target);

    GpuMesh::unload(mesh);
    GpuTexture::unload(texture);
    RenderTarget::unload(target);
    RetroShader::release(program);
    return pixels;
}

// For five greys from 0 to 255, every pixel of an 8 x 8 square must match the CPU dither level for
// its window position, within 1.
TEST_F(RetroRendererGlTest, Color15DitherMatchesTheCpuReference) {
    RetroShader::Look look;
    look.color15 = 1.0f;
    const int size = 8;
    for (const uint8_t grey : {uint8_t(0), uint8_t(37), uint8_t(128), uint8_t(200), uint8_t(255)}) {
        SCOPED_TRACE(int(grey));
        const std::vector<uint8_t> pixels = drawFlatGrey(grey, look, size);
        ASSERT_EQ(pixels.size(), size_t(size * size * 4));
        int mismatches = 0;
        for (int row = 0; row < size; ++row) {
            const int windowY = size - 1 - row;  // rows come back from the top
            for (int x = 0; x < size; ++x) {
                const int level = ModelViewRules::color15Level(grey, x, windowY);
                // Spreads the 0..31 level over 0..255 with rounding: level 16 gives 16 / 31 * 255
                // = 131.6, plus 0.5, so 132.
                const int expected = int(float(level) / 31.0f * 255.0f + 0.5f);
                // Only the red byte is compared; the input is grey.
                const int got = pixels[size_t(row * size + x) * 4];
                if (std::abs(got - expected) > 1) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// A default Look must leave grey 128 unchanged, within 1, in every pixel's red byte.
TEST_F(RetroRendererGlTest, WithoutTheLookGreyPassesThrough) {
    const std::vector<uint8_t> pixels = drawFlatGrey(128, RetroShader::Look{}, 4);
    ASSERT_FALSE(pixels.empty());
    for (size_t i = 0; i < pixels.size(); i += 4) EXPECT_NEAR(pixels[i], 128, 1);
}

// With no model loaded the turntable yields no frames, and a single frame still fills the target
// with the preview's clear colour, checked through the first pixel's red byte.
TEST_F(RetroRendererGlTest, TurntableWithoutModelIsEmptyAndNoModelFrameShowsTheClearColour) {
    RetroRenderer renderer;
    RetroPreviewRenderer::loadShader(renderer);
    ASSERT_TRUE(renderer.shaderBuilt);
    AppState state;
    ModelViewRules::Orbit orbit;
    EXPECT_TRUE(RetroPreviewRenderer::renderTurntableFrames(renderer, state.document, state.retroPreview,
                                                            state.services, orbit, {16, 16, 4, false, true, false})
                    .empty());

    RenderTarget::Target target;
    ASSERT_TRUE(RenderTarget::create(16, 16, target));
    RetroPreviewRenderer::Frame frame;
    frame.clear = ModelViewRules::clearColor(state.retroPreview, false);
    frame.showGrid = false;
    frame.camera = ModelViewRules::orbitCamera(orbit, 45, 30, 5, Vec3{});
    RetroPreviewRenderer::render(renderer, state.document, state.retroPreview, state.services, target, frame);
    const std::vector<uint8_t> pixels = RenderTarget::readPixels(target);
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    EXPECT_EQ(pixels[0], 0x26);
    RenderTarget::unload(target);
    RetroPreviewRenderer::release(renderer);
}

// A 2 x 2 quad facing +z with one material whose base colour is a red
// texture, seen straight on so it fills the picture.
TEST_F(RetroRendererGlTest, WhenTheLookFailsToBuildTheModelStillShowsItsTexture) {
    RetroRenderer renderer;
    // A fragment source that cannot compile: the look program fails while plainProgram is still
    // built, and the render below must still show the texture.
    RetroPreviewRenderer::loadShaderFrom(renderer, RetroShader::vertexSource(), "#version 330 core\nnot a shader");
    EXPECT_FALSE(renderer.shaderBuilt);
    ASSERT_NE(renderer.plainProgram.id, 0u);

    AppState state;
    auto model = std::make_shared<Models::Model>();
    Models::Mesh mesh;
    mesh.vertexCount = 6;
    mesh.triangleCount = 2;
    // The same two triangles as drawFlatGrey, with texture coordinates running 0..1 across the
    // quad.
    mesh.positions.assign({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0});
    mesh.texcoords.assign({0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1});
    model->meshes.push_back(std::move(mesh));
    model->materials.push_back(Models::defaultMaterial());
    model->meshMaterial = {0};
    state.document.model = model;
    state.document.modelLoaded = true;
    // The entry's material index and albedo slot tie it to material 0's base colour map, so its
    // result texture, the red one, is what the quad shows.
    auto entry = std::make_unique<TextureEntry>();
    entry->materialIndex = 0;
    entry->mapType = MapSlot::Albedo;
    const Color red{200, 40, 40, 255};
    ASSERT_TRUE(GpuTexture::create(TestImages::solid(2, 2, red).image,
                                   GpuTextures::pairOf(state.services.gpuTextures, entry->id).result));
    state.document.textures.push_back(std::move(entry));

    RenderTarget::Target target;
    ASSERT_TRUE(RenderTarget::create(16, 16, target));
    ModelViewRules::Orbit orbit;
    RetroPreviewRenderer::Frame frame;
    frame.clear = ModelViewRules::clearColor(state.retroPreview, false);
    frame.showGrid = true;
    frame.camera = ModelViewRules::orbitCamera(orbit, 90, 0, 2, Vec3{});
    RetroPreviewRenderer::render(renderer, state.document, state.retroPreview, state.services, target, frame);
    const std::vector<uint8_t> pixels = RenderTarget::readPixels(target);
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    // Off the middle row, where the grid is seen edge-on.
    const size_t inside = (3 * 16 + 8) * 4;
    // Exact values are expected: the red texel reaches the target unchanged.
    EXPECT_EQ(pixels[inside], red.r);
    EXPECT_EQ(pixels[inside + 1], red.g);
    EXPECT_EQ(pixels[inside + 2], red.b);

    GpuTexture::unload(GpuTextures::pairOf(state.services.gpuTextures, state.document.textures[0]->id).result);
    RenderTarget::unload(target);
    RetroPreviewRenderer::release(renderer);
    // After release the plain program's id must be zero.
    EXPECT_EQ(renderer.plainProgram.id, 0u);
}

// A quad that fills the picture, its UVs running 0..2 both ways, drawn with
// a 2 x 2 texture (red, blue / green, white) standing as its material's
// processed texture, while the map itself holds another texture: the map's
// wraps decide how the texture repeats, whichever texture is shown.
TEST_F(RetroRendererGlTest, TheMapsWrapModesHoldForTheProcessedTexture) {
    using W = TextureWrap;
    struct Case {
        W s, t;
        // Texel column (row) met at u (v) = 0.25, 0.75, 1.25, 1.75.
        std::array<int, 4> columns, rows;
    };
    // Worked through for u: Repeat takes 1.25 to 0.25, column 0; MirroredRepeat takes 1.25 to
    // 0.75, column 1, and 1.75 to 0.25, column 0; ClampToEdge holds both at the edge, column 1.
    const Case cases[] = {
        {W::Repeat, W::Repeat, {0, 1, 0, 1}, {0, 1, 0, 1}},
        {W::MirroredRepeat, W::ClampToEdge, {0, 1, 1, 0}, {0, 1, 1, 1}},
        {W::ClampToEdge, W::MirroredRepeat, {0, 1, 1, 1}, {0, 1, 1, 0}},
    };
    RetroRenderer renderer;
    RetroPreviewRenderer::loadShader(renderer);
    ASSERT_TRUE(renderer.shaderBuilt);
    // texels[row][column]: red and blue on row 0, green and white on row 1, far enough apart for
    // the nearest-colour match below.
    const Color texels[2][2] = {{{230, 20, 20, 255}, {20, 20, 230, 255}}, {{20, 230, 20, 255}, {250, 250, 250, 255}}};
    Texture2D processed, source;
    ASSERT_TRUE(GpuTexture::create(
        TestImages::fromPixels(2, 2, {texels[0][0], texels[0][1], texels[1][0], texels[1][1]}).image, processed));
    // The source is mid grey, over 300 from every texel by the distance below, so a quarter drawn
    // from it fails the limit of 30.
    ASSERT_TRUE(GpuTexture::create(TestImages::solid(2, 2, Color{128, 128, 128, 255}).image, source));
    RenderTarget::Target target;
    ASSERT_TRUE(RenderTarget::create(32, 32, target));

    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.s) * 3 + int(c.t));
        AppState state;
        auto model = std::make_shared<Models::Model>();
        Models::Mesh mesh;
        mesh.vertexCount = 6;
        mesh.triangleCount = 2;
        mesh.positions.assign({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0});
        mesh.texcoords.assign({0, 0, 2, 0, 2, 2, 0, 0, 2, 2, 0, 2});
        model->meshes.push_back(std::move(mesh));
        model->materials.push_back(Models::defaultMaterial());
        Models::MaterialMap& map = model->materials[0].maps[MapSlot::Albedo];
        const TextureId mapTexture = TextureRecords::newTextureId();
        // The map holds its own texture id whose result is the grey source; the wrap modes sit on
        // the map.
        GpuTextures::pairOf(state.services.gpuTextures, mapTexture).result = source;
        map.texture = mapTexture;
        map.wrapS = c.s;
        map.wrapT = c.t;
        model->meshMaterial = {0};
        state.document.model = model;
        state.document.modelLoaded = true;
        auto entry = std::make_unique<TextureEntry>();
        entry->materialIndex = 0;
        entry->mapType = MapSlot::Albedo;
        // The entry's pair is {source, processed}, so processed is the result drawn for the albedo
        // map.
        GpuTextures::pairOf(state.services.gpuTextures, entry->id) = GpuTexturePair{source, processed};
        state.document.textures.push_back(std::move(entry));

        RetroPreviewRenderer::Frame frame;
        frame.clear = ModelViewRules::clearColor(state.retroPreview, false);
        frame.showGrid = false;
        frame.camera.position = Vec3{0, 0, 3};
        // An orthographic camera at z 3, on the side the quad faces.
        frame.camera.ortho = true;
        frame.camera.fovy = 2.0f;  // the quad's height: it fills the picture
        RetroPreviewRenderer::render(renderer, state.document, state.retroPreview, state.services, target, frame);
        const std::vector<uint8_t> pixels = RenderTarget::readPixels(target);
        ASSERT_EQ(pixels.size(), 32u * 32u * 4u);

        // Each quarter's texel; the picture may come back mirrored, so a
        // sequence read either way round counts.
        int column[4][4], row[4][4];
        for (int qy = 0; qy < 4; ++qy) {
            for (int qx = 0; qx < 4; ++qx) {
                // The centre of quarter (qx, qy) of the 32 x 32 picture, at pixel (qx*8+4,
                // qy*8+4); with UVs 0..2 across, the centres fall at 0.25, 0.75, 1.25 and 1.75.
                const uint8_t* p = &pixels[size_t((qy * 8 + 4) * 32 + qx * 8 + 4) * 4];
                int best = -1, bestDistance = 1 << 30;
                for (int k = 0; k < 4; ++k) {
                    const Color& t = texels[k / 2][k % 2];
                    const int d = std::abs(p[0] - t.r) + std::abs(p[1] - t.g) + std::abs(p[2] - t.b);
                    // Nearest texel by the sum of absolute differences over red, green and blue.
                    if (d < bestDistance) best = k, bestDistance = d;
                }
                EXPECT_LT(bestDistance, 30) << qx << "," << qy;
                // column is filled along each row of quarters and row down each column of
                // quarters, so column[q] and row[q] each read as a four-entry sequence like
                // Case's.
                column[qy][qx] = best % 2;
                row[qx][qy] = best / 2;
            }
        }
        auto either = [](const int (&got)[4], const std::array<int, 4>& want) {
            // For Repeat, {0, 1, 0, 1} read backwards is {1, 0, 1, 0}, also accepted.
            return std::equal(want.begin(), want.end(), got) || std::equal(want.rbegin(), want.rend(), got);
        };
        for (int q = 0; q < 4; ++q) {
            EXPECT_TRUE(either(column[q], c.columns)) << "row of quarters " << q;
            EXPECT_TRUE(either(row[q], c.rows)) << "column of quarters " << q;
        }
    }
    // The renderer, target and both textures served every case and are freed once here.
    RenderTarget::unload(target);
    GpuTexture::unload(processed);
    GpuTexture::unload(source);
    RetroPreviewRenderer::release(renderer);
}

}  // namespace
