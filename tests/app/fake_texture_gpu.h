// A TextureGpu without a graphics context: ids are counted out, the live ones
// are remembered, and uploads can be made to fail, so tests see every texture
// made and freed.
#pragma once

#include <memory>
#include <set>

#include "app/state/texture_gpu.h"

struct FakeTextureGpu {
    struct Books {
        unsigned nextId = 1;
        std::set<unsigned> live;
        int rowUploads = 0;
        bool refuse = false;  // allocate and upload fail
    };
    std::shared_ptr<Books> books = std::make_shared<Books>();

    TextureGpu gpu() const {
        TextureGpu gpu;
        auto b = books;
        gpu.allocate = [b](int width, int height, Texture2D& texture) {
            if (b->refuse) return false;
            texture = Texture2D{b->nextId++, width, height, 1, PixelFormat::Rgba8};
            b->live.insert(texture.id);
            return true;
        };
        gpu.uploadRows = [b](const Texture2D&, const Image&, int, int) { ++b->rowUploads; };
        gpu.upload = [b](const Image& image, Texture2D& texture) {
            if (b->refuse || !image.data) return false;
            if (texture.id != 0 && texture.width == image.width && texture.height == image.height) return true;
            if (texture.id != 0) b->live.erase(texture.id);
            texture = Texture2D{b->nextId++, image.width, image.height, 1, PixelFormat::Rgba8};
            b->live.insert(texture.id);
            return true;
        };
        gpu.unload = [b](Texture2D& texture) {
            if (texture.id != 0) b->live.erase(texture.id);
            texture = Texture2D{};
        };
        return gpu;
    }
    size_t liveCount() const { return books->live.size(); }
};
