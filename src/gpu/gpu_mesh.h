// Vertex buffers of one mesh (or one batch of lines) on the GPU, laid out
// for the retro shader's attributes: position 0, texture coordinate 1,
// colour 2, normal 3. A missing array becomes a constant attribute (white
// colour, zero normal: unlit).
#pragma once

#include <cstdint>
#include <vector>

namespace GpuMesh {

struct Mesh {
    unsigned vertexArray = 0;
    unsigned positions = 0, texcoords = 0, colors = 0, normals = 0, indices = 0;
    int vertexCount = 0;
    int indexCount = 0;
};

struct Arrays {
    const float* positions = nullptr;  // 3 a vertex; required
    const float* texcoords = nullptr;  // 2 a vertex
    const uint8_t* colors = nullptr;   // 4 a vertex
    const float* normals = nullptr;    // 3 a vertex
    const uint16_t* indices = nullptr;
    int vertexCount = 0;
    int indexCount = 0;
    bool dynamic = false;  // positions and normals rewritten often (posing)
};

// False with nothing held when there are no positions.
bool upload(const Arrays& arrays, Mesh& out);
void unload(Mesh& mesh);
// Replaces the positions (and normals when given) of an uploaded mesh.
void updatePositions(const Mesh& mesh, const float* positions, const float* normals);

// Triangles, or lines when `lines` (every two vertices one segment).
void draw(const Mesh& mesh, bool lines);

}  // namespace GpuMesh
