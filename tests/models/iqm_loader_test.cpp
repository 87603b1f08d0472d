/*
 * Tests IqmLoader::modelFromIqmBytes on files that makeIqm builds byte by byte. Each file holds a
 * header, the text block, one mesh record, position and blend-weight arrays, one triangle and
 * optional joints, with each header offset set to the length written so far. IqmFile keeps where
 * the mesh record, arrays and triangle start, so a test can overwrite single words of a good file.
 * RefusalTable pairs such edits with the log message and empty model each refusal gives. The later
 * tests check index rebasing and winding, weight scaling, name cutting, and bind poses composed
 * through parents.
 */
#include "models/iqm_loader.h"
#include "support/log_capture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "iqm_bytes.h"

using TestSupport::LogCapture;

namespace {

using namespace IqmBytes;

// Header field numbers after the magic.
enum Field { Version, FileSize, Flags, TextCount, TextOffset, MeshCount, MeshOffset, ArrayCount, VertexCount,
             ArrayOffset, TriangleCount, TriangleOffset, AdjacencyOffset, JointCount, JointOffset };

// A joint as written: name, parent index (-1 for none), translation, rotation with w last, and
// scale.
struct Joint {
    std::string name;
    int32_t parent;
    float t[3];
    float r[4];
    float s[3];
};

// One mesh of a triangle over `vertices` positions (from vertex `first`),
// blend weights, and the joints given; blocks laid out in this order.
struct IqmFile {
    std::string bytes;
    // Byte offsets into bytes, recorded while makeIqm writes them.
    size_t meshAt = 0, triangleAt = 0, arraysAt = 0;
};

// vertices is the file's total vertex count and the mesh covers first through vertices - 1, so
// first must not exceed vertices; triangle entries are file-wide vertex indices.
IqmFile makeIqm(uint32_t vertices = 3, uint32_t first = 0, std::vector<uint32_t> triangle = {0, 1, 2},
                const std::vector<Joint>& joints = {}, const std::string& meshName = "body") {
    IqmFile f;
    std::string& b = f.bytes;
    b.assign("INTERQUAKEMODEL", 16);
    b.resize(IqmLoader::headerSize, '\0');
    auto header = [&](Field field, uint32_t v) { putU32(b, 16 + 4 * size_t(field), v); };
    header(Version, 2);
    // The block opens with a zero, so offset 0 reads as an empty name.
    std::string text(1, '\0');
    const uint32_t meshNameAt = uint32_t(text.size());
    text += meshName + '\0';
    std::vector<uint32_t> jointNames;
    for (const Joint& j : joints) {
        jointNames.push_back(uint32_t(text.size()));
        text += j.name + '\0';
    }
    header(TextCount, uint32_t(text.size()));
    header(TextOffset, uint32_t(b.size()));
    b += text;
    header(MeshCount, 1);
    header(MeshOffset, uint32_t(b.size()));
    f.meshAt = b.size();
    // Mesh record: name, material 0, first vertex, vertex count, first triangle 0, one triangle.
    for (uint32_t v : {meshNameAt, 0u, first, vertices - first, 0u, 1u}) appendU32(b, v);
    header(ArrayCount, 2);
    header(VertexCount, vertices);
    header(ArrayOffset, uint32_t(b.size()));
    f.arraysAt = b.size();
    // The two 20-byte array records come first, so positions start 40 bytes on and weights follow
    // vertices * 12 bytes of positions.
    const size_t positionsAt = b.size() + 40, weightsAt = positionsAt + vertices * 12;
    // Each record is type, flags, format, components per vertex and offset; this one points at
    // three components per vertex at positionsAt.
    for (uint32_t v : {0u, 0u, 7u, 3u, uint32_t(positionsAt)}) appendU32(b, v);
    // This record points at four one-byte components per vertex at weightsAt.
    for (uint32_t v : {5u, 0u, 1u, 4u, uint32_t(weightsAt)}) appendU32(b, v);
    for (uint32_t v = 0; v < vertices; ++v) {
        // Vertex v sits at x = v, so a position read back tells which file vertex it came from.
        appendF32(b, float(v));
        appendF32(b, 0);
        appendF32(b, 0);
    }
    // Every vertex gets weight bytes 255, 128, 0, 0.
    for (uint32_t v = 0; v < vertices; ++v) b += std::string{char(255), char(128), 0, 0};
    header(TriangleCount, 1);
    header(TriangleOffset, uint32_t(b.size()));
    f.triangleAt = b.size();
    for (uint32_t v : triangle) appendU32(b, v);
    if (!joints.empty()) {
        header(JointCount, uint32_t(joints.size()));
        header(JointOffset, uint32_t(b.size()));
        for (size_t i = 0; i < joints.size(); ++i) {
            appendU32(b, jointNames[i]);
            appendU32(b, uint32_t(joints[i].parent));
            for (float v : joints[i].t) appendF32(b, v);
            for (float v : joints[i].r) appendF32(b, v);
            for (float v : joints[i].s) appendF32(b, v);
        }
    }
    // The file size is written last, once every block is appended.
    header(FileSize, uint32_t(b.size()));
    return f;
}

Models::Model loadIqm(const std::string& bytes) {
    Models::DeferredImageList list;
    // The name m.iqm appears only in the log messages.
    return IqmLoader::modelFromIqmBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "m.iqm", list);
}

