// quorvel-model-probe FILE: loads a model as the document loader does
// (loader, then the format's follow-up) and prints its meshes, materials,
// decoded images, import facts and log lines as one JSON object.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "io/file_types.h"
#include "models/fbx_loader.h"
#include "models/gltf_finish.h"
#include "models/model_load.h"
#include "models/obj_material_maps.h"
#include "platform/process_state.h"
#include "platform/trace_log.h"

// Returns 2 on a wrong argument count and otherwise 0 after printing, so a model that fails to
// load shows up in the JSON ("loaded" false, plus "error" for FBX) rather than in the exit code.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel-model-probe MODEL\n");
        return 2;
    }
    const std::string path = argv[1];
    nlohmann::ordered_json out;
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    Models::Model model;
    Models::DeferredImageList list;
    Models::ModelImportInfo info;
    {
        // The two Scoped objects belong to this block, so the Info level and the capturing sink
        // cover the loader and follow-up calls, and log lines written later are not collected.
        ProcessState::Scoped level(TraceLog::setLevel, TraceLog::Level::Info);
        ProcessState::Scoped sink(&ProcessState::TestHooks::logSink, [&](TraceLog::Level l, const std::string& text) {
            // Info maps to "INFO: " and Warning to "WARNING: "; every other level is printed with
            // "ERROR: ".
            log.push_back(std::string(l == TraceLog::Level::Info ? "INFO: " : l == TraceLog::Level::Warning ? "WARNING: " : "ERROR: ") + text);
        });
        const std::string extension = lowerExtension(path);
        std::string fbxError;
        // The FBX loader fills `info` itself and reports through `fbxError`, which is written out
        // only when no mesh came back.
        if (extension == ".fbx") {
            model = FbxLoader::loadFbxModel(path, info, fbxError, list);
            if (model.meshes.empty()) out["error"] = fbxError;
        } else {
            model = Models::loadModelFile(path, list);
        }
        // The follow-up runs only for a model with vertex data that is not FBX, and it replaces
        // `info`; for any other extension `info` stays default-constructed.
        if (Models::hasVertexData(model) && extension != ".fbx") {
            if (extension == ".gltf" || extension == ".glb") info = GltfFinish::finishGltfModel(model, path);
            else if (extension == ".obj") info = ObjMaterialMaps::loadObjMaterialMaps(model, path, list);
        }
    }
    out["loaded"] = Models::hasVertexData(model);
    nlohmann::ordered_json meshes = nlohmann::ordered_json::array();
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const Models::Mesh& m = model.meshes[i];
        meshes.push_back({{"vertices", m.vertexCount},
                          {"triangles", m.triangleCount},
                          {"indices", m.indices.size()},
                          {"material", i < model.meshMaterial.size() ? model.meshMaterial[i] : 0},
                          {"normals", !m.normals.empty()},
                          {"texcoords", !m.texcoords.empty()},
                          {"texcoords2", !m.texcoords2.empty()},
                          {"tangents", !m.tangents.empty()},
                          {"colors", !m.colors.empty()},
                          {"bones", m.boneCount}});
    }
    out["meshes"] = meshes;
    nlohmann::ordered_json materials = nlohmann::ordered_json::array();
    for (size_t i = 0; i < model.materials.size(); ++i) {
        nlohmann::ordered_json maps = nlohmann::ordered_json::array();
        for (int slot = 0; slot < mapSlotCount; ++slot) {
            const Models::MaterialMap& map = model.materials[i].maps[size_t(slot)];
            // Only maps bound to a deferred image are listed; real or default texture ids are
            // skipped.
            if (!Models::isPlaceholderId(map.texture)) continue;
            // Placeholder ids count up from firstPlaceholderId, so the difference is the position
            // in list.images; firstPlaceholderId + 2 names the third image. An index past the list
            // prints width and height 0.
            const size_t index = map.texture - Models::firstPlaceholderId;
            const OwnedImage* image = index < list.images.size() ? &list.images[index] : nullptr;
            maps.push_back({{"slot", slot},
                            {"image", index},
                            {"width", image ? image->width() : 0},
                            {"height", image ? image->height() : 0}});
        }
        // "diffuse" is the colour of map slot 0.
        const Color c = model.materials[i].maps[0].color;
        materials.push_back({{"name", i < info.materialNames.size() ? info.materialNames[i] : std::string()},
                             {"diffuse", {c.r, c.g, c.b, c.a}},
                             {"maps", maps}});
    }
    out["materials"] = materials;
    nlohmann::ordered_json images = nlohmann::ordered_json::array();
    for (const OwnedImage& image : list.images)
        images.push_back({{"width", image.width()}, {"height", image.height()}, {"format", int(image.image.format)}});
    out["images"] = images;
    out["missingTextures"] = info.missingTextures;
    out["facts"] = {{"fromGltf", info.fromGltf},           {"skins", info.skinCount},
                    {"animations", info.animationCount},   {"morphTargets", info.morphTargetCount},
                    {"meshNodes", info.meshNodeCount},     {"secondUvSet", info.hasSecondUvSet},
                    {"materialFactors", info.hasMaterialFactors}, {"alphaMode", info.hasAlphaMode},
                    {"doubleSided", info.hasDoubleSided}};
    out["log"] = log;
    // Indent 2 with error_handler_t::replace, so invalid UTF-8 in names or log text is replaced
    // rather than throwing.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return 0;
}
