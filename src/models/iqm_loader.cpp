/*
 * Reads an IQM version 2 file from memory into a Model. readHeader copies the 27 little-endian
 * header fields, and validateIqmData proves every block the reader touches lies inside the file.
 * Only after both does modelFromIqmBytes read meshes, materials, triangles, vertex arrays and
 * joints, relying on those checks instead of testing ranges again. Vertex arrays are sliced per
 * mesh by each mesh's first vertex, triangle corners are rebased and reversed, and joints end in
 * model space through buildIqmBindPose. A failed check logs a warning against the path and yields
 * an empty model.
 */
#include "models/iqm_loader.h"

#include <algorithm>
#include <cstring>

#include "models/gltf_document.h"
#include "models/model_paths.h"
#include "platform/trace_log.h"

namespace IqmLoader {

namespace {

// The comparison in readHeader covers all 16 bytes, the terminating zero included.
constexpr char magic[16] = "INTERQUAKEMODEL";
// A mesh record is six 32-bit fields, a triangle three indices, a joint a name, a parent and ten
// floats (4 + 4 + 40); a vertex array record has its type at 0 and its data offset at 16.
constexpr uint64_t meshSize = 24, vertexArraySize = 20, triangleSize = 12, jointSize = 48;

// Vertex array types by the file's numbers.
enum class ArrayType : uint32_t { Position = 0, Texcoord = 1, Normal = 2, BlendIndices = 4, BlendWeights = 5, ColorArray = 6 };
using enum ArrayType;

// Bytes a vertex of a known array type; 0 for types the loader ignores.
uint64_t elementSize(ArrayType type) {
    switch (type) {
    case Position: case Normal: return 12;
    case Texcoord: return 8;
    case BlendIndices: case BlendWeights: case ColorArray: return 4;
    default: return 0;
    }
}

// count records of recordSize at offset fit inside the file.
bool blockFits(uint64_t fileSize, uint32_t count, uint32_t offset, uint64_t recordSize) {
    // Division avoids an overflowing product: fileSize 1000, offset 976 and recordSize 12 allow 24
    // / 12 = 2 records; zero records pass even with an offset past the end.
    if (count == 0) return true;
    if (offset >= fileSize) return false;
    return (fileSize - offset) / recordSize >= count;
}

struct MeshRecord {
    uint32_t name, material, firstVertex, vertexCount, firstTriangle, triangleCount;
};

MeshRecord readMesh(const uint8_t* bytes, const Header& header, uint32_t index) {
    const uint8_t* at = bytes + header.meshOffset + uint64_t(index) * meshSize;
    return MeshRecord{readU32(at), readU32(at + 4), readU32(at + 8), readU32(at + 12), readU32(at + 16), readU32(at + 20)};
}

}  // namespace

// Assembled byte by byte, so the result is the same on any host byte order.
uint32_t readU32(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

float readF32(const uint8_t* b) {
    const uint32_t bits = readU32(b);
    float value;
    // memcpy carries the bits into the float without reading one type through a pointer to
    // another.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool readHeader(const uint8_t* bytes, size_t size, Header& out) {
    if (size < headerSize || std::memcmp(bytes, magic, sizeof magic) != 0) return false;
    // 16 + 27 × 4 = 124 bytes, exactly headerSize; the static_assert ties Header to 27 unpadded
    // fields, so the copy lands each value in its named field.
    uint32_t fields[27];
    for (int i = 0; i < 27; ++i) fields[i] = readU32(bytes + 16 + 4 * i);
    static_assert(sizeof(Header) == sizeof fields);
    std::memcpy(&out, fields, sizeof fields);
    return true;
}

bool validateIqmData(const uint8_t* bytes, size_t size, const Header& h) {
    const uint64_t fileSize = size;
    // The header's own file size may not claim more bytes than are present.
    if (h.fileSize > fileSize) return false;
    if (h.textCount != 0 && (h.textOffset >= fileSize || fileSize - h.textOffset < h.textCount)) return false;
    if (!blockFits(fileSize, h.meshCount, h.meshOffset, meshSize) ||
        !blockFits(fileSize, h.vertexArrayCount, h.vertexArrayOffset, vertexArraySize) ||
        !blockFits(fileSize, h.triangleCount, h.triangleOffset, triangleSize) ||
        !blockFits(fileSize, h.jointCount, h.jointOffset, jointSize))
        return false;
    // A model needs at least one mesh and at least one vertex.
    if (h.meshCount == 0 || h.vertexCount == 0) return false;

    // seen is indexed by type value, and only known types, the largest being 6, reach it; a second
    // array of a known type is refused, while unknown types are skipped unchecked.
    bool seen[7] = {};
    for (uint32_t a = 0; a < h.vertexArrayCount; ++a) {
        const uint8_t* at = bytes + h.vertexArrayOffset + uint64_t(a) * vertexArraySize;
        const auto type = ArrayType(readU32(at));
        const uint64_t element = elementSize(type);
        if (element == 0) continue;
        if (seen[size_t(type)]) return false;
        seen[size_t(type)] = true;
        const uint32_t offset = readU32(at + 16);
        // Each known array must hold vertexCount elements from its offset: positions at offset 500
        // of a 1000-byte file fit 500 / 12 = 41 vertices.
        if (offset >= fileSize || (fileSize - offset) / element < h.vertexCount) return false;
    }
    if (!seen[size_t(Position)]) return false;

    for (uint32_t m = 0; m < h.meshCount; ++m) {
        const MeshRecord mesh = readMesh(bytes, h, m);
        const uint64_t vertexEnd = uint64_t(mesh.firstVertex) + mesh.vertexCount;
        // Each mesh's vertex and triangle ranges lie within the file-wide counts, and every corner
        // indexes a vertex of its own mesh, so the loader's later subtraction of firstVertex never
        // goes below zero.
        if (vertexEnd > h.vertexCount) return false;
        if (uint64_t(mesh.firstTriangle) + mesh.triangleCount > h.triangleCount) return false;
        for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
            const uint8_t* at = bytes + h.triangleOffset + (uint64_t(mesh.firstTriangle) + t) * triangleSize;
            for (int c = 0; c < 3; ++c) {
                const uint32_t index = readU32(at + 4 * c);
                if (index < mesh.firstVertex || index >= vertexEnd) return false;
            }
        }
    }
    return true;
}

std::string textName(const uint8_t* bytes, const Header& h, uint32_t offset) {
    if (offset >= h.textCount) return {};
    const char* start = reinterpret_cast<const char*>(bytes + h.textOffset + offset);
    // With textCount 40 and offset 30 the limit is 10 bytes; strnlen stops sooner at a zero byte.
    const size_t limit = std::min<uint64_t>(31, uint64_t(h.textCount) - offset);
    return std::string(start, strnlen(start, limit));
}

// Index order matters: a parent listed first is already in model space when its children reach it.
// Roots are left as read.
void buildIqmBindPose(const std::vector<Models::Bone>& bones, std::vector<Models::BoneTransform>& pose) {
    for (size_t i = 0; i < bones.size() && i < pose.size(); ++i) {
        const int p = bones[i].parent;
        if (p < 0) continue;
        if (size_t(p) > i || size_t(p) >= pose.size()) {
            TraceLog::warning("Skipping bone not topologically sorted: Bone %d has parent %d", int(i), p);
            continue;
        }
        if (size_t(p) == i) continue;  // a self-parent has no finished parent to build on
        const Models::BoneTransform& parent = pose[size_t(p)];
        Models::BoneTransform& own = pose[i];
        // The child's rotation follows the parent's; its offset is scaled by the parent's scale,
        // turned by the parent's rotation and moved by the parent's translation; scales multiply.
        // A parent at (1, 0, 0) with scale 2 and no rotation puts a child offset of (0, 1, 0) at
        // (1, 2, 0).
        own.rotation = ModelMath::multiply(parent.rotation, own.rotation);
        const Vec3 scaled{own.translation.x * parent.scale.x, own.translation.y * parent.scale.y,
                          own.translation.z * parent.scale.z};
        const Vec3 turned = ModelMath::rotate(scaled, parent.rotation);
        own.translation = Vec3{parent.translation.x + turned.x, parent.translation.y + turned.y,
                               parent.translation.z + turned.z};
        own.scale = Vec3{own.scale.x * parent.scale.x, own.scale.y * parent.scale.y, own.scale.z * parent.scale.z};
    }
}

Models::Model modelFromIqmBytes(const uint8_t* bytes, size_t size, const std::string& path,
                                Models::DeferredImageList& list) {
    const char* name = path.c_str();
    // The checks run in this order because readHeader needs headerSize bytes and validateIqmData
    // needs the parsed header.
    if (size < headerSize) {
        TraceLog::warning("MODEL: [%s] IQM file is too short", name);
        return {};
    }
    Header h{};
    if (!readHeader(bytes, size, h)) {
        TraceLog::warning("MODEL: [%s] IQM file is not a valid model", name);
        return {};
    }
    if (h.version != 2) {
        TraceLog::warning("MODEL: [%s] IQM file version not supported (%i)", name, int(h.version));
        return {};
    }
    if (!validateIqmData(bytes, size, h)) {
        TraceLog::warning("MODEL: [%s] IQM file has counts or offsets outside the file", name);
        return {};
    }

    const std::string folder = Models::modelDirectory(path);
    Models::Model model;
    model.meshes.resize(h.meshCount);
    model.materials.resize(h.meshCount);
    model.meshMaterial.resize(h.meshCount);
    std::vector<MeshRecord> records(h.meshCount);
    for (uint32_t m = 0; m < h.meshCount; ++m) {
        const MeshRecord record = records[m] = readMesh(bytes, h, m);
        const std::string materialName = textName(bytes, h, record.material);
        // Each mesh gets its own material, starting as the default; a texture id of 0 from the
        // list means no image, and the default texture stays.
        Models::Material& material = model.materials[m] = Models::defaultMaterial();
        if (!materialName.empty()) {
            const std::string imagePath = Models::resolveModelPath(folder, materialName);
            if (!imagePath.empty()) {
                const TextureId texture = list.loadImage(imagePath);
                if (texture != 0) material.maps[MapSlot::Albedo].texture = texture;
            }
        }
        TraceLog::debug("MODEL: [%s] mesh name (%s), material (%s)", name, textName(bytes, h, record.name).c_str(),
                        materialName.c_str());
        model.meshMaterial[m] = int(m);

        Models::Mesh& mesh = model.meshes[m];
        const size_t n = record.vertexCount;
        mesh.vertexCount = int(n);
        // Arrays are zero-filled at full size, so a type absent from the file leaves zeros;
        // colours are not preset, so a mesh without a colour array has none.
        mesh.positions.assign(n * 3, 0.0f);
        mesh.normals.assign(n * 3, 0.0f);
        mesh.texcoords.assign(n * 2, 0.0f);
        mesh.boneIds.assign(n * 4, 0);
        mesh.boneWeights.assign(n * 4, 0.0f);
        mesh.animPositions.assign(n * 3, 0.0f);
        mesh.animNormals.assign(n * 3, 0.0f);
        mesh.triangleCount = int(record.triangleCount);
        mesh.indices.resize(size_t(record.triangleCount) * 3);
        for (uint32_t t = 0; t < record.triangleCount; ++t) {
            // Corners are made mesh-local and stored in reverse: file corners (10, 11, 12) with
            // firstVertex 10 become (2, 1, 0).
            const uint8_t* at = bytes + h.triangleOffset + (uint64_t(record.firstTriangle) + t) * triangleSize;
            // IQM winds clockwise; reversing the corners makes the faces point out.
            for (int c = 0; c < 3; ++c)
                mesh.indices[size_t(t) * 3 + size_t(2 - c)] = uint16_t(readU32(at + 4 * c) - record.firstVertex);
        }
    }

    for (uint32_t a = 0; a < h.vertexArrayCount; ++a) {
        const uint8_t* arrayRecord = bytes + h.vertexArrayOffset + uint64_t(a) * vertexArraySize;
        const auto type = ArrayType(readU32(arrayRecord));
        const uint64_t element = elementSize(type);
        if (element == 0) continue;
        // validateIqmData checked this offset for vertexCount elements and every mesh slice for
        // lying within vertexCount, so from + n × element stays in the file.
        const uint8_t* data = bytes + readU32(arrayRecord + 16);
        for (uint32_t m = 0; m < h.meshCount; ++m) {
            Models::Mesh& mesh = model.meshes[m];
            const uint8_t* from = data + uint64_t(records[m].firstVertex) * element;
            const size_t n = records[m].vertexCount;
            switch (type) {
            case Position:
                // Positions and normals also seed the animated arrays.
                for (size_t i = 0; i < n * 3; ++i) mesh.positions[i] = mesh.animPositions[i] = readF32(from + 4 * i);
                break;
            case Normal:
                for (size_t i = 0; i < n * 3; ++i) mesh.normals[i] = mesh.animNormals[i] = readF32(from + 4 * i);
                break;
            case Texcoord:
                for (size_t i = 0; i < n * 2; ++i) mesh.texcoords[i] = readF32(from + 4 * i);
                break;
            case BlendIndices:
                // A mesh of no vertices has no array to copy into.
                if (n > 0) std::memcpy(mesh.boneIds.data(), from, n * 4);
                break;
            case BlendWeights:
                // Weight bytes are scaled so 255 becomes 1.0 and 51 becomes 0.2.
                for (size_t i = 0; i < n * 4; ++i) mesh.boneWeights[i] = from[i] / 255.0f;
                break;
            case ColorArray:
                mesh.colors.assign(from, from + n * 4);
                break;
            }
        }
    }

    model.bones.resize(h.jointCount);
    model.bindPose.resize(h.jointCount);
    for (uint32_t j = 0; j < h.jointCount; ++j) {
        const uint8_t* at = bytes + h.jointOffset + uint64_t(j) * jointSize;
        model.bones[j].name = textName(bytes, h, readU32(at));
        model.bones[j].parent = int32_t(readU32(at + 4));
        Models::BoneTransform& bind = model.bindPose[j];
        bind.translation = Vec3{readF32(at + 8), readF32(at + 12), readF32(at + 16)};
        bind.rotation = ModelMath::Quaternion{readF32(at + 20), readF32(at + 24), readF32(at + 28), readF32(at + 32)};
        bind.scale = Vec3{readF32(at + 36), readF32(at + 40), readF32(at + 44)};
    }
    // Turns the parent-relative joint transforms just read into the model-space bind pose.
    buildIqmBindPose(model.bones, model.bindPose);
    model.pose.assign(h.jointCount, Models::BoneTransform{Vec3{}, ModelMath::Quaternion{0, 0, 0, 0}, Vec3{0, 0, 0}});
    model.boneMatrices.assign(h.jointCount, ModelMath::identity());
    model.transform = ModelMath::identity();
    return model;
}

Models::Model loadIqmModel(const std::string& path, Models::DeferredImageList& list) {
    std::vector<uint8_t> bytes;
    // An unreadable file returns an empty model with nothing logged here.
    if (!Gltf::readWholeFile(path, bytes)) return {};
    return modelFromIqmBytes(bytes.data(), bytes.size(), path, list);
}

}  // namespace IqmLoader
