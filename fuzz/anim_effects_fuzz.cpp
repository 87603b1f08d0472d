// Animation effects, ghost trails and the source helpers with arbitrary
// settings, including far out-of-range and non-finite numbers: no
// out-of-range access or undefined arithmetic, frames keep their size, and
// sheet grids never reach outside the sheet.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "anim/animation_effects.h"
#include "anim/frame_renderer.h"
#include "anim/natural_order.h"
#include "anim/playback.h"
#include "anim/sprite_sheet.h"
#include "platform/image.h"

namespace {

// Reads the input as an endless stream: indices wrap modulo size, so any number of values can be
// drawn from a short input.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // The size check keeps the modulo from dividing by zero; an empty input yields zeros.
    uint8_t next() { return size == 0 ? 0 : data[at++ % size]; }
    int32_t nextInt() {
        uint32_t v = 0;
        // Bytes are taken most significant first, so 01 02 03 04 gives 0x01020304.
        for (int k = 0; k < 4; ++k) v = v << 8 | next();
        return int32_t(v);
    }
    // Mostly ordinary values, sometimes any bit pattern (huge, NaN, infinite).
    float nextFloat() {
        const uint8_t kind = next();
        // Kind bytes 0..199 give small values, int8 over 16, from -8 to 7.9375 in steps of 1/16;
        // byte 0xF0 is -16, giving -1.0.
        if (kind < 200) return float(int8_t(next())) / 16.0f;
        // Kind bytes 200..255 take four bytes as raw float bits, which reach NaN, infinities and
        // huge values.
        uint32_t bits = uint32_t(nextInt());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    Reader in{data, size};
    // Frames stay 1 to 10 pixels a side, so each effect runs fast on many inputs.
    const int width = 1 + in.next() % 10;
    const int height = 1 + in.next() % 10;
    std::vector<Color> pixels(size_t(width) * size_t(height));
    // The braced list is read left to right: an odd fourth byte makes the pixel opaque, an even
    // one draws a further byte as its alpha.
    for (Color& c : pixels) c = Color{in.next(), in.next(), in.next(), uint8_t(in.next() & 1 ? 255 : in.next())};
    const Image frame{pixels.data(), width, height, 1, PixelFormat::Rgba8};

    AnimationEffectSettings e;
    // Each bit of one byte sets one switch, so every one of the 256 combinations is reachable.
    const uint8_t flags = in.next();
    e.cycleEnabled = flags & 1;
    e.ditherEnabled = flags & 2;
    e.glitchEnabled = flags & 4;
    e.chromaticEnabled = flags & 8;
    e.crtEnabled = flags & 16;
    e.ghostEnabled = flags & 32;
    e.cycle.paletteRotation = flags & 64;
    e.chromatic.pulsing = flags & 128;
    e.glitch = GlitchSettings{in.nextFloat(), in.nextFloat(), in.nextFloat(), in.nextFloat()};
    e.crt = CrtSettings{in.nextFloat(), in.nextFloat(), in.nextFloat(), in.nextFloat(), in.nextFloat()};
    e.cycle.speed = in.nextFloat();
    e.cycle.range = in.nextFloat();
    e.ghost.trailOpacity = in.nextFloat();
    // The signed byte modulo 12 gives -11..11, so negative trail lengths are tried too.
    e.ghost.trailLength = int8_t(in.next()) % 12;
    e.ghost.decay = in.nextFloat();
    e.ghost.offsetX = in.nextFloat();
    e.ghost.offsetY = in.nextFloat();
    e.dither.intensity = in.nextFloat();
    e.dither.speed = in.nextFloat();
    e.dither.patternSize = int8_t(in.next());
    e.chromatic.maxOffset = in.nextFloat();
    e.chromatic.speed = in.nextFloat();
    e.chromatic.angle = in.nextFloat();
    // One to twelve frames are rendered in sequence, sharing the render state.
    e.frameCount = 1 + in.next() % 12;

    Palette palette;
    // Zero to five colours, so an empty palette is passed as well.
    const int colours = in.next() % 6;
    for (int k = 0; k < colours; ++k) palette.colors.push_back(Color{in.next(), in.next(), in.next(), 255});

    AnimationRender::RenderState state;
    // Every frame index returns the same source frame.
    const AnimationRender::FrameSource source = [&](int) { return AnimationRender::SourceFrame{frame, nullptr}; };
    for (int i = 0; i < e.frameCount; ++i) {
        OwnedImage outOwned = renderAnimationFrame(state, source, i, e, &palette, nullptr);
        Image& out = outOwned.image;
        // A null output passes; any output with pixels must keep the input's size.
        if (out.data && (out.width != width || out.height != height)) __builtin_trap();
    }

    FrameRecipe recipe;
    // Grid counts and cell sizes come from signed bytes, so zero and negative values occur.
    recipe.columns = int8_t(in.next());
    recipe.rows = int8_t(in.next());
    recipe.cellWidth = int8_t(in.next());
    recipe.cellHeight = int8_t(in.next());
    // With the high bit set the gap is any 32-bit value, huge or negative; otherwise 0..3.
    recipe.gapX = in.next() & 0x80 ? in.nextInt() : in.next() % 4;
    recipe.gapY = in.next() % 4;
    recipe.marginX = in.next() % 6;
    recipe.marginY = in.next() % 6;
    recipe.skipEmpty = in.next() & 1;
    SheetGrid grid;
    if (checkSheetGrid(width, height, recipe, grid, nullptr)) {
        // The right edge is computed in 64 bits: margin 1, three columns of 4 with gap 2 gives 1 +
        // 3 * 6 - 2 = 17, which must not exceed the width.
        const int64_t right = int64_t(recipe.marginX) + int64_t(grid.columns) * (grid.cellWidth + recipe.gapX) - recipe.gapX;
        const int64_t bottom = int64_t(recipe.marginY) + int64_t(grid.rows) * (grid.cellHeight + recipe.gapY) - recipe.gapY;
        if (right > width || bottom > height) __builtin_trap();
    }
    const AnimationLoadResult sliced = sliceSpriteSheet(frame, recipe, nullptr);
    // A slice that returns a source must hold at least one frame.
    if (sliced.source && sliced.source->frames.empty()) __builtin_trap();

    // Zero to eight frames, so an empty list reaches the playback builder too.
    std::vector<AnimationFrame> frames(size_t(in.next() % 9));
    for (AnimationFrame& f : frames) f.delayMs = in.nextInt();
    PlaybackOptions options;
    options.firstFrame = in.nextInt();
    options.lastFrame = in.nextInt();
    options.step = in.nextInt();
    options.pingPong = in.next() & 1;
    options.speed = in.nextFloat();
    // Whatever the first, last, step and speed, every playback entry must name an existing frame.
    for (const PlaybackFrame& entry : buildPlaybackFrames(frames, options))
        if (entry.sourceFrame < 0 || size_t(entry.sourceFrame) >= frames.size()) __builtin_trap();

    // The input's two halves are compared as names.
    const std::string a(reinterpret_cast<const char*>(data), size / 2);
    const std::string b(reinterpret_cast<const char*>(data) + size / 2, size - size / 2);
    // The ordering must be asymmetric and never rank a string before itself.
    if (naturalLess(a, b) && naturalLess(b, a)) __builtin_trap();
    if (naturalLess(a, a)) __builtin_trap();
    return 0;
}
