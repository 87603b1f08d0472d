/*
 * Replaces colours in place in an RGBA8 image. Each rule is first prepared once into byte source
 * channels, a target RGB with its alpha byte cleared, and a reach and squared reach. Then
 * parallelRows hands row ranges to threads, and each thread reads the shared prepared list without
 * changing it, testing every pixel whose alpha is not 0 against the rules in order.
 * snapReplaceTargetsToPalette is a separate step that rewrites the rule targets before
 * replaceColors runs.
 */
#include "core/color_replace.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/image_records.h"
#include "core/packed_color.h"
#include "core/parallel_rows.h"

namespace {

// Black to white in weighted RGB: 3 x 255, so tolerance 1 reaches every colour.
constexpr float maxWeightedDistance = 765.0f;

// The squared reach lets unmatched pixels be rejected without a square root; the plain reach is
// needed only as the divisor of the soft blend.
struct PreparedRule {
    int fromR, fromG, fromB;
    uint32_t toRgb;  // alpha byte clear
    float reach;     // tolerance x 765
    float reachSquared;
};

}  // namespace

void replaceColors(Image& image, const ColorReplaceRule* rules, int ruleCount, bool hard) {
    if (!rules || ruleCount <= 0 || !isValidRgba8(image)) return;
    std::vector<PreparedRule> prepared;
    prepared.reserve(size_t(ruleCount));
    for (int i = 0; i < ruleCount; ++i) {
        const ColorReplaceRule& rule = rules[i];
        if (rule.tolerance < 0.0f) continue;
        const PackedColor from = vec3ToPacked(rule.from);
        const float reach = rule.tolerance * maxWeightedDistance;
        // The shifts show the packed byte order: R in the low byte, then G, then B, with alpha in
        // the top byte. Masking with 0xFFFFFF leaves room to OR in each pixel's own alpha later.
        prepared.push_back({int(from & 0xFF), int((from >> 8) & 0xFF), int((from >> 16) & 0xFF),
                            vec3ToPacked(rule.to) & 0xFFFFFFu, reach, reach * reach});
    }
    if (prepared.empty()) return;

    uint8_t* pixels = static_cast<uint8_t*>(image.data);
    const size_t width = size_t(image.width);
    parallelRows(image.height, int64_t(image.width) * image.height, [&](int firstRow, int lastRow) {
        for (int y = firstRow; y < lastRow; ++y) {
            uint8_t* px = pixels + size_t(y) * width * 4;
            for (size_t x = 0; x < width; ++x, px += 4) {
                PackedColor old;
                std::memcpy(&old, px, 4);
                const uint32_t alpha = old & 0xFF000000u;
                // Fully transparent pixels are never tested, so their hidden RGB is left as it
                // was.
                if (alpha == 0) continue;
                for (const PreparedRule& rule : prepared) {
                    const float dr = float(int(px[0]) - rule.fromR);
                    const float dg = float(int(px[1]) - rule.fromG);
                    const float db = float(int(px[2]) - rule.fromB);
                    // For a white source and a black pixel, dr = dg = db = -255, so d2 = 9 x 65025
                    // = 585225, whose root is 765. A tolerance of 1 (reachSquared 585225)
                    // therefore just reaches it.
                    const float d2 = 2.0f * dr * dr + 4.0f * dg * dg + 3.0f * db * db;
                    // Written as a negated <= so that a NaN tolerance, which passes the
                    // negative-tolerance filter, makes reachSquared NaN and the rule never
                    // matches.
                    if (!(d2 <= rule.reachSquared)) continue;
                    // The target carries the pixel's alpha so the blend leaves alpha as it was.
                    const PackedColor target = rule.toRgb | alpha;
                    PackedColor out = target;
                    // The blend weight is 1 at zero distance and 0 at the edge. For example,
                    // tolerance 0.1 gives reach 76.5, and a pixel at distance 38.25 moves halfway
                    // to the target. With zero reach only exact matches get this far, and they
                    // take the target outright, so nothing is divided by zero.
                    if (!hard && rule.reach != 0.0f) out = lerpPackedColor(old, target, 1.0f - std::sqrt(d2) / rule.reach);
                    std::memcpy(px, &out, 4);
                    // Only the first matching rule applies; later rules never see this pixel.
                    break;
                }
            }
        }
    });
}

void snapReplaceTargetsToPalette(ColorReplaceRule* rules, int ruleCount, const PaletteMatcher& palette) {
    if (!rules || palette.colors().empty()) return;
    for (int i = 0; i < ruleCount; ++i) {
        const PackedColor to = vec3ToPacked(rules[i].to);
        // Each target is packed to bytes, matched by R, G, B, and replaced by the palette entry at
        // the returned index.
        const Color c = palette.colors()[size_t(palette.nearest(int(to & 0xFF), int((to >> 8) & 0xFF), int((to >> 16) & 0xFF)))];
        rules[i].to = Vec3{float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f};
    }
}