TEST(IqmLoader, RefusalTable) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // "" when the model loads
    };
    const std::string good = makeIqm().bytes;
    // b is taken by value, so each case edits its own copy of good.
    auto changed = [&](size_t at, uint32_t v, std::string b) {
        putU32(b, at, v);
        return b;
    };
    std::string empty124 = good.substr(0, 124);
    // This zeroes every word after the version, file size included, and the next line restores
    // version 2.
    for (int field = 2; field < 28; ++field) putU32(empty124, 16 + 4 * size_t(field - 1), 0);
    putU32(empty124, 16, 2);
    const IqmFile mesh = makeIqm();
    // triangleAt + 8 is the third index, set to 3 when only vertices 0 to 2 exist. arraysAt + 20
    // is the second record's type word, set equal to the first's. arraysAt + 36 is that record's
    // offset word, pushed far past the file after its type is changed, and the file still loads. 1
    // << 30 vertices overrun the arrays.
    const std::vector<Case> cases = {
        {"123 bytes", good.substr(0, 123), "IQM file is too short"},
        {"wrong magic", "X" + good.substr(1), "IQM file is not a valid model"},
        {"version 1", changed(16, 1, good), "IQM file version not supported (1)"},
        {"124 bytes, no meshes", empty124, "IQM file has counts or offsets outside the file"},
        {"file size one byte more", changed(20, uint32_t(good.size() + 1), good), "IQM file has counts or offsets outside the file"},
        {"whole file", good, ""},
        {"triangle index past the mesh", changed(mesh.triangleAt + 8, 3, good), "IQM file has counts or offsets outside the file"},
        {"second position array", changed(mesh.arraysAt + 20, 0, good), "IQM file has counts or offsets outside the file"},
        {"huge tangent array ignored", changed(mesh.arraysAt + 36, 0xFFFFFFF0u, changed(mesh.arraysAt + 20, 3, good)), ""},
        {"vertex count past the arrays", changed(16 + 4 * VertexCount, 1u << 30, good), "IQM file has counts or offsets outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const Models::Model model = loadIqm(c.bytes);
        // An empty message means the file must load into one mesh.
        if (*c.message) {
            EXPECT_TRUE(model.meshes.empty());
            EXPECT_TRUE(log.contains(std::string("MODEL: [m.iqm] ") + c.message));
        } else {
            EXPECT_EQ(model.meshes.size(), 1u);
        }
    }
}

TEST(IqmLoader, MeshRecordEndingAtFileEndPasses) {
    // Move the mesh record to the very end of the file.
    IqmFile f = makeIqm();
    // 24 bytes is the six-word mesh record.
    const std::string record = f.bytes.substr(f.meshAt, 24);
    std::string b = f.bytes + record;
    // The mesh offset now points at the copy, so the record's last byte is the file's last byte,
    // which must be accepted.
    putU32(b, 16 + 4 * MeshOffset, uint32_t(f.bytes.size()));
    putU32(b, 16 + 4 * FileSize, uint32_t(b.size()));
    EXPECT_EQ(loadIqm(b).meshes.size(), 1u);
    // One byte less leaves the record one byte past the end, which must be refused.
    std::string cut = b.substr(0, b.size() - 1);
    putU32(cut, 16 + 4 * FileSize, uint32_t(cut.size()));
    EXPECT_TRUE(loadIqm(cut).meshes.empty());
}

