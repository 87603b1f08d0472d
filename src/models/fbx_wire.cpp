/*
 * The byte format between the parent and the reader process. A request is a mark and an 8-byte
 * file size. An answer is a mark, then the outcome and counters, meshes, materials, stored images
 * and texture uses, then an end mark. Writer appends raw values in the host's own layout, and
 * Reader takes them back with a failure that sticks. encodeAnswer and readAnswer must keep the
 * same field order. Decoding bounds every count by the bytes left, checks the cross-references,
 * and leaves `read` empty on any failure.
 */
#include "models/fbx_wire.h"

#include <cstring>
#include <type_traits>

namespace FbxWire {

namespace {

// Each mark is compared byte for byte by Reader::mark and readRequestHeader.
constexpr std::string_view requestMark = "QFBXREQ1";
constexpr std::string_view answerMark = "QFBXANS1";
constexpr std::string_view endMark = "QFBXEND1";

class Writer {
public:
    // Copies the value's bytes as they lie in memory; both ends are this same program, so size and
    // byte order agree.
    template <typename T>
    void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        out_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void mark(std::string_view mark) { out_ += mark; }
    // A 64-bit length, then the bytes, with no terminator.
    void text(const std::string& text) {
        put<uint64_t>(text.size());
        out_ += text;
    }
    template <typename Array>
    void array(const Array& values) {
        put<uint64_t>(values.size());
        if (!values.empty())
            out_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(values[0]));
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Reads from the answer's bytes; after the first failure every read fails
// and leaves its target as it was.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return rest_.empty(); }
    // Assigns and returns false, so `return fail();` both records and reports the failure.
    bool fail() { return ok_ = false; }

    template <typename T>
    bool get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!ok_ || rest_.size() < sizeof value) return fail();
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return true;
    }
    bool mark(std::string_view mark) {
        if (!ok_ || rest_.substr(0, mark.size()) != mark) return fail();
        rest_.remove_prefix(mark.size());
        return true;
    }
    // A count of things each at least `leastBytes` long: never more than the
    // bytes left could hold, so no allocation outgrows the answer.
    bool count(size_t leastBytes, size_t& out) {
        uint64_t value = 0;
        // Dividing avoids overflow in value times leastBytes. For example, a float array with 10
        // bytes left accepts at most 2, so a count of 3 fails before any resize.
        if (!get(value) || value > rest_.size() / leastBytes) return fail();
        out = size_t(value);
        return true;
    }
    bool text(std::string& out) {
        size_t size = 0;
        if (!count(1, size)) return false;
        out.assign(rest_.data(), size);
        rest_.remove_prefix(size);
        return true;
    }
    template <typename Array>
    bool array(Array& out) {
        using Value = typename Array::value_type;
        size_t size = 0;
        if (!count(sizeof(Value), size)) return false;
        // The count is already bounded, so the copy stays within the remaining bytes.
        out.resize(size);
        if (size > 0) std::memcpy(out.data(), rest_.data(), size * sizeof(Value));
        rest_.remove_prefix(size * sizeof(Value));
        return true;
    }

private:
    std::string_view rest_;
    bool ok_ = true;
};

// What every FBX mesh is: positions, normals and texture coordinates for
// each vertex, colours for each or none, and either one index per corner,
// each naming a vertex, or one vertex per corner.
bool meshHoldsTogether(const Models::Mesh& mesh) {
    // Zero or negative counts are refused before being used as sizes.
    if (mesh.vertexCount < 1 || mesh.triangleCount < 1) return false;
    const size_t vertices = size_t(mesh.vertexCount), corners = size_t(mesh.triangleCount) * 3;
    if (mesh.positions.size() != vertices * 3 || mesh.normals.size() != vertices * 3 ||
        mesh.texcoords.size() != vertices * 2)
        return false;
    if (!mesh.colors.empty() && mesh.colors.size() != vertices * 4) return false;
    // Without indices, every corner has its own vertex.
    if (mesh.indices.empty()) return vertices == corners;
    if (mesh.indices.size() != corners) return false;
    // Every index must name an existing vertex.
    for (uint16_t index : mesh.indices)
        if (index >= vertices) return false;
    return true;
}

