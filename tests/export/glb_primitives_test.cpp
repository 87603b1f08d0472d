/*
 * Tests small byte helpers of the glTF export: isGltfPath matching by extension regardless of
 * case, appendU32Le appending little-endian words, and padToMultiple zero-padding a buffer to a
 * multiple of n.
 */
#include "export/gltf_export_options.h"
#include "io/byte_append.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(GlbPrimitives, GltfPathsByExtension) {
    const std::pair<const char*, bool> cases[] = {
        {"Model.GLB", true}, {"dir/scene.gltf", true}, {"scene.gltf.bak", false},
        {"model.obj", false}, {"model", false},       {"glb", false},
    };
    // Only a final .glb or .gltf extension counts, in any case; a bare "glb" with no dot does not.
    for (const auto& [path, expected] : cases) EXPECT_EQ(isGltfPath(path), expected) << path;
}

TEST(GlbPrimitives, LittleEndianWordsAndPadding) {
    Bytes out{0xAA};
    ExportBytes::appendU32Le(out, 0x01020304u);
    EXPECT_EQ(out, (Bytes{0xAA, 0x04, 0x03, 0x02, 0x01}));

    // Each case is (size, n, expected): 5 pads to 8, 17 to a multiple of 16 gives 32, and 0 or an
    // n of 0 leaves the size as it is.
    const std::tuple<size_t, size_t, size_t> cases[] = {{5, 4, 8}, {8, 4, 8}, {0, 4, 0}, {17, 16, 32}, {3, 0, 3}};
    for (const auto& [size, n, expected] : cases) {
        Bytes bytes(size, 0x11);
        ExportBytes::padToMultiple(bytes, n);
        EXPECT_EQ(bytes.size(), expected) << size << " to " << n;
        // Every added byte is zero.
        for (size_t i = size; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0);
    }
}

}  // namespace
