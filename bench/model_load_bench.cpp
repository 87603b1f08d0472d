// Loading a 1,000,000-triangle GLB on one thread: a grid of 500 x 1000 quads
// with positions, normals and texture coordinates, either as one primitive
// with 32-bit indices (rebuilt without indices, since the indices do not fit
// 16 bits) or as 16 primitives with 16-bit indices.
#include "models/model_load.h"
#include "platform/trace_log.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

// Gathers one binary buffer together with the bufferView and accessor JSON that point into it;
// each add appends exactly one view and one accessor.
struct Blob {
    std::vector<uint8_t> bytes;
    json views = json::array();
    json accessors = json::array();
    // Pads the buffer to a 4-byte boundary before each view, so a view added after 10 bytes starts
    // at offset 12. Returns the index of the new accessor.
    int add(const void* data, size_t size, int componentType, size_t count, const char* type) {
        while (bytes.size() % 4) bytes.push_back(0);
        views.push_back({{"buffer", 0}, {"byteOffset", bytes.size()}, {"byteLength", size}});
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        accessors.push_back({{"bufferView", views.size() - 1}, {"componentType", componentType}, {"count", count}, {"type", type}});
        return int(accessors.size() - 1);
    }
};

// One grid of `columns` x `rows` quads starting at row `firstRow`.
json gridPrimitive(Blob& blob, int columns, int rows, int firstRow, bool wide) {
    // Builds (columns + 1) x (rows + 1) vertices, and the texture coordinates span 0 to 1 across
    // this primitive.
    std::vector<float> positions, normals, uvs;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x) {
            positions.insert(positions.end(), {float(x), float(firstRow + y), 0.0f});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
            uvs.insert(uvs.end(), {float(x) / float(columns), float(y) / float(rows)});
        }
    std::vector<uint32_t> indices;
    // Stride is one row of vertices. Each quad becomes two triangles, a, a+1, a+stride+1 and a,
    // a+stride+1, a+stride.
    const uint32_t stride = uint32_t(columns + 1);
    for (uint32_t y = 0; y < uint32_t(rows); ++y)
        for (uint32_t x = 0; x < uint32_t(columns); ++x) {
            const uint32_t a = y * stride + x;
            indices.insert(indices.end(), {a, a + 1, a + stride + 1, a, a + stride + 1, a + stride});
        }
    // With 500 columns and 1000 rows this gives 501 x 1001 = 501501 vertices, too many for 16-bit
    // indices, so that grid is written wide.
    const size_t vertices = positions.size() / 3;
    json attributes = {{"POSITION", blob.add(positions.data(), positions.size() * 4, 5126, vertices, "VEC3")},
                       {"NORMAL", blob.add(normals.data(), normals.size() * 4, 5126, vertices, "VEC3")},
                       {"TEXCOORD_0", blob.add(uvs.data(), uvs.size() * 4, 5126, vertices, "VEC2")}};
    int indexAccessor;
    if (wide) {
        indexAccessor = blob.add(indices.data(), indices.size() * 4, 5125, indices.size(), "SCALAR");
    } else {
        // A narrow part has at most 63 rows, so 501 x 64 = 32064 vertices, and every index fits in
        // 16 bits.
        std::vector<uint16_t> narrow(indices.begin(), indices.end());
        indexAccessor = blob.add(narrow.data(), narrow.size() * 2, 5123, narrow.size(), "SCALAR");
    }
    return {{"attributes", attributes}, {"indices", indexAccessor}};
}

std::string writeGlb(bool wide) {
    Blob blob;
    json primitives = json::array();
    // 1000 / 16 is 62 with remainder 8, so parts 0 to 7 get 63 rows and the rest get 62, 1000 rows
    // in all. Either way the model has 500 x 1000 x 2 = 1,000,000 triangles.
    if (wide) primitives.push_back(gridPrimitive(blob, 500, 1000, 0, true));
    else
        for (int part = 0; part < 16; ++part) primitives.push_back(gridPrimitive(blob, 500, 1000 / 16 + (part < 1000 % 16), part * 63, false));
    // One buffer sized to the blob and one mesh holding every primitive, referenced by a single
    // node.
    json root = {{"asset", {{"version", "2.0"}}},
                 {"buffers", {{{"byteLength", blob.bytes.size()}}}},
                 {"bufferViews", blob.views},
                 {"accessors", blob.accessors},
                 {"meshes", {{{"primitives", primitives}}}},
                 {"nodes", {{{"mesh", 0}}}}};
    // GLB chunk lengths must be multiples of 4, so the JSON is padded with spaces and the binary
    // with zeros.
    std::string text = root.dump();
    while (text.size() % 4) text += ' ';
    while (blob.bytes.size() % 4) blob.bytes.push_back(0);
    // The process id in the name keeps parallel runs from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quorvel-bench-" + std::to_string(getpid()) + (wide ? "-wide.glb" : "-narrow.glb"))).string();
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    u32(0x46546C67u);
    u32(2);
    // Total length is the 12-byte header, then an 8-byte header before each of the two chunks,
    // plus both chunk bodies.
    u32(uint32_t(12 + 8 + text.size() + 8 + blob.bytes.size()));
    // Each chunk is written as its length, then its type word, then its data.
    u32(uint32_t(text.size()));
    u32(0x4E4F534Au);
    out << text;
    u32(uint32_t(blob.bytes.size()));
    u32(0x004E4942u);
    out.write(reinterpret_cast<const char*>(blob.bytes.data()), std::streamsize(blob.bytes.size()));
    return path;
}

void BM_LoadMillionTriangleGlb(benchmark::State& state) {
    TraceLog::setLevel(TraceLog::Level::None);
    // Argument 1 selects the single wide primitive and 0 the sixteen narrow ones.
    const std::string path = writeGlb(state.range(0) == 1);
    int triangles = 0;
    for (auto _ : state) {
        Models::DeferredImageList list;
        const Models::Model model = Models::loadModelFile(path, list);
        // Reset on each load, so the counter reports the triangles of the last load.
        triangles = 0;
        for (const Models::Mesh& mesh : model.meshes) triangles += mesh.triangleCount;
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = triangles;
    // The file is removed only after every iteration has loaded it.
    std::filesystem::remove(path);
}
// 1: one primitive, 32-bit indices; 0: sixteen primitives, 16-bit indices.
BENCHMARK(BM_LoadMillionTriangleGlb)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
