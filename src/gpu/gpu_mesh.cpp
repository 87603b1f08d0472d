/*
 * Uploads vertex arrays into GL buffers under one vertex array object, rewrites positions and
 * normals in place, draws the mesh as triangles or lines, and frees it. Each array goes to a fixed
 * attribute location that the shaders must match: 0 position, 1 texcoord, 2 colour, 3 normal. At
 * draw time, a missing optional array is replaced by a constant value.
 */
#include "gpu/gpu_mesh.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstddef>

namespace GpuMesh {

namespace {

// How the shader reads one vertex array.
struct VertexAttribute {
    unsigned location;
    int components;
    GLenum type;
    bool normalized;
};

// Colours are four bytes each, normalised to 0..1 when the shader reads them.
constexpr VertexAttribute positionAttribute{0, 3, GL_FLOAT, false};
constexpr VertexAttribute texcoordAttribute{1, 2, GL_FLOAT, false};
constexpr VertexAttribute colorAttribute{2, 4, GL_UNSIGNED_BYTE, true};
constexpr VertexAttribute normalAttribute{3, 3, GL_FLOAT, false};

// Leaves the new buffer bound to `kind`; attributeBuffer relies on that binding.
unsigned buffer(GLenum kind, const void* data, size_t bytes, bool dynamic) {
    unsigned id = 0;
    glGenBuffers(1, &id);
    glBindBuffer(kind, id);
    glBufferData(kind, GLsizeiptr(bytes), data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    return id;
}

// A vertex array's buffer, bound to its attribute in the bound vertex array.
unsigned attributeBuffer(const void* data, size_t bytes, const VertexAttribute& attribute, bool dynamic = false) {
    const unsigned id = buffer(GL_ARRAY_BUFFER, data, bytes, dynamic);
    // The pointer takes whatever buffer is bound to GL_ARRAY_BUFFER, so this call must follow
    // buffer().
    glVertexAttribPointer(attribute.location, attribute.components, attribute.type,
                          attribute.normalized ? GL_TRUE : GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(attribute.location);
    return id;
}

}  // namespace

bool upload(const Arrays& arrays, Mesh& out) {
    out = Mesh{};
    if (!arrays.positions || arrays.vertexCount < 1) return false;
    Mesh mesh;
    const size_t n = size_t(arrays.vertexCount);
    mesh.vertexCount = arrays.vertexCount;
    glGenVertexArrays(1, &mesh.vertexArray);
    glBindVertexArray(mesh.vertexArray);
    // Sizes in bytes per vertex: positions and normals 12 (three floats), texcoords 8 (two
    // floats), colours 4 (bytes). Only positions and normals can be dynamic, because those are
    // what updatePositions rewrites.
    mesh.positions = attributeBuffer(arrays.positions, n * 12, positionAttribute, arrays.dynamic);
    if (arrays.texcoords) mesh.texcoords = attributeBuffer(arrays.texcoords, n * 8, texcoordAttribute);
    if (arrays.colors) mesh.colors = attributeBuffer(arrays.colors, n * 4, colorAttribute);
    if (arrays.normals) mesh.normals = attributeBuffer(arrays.normals, n * 12, normalAttribute, arrays.dynamic);
    if (arrays.indices && arrays.indexCount > 0) {
        // Indices are 16-bit, 2 bytes each, so they can reach only vertices 0 to 65535.
        mesh.indices = buffer(GL_ELEMENT_ARRAY_BUFFER, arrays.indices, size_t(arrays.indexCount) * 2, false);
        mesh.indexCount = arrays.indexCount;
    }
    // The vertex array is unbound first: the element buffer binding belongs to it and stays, while
    // the GL_ARRAY_BUFFER binding is context state.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    out = mesh;
    return true;
}

void unload(Mesh& mesh) {
    for (unsigned* id : {&mesh.positions, &mesh.texcoords, &mesh.colors, &mesh.normals, &mesh.indices})
        if (*id) glDeleteBuffers(1, id);
    if (mesh.vertexArray) glDeleteVertexArrays(1, &mesh.vertexArray);
    mesh = Mesh{};
}

// Overwrites the whole of each buffer with vertexCount vertices, so the given arrays must hold at
// least that many.
void updatePositions(const Mesh& mesh, const float* positions, const float* normals) {
    const GLsizeiptr bytes = GLsizeiptr(mesh.vertexCount) * 12;
    if (positions && mesh.positions) {
        glBindBuffer(GL_ARRAY_BUFFER, mesh.positions);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, positions);
    }
    if (normals && mesh.normals) {
        glBindBuffer(GL_ARRAY_BUFFER, mesh.normals);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, normals);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void draw(const Mesh& mesh, bool lines) {
    if (!mesh.vertexArray) return;
    glBindVertexArray(mesh.vertexArray);
    // Constant attributes are context state, not array state: set them per draw.
    if (!mesh.texcoords) glVertexAttrib2f(1, 0.0f, 0.0f);
    if (!mesh.colors) glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    if (!mesh.normals) glVertexAttrib3f(3, 0.0f, 0.0f, 0.0f);
    const GLenum mode = lines ? GL_LINES : GL_TRIANGLES;
    if (mesh.indices) glDrawElements(mode, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr);
    else glDrawArrays(mode, 0, mesh.vertexCount);
    glBindVertexArray(0);
}

}  // namespace GpuMesh
