/*
 * Turns a VOX file into a Model in three steps: readVoxChunks checks the chunk layout and collects
 * grid size, voxels and palette into a VoxelModel; meshVoxels makes one flat-shaded quad for every
 * voxel face whose neighbour is empty; modelFromVoxelMesh cuts those quads into meshes of at most
 * maxMeshVertices vertices with 16-bit indices. modelFromVoxBytes chains the three and logs
 * failures, and loadVoxModel first reads the file. All meshes share one default material and take
 * their colour from per-vertex RGBA bytes.
 */
#include "models/vox_loader.h"

#include <algorithm>
#include <cstring>

#include "models/gltf_document.h"
#include "platform/trace_log.h"

namespace VoxLoader {

namespace {

// Little-endian whatever the host, so chunk sizes and palette entries read the same on every
// machine.
uint32_t readU32(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

// Red in the low byte and alpha 255 in the high byte, the same layout readU32 gives RGBA chunk
// entries, so both kinds of palette unpack alike in emit.
uint32_t packRgba(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 0xFFu << 24; }

// The palette a file without "RGBA" uses: a six-step colour cube without
// black, then ten-step red, green, blue and grey ramps.
std::array<uint32_t, 256> defaultPalette() {
    std::array<uint32_t, 256> palette{};
    size_t next = 1;
    const uint32_t cube[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    // The 6×6×6 cube has 216 colours; skipping black leaves 215 in entries 1 to 215, the four
    // ten-step ramps fill 216 to 255, so next ends at exactly 256 and entry 0 stays 0.
    for (uint32_t r : cube)
        for (uint32_t g : cube)
            for (uint32_t b : cube)
                if (r || g || b) palette[next++] = packRgba(r, g, b);
    const uint32_t ramp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (uint32_t v : ramp) palette[next++] = packRgba(v, 0, 0);
    for (uint32_t v : ramp) palette[next++] = packRgba(0, v, 0);
    for (uint32_t v : ramp) palette[next++] = packRgba(0, 0, v);
    for (uint32_t v : ramp) palette[next++] = packRgba(v, v, v);
    return palette;
}

bool validSize(uint32_t s) { return s >= 1 && s <= 256; }

}  // namespace

bool readVoxChunks(const uint8_t* bytes, size_t size, VoxelModel& out) {
    if (size < 9 || std::memcmp(bytes, "VOX ", 4) != 0) return false;
    const uint32_t version = readU32(bytes + 4);
    if (version != 150 && version != 200) return false;

    bool haveSize = false;
    const uint8_t* kept = nullptr;  // last "RGBA" content
    std::vector<std::pair<const uint8_t*, uint32_t>> voxelChunks;
    uint64_t position = 8;
    while (position < size) {
        // Each chunk has a 12-byte header: id, content size, and a children size at offset 8 that
        // is not read. Stepping over only header and content means a parent chunk's children are
        // read next as ordinary chunks.
        if (size - position < 12) return false;
        const uint8_t* chunk = bytes + position;
        const uint32_t contentSize = readU32(chunk + 4);
        // Compared against the bytes left rather than added to position, so a huge contentSize
        // cannot wrap around.
        if (contentSize > size - position - 12) return false;
        const uint8_t* content = chunk + 12;
        if (std::memcmp(chunk, "SIZE", 4) == 0) {
            if (contentSize < 12) return false;
            const uint32_t x = readU32(content), y = readU32(content + 4), z = readU32(content + 8);
            if (!validSize(x) || !validSize(y) || !validSize(z)) return false;
            out.sizeX = x, out.sizeY = y, out.sizeZ = z;
            haveSize = true;
            // A new SIZE drops the voxel chunks collected so far, so only voxels after the last
            // SIZE are kept, all checked against that size.
            voxelChunks.clear();
        } else if (std::memcmp(chunk, "XYZI", 4) == 0) {
            if (!haveSize || contentSize < 4) return false;
            const uint32_t count = readU32(content);
            // Content is a 4-byte count, then 4 bytes per voxel: a 12-byte chunk holds at most
            // two. contentSize is at least 4 here, so the subtraction cannot underflow.
            if (count > contentSize / 4 - 1) return false;
            for (uint32_t v = 0; v < count; ++v) {
                const uint8_t* voxel = content + 4 + 4 * uint64_t(v);
                // Each voxel is x, y, z and a colour index byte; coordinates are checked now so
                // meshVoxels can index its grid with no further checks.
                if (voxel[0] >= out.sizeX || voxel[1] >= out.sizeY || voxel[2] >= out.sizeZ) return false;
            }
            voxelChunks.emplace_back(content + 4, count);
        } else if (std::memcmp(chunk, "RGBA", 4) == 0) {
            // 255 entries of 4 bytes; a later RGBA chunk replaces an earlier one.
            if (contentSize < 1020) return false;
            kept = content;
        }
        position += 12 + uint64_t(contentSize);
    }
    if (!haveSize || voxelChunks.empty()) return false;

    out.voxels.clear();
    for (const auto& [first, count] : voxelChunks)
        for (uint32_t v = 0; v < count; ++v) {
            const uint8_t* voxel = first + 4 * uint64_t(v);
            out.voxels.push_back({voxel[0], voxel[1], voxel[2], voxel[3]});
        }
    if (kept) {
        // Entry i of the chunk is colour index i + 1.
        out.palette[0] = 0;
        for (int i = 0; i < 255; ++i) out.palette[size_t(i) + 1] = readU32(kept + 4 * i);
    } else {
        out.palette = defaultPalette();
    }
    return true;
}

VoxelMesh meshVoxels(const VoxelModel& model) {
    VoxelMesh mesh;
    const size_t sx = model.sizeX, sy = model.sizeY, sz = model.sizeZ;
    // Colour index + 1 a cell, 0 for empty; a later voxel on the same cell wins.
    std::vector<uint16_t> grid(sx * sy * sz, 0);
    auto cell = [&](size_t x, size_t y, size_t z) { return x + sx * (y + sy * z); };
    // Colour indices 0 to 255 are shifted up by one so index 0 stays distinct from an empty cell;
    // the grid is at most 256³ two-byte cells, 32 MiB.
    for (const auto& v : model.voxels) grid[cell(v[0], v[1], v[2])] = uint16_t(v[3] + 1);
    auto filled = [&](long x, long y, long z) {
        // Cells outside the grid count as empty, so the model's outer faces are emitted.
        if (x < 0 || y < 0 || z < 0 || size_t(x) >= sx || size_t(y) >= sy || size_t(z) >= sz) return false;
        return grid[cell(size_t(x), size_t(y), size_t(z))] != 0;
    };
    // Half the X and Y extents centre the model horizontally; file Z, which becomes height, is not
    // shifted.
    const float halfX = float(sx) / 2, halfY = float(sy) / 2;
    // File space is Z up; (x, y, z) -> (x, z, -y) is a rotation, so the
    // counter-clockwise winding made in file space stays outward.
    auto emit = [&](const float p[3], const float n[3], uint32_t rgba) {
        mesh.positions.insert(mesh.positions.end(), {p[0] - halfX, p[2], -(p[1] - halfY)});
        mesh.normals.insert(mesh.normals.end(), {n[0], n[2], -n[1]});
        mesh.colors.insert(mesh.colors.end(), {uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24)});
    };
    for (size_t z = 0; z < sz; ++z)
        for (size_t y = 0; y < sy; ++y)
            for (size_t x = 0; x < sx; ++x) {
                const uint16_t value = grid[cell(x, y, z)];
                if (value == 0) continue;
                // value - 1 is the voxel's own colour index, so a voxel with index 5 takes
                // palette[5].
                const uint32_t rgba = model.palette[value - 1u];
                const long at[3] = {long(x), long(y), long(z)};
                for (int axis = 0; axis < 3; ++axis)
                    for (int sign = -1; sign <= 1; sign += 2) {
                        long next[3] = {at[0], at[1], at[2]};
                        next[axis] += sign;
                        if (filled(next[0], next[1], next[2])) continue;
                        // u and v are the other two axes in cyclic order (for axis 2, axes 0 and
                        // 1), so the quad spans the face perpendicular to axis.
                        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                        float base[3] = {float(x), float(y), float(z)};
                        if (sign > 0) base[axis] += 1;
                        float normal[3] = {0, 0, 0};
                        normal[axis] = float(sign);
                        // Corners 0, u, u+v, v face +axis; the reverse faces -axis.
                        const int steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                        for (int k = 0; k < 4; ++k) {
                            // For a negative face the order becomes 0, v, u+v, u, the reverse of
                            // the positive one, so both windings point outward.
                            const int* s = steps[sign > 0 ? k : (4 - k) % 4];
                            float p[3] = {base[0], base[1], base[2]};
                            p[u] += float(s[0]);
                            p[v] += float(s[1]);
                            emit(p, normal, rgba);
                        }
                    }
            }
    return mesh;
}

Models::Model modelFromVoxelMesh(const VoxelMesh& source) {
    Models::Model model;
    const size_t total = source.positions.size() / 3;
    // Vertices are cut into consecutive runs of maxMeshVertices, and indices count from each run's
    // own start.
    for (size_t first = 0; first < total; first += maxMeshVertices) {
        const size_t count = std::min<size_t>(maxMeshVertices, total - first);
        Models::Mesh mesh;
        mesh.vertexCount = int(count);
        mesh.positions.assign(source.positions.begin() + long(first * 3), source.positions.begin() + long((first + count) * 3));
        mesh.normals.assign(source.normals.begin() + long(first * 3), source.normals.begin() + long((first + count) * 3));
        mesh.colors.assign(source.colors.begin() + long(first * 4), source.colors.begin() + long((first + count) * 4));
        // Every four vertices form one quad of two triangles, corners 0,1,2 and 0,2,3, which keeps
        // the winding emit gave them.
        const size_t quads = count / 4;
        mesh.triangleCount = int(quads * 2);
        mesh.indices.reserve(quads * 6);
        for (size_t q = 0; q < quads; ++q)
            for (int corner : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(uint16_t(q * 4 + size_t(corner)));
        model.meshes.push_back(std::move(mesh));
    }
    model.materials.push_back(Models::defaultMaterial());
    model.meshMaterial.assign(model.meshes.size(), 0);
    model.transform = ModelMath::identity();
    return model;
}

Models::Model modelFromVoxBytes(const uint8_t* bytes, size_t size, const std::string& path) {
    VoxelModel voxels;
    if (!readVoxChunks(bytes, size, voxels)) {
        TraceLog::warning("MODEL: [%s] VOX file has chunks that do not fit its size", path.c_str());
        // An empty Model, with no meshes and no materials, marks failure for the caller.
        return {};
    }
    const VoxelMesh mesh = meshVoxels(voxels);
    // Chunks can pass and still give no faces, for example an XYZI chunk with a count of zero.
    if (mesh.positions.empty()) {
        TraceLog::warning("MODEL: [%s] Failed to load VOX data", path.c_str());
        return {};
    }
    Models::Model model = modelFromVoxelMesh(mesh);
    // The count of meshes actually made, not a guess from the vertex count.
    TraceLog::info("MODEL: [%s] VOX data loaded successfully : %i vertices/%i meshes", path.c_str(),
                   int(mesh.positions.size() / 3), int(model.meshes.size()));
    return model;
}

Models::Model loadVoxModel(const std::string& path) {
    std::vector<uint8_t> bytes;
    // The whole file is read so readVoxChunks can test every chunk size against the total.
    if (!Gltf::readWholeFile(path, bytes)) {
        TraceLog::warning("MODEL: [%s] Failed to load VOX file", path.c_str());
        return {};
    }
    return modelFromVoxBytes(bytes.data(), bytes.size(), path);
}

}  // namespace VoxLoader
