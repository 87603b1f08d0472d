// The GPU calls the document code makes, held as callables so that loading,
// committing and processing run in tests without a graphics context. The
// default set works on the window's OpenGL context (user-interface thread).
#pragma once

#include <functional>

#include "gpu/texture.h"
#include "platform/image.h"

struct TextureGpu {
    // Whole RGBA8 image into `texture`, reusing it when the size matches;
    // false (texture untouched) for an invalid image or a refusing context.
    std::function<bool(const Image& image, Texture2D& texture)> upload;
    // An RGBA8 texture of that size to be filled by uploadRows.
    std::function<bool(int width, int height, Texture2D& texture)> allocate;
    std::function<void(const Texture2D& texture, const Image& image, int firstRow, int rowCount)> uploadRows;
    // Deletes and zeroes; nothing for id 0.
    std::function<void(Texture2D& texture)> unload;

    // The calls on the current OpenGL context.
    static TextureGpu onContext();
};
