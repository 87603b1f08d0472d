#include "platform/image_decode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// An 8-bit grayscale TGA, 2 x 1, top-left origin.
const std::vector<uint8_t> grayTga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 10, 250};

// A TGA header claiming 16385 x 1: over the side limit.
const std::vector<uint8_t> wideTga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x40, 1, 0, 8, 0x20, 1};

std::filesystem::path tempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("quorvel_image_decode_" + std::to_string(::getpid()) + "_" + name);
}

TEST(DecodeImage, BytesByTypeHint) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string typeHint;
        bool decodes;
    };
    const Case cases[] = {
        {"a TGA", grayTga, ".tga", true},
        {"the hint's case does not matter", grayTga, ".TGA", true},
        {"the hint picks nothing it does not know", grayTga, ".xyz", false},
        {"no hint", grayTga, "", false},
        {"no bytes", {}, ".tga", false},
        {"not an image", {'n', 'o', 'p', 'e'}, ".png", false},
        {"a header over the side limit", wideTga, ".tga", false},
    };
    for (const Case& c : cases) {
        const DecodedImage decoded = decodeImageBytes(c.bytes.data(), c.bytes.size(), c.typeHint);
        EXPECT_EQ(!decoded.image.empty(), c.decodes) << c.name;
        EXPECT_EQ(decoded.message, c.decodes ? "" : "Could not read the image.") << c.name;
    }
    // The file's own layout comes back; converting is the caller's choice.
    const DecodedImage gray = decodeImageBytes(grayTga.data(), grayTga.size(), ".tga");
    EXPECT_EQ(gray.image.image.format, PixelFormat::Grayscale);
    EXPECT_EQ(gray.image.width(), 2);
    EXPECT_EQ(static_cast<const uint8_t*>(gray.image.image.data)[1], 250);
}

TEST(DecodeImage, FileTypeFromTheLastDot) {
    const std::filesystem::path good = tempPath("gray.tga");
    const std::filesystem::path noDot = tempPath("gray_tga");
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(grayTga.data()), grayTga.size());
    std::ofstream(noDot, std::ios::binary).write(reinterpret_cast<const char*>(grayTga.data()), grayTga.size());

    struct Case {
        std::string path;
        bool decodes;
    };
    const Case cases[] = {
        {good.string(), true},
        {noDot.string(), false},
        {tempPath("missing.tga").string(), false},
        {".tga", false},  // a dot that starts the path gives no type
    };
    for (const Case& c : cases) {
        const DecodedImage decoded = decodeImageFile(c.path);
        EXPECT_EQ(!decoded.image.empty(), c.decodes) << c.path;
        EXPECT_EQ(decoded.message.empty(), c.decodes) << c.path;
    }
    std::filesystem::remove(good);
    std::filesystem::remove(noDot);
}

}  // namespace
