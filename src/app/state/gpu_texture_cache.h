// The window's GPU copies of the document's images, by texture id. Document
// and model records name a texture by id (TextureEntry::id, a material map's
// texture) and hold no GL handles; the views and the 3D renderer look up here
// what to draw. User-interface thread only.
#pragma once

#include <unordered_map>

#include "app/state/texture_gpu.h"
#include "gpu/texture.h"
#include "platform/texture_ref.h"

// A texture entry's source and processed result. A plain map (shown on the
// model, never processed) has a result only.
struct GpuTexturePair {
    Texture2D source;
    Texture2D result;  // also what a material map naming the id shows
};

struct GpuTextureCache {
    std::unordered_map<TextureId, GpuTexturePair> pairs;
};

namespace GpuTextures {

// The pair of `id`, made empty when there is none yet.
GpuTexturePair& pairOf(GpuTextureCache& cache, TextureId id);
// Null when the cache holds nothing for `id`.
const GpuTexturePair* find(const GpuTextureCache& cache, TextureId id);
// GL texture ids; 0 when there is none.
unsigned sourceId(const GpuTextureCache& cache, TextureId id);
unsigned resultId(const GpuTextureCache& cache, TextureId id);
// Unloads both textures and forgets the id; nothing for an unknown id.
void release(GpuTextureCache& cache, TextureId id, const TextureGpu& gpu);

}  // namespace GpuTextures
