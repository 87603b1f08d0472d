/*
 * Holds the GL texture pairs by texture id. Only pairOf adds entries; the lookups leave the map
 * unchanged, and release unloads through the given TextureGpu before erasing.
 */
#include "app/state/gpu_texture_cache.h"

namespace GpuTextures {

// operator[] inserts an empty pair for an unknown id.
GpuTexturePair& pairOf(GpuTextureCache& cache, TextureId id) { return cache.pairs[id]; }

const GpuTexturePair* find(const GpuTextureCache& cache, TextureId id) {
    const auto found = cache.pairs.find(id);
    return found == cache.pairs.end() ? nullptr : &found->second;
}

unsigned sourceId(const GpuTextureCache& cache, TextureId id) {
    const GpuTexturePair* pair = find(cache, id);
    return pair ? pair->source.id : 0;
}

unsigned resultId(const GpuTextureCache& cache, TextureId id) {
    const GpuTexturePair* pair = find(cache, id);
    return pair ? pair->result.id : 0;
}

void release(GpuTextureCache& cache, TextureId id, const TextureGpu& gpu) {
    const auto found = cache.pairs.find(id);
    if (found == cache.pairs.end()) return;
    // Without an unload hook the entry is still erased, with no GPU call.
    if (gpu.unload) {
        gpu.unload(found->second.source);
        gpu.unload(found->second.result);
    }
    cache.pairs.erase(found);
}

}  // namespace GpuTextures
