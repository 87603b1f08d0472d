/*
 * Checks the sRGB lookup table against fixed values, covering clamping and NaN handling when
 * converting back to bytes, and the packed-colour interpolation and float-to-byte packing.
 */
#include "core/srgb.h"
#include "core/packed_color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Srgb, TableValuesAndRoundTrip) {
    const float* toLinear = srgbToLinearTable();
    EXPECT_EQ(toLinear[0], 0.0f);
    EXPECT_EQ(toLinear[255], 1.0f);
    EXPECT_NEAR(toLinear[10], 0.0030353f, 1e-6f);
    struct Case { float in; int out; };
    // Out-of-range linear values clamp (3 gives 255, -1 gives 0), NaN becomes 0, and linear 0.5
    // encodes to 188.
    for (Case c : {Case{0.0f, 0}, {1.0f, 255}, {3.0f, 255}, {-1.0f, 0}, {0.5f, 188}, {std::nanf(""), 0}})
        EXPECT_EQ(linearToSrgb8(c.in), c.out) << c.in;
    // Every byte must survive the trip to linear and back unchanged.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(linearToSrgb8(toLinear[i]), i) << i;
}

TEST(PackedColor, VecAndLerp) {
    // The midpoint between 0 and 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(unpackColor(lerpPackedColor(packColor(0, 0, 0, 255), packColor(255, 255, 255, 255), 0.5f)),
              (Color{128, 128, 128, 255}));
    // NaN becomes 0, 2.0 clamps to 255 and 0.5 rounds to 128; alpha is 255.
    EXPECT_EQ(unpackColor(vec3ToPacked({std::nanf(""), 2.0f, 0.5f})), (Color{0, 255, 128, 255}));
}

}  // namespace