bool readAnswer(Reader& in, FbxLoader::FbxRead& read) {
    using Outcome = FbxLoader::FbxRead::Outcome;
    uint8_t outcome = 0, materialFactors = 0;
    // Outcome bytes above NoTriangleMeshes are refused before the cast.
    if (!in.mark(answerMark) || !in.get(outcome) || outcome > uint8_t(Outcome::NoTriangleMeshes)) return false;
    read.outcome = Outcome(outcome);
    if (!in.text(read.readerMessage) || !in.get(read.skinCount) || !in.get(read.animationCount) ||
        !in.get(read.morphTargetCount) || !in.get(read.meshNodeCount) || !in.get(materialFactors) ||
        materialFactors > 1)
        return false;
    if (read.skinCount < 0 || read.animationCount < 0 || read.morphTargetCount < 0 || read.meshNodeCount < 0)
        return false;
    read.hasMaterialFactors = materialFactors == 1;

    // A mesh is at least its two counts, its material and five array sizes.
    constexpr size_t leastMeshBytes = 3 * sizeof(int32_t) + 5 * sizeof(uint64_t);
    // The least mesh size is 3*4 + 5*8 = 52 bytes, so 520 bytes left allow at most 10 meshes.
    size_t meshCount = 0;
    if (!in.count(leastMeshBytes, meshCount)) return false;
    read.meshes.resize(meshCount);
    read.meshMaterial.resize(meshCount);
    for (size_t i = 0; i < meshCount; ++i) {
        Models::Mesh& mesh = read.meshes[i];
        int32_t vertexCount = 0, triangleCount = 0, material = 0;
        if (!in.get(vertexCount) || !in.get(triangleCount) || !in.get(material)) return false;
        mesh.vertexCount = vertexCount;
        mesh.triangleCount = triangleCount;
        // Checked below, once the material count is known.
        read.meshMaterial[i] = material;
        if (!in.array(mesh.positions) || !in.array(mesh.normals) || !in.array(mesh.texcoords) ||
            !in.array(mesh.colors) || !in.array(mesh.indices))
            return false;
        if (!meshHoldsTogether(mesh)) return false;
    }

    constexpr size_t leastMaterialBytes = sizeof(uint64_t) + sizeof(Color);
    size_t materialCount = 0;
    if (!in.count(leastMaterialBytes, materialCount)) return false;
    read.materials.resize(materialCount);
    // Each material is a name, then its diffuse colour. Afterwards every mesh's material is
    // checked: with 3 materials, 0 to 3 pass, while -1 or 4 fail.
    for (FbxMaterial::MaterialRead& material : read.materials)
        if (!in.text(material.name) || !in.get(material.diffuse)) return false;
    // The default material follows the file's.
    for (int material : read.meshMaterial)
        if (material < 0 || size_t(material) > materialCount) return false;

    // An image is at least its 8-byte length, even when empty.
    constexpr size_t leastImageBytes = sizeof(uint64_t);
    size_t imageCount = 0;
    if (!in.count(leastImageBytes, imageCount)) return false;
    read.storedImages.resize(imageCount);
    for (FbxMaterial::StoredImage& image : read.storedImages)
        if (!in.array(image.bytes)) return false;

    constexpr size_t leastUseBytes = 3 * sizeof(int32_t) + sizeof(uint64_t);
    size_t useCount = 0;
    if (!in.count(leastUseBytes, useCount)) return false;
    read.textures.resize(useCount);
    // Starting at 0 refuses a negative first material, and the later check keeps materials from
    // decreasing.
    int previousMaterial = 0;
    for (FbxMaterial::TextureUse& use : read.textures) {
        int32_t material = 0, slot = 0, storedImage = 0;
        if (!in.get(material) || !in.get(slot) || !in.get(storedImage) || !in.text(use.name)) return false;
        // In material order, as the maps are filled.
        if (material < previousMaterial || size_t(material) >= materialCount) return false;
        if (slot < 0 || slot >= mapSlotCount) return false;
        // -1 is the one negative image number allowed.
        if (storedImage < -1 || (storedImage >= 0 && size_t(storedImage) >= imageCount)) return false;
        use.material = previousMaterial = material;
        use.slot = slot;
        use.storedImage = storedImage;
    }
    // Only a read file has meshes, and it has at least one.
    if ((read.outcome == Outcome::Read) != !read.meshes.empty()) return false;
    // The end mark must close the answer exactly, with no bytes after it.
    return in.mark(endMark) && in.atEnd();
}

}  // namespace

std::string requestHeader(uint64_t fileBytes) {
    std::string out(requestMark);
    // The size goes in the host's byte order, as readRequestHeader reads it back.
    out.append(reinterpret_cast<const char*>(&fileBytes), sizeof fileBytes);
    return out;
}

bool readRequestHeader(std::string_view header, uint64_t& fileBytes) {
    // Any length other than requestHeaderBytes is refused, as is a wrong mark.
    if (header.size() != requestHeaderBytes || header.substr(0, requestMark.size()) != requestMark) return false;
    std::memcpy(&fileBytes, header.data() + requestMark.size(), sizeof fileBytes);
    return true;
}

std::string encodeAnswer(const FbxLoader::FbxRead& read) {
    Writer out;
    out.mark(answerMark);
    out.put(uint8_t(read.outcome));
    out.text(read.readerMessage);
    out.put(read.skinCount);
    out.put(read.animationCount);
    out.put(read.morphTargetCount);
    out.put(read.meshNodeCount);
    out.put(uint8_t(read.hasMaterialFactors ? 1 : 0));
    // Counts are 64-bit, matching Reader::count.
    out.put<uint64_t>(read.meshes.size());
    for (size_t i = 0; i < read.meshes.size(); ++i) {
        const Models::Mesh& mesh = read.meshes[i];
        out.put<int32_t>(mesh.vertexCount);
        out.put<int32_t>(mesh.triangleCount);
        // Writes -1 for a mesh without a material entry.
        out.put<int32_t>(i < read.meshMaterial.size() ? read.meshMaterial[i] : -1);
        out.array(mesh.positions);
        out.array(mesh.normals);
        out.array(mesh.texcoords);
        out.array(mesh.colors);
        out.array(mesh.indices);
    }
    out.put<uint64_t>(read.materials.size());
    for (const FbxMaterial::MaterialRead& material : read.materials) {
        out.text(material.name);
        out.put(material.diffuse);
    }
    out.put<uint64_t>(read.storedImages.size());
    for (const FbxMaterial::StoredImage& image : read.storedImages) out.array(image.bytes);
    out.put<uint64_t>(read.textures.size());
    for (const FbxMaterial::TextureUse& use : read.textures) {
        out.put<int32_t>(use.material);
        out.put<int32_t>(use.slot);
        out.put<int32_t>(use.storedImage);
        out.text(use.name);
    }
    out.mark(endMark);
    return out.take();
}

bool decodeAnswer(std::string_view bytes, FbxLoader::FbxRead& read) {
    // Reset first so fields start from their defaults; reset again on failure so no partly filled
    // read is left.
    read = FbxLoader::FbxRead{};
    Reader in(bytes);
    if (readAnswer(in, read)) return true;
    read = FbxLoader::FbxRead{};
    return false;
}

}  // namespace FbxWire
