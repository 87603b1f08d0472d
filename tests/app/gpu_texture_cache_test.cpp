// The window's GPU textures kept by texture id, with a GPU that counts them.
#include "app/state/app_state.h"
#include "app/state/gpu_texture_cache.h"

#include <gtest/gtest.h>

#include "app/document/document_commit.h"
#include "fake_texture_gpu.h"
#include "support/test_images.h"

namespace {

// pairOf creates the entry for an id on first use. release must free both its source and result
// textures and forget the id. Releasing an id that is gone, or one never known, does nothing.
TEST(GpuTextureCache, ReleaseFreesBothTexturesOnceAndForgetsTheId) {
    FakeTextureGpu fake;
    const TextureGpu gpu = fake.gpu();
    GpuTextureCache cache;
    const TestImage image(4, 2);
    const TextureId id = TextureRecords::newTextureId();
    // upload fills the texture held in the returned pair, and the fake GPU counts each live
    // texture it made.
    ASSERT_TRUE(gpu.upload(image.image, GpuTextures::pairOf(cache, id).source));
    ASSERT_TRUE(gpu.upload(image.image, GpuTextures::pairOf(cache, id).result));
    EXPECT_NE(GpuTextures::sourceId(cache, id), 0u);
    // The source and the result are two separate GPU textures.
    EXPECT_NE(GpuTextures::resultId(cache, id), GpuTextures::sourceId(cache, id));
    EXPECT_EQ(fake.liveCount(), 2u);

    GpuTextures::release(cache, id, gpu);
    EXPECT_EQ(fake.liveCount(), 0u);
    EXPECT_EQ(GpuTextures::find(cache, id), nullptr);
    EXPECT_EQ(GpuTextures::sourceId(cache, id), 0u);
    EXPECT_EQ(GpuTextures::resultId(cache, id), 0u);
    GpuTextures::release(cache, id, gpu);  // already gone
    GpuTextures::release(cache, 0, gpu);   // never known
    // Neither extra release recreated an entry.
    EXPECT_TRUE(cache.pairs.empty());
}

TEST(GpuTextureCache, TextureIdsAreNewAndBelowTheReservedRange) {
    const TextureEntry a, b;
    const TextureId plain = TextureRecords::newTextureId();
    // Ids from default-constructed entries and from newTextureId are all nonzero and below
    // firstReservedTextureId, and no two of them are equal.
    for (const TextureId id : {a.id, b.id, plain}) {
        EXPECT_NE(id, 0u);
        EXPECT_LT(id, firstReservedTextureId);
    }
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(plain, a.id);
    EXPECT_NE(plain, b.id);
}

// A document loaded while another is open uploads into the same cache: taking
// the open one out frees its textures and its plain maps', not the new one's.
TEST(GpuTextureCache, UnloadingTheOpenDocumentLeavesALoadedOneAlone) {
    FakeTextureGpu fake;
    AppState state;
    state.services.gpu = fake.gpu();
    const TestImage image(2, 2);
    auto open = std::make_unique<TextureEntry>();
    GpuTexturePair& openGpu = GpuTextures::pairOf(state.services.gpuTextures, open->id);
    ASSERT_TRUE(state.services.gpu.upload(image.image, openGpu.source));
    ASSERT_TRUE(state.services.gpu.upload(image.image, openGpu.result));
    const TextureId openId = open->id;
    state.document.textures.push_back(std::move(open));
    // plain has only a result texture. It is listed in extraMapTextures so the unload frees it
    // too.
    const TextureId plain = TextureRecords::newTextureId();
    ASSERT_TRUE(state.services.gpu.upload(image.image, GpuTextures::pairOf(state.services.gpuTextures, plain).result));
    state.document.extraMapTextures.push_back(plain);
    // loading is not in the document; its upload stands for a document being loaded into the same
    // cache.
    const TextureEntry loading;
    ASSERT_TRUE(state.services.gpu.upload(image.image, GpuTextures::pairOf(state.services.gpuTextures, loading.id).source));
    ASSERT_EQ(fake.liveCount(), 4u);

    // Of the four live textures (open's two, plain's one and loading's one), the unload frees the
    // first three.
    unloadCurrentAsset(state);
    EXPECT_EQ(fake.liveCount(), 1u);
    EXPECT_EQ(GpuTextures::find(state.services.gpuTextures, openId), nullptr);
    EXPECT_EQ(GpuTextures::find(state.services.gpuTextures, plain), nullptr);
    EXPECT_NE(GpuTextures::sourceId(state.services.gpuTextures, loading.id), 0u);
    EXPECT_TRUE(state.document.extraMapTextures.empty());
}

}  // namespace
