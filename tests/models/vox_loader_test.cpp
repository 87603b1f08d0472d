/*
 * Tests the VOX reader on byte files built in memory. These are little-endian integers, chunks of
 * tag, content size, child size and content, and an 8-byte "VOX " header with a version. It covers
 * the size and bounds checks that refuse a whole file with one logged message, the cube built for
 * each voxel with shared faces hidden, colours from the RGBA palette, keeping only the last model,
 * and splitting large vertex sets into meshes of at most 65,532 vertices.
 */
#include "models/vox_loader.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using TestSupport::LogCapture;

namespace {

// Low byte first: u32(150) gives the bytes 150, 0, 0, 0.
std::string u32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Each chunk is a 4-byte tag, the content size, a child size always 0 here, then the content.
std::string chunk(const std::string& tag, const std::string& content) { return tag + u32(uint32_t(content.size())) + u32(0) + content; }
std::string sizeChunk(uint32_t x, uint32_t y, uint32_t z) { return chunk("SIZE", u32(x) + u32(y) + u32(z)); }

using Voxel = std::array<uint8_t, 4>;
// A positive extraBytes appends zero bytes after the voxels. A negative one cuts that many from
// the end while the declared count stays, so -1 leaves the last voxel one byte short.
std::string voxelChunk(const std::vector<Voxel>& voxels, int extraBytes = 0) {
    std::string content = u32(uint32_t(voxels.size()));
    for (const Voxel& v : voxels) content += std::string(reinterpret_cast<const char*>(v.data()), 4);
    if (extraBytes < 0) content.resize(content.size() - size_t(-extraBytes));
    return chunk("XYZI", content + std::string(size_t(std::max(0, extraBytes)), '\0'));
}
// With no chunks, the result is just the 8 header bytes.
std::string vox(const std::string& chunks, uint32_t version = 150) { return "VOX " + u32(version) + chunks; }

Models::Model load(const std::string& bytes) {
    return VoxLoader::modelFromVoxBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "m.vox");
}

int vertexTotal(const Models::Model& model) {
    int total = 0;
    for (const auto& mesh : model.meshes) total += mesh.vertexCount;
    return total;
}

TEST(VoxLoader, ChunkTable) {
    const std::string one = voxelChunk({{0, 0, 0, 1}});
    // 1016 bytes hold 254 four-byte entries, and 1024 hold 256.
    const std::string rgba1016 = chunk("RGBA", std::string(1016, '\x7f'));
    const std::string rgba1024 = chunk("RGBA", std::string(1024, '\x7f'));
    std::string headerCut = vox(sizeChunk(1, 1, 1) + one);
    // 11 trailing bytes are one short of a 12-byte chunk header.
    headerCut += std::string(11, '\0');
    // The chunk header promises 1 content byte and none follows.
    std::string contentPast = vox(sizeChunk(1, 1, 1) + one) + "nTRN" + u32(1) + u32(0);
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    // The SIZE rows accept up to 256 per axis and refuse 0, and every voxel coordinate must be
    // below its axis size; versions 150 and 200 load while 199 is refused.
    const std::vector<Case> cases = {
        {"8 header bytes", vox(""), false},
        {"wrong tag", "VOX!" + vox(sizeChunk(1, 1, 1) + one).substr(4), false},
        {"version 199", vox(sizeChunk(1, 1, 1) + one, 199), false},
        {"version 200", vox(sizeChunk(1, 1, 1) + one, 200), true},
        {"256 cubed", vox(sizeChunk(256, 256, 256) + voxelChunk({{255, 255, 255, 1}})), true},
        {"257 on y", vox(sizeChunk(1, 257, 1) + one), false},
        {"0 on z", vox(sizeChunk(1, 1, 0) + one), false},
        {"x equal to the size", vox(sizeChunk(2, 2, 2) + voxelChunk({{2, 0, 0, 1}})), false},
        {"x one below the size", vox(sizeChunk(2, 2, 2) + voxelChunk({{1, 0, 0, 1}})), true},
        {"y equal to the size", vox(sizeChunk(2, 3, 4) + voxelChunk({{0, 3, 0, 1}})), false},
        {"z equal to the size", vox(sizeChunk(2, 3, 4) + voxelChunk({{0, 0, 4, 1}})), false},
        {"y and z one below the size", vox(sizeChunk(2, 3, 4) + voxelChunk({{0, 2, 3, 1}})), true},
        {"XYZI one byte short", vox(sizeChunk(1, 1, 1) + voxelChunk({{0, 0, 0, 1}}, -1)), false},
        {"XYZI before SIZE", vox(one + sizeChunk(1, 1, 1)), false},
        {"no XYZI", vox(sizeChunk(1, 1, 1)), false},
        {"11 bytes left for a header", headerCut, false},
        {"content one byte past the end", contentPast, false},
        {"RGBA of 1016 bytes", vox(sizeChunk(1, 1, 1) + one + rgba1016), false},
        {"RGBA of 1024 bytes", vox(sizeChunk(1, 1, 1) + one + rgba1024), true},
        {"MAIN chunk walked into", vox(chunk("MAIN", "") + sizeChunk(1, 1, 1) + one), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const Models::Model model = load(c.bytes);
        EXPECT_EQ(!model.meshes.empty(), c.loads);
        if (!c.loads) {
            // Every refused row, whatever the cause, logs this one message naming the file.
            EXPECT_TRUE(log.contains("MODEL: [m.vox] VOX file has chunks that do not fit its size"));
        }
    }
}

TEST(VoxLoader, OneVoxelIsAClosedOutwardCube) {
    std::string palette(1020, '\0');
    // The chunk's first entry is colour index 1, so a voxel of colour 1 gets 10, 20, 30, 255.
    palette[0] = char(10), palette[1] = char(20), palette[2] = char(30), palette[3] = char(255);  // colour index 1
    const Models::Model model = load(vox(sizeChunk(1, 1, 1) + voxelChunk({{0, 0, 0, 1}}) + chunk("RGBA", palette)));
    ASSERT_EQ(model.meshes.size(), 1u);
    const Models::Mesh& mesh = model.meshes[0];
    // Six faces of four unshared vertices give 24 vertices and 12 triangles.
    EXPECT_EQ(mesh.vertexCount, 24);
    EXPECT_EQ(mesh.triangleCount, 12);
    EXPECT_EQ(mesh.colors[0], 10);
    EXPECT_EQ(mesh.colors[2], 30);
    EXPECT_EQ(model.materials.size(), 1u);
    // Every triangle's winding agrees with its normal.
    for (int t = 0; t < mesh.triangleCount; ++t) {
        const uint16_t* i = &mesh.indices[size_t(t) * 3];
        auto p = [&](int c) { return &mesh.positions[size_t(i[c]) * 3]; };
        const float e1[3] = {p(1)[0] - p(0)[0], p(1)[1] - p(0)[1], p(1)[2] - p(0)[2]};
        const float e2[3] = {p(2)[0] - p(0)[0], p(2)[1] - p(0)[1], p(2)[2] - p(0)[2]};
        // The cross product of the two edges points along the face as wound, and a positive dot
        // product with the stored normal means the winding faces the normal.
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float* n = &mesh.normals[size_t(i[0]) * 3];
        EXPECT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0.0f) << "triangle " << t;
    }
}

