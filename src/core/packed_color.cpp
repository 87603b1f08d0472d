/*
 * Converts float colours to packed 32-bit words and blends packed colours channel by channel.
 */
#include "core/packed_color.h"

#include "core/color_math.h"

PackedColor vec3ToPacked(const Vec3& color) {
    return packColor(unitToByte(color.x), unitToByte(color.y), unitToByte(color.z), 255);
}

PackedColor lerpPackedColor(PackedColor a, PackedColor b, float t) {
    PackedColor out = 0;
    // All four bytes are blended, alpha included.
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float((a >> shift) & 0xFF);
        const float cb = float((b >> shift) & 0xFF);
        // With a = 10, b = 20 and t = 0.5: 5 + 10 + 0.5 = 15.5, which truncates to 15.
        const int v = int((cb - ca) * t + ca + 0.5f);
        out |= uint32_t(uint8_t(v)) << shift;
    }
    return out;
}
