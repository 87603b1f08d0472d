// The retro shader on a real GL context (the test display; see window_run.h),
// read back from a render target and checked against the CPU formulas.
#include "ui/retro_preview_renderer.h"

#include <gtest/gtest.h>

#include "app/model_view_rules.h"
#include "platform/gpu_mesh.h"
#include "platform/gpu_texture.h"
#include "platform/render_target.h"
#include "platform/retro_shader.h"
#include "platform/window.h"
#include "support/test_images.h"
#include "support/window_run.h"

namespace {

// One window for the whole program, left open: closing it unloads the GL
// driver before the leak check, which then blames the driver's caches.
bool contextReady() {
    static const bool ready = Window::open(64, 64, "retro renderer test");
    return ready;
}

class RetroRendererGlTest : public testing::Test {
protected:
    void SetUp() override {
        if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
        ASSERT_TRUE(contextReady());
    }
};

// A flat grey square over the whole target, drawn with `look`.
std::vector<uint8_t> drawFlatGrey(uint8_t grey, const RetroShader::Look& look, int size) {
    RetroShader::Program program = RetroShader::build();
    EXPECT_NE(program.id, 0u);
    RenderTarget::Target target;
    EXPECT_TRUE(RenderTarget::create(size, size, target));
    Texture2D texture;
    EXPECT_TRUE(GpuTexture::create(TestImages::solid(1, 1, Color{grey, grey, grey, 255}).image, texture));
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
    std::vector<uint8_t> pixels = RenderTarget::readPixels(target);

    GpuMesh::unload(mesh);
    GpuTexture::unload(texture);
    RenderTarget::unload(target);
    RetroShader::release(program);
    return pixels;
}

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
                const int expected = int(float(level) / 31.0f * 255.0f + 0.5f);
                const int got = pixels[size_t(row * size + x) * 4];
                if (std::abs(got - expected) > 1) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(RetroRendererGlTest, WithoutTheLookGreyPassesThrough) {
    const std::vector<uint8_t> pixels = drawFlatGrey(128, RetroShader::Look{}, 4);
    ASSERT_FALSE(pixels.empty());
    for (size_t i = 0; i < pixels.size(); i += 4) EXPECT_NEAR(pixels[i], 128, 1);
}

TEST_F(RetroRendererGlTest, TurntableWithoutModelIsEmptyAndNoModelFrameShowsTheClearColour) {
    RetroRenderer renderer;
    RetroPreviewRenderer::loadShader(renderer);
    ASSERT_TRUE(renderer.shaderBuilt);
    AppState state;
    ModelViewRules::Orbit orbit;
    EXPECT_TRUE(RetroPreviewRenderer::renderTurntableFrames(renderer, state, orbit, 16, 16, 4, false, true, false)
                    .empty());

    RenderTarget::Target target;
    ASSERT_TRUE(RenderTarget::create(16, 16, target));
    RetroPreviewRenderer::Frame frame;
    frame.clear = ModelViewRules::clearColor(state.retroPreview, false);
    frame.showGrid = false;
    frame.camera = ModelViewRules::orbitCamera(orbit, 45, 30, 5, Vec3{});
    RetroPreviewRenderer::render(renderer, state, target, frame);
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
    RetroPreviewRenderer::loadShaderFrom(renderer, RetroShader::vertexSource(), "#version 330 core\nnot a shader");
    EXPECT_FALSE(renderer.shaderBuilt);
    ASSERT_NE(renderer.plainProgram.id, 0u);

    AppState state;
    auto model = std::make_shared<Models::Model>();
    Models::Mesh mesh;
    mesh.vertexCount = 6;
    mesh.triangleCount = 2;
    mesh.positions.assign({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0});
    mesh.texcoords.assign({0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1});
    model->meshes.push_back(std::move(mesh));
    model->materials.push_back(Models::defaultMaterial());
    model->meshMaterial = {0};
    state.model = model;
    state.modelLoaded = true;
    auto entry = std::make_unique<TextureEntry>();
    entry->materialIndex = 0;
    entry->mapType = 0;
    const Color red{200, 40, 40, 255};
    ASSERT_TRUE(GpuTexture::create(TestImages::solid(2, 2, red).image, entry->resultTexture));
    state.textures.push_back(std::move(entry));

    RenderTarget::Target target;
    ASSERT_TRUE(RenderTarget::create(16, 16, target));
    ModelViewRules::Orbit orbit;
    RetroPreviewRenderer::Frame frame;
    frame.clear = ModelViewRules::clearColor(state.retroPreview, false);
    frame.showGrid = true;
    frame.camera = ModelViewRules::orbitCamera(orbit, 90, 0, 2, Vec3{});
    RetroPreviewRenderer::render(renderer, state, target, frame);
    const std::vector<uint8_t> pixels = RenderTarget::readPixels(target);
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    // Off the middle row, where the grid is seen edge-on.
    const size_t inside = (3 * 16 + 8) * 4;
    EXPECT_EQ(pixels[inside], red.r);
    EXPECT_EQ(pixels[inside + 1], red.g);
    EXPECT_EQ(pixels[inside + 2], red.b);

    GpuTexture::unload(state.textures[0]->resultTexture);
    RenderTarget::unload(target);
    RetroPreviewRenderer::release(renderer);
    EXPECT_EQ(renderer.plainProgram.id, 0u);
}

}  // namespace
