// Outline and colour replacement on small cell images with arbitrary
// parameters: no out-of-range access, unmarked pixels never change, and
// colour replacement never touches alpha or invisible pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/color_replace.h"
#include "core/outline.h"
#include "platform/image.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return size == 0 ? 0 : data[at++ % size]; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    Reader in{data, size};
    // Width and height each land in 1..12, so the image holds at most 144 pixels. Reader wraps
    // around the input, so even an 8-byte input supplies every value below; its ninth read returns
    // data[0] again.
    const int width = 1 + in.next() % 12;
    const int height = 1 + in.next() % 12;
    OutlineParams params;
    // The signed cast makes the remainder run from -4 to 4, so negative mode values reach the
    // outline code as well; byte 0xFE is -2, and -2 % 5 stays -2.
    params.mode = OutlineMode(int8_t(in.next()) % 5);
    // As a signed byte the width covers -128..127, zero and negatives included.
    params.width = int8_t(in.next());
    const uint8_t flags = in.next();
    params.diagonals = flags & 1;
    params.wrap = flags & 2;
    const bool selective = flags & 4;
    const bool hard = flags & 8;
    const bool withPalette = flags & 16;
    // The threshold spans -100 (byte 0) to 410 (byte 255), below and above the range of a pixel's
    // alpha.
    params.alphaThreshold = int(in.next()) * 2 - 100;
    params.threshold = float(in.next()) / 64.0f;

    std::vector<Color> paletteColors;
    // From 0 to 3 colours, so the matcher can also be built from an empty list.
    const int paletteSize = in.next() % 4;
    for (int i = 0; i < paletteSize; ++i) paletteColors.push_back(Color{in.next(), in.next(), in.next(), in.next()});
    const PaletteMatcher palette(paletteColors, ColorMatch(in.next() % 3), 0);

    const size_t count = size_t(width) * size_t(height);
    std::vector<Color> pixels(count);
    // A set high bit makes the pixel opaque; otherwise the next byte % 3 gives alpha 0, 1 or 2, so
    // invisible and nearly invisible pixels are common.
    for (Color& c : pixels) c = Color{in.next(), in.next(), in.next(), uint8_t(in.next() & 0x80 ? 255 : in.next() % 3)};
    Image image{pixels.data(), width, height, 1, PixelFormat::Rgba8};

    const std::vector<uint8_t> mask = buildOutlineMask(image, params);
    if (!mask.empty() && mask.size() != count) __builtin_trap();
    // Image points into `pixels`, so applyOutline writes there; this copy is what every pixel left
    // unmarked is compared against. An empty mask means every pixel must come out unchanged.
    const std::vector<Color> before = pixels;
    applyOutline(image, mask, params, Vec3{float(in.next()) / 200.0f, 0.5f, -1.0f}, selective,
                 withPalette ? &palette : nullptr);
    for (size_t i = 0; i < count; ++i)
        if ((mask.empty() || !mask[i]) && !(pixels[i] == before[i])) __builtin_trap();

    ColorReplaceRule rules[3];
    for (ColorReplaceRule& rule : rules) {
        rule.from = Vec3{float(in.next()) / 255.0f, float(in.next()) / 255.0f, float(in.next()) / 255.0f};
        // Dividing by 200 lets the target's first channel exceed 1 (255 / 200 = 1.275), and the
        // signed tolerance runs from -1.28 to 1.27.
        rule.to = Vec3{float(in.next()) / 200.0f, float(in.next()) / 255.0f, float(in.next()) / 255.0f};
        rule.tolerance = float(int8_t(in.next())) / 100.0f;
    }
    if (withPalette) snapReplaceTargetsToPalette(rules, 3, palette);
    const std::vector<Color> beforeReplace = pixels;
    replaceColors(image, rules, 3, hard);
    for (size_t i = 0; i < count; ++i) {
        if (pixels[i].a != beforeReplace[i].a) __builtin_trap();
        if (beforeReplace[i].a == 0 && !(pixels[i] == beforeReplace[i])) __builtin_trap();
    }
    return 0;
}