TEST(VoxLoader, OnlyTheLastModelSurvives) {
    const Models::Model model = load(vox(sizeChunk(1, 1, 1) + voxelChunk({{0, 0, 0, 1}}) + sizeChunk(3, 1, 1) +
                                         voxelChunk({{0, 0, 0, 1}, {2, 0, 0, 1}}), 200));
    // The second model's two separate voxels give 2 × 24 = 48 vertices; the first model's voxel
    // would add 24 more.
    EXPECT_EQ(vertexTotal(model), 48);  // two separate voxels of the second model
}

TEST(VoxLoader, NeighboursHideSharedFaces) {
    const Models::Model model = load(vox(sizeChunk(2, 1, 1) + voxelChunk({{0, 0, 0, 1}, {1, 0, 0, 1}})));
    // Two touching voxels have 12 faces less the 2 shared ones: 10 faces × 4 = 40 vertices.
    EXPECT_EQ(vertexTotal(model), 40);
}

TEST(VoxLoader, SplitsAt65532Vertices) {
    struct Case {
        size_t vertices;
        std::vector<int> meshes;
    };
    // 65,532 is a multiple of 4, so no quad is split across meshes: 65,536 leaves 4, and 131,072 =
    // 2 × 65,532 + 8.
    for (const Case& c : std::vector<Case>{{65532, {65532}}, {65536, {65532, 4}}, {131072, {65532, 65532, 8}}}) {
        SCOPED_TRACE(c.vertices);
        VoxLoader::VoxelMesh mesh;
        mesh.positions.assign(c.vertices * 3, 0.0f);
        mesh.normals.assign(c.vertices * 3, 0.0f);
        mesh.colors.assign(c.vertices * 4, 0);
        const Models::Model model = VoxLoader::modelFromVoxelMesh(mesh);
        std::vector<int> counts;
        for (const auto& m : model.meshes) {
            counts.push_back(m.vertexCount);
            // Each four-vertex quad makes two triangles and six indices, giving vertexCount / 2
            // and vertexCount / 4 × 6.
            EXPECT_EQ(m.triangleCount, m.vertexCount / 2);
            EXPECT_EQ(m.indices.size(), size_t(m.vertexCount / 4 * 6));
        }
        EXPECT_EQ(counts, c.meshes);
        EXPECT_EQ(model.meshMaterial, std::vector<int>(c.meshes.size(), 0));
    }
}

TEST(VoxLoader, LogsTheMeshCountItMade) {
    // 2,729 lone voxels (24 vertices each) and one bar of two (40): 65,536
    // vertices in 65,532 + 4. Then 196,600 vertices, which need four meshes
    // (3 x 65,532 + 4) where 196,600 / 65,536 + 1 counts three.
    auto build = [](int lone) {
        std::vector<Voxel> voxels;
        // Lone voxels sit at even x and y, two apart and 128 to a row, so none touch; the
        // two-voxel bar at z = 2 is adjacent along x.
        for (int i = 0; i < lone; ++i) voxels.push_back({uint8_t(2 * (i % 128)), uint8_t(2 * (i / 128)), 0, 1});
        voxels.push_back({0, 0, 2, 1});
        voxels.push_back({1, 0, 2, 1});
        return vox(sizeChunk(256, 256, 3) + voxelChunk(voxels));
    };
    LogCapture log;
    const Models::Model model = load(build(2729));
    EXPECT_EQ(model.meshes.size(), 2u);
    EXPECT_TRUE(log.contains("VOX data loaded successfully : 65536 vertices/2 meshes"));
    log.clear();
    // 8,190 × 24 + 40 = 196,600 vertices.
    const Models::Model bigger = load(build(8190));
    EXPECT_EQ(bigger.meshes.size(), 4u);
    EXPECT_TRUE(log.contains("VOX data loaded successfully : 196600 vertices/4 meshes"));
}

}  // namespace
