// The bending chain (bending_chain.h) open as the document's model: a clip
// "Bend" of two seconds, the mesh on the first of `materialCount` materials.
#pragma once

#include <memory>

#include "app/state/app_state.h"
#include "bending_chain.h"

namespace BendingChain {

inline void openAsDocument(AppState& state, int materialCount) {
    auto rig = std::make_shared<ModelAnim::Rig>();
    auto model = std::make_shared<Models::Model>();
    Models::Mesh mesh;
    build(*rig, mesh, 61);
    rig->clips.back().name = "Bend";
    rig->clips.back().duration = 2.0f;
    model->meshes.push_back(std::move(mesh));
    model->materials.assign(size_t(materialCount), Models::defaultMaterial());
    model->meshMaterial = {0};
    ModelAnim::prepareRig(*rig, *model);
    state.document.model = model;
    state.document.modelLoaded = true;
    state.document.modelInfo.rig = rig;
}

}  // namespace BendingChain
