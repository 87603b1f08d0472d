#include "support/batch_fixtures.h"

#include <stdexcept>
#include <string>

#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "support/test_images.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace TestSupport {
namespace {

TestImage opaqueSample(int width, int height, unsigned seed) {
    TestImage image = TestImages::photoLike(width, height, seed);
    auto* px = static_cast<uint8_t*>(image.image.data);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) px[i * 4 + 3] = 255;
    return image;
}

void writePng(const std::filesystem::path& path, const Image& image) {
    if (!writeFileAtomic(path.string(), encodePngRgba(image))) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void writeSamplePng(const std::filesystem::path& path, int width, int height, unsigned seed) {
    writePng(path, opaqueSample(width, height, seed).image);
}

void writeSampleJpg(const std::filesystem::path& path, int width, int height, unsigned seed) {
    const TestImage image = opaqueSample(width, height, seed);
    if (!stbi_write_jpg(path.c_str(), width, height, 4, image.image.data, 90))
        throw std::runtime_error("cannot write " + path.string());
}

void writeStripesPng(const std::filesystem::path& path, int width, int height, const std::vector<Color>& colors) {
    TestImage image = TestImages::solid(width, height, Color{0, 0, 0, 255});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.set(x, y, colors[size_t(x) * colors.size() / size_t(width)]);
    writePng(path, image.image);
}

}  // namespace TestSupport
