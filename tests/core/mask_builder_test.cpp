/*
 * Tests buildMaskFromImage, which returns one byte per pixel, 255 where the pixel passes the
 * threshold and 0 where it fails. It returns an empty vector when masking is off or an input is
 * refused. The value tested comes from the image's own alpha or brightness, or from a separate
 * mask image of the same width and height, which is read by alpha or by brightness depending on
 * its content.
 */
#include "core/mask_builder.h"

#include <gtest/gtest.h>

#include "support/test_images.h"

namespace {

// Turns masking on; all other settings keep their defaults.
ProcessingSettings maskSettings(MaskSource source, float threshold, bool invert = false) {
    ProcessingSettings s;
    s.maskEnabled = true;
    s.maskSource = source;
    s.maskThreshold = threshold;
    s.maskInvert = invert;
    return s;
}

using Bytes = std::vector<uint8_t>;

TEST(MaskBuilder, TestsOnTheImageItself) {
    const TestImage img(5, 1,
                         {Color{0, 0, 0, 128}, Color{255, 255, 255, 127}, Color{255, 255, 255, 255},
                          Color{0, 255, 0, 0}, Color{128, 128, 128, 255}});
    struct Case {
        const char* name;
        ProcessingSettings settings;
        Bytes expect;
    };
    ProcessingSettings off = maskSettings(MaskSource::Alpha, 0.5f);
    off.maskEnabled = false;
    // Alpha 128 is 0.502 of 255 and passes 0.5, while 127 is 0.498 and fails. Threshold 0 passing
    // alpha 0, and brightness 1.0 passing white, show that a value equal to the threshold passes.
    // Brightness ignores alpha, so the half-transparent black fails at 0.5.
    const Case cases[] = {
        {"masking off", off, Bytes{}},
        {"alpha at 0.5: 128 passes, 127 does not", maskSettings(MaskSource::Alpha, 0.5f), Bytes{255, 0, 255, 0, 255}},
        {"threshold 0 passes everything", maskSettings(MaskSource::Alpha, 0.0f), Bytes{255, 255, 255, 255, 255}},
        {"inverted threshold 0 fails everything", maskSettings(MaskSource::Alpha, 0.0f, true), Bytes{0, 0, 0, 0, 0}},
        // Luma of pure green is 0.7152; grey 128 is 0.502.
        {"brightness at 0.5", maskSettings(MaskSource::Brightness, 0.5f), Bytes{0, 255, 255, 255, 255}},
        {"brightness at 0.72", maskSettings(MaskSource::Brightness, 0.72f), Bytes{0, 255, 255, 0, 0}},
        {"white reaches brightness 1", maskSettings(MaskSource::Brightness, 1.0f), Bytes{0, 255, 255, 0, 0}},
        {"brightness inverted", maskSettings(MaskSource::Brightness, 0.5f, true), Bytes{255, 0, 0, 0, 0}},
        {"image source without mask image", maskSettings(MaskSource::ImageFile, 0.5f), Bytes{}},
    };
    // No mask image is passed, so the ImageFile case has nothing to read and gives an empty mask.
    for (const Case& c : cases) EXPECT_EQ(buildMaskFromImage(img.image, c.settings, nullptr), c.expect) << c.name;
}

TEST(MaskBuilder, MaskImageReadByAlphaOrBrightness) {
    const TestImage target(3, 1, Color{9, 9, 9, 255});
    const ProcessingSettings s = maskSettings(MaskSource::ImageFile, 0.5f);
    // Transparent background with opaque shapes: read by alpha, colour ignored.
    const TestImage shapes(3, 1, {Color{255, 255, 255, 0}, Color{0, 0, 0, 255}, Color{255, 255, 255, 0}});
    // This mask image has transparent pixels, so it is read by alpha and its colours are ignored.
    EXPECT_EQ(buildMaskFromImage(target.image, s, &shapes.image), (Bytes{0, 255, 0}));
    // The same picture without alpha: read by brightness.
    const TestImage flat(3, 1, {Color{255, 255, 255, 255}, Color{0, 0, 0, 255}, Color{255, 255, 255, 255}});
    EXPECT_EQ(buildMaskFromImage(target.image, s, &flat.image), (Bytes{255, 0, 255}));

    // A grey mask image is converted first; it has no alpha, so brightness.
    const uint8_t greys[3] = {0, 200, 100};
    // const_cast only fits the non-const data field; buildMaskFromImage is expected to read the
    // mask image, not write to it. Grey 200 is 0.78 and passes, and 100 is 0.39 and fails.
    Image grey{const_cast<uint8_t*>(greys), 3, 1, 1, PixelFormat::Grayscale};
    EXPECT_EQ(buildMaskFromImage(target.image, s, &grey), (Bytes{0, 255, 0}));
}

TEST(MaskBuilder, RefusedInputsGiveEmptyMask) {
    const TestImage target(3, 2);
    const ProcessingSettings s = maskSettings(MaskSource::ImageFile, 0.5f);
    // 2 x 3 has the same pixel count as the 3 x 2 target but is still refused, so width and height
    // are compared, not the count.
    const TestImage wrongSize(2, 3, Color{255, 255, 255, 255});
    EXPECT_TRUE(buildMaskFromImage(target.image, s, &wrongSize.image).empty());
    // A record without pixels is refused both as a mask image and as the target itself.
    Image noPixels{nullptr, 3, 2, 1, PixelFormat::Rgba8};
    EXPECT_TRUE(buildMaskFromImage(target.image, s, &noPixels).empty());
    EXPECT_TRUE(buildMaskFromImage(noPixels, maskSettings(MaskSource::Alpha, 0.5f), nullptr).empty());
    const TestImage same(3, 2, Color{255, 255, 255, 255});
    Image unknownFormat = same.image;
    // An unrecognised format tag on a mask image of the right size is refused rather than read.
    unknownFormat.format = PixelFormat(11);
    EXPECT_TRUE(buildMaskFromImage(target.image, s, &unknownFormat).empty());
    // A record whose size no real image can have gives no mask instead of a huge one.
    Image bogus = target.image;
    bogus.width = -3;
    EXPECT_TRUE(buildMaskFromImage(bogus, maskSettings(MaskSource::Alpha, 0.5f), nullptr).empty());
}

}  // namespace
