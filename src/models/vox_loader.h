// Reads a MagicaVoxel ".vox" file into a Model on the load task: the visible
// faces of the voxels as coloured quads, split into meshes of at most 65,532
// vertices, one default material. The chunk walk checks every chunk against
// the file and the model's dimensions before the mesher sees a voxel, and
// only the last model of the file is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "models/model.h"

namespace VoxLoader {

constexpr int maxMeshVertices = 65532;

// What the chunk walk keeps.
struct VoxelModel {
    uint32_t sizeX = 0, sizeY = 0, sizeZ = 0;
    std::vector<std::array<uint8_t, 4>> voxels;  // x, y, z, colour index
    std::array<uint32_t, 256> palette{};         // RGBA bytes packed little-endian, by colour index
};

// False when any chunk does not fit the file or the dimensions, or no
// "SIZE" with voxels after it was found.
bool readVoxChunks(const uint8_t* bytes, size_t size, VoxelModel& out);

// Four vertices (positions, normals, RGBA colours) a visible face, +Y up,
// one unit a voxel, centred on X and Z with the floor at Y = 0.
struct VoxelMesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<uint8_t> colors;
};
VoxelMesh meshVoxels(const VoxelModel& voxels);

// The meshes of `mesh` split at maxMeshVertices, on one default material.
Models::Model modelFromVoxelMesh(const VoxelMesh& mesh);

// The model of the bytes; all zeros on failure, with the reason logged.
Models::Model modelFromVoxBytes(const uint8_t* bytes, size_t size, const std::string& path);

Models::Model loadVoxModel(const std::string& path);

}  // namespace VoxLoader
