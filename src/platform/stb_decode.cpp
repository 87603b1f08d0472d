#include "platform/stb_decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gif_frames.h"
#include "platform/image_limits.h"
#include "platform/little_endian.h"
#include "platform/pixel_memory.h"
#include "platform/tga_decode.h"

// The program's one build of stb_image: true-colour and grey TGA, GIF still
// images and the GIF frame stepper use it, with the header bound of
// ImageLimits. PNG, JPEG, BMP and colour-mapped TGA have decoders of their
// own.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_MALLOC(size) PixelMemory::allocatePixels(size)
#define STBI_REALLOC(pixels, size) std::realloc(pixels, size)
#define STBI_FREE(pixels) PixelMemory::releasePixels(pixels)
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS ImageLimits::maxSide
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace StbDecode {

namespace {

using LittleEndian::read16;

// Whether a true-colour or grey TGA holds every byte stb_image's reader
// takes from it: past the end that reader reads zeros, so a cut file would
// come out whole with its missing part black. Its order: the ID field, then
// the pixels, plain or in run-length packets that may run across rows.
// Colour-mapped files have a reader of their own (tga_decode.h).
bool tgaIsWhole(const uint8_t* bytes, size_t size) {
    if (size < TgaDecode::headerBytes) return false;
    uint64_t at = TgaDecode::headerBytes + uint64_t(bytes[0]);
    const uint64_t pixelBytes = (bytes[16] + 7u) / 8;
    const uint64_t pixels = uint64_t(read16(bytes + 12)) * read16(bytes + 14);
    if (bytes[2] < 8) return at + pixels * pixelBytes <= size;
    for (uint64_t done = 0; done < pixels;) {
        if (at >= size) return false;
        const uint8_t packet = bytes[at++];
        const uint64_t count = std::min<uint64_t>(1 + (packet & 127u), pixels - done);
        at += (packet & 0x80) ? pixelBytes : count * pixelBytes;
        done += count;
    }
    return at <= size;
}

bool isGif(const uint8_t* bytes, size_t size) { return size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0; }

}  // namespace

DecodedPixels decode(const uint8_t* bytes, size_t size) {
    DecodedPixels out;
    if (!bytes || size == 0 || size > size_t(INT32_MAX)) {
        out.failure = DecodeFailure::NotAnImage;
        return out;
    }
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) {
        out.failure = DecodeFailure::Damaged;
        return out;
    }
    if (!ImageLimits::fits(w, h)) {
        out.failure = w < 1 || h < 1 ? DecodeFailure::Damaged : DecodeFailure::TooLarge;
        return out;
    }
    if (!isGif(bytes, size) && !tgaIsWhole(bytes, size)) {
        out.failure = DecodeFailure::Damaged;
        return out;
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 0);
    if (!pixels) {
        // stb_image keeps its reason in a thread-local string; a header that
        // read fine and a pixel buffer of its size that cannot be had now
        // say memory ran out.
        void* probe = PixelMemory::allocatePixels(size_t(w) * size_t(h) * size_t(std::max(channels, 1)));
        out.failure = probe ? DecodeFailure::Damaged : DecodeFailure::OutOfMemory;
        PixelMemory::releasePixels(probe);
        return out;
    }
    out.pixels = pixels;
    out.width = w;
    out.height = h;
    out.channels = channels;
    if (!isGif(bytes, size) && TgaDecode::storedRightToLeft(bytes, size)) TgaDecode::mirrorRows(out);
    return out;
}

}  // namespace StbDecode

struct GifFrameStepper::State {
    stbi__context stream;
    stbi__gif gif;

    ~State() {
        STBI_FREE(gif.out);
        STBI_FREE(gif.background);
        STBI_FREE(gif.history);
    }
};

GifFrameStepper::GifFrameStepper(const uint8_t* bytes, size_t size) : state_(std::make_unique<State>()) {
    stbi__start_mem(&state_->stream, bytes, int(size));
    std::memset(&state_->gif, 0, sizeof state_->gif);
}

GifFrameStepper::~GifFrameStepper() = default;

const uint8_t* GifFrameStepper::next() {
    int components = 0;
    // The saved canvas also serves as the image two frames back, which
    // disposal 3 restores.
    stbi_uc* canvas = stbi__gif_load_next(&state_->stream, &state_->gif, &components, 4, state_->gif.background);
    // The decoder returns its stream to say the file ended.
    if (canvas == reinterpret_cast<stbi_uc*>(&state_->stream)) return nullptr;
    return canvas;
}

int GifFrameStepper::width() const { return state_->gif.w; }
int GifFrameStepper::height() const { return state_->gif.h; }
int GifFrameStepper::delayMs() const { return state_->gif.delay; }
int GifFrameStepper::disposal() const { return (state_->gif.eflags & 0x1C) >> 2; }

void GifFrameStepper::clearSavedCanvas() {
    const stbi__gif& gif = state_->gif;
    if (gif.background) std::memset(gif.background, 0, size_t(gif.w) * size_t(gif.h) * 4);
}
