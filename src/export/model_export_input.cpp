/*
 * Checks and helpers that the model writers share: which meshes have arrays long enough, finite
 * and indexed in range, whether a model holds at least one such mesh, which image a texture
 * exports and how it is encoded, and distinct material names. modelHasExportableMesh runs
 * meshIsExportable on every mesh that is not fully empty, so one bad mesh fails the whole model.
 */
#include "export/model_export_input.h"

#include <cmath>
#include <cstdint>

#include "export/texture_files.h"
#include "io/export_names.h"
#include "io/export_options.h"
#include "io/png_encoder.h"
#include "platform/image_limits.h"

namespace ModelExport {

namespace {

// Arrays shorter than the vertex count would be read past their end, so they
// count as broken, like non-finite values.
template <typename T>
bool arrayFits(const Models::VertexArray<T>& values, int vertexCount, int perVertex) {
    // An empty array is an absent attribute and passes; a present one needs at least vertexCount ×
    // perVertex values, e.g. 4 vertices of positions need 12 floats. The product is taken in
    // size_t so it cannot overflow int.
    return values.empty() || values.size() >= size_t(vertexCount) * size_t(perVertex);
}

bool allFinite(const Models::VertexArray<float>& values, size_t count) {
    // Also stops at the array's own end, so an empty (absent) array counts as finite.
    for (size_t i = 0; i < count && i < values.size(); ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

}  // namespace

bool isExportableImage(const Image& image) { return isValidRgba8(image); }

const Image& textureExportImage(const TextureEntry& entry, ExportSize exportSize) {
    // Native size goes through TextureExport::exportImage; every other size uses the processed
    // image as it is.
    return exportSize == ExportSize::Native ? TextureExport::exportImage(entry) : entry.processed.image.image;
}

std::vector<uint8_t> encodeTexturePng(const Image& image, ExportFormat exportFormat) {
    // An indexed encode that returns nothing falls through to the RGBA encoder instead of failing.
    if (exportFormat == ExportFormat::IndexedPng) {
        std::vector<uint8_t> bytes = encodeIndexedPng(image, nullptr);
        if (!bytes.empty()) return bytes;
    }
    return encodePngRgba(image);
}

bool meshIsExportable(const Models::Mesh& mesh) {
    const int n = mesh.vertexCount;
    if (n < 3 || mesh.positions.empty()) return false;
    // The length checks come before the finite scan because allFinite stops at the array end and
    // would let a short array pass.
    if (!arrayFits(mesh.positions, n, 3) || !arrayFits(mesh.texcoords, n, 2) || !arrayFits(mesh.normals, n, 3) ||
        !arrayFits(mesh.tangents, n, 4) || !arrayFits(mesh.colors, n, 4))
        return false;
    const size_t vertices = size_t(n);
    if (!allFinite(mesh.positions, vertices * 3) || !allFinite(mesh.texcoords, vertices * 2) ||
        !allFinite(mesh.normals, vertices * 3) || !allFinite(mesh.tangents, vertices * 4))
        return false;
    if (!mesh.indices.empty()) {
        // The upper bound keeps triangleCount × 3 within a signed 32-bit int: 715,827,882 × 3 =
        // 2,147,483,646.
        if (mesh.triangleCount < 1 || mesh.triangleCount > 715827882) return false;
        const size_t indexCount = size_t(mesh.triangleCount) * 3;
        if (mesh.indices.size() < indexCount) return false;
        for (size_t i = 0; i < indexCount; ++i)
            if (mesh.indices[i] >= n) return false;
        return true;
    }
    // Without indices every three consecutive vertices form a triangle, so 9 vertices give 3
    // triangles and 10 fail.
    return n % 3 == 0;
}

bool modelHasExportableMesh(const Input& input) {
    if (input.model == nullptr || input.model->meshes.empty()) return false;
    bool any = false;
    for (const Models::Mesh& mesh : input.model->meshes) {
        // A mesh with neither vertices nor positions is skipped instead of failing the model; a
        // mesh with only one of the two still goes to meshIsExportable and fails there.
        if (mesh.vertexCount <= 0 && mesh.positions.empty()) continue;
        if (!meshIsExportable(mesh)) return false;
        any = true;
    }
    return any;
}

std::vector<std::string> uniqueMaterialNames(const Input& input, int count) {
    std::vector<std::string> names;
    if (count <= 0) return names;
    names.reserve(size_t(count));
    auto given = [&](const std::string& name) {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const std::string base = size_t(i) < input.materialNames.size()
                                     ? ExportNames::sanitizeFileName(input.materialNames[size_t(i)], "Material")
                                     : "Material_" + std::to_string(i);
        std::string name = base;
        // Suffixes count up from 2 until a name is free: A, A, A become A, A_2, A_3. A fallback
        // like Material_1 that matches an earlier sanitized display name is suffixed the same way.
        for (int k = 2; given(name); ++k) name = base + "_" + std::to_string(k);
        names.push_back(name);
    }
    return names;
}

int meshMaterialIndex(const Models::Model& model, int meshIndex) {
    // A negative or out-of-table mesh index maps to material 0; the stored entry itself is
    // returned unchecked, so callers range-check it.
    if (meshIndex < 0 || size_t(meshIndex) >= model.meshMaterial.size()) return 0;
    return model.meshMaterial[size_t(meshIndex)];
}

}  // namespace ModelExport
