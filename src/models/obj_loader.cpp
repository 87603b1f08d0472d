/*
 * Turns an OBJ file into a Model: readObjText supplies vetted text, tinyobjloader parses it
 * without triangulating, and material libraries are opened only through VettedMaterialReader by
 * position in the vetted list. Every face reference is bounds-checked before any vertex is built;
 * faces are then fanned into unindexed triangles, with a new mesh at each shape start and each
 * change of material id. Texture names pass through resolveModelPath into the deferred image list.
 */
#include "models/obj_loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tiny_obj_loader.h>

#include "io/safe_file.h"
#include "models/model_paths.h"
#include "models/obj_text_checks.h"
#include "platform/trace_log.h"

namespace ObjLoader {

namespace {

// Hands the parser only the libraries readObjText vetted, by their position.
class VettedMaterialReader : public tinyobj::MaterialReader {
public:
    // Keeps a reference, so the vector must outlive the reader; loadObjModel keeps
    // prepared.materialFiles alive through the parse.
    explicit VettedMaterialReader(const std::vector<std::string>& files) : files_(files) {}
    bool operator()(const std::string& id, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warn, std::string* err) override {
        size_t index = 0;
        // The id must be one or two decimal digits naming a position in the vetted list; anything
        // else, a path included, is refused, and stoi cannot throw.
        if (id.empty() || id.size() > 2 || id.find_first_not_of("0123456789") != std::string::npos) return false;
        index = size_t(std::stoi(id));
        if (index >= files_.size()) return false;
        std::ifstream in(pathFromUtf8(files_[index]));
        if (!in) {
            if (warn) *warn += "Material file not found\n";
            return false;
        }
        // Returns true whatever LoadMtl finds; its complaints go into warn and err.
        tinyobj::LoadMtl(names, materials, &in, warn, err);
        return true;
    }

private:
    const std::vector<std::string>& files_;
};

uint8_t channel(float value) {
    // The negated test sends NaN and negatives to 0; values truncate, so 0.5 gives 127.
    if (!(value > 0)) return 0;
    return value >= 1.0f ? 255 : uint8_t(value * 255.0f);
}

Color colorOf(const tinyobj::real_t* rgb) { return Color{channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255}; }

struct Corner {
    int position, texcoord, normal;
};

}  // namespace

std::vector<Models::Material> buildObjMaterials(const std::vector<tinyobj::material_t>& parsed,
                                                const std::string& modelFolder, Models::DeferredImageList& list) {
    // A name that leaves the folder gives id 0 instead of an image load.
    auto load = [&](const std::string& name) {
        const std::string file = Models::resolveModelPath(modelFolder, name);
        return file.empty() ? TextureId(0) : list.loadImage(file);
    };
    std::vector<Models::Material> out;
    for (const tinyobj::material_t& m : parsed) {
        Models::Material material = Models::defaultMaterial();
        auto& maps = material.maps;
        // With a diffuse texture the default albedo colour stays; the other slots set their colour
        // either way.
        if (!m.diffuse_texname.empty()) maps[MapSlot::Albedo].texture = load(m.diffuse_texname);
        else maps[MapSlot::Albedo].color = colorOf(m.diffuse);
        if (!m.specular_texname.empty()) maps[MapSlot::Metalness].texture = load(m.specular_texname);
        maps[MapSlot::Metalness].color = colorOf(m.specular);
        if (!m.bump_texname.empty()) maps[MapSlot::Normal].texture = load(m.bump_texname);
        maps[MapSlot::Normal].color = Color{255, 255, 255, 255};
        // Shininess is carried in the normal slot's value.
        maps[MapSlot::Normal].value = m.shininess;
        maps[MapSlot::Emission].color = colorOf(m.emission);
        if (!m.displacement_texname.empty()) maps[MapSlot::Height].texture = load(m.displacement_texname);
        out.push_back(material);
    }
    return out;
}

Models::Model loadObjModel(const std::string& path, Models::DeferredImageList& list) {
    const std::string folder = Models::modelDirectory(path);
    ObjChecks::ObjText prepared;
    if (!ObjChecks::readObjText(path, folder, prepared)) {
        TraceLog::warning("MODEL: [%s] Unable to read obj file", path.c_str());
        return Models::Model{};
    }
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    {
        std::istringstream stream(std::move(prepared.text));
        VettedMaterialReader reader(prepared.materialFiles);
        // Triangulation and the vertex-colour fallback are off: the fan below triangulates and
        // every vertex gets white.
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &reader, false, false)) {
            TraceLog::warning("MODEL: Unable to read obj data %s", path.c_str());
            return Models::Model{};
        }
    }

    // Every face reference must name data the file has.
    const int positions = int(attrib.vertices.size() / 3);
    const int texcoords = int(attrib.texcoords.size() / 2);
    const int normals = int(attrib.normals.size() / 3);
    for (const tinyobj::shape_t& shape : shapes) {
        size_t sum = 0;
        for (unsigned count : shape.mesh.num_face_vertices) sum += count;
        // A sum beyond the index count, or fewer material ids than faces, would let the build loop
        // read past the arrays.
        bool bad = sum > shape.mesh.indices.size() || shape.mesh.material_ids.size() < shape.mesh.num_face_vertices.size();
        for (const tinyobj::index_t& index : shape.mesh.indices) {
            // Every corner needs a position; a negative texcoord or normal index means the corner
            // has none.
            bad = bad || index.vertex_index < 0 || index.vertex_index >= positions ||
                  (index.texcoord_index >= 0 && index.texcoord_index >= texcoords) ||
                  (index.normal_index >= 0 && index.normal_index >= normals);
        }
        if (bad) {
            TraceLog::warning("MODEL: [%s] OBJ face refers to data the file does not have", path.c_str());
            return Models::Model{};
        }
    }

    Models::Model model;
    model.meshes.emplace_back();
    model.meshMaterial.push_back(0);
    // Out-of-range ids, such as -1 for a face with no material, fall back to material 0.
    auto materialOf = [&](int id) { return id >= 0 && size_t(id) < materials.size() ? id : 0; };
    bool anyFace = false;
    int previousMaterial = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        size_t cursor = 0;
        for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            const size_t corners = shape.mesh.num_face_vertices[f];
            const int faceMaterial = shape.mesh.material_ids[f];
            const bool shapeStart = f == 0;
            // Shape A with face ids 0, 0, 1 and shape B with id 1 give meshes A0+A0, A1 and B1;
            // raw ids are compared, so -1 and 0 split though both map to material 0.
            if (anyFace && (shapeStart || faceMaterial != previousMaterial)) {
                model.meshes.emplace_back();
                model.meshMaterial.push_back(0);
            }
            anyFace = true;
            previousMaterial = faceMaterial;
            // Taken after emplace_back, which may move the vector, so the reference holds for this
            // face.
            Models::Mesh& mesh = model.meshes.back();
            model.meshMaterial.back() = materialOf(faceMaterial);
            auto emit = [&](const tinyobj::index_t& index) {
                const float* p = &attrib.vertices[size_t(index.vertex_index) * 3];
                mesh.positions.insert(mesh.positions.end(), {p[0], p[1], p[2]});
                if (index.texcoord_index >= 0) {
                    const float* t = &attrib.texcoords[size_t(index.texcoord_index) * 2];
                    mesh.texcoords.insert(mesh.texcoords.end(), {t[0], 1.0f - t[1]});
                } else {
                    mesh.texcoords.insert(mesh.texcoords.end(), {0.0f, 0.0f});
                }
                if (index.normal_index >= 0) {
                    const float* n = &attrib.normals[size_t(index.normal_index) * 3];
                    mesh.normals.insert(mesh.normals.end(), {n[0], n[1], n[2]});
                } else {
                    mesh.normals.insert(mesh.normals.end(), {0.0f, 1.0f, 0.0f});
                }
                mesh.colors.insert(mesh.colors.end(), {255, 255, 255, 255});
                ++mesh.vertexCount;
            };
            // A fan of triangles: corners 1 k k+1.
            for (size_t k = 1; k + 1 < corners; ++k) {
                emit(shape.mesh.indices[cursor]);
                emit(shape.mesh.indices[cursor + k]);
                emit(shape.mesh.indices[cursor + k + 1]);
            }
            cursor += corners;
        }
    }
    // Vertices are unindexed, three per triangle.
    for (Models::Mesh& mesh : model.meshes) mesh.triangleCount = mesh.vertexCount / 3;

    // With no parsed materials every mesh's id is 0, which this one default material serves.
    if (!materials.empty()) model.materials = buildObjMaterials(materials, folder, list);
    else model.materials.push_back(Models::defaultMaterial());
    return model;
}

}  // namespace ObjLoader