TEST(IqmLoader, TrianglesReversedAndRebasedWeightsScaled) {
    // 8 file vertices, with the mesh taking 5 to 7 and one triangle over them.
    const Models::Model model = loadIqm(makeIqm(8, 5, {5, 6, 7}).bytes);
    ASSERT_EQ(model.meshes.size(), 1u);
    const Models::Mesh& mesh = model.meshes[0];
    EXPECT_EQ(mesh.vertexCount, 3);
    // Indices come back rebased by the first vertex (5, 6, 7 become 0, 1, 2) and in reverse order.
    EXPECT_EQ(std::vector<uint16_t>(mesh.indices.begin(), mesh.indices.end()), (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_FLOAT_EQ(mesh.positions[0], 5.0f);  // the mesh's own range
    EXPECT_FLOAT_EQ(mesh.animPositions[3], 6.0f);
    EXPECT_FLOAT_EQ(mesh.boneWeights[0], 1.0f);
    // Weight bytes are divided by 255: 255 gives 1 and 128 gives 128 / 255.
    EXPECT_FLOAT_EQ(mesh.boneWeights[1], 128.0f / 255.0f);
    // The file has no joints, so the mesh gets no bones.
    EXPECT_EQ(mesh.boneCount, 0);
}

TEST(IqmLoader, NamesAreCutAndBoundedByTheTextBlock) {
    const Models::Model model = loadIqm(makeIqm(3, 0, {0, 1, 2}, {{std::string(40, 'j'), -1, {}, {0, 0, 0, 1}, {1, 1, 1}}}).bytes);
    ASSERT_EQ(model.bones.size(), 1u);
    // A 40-character name keeps its first 31 characters.
    EXPECT_EQ(model.bones[0].name, std::string(31, 'j'));
    IqmLoader::Header h{};
    h.textCount = 4;
    const uint8_t text[4] = {'a', 'b', 'c', 'd'};  // no terminator inside the block
    // With no zero byte, textName stops at the block's end: offset 1 of four bytes gives the last
    // three, and offset 4, at the end, gives an empty name.
    EXPECT_EQ(IqmLoader::textName(text, h, 1), "bcd");
    EXPECT_EQ(IqmLoader::textName(text, h, 4), "");
}

TEST(IqmLoader, BindPoseComposesParentsAndWarnsOnLateParents) {
    // (0, 0, half, half) is a 90-degree turn about Z.
    const float half = std::sqrt(0.5f);
    LogCapture log;
    const Models::Model model = loadIqm(makeIqm(3, 0, {0, 1, 2},
                                             {{"root", -1, {1, 0, 0}, {0, 0, half, half}, {2, 2, 2}},
                                              {"child", 0, {1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
                                              {"early", 3, {7, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
                                              {"late", 0, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}}})
                                         .bytes);
    ASSERT_EQ(model.bindPose.size(), 4u);
    // Child: root translation + root rotation (90 degrees about Z) of (1 * 2, 0, 0).
    EXPECT_NEAR(model.bindPose[1].translation.x, 1.0f, 1e-5);
    EXPECT_NEAR(model.bindPose[1].translation.y, 2.0f, 1e-5);
    EXPECT_NEAR(model.bindPose[1].scale.x, 2.0f, 1e-6);
    EXPECT_NEAR(model.bindPose[1].rotation.z, half, 1e-6);
    // Bone 2's parent, 3, comes after it, so the parent is not applied and the bind pose keeps its
    // own translation of 7.
    EXPECT_FLOAT_EQ(model.bindPose[2].translation.x, 7.0f);
    EXPECT_TRUE(log.contains("Skipping bone not topologically sorted: Bone 2 has parent 3"));
    EXPECT_EQ(model.pose.size(), 4u);
    EXPECT_EQ(model.boneMatrices.size(), 4u);
}

}  // namespace

// Mesh and material names are logged only at debug level, so the default capture sees no such
// line.
TEST(IqmLoader, NamesEachMeshOnlyInTheDebugLog) {
    const std::string bytes = makeIqm().bytes;
    {
        LogCapture log;
        loadIqm(bytes);
        EXPECT_FALSE(log.contains("mesh name"));
    }
    // A capture at debug level receives the line, with the mesh name from the text block and an
    // empty material from offset 0.
    LogCapture log(TraceLog::Level::Debug);
    loadIqm(bytes);
    EXPECT_TRUE(log.contains("DEBUG: MODEL: [m.iqm] mesh name (body), material ()"));
}
