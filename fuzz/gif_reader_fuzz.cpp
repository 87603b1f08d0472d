// GIF files from untrusted bytes, through the block scan and the frame-by-
// frame decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "anim/gif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const GifHeaderInfo info = scanGifHeader(data, size);
    if (info.frameCount < 0 || (info.valid && (info.width < 1 || info.height < 1))) __builtin_trap();
    // Large frame totals are read too, so the memory they take is exercised
    // (scripts/run-fuzz.sh caps the run at 2 GB): up to 32 Mi pixels of
    // frames (128 MB), which the sanitized build decodes in a few seconds,
    // within the run's 10 s per input. The seed of 240 dots on a 362 x 362
    // canvas starts near it. Totals up to the reader's 1 GiB limit are left
    // to the tests, which time nothing.
    if (uint64_t(info.width) * uint64_t(info.height) * uint64_t(info.frameCount) > (uint64_t(1) << 25)) return 0;

    std::atomic<float> progress{0.0f};
    const GifLoadResult result = readGifFrames(data, size, nullptr, &progress);
    if (!result.source) {
        if (result.error.empty()) __builtin_trap();
        return 0;
    }
    const AnimationSource& source = *result.source;
    if (source.frames.empty() || source.frames.size() > size_t(info.frameCount)) __builtin_trap();
    if (source.width != info.width || source.height != info.height) __builtin_trap();
    // Every frame is a readable view of the one shared block: touching its
    // first and last bytes lets the address checker see any overrun.
    for (const AnimationFrame& frame : source.frames) {
        if (frame.buffer != source.frames[0].buffer || frame.image.width != source.width) __builtin_trap();
        const auto* pixels = static_cast<const volatile uint8_t*>(frame.image.data);
        const size_t bytes = size_t(frame.image.width) * size_t(frame.image.height) * 4;
        (void)pixels[0];
        (void)pixels[bytes - 1];
    }
    return 0;
}
