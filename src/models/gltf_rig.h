// The animation rig of a glTF or GLB model: nodes in breadth-first order,
// the skins, one binding per loaded mesh and the clips with their keys read
// out of the file. Whatever cannot be read exactly is left out with one
// warning; the model itself always opens.
#pragma once

#include <memory>

#include "models/anim_rig.h"
#include "models/gltf_document.h"

namespace ModelAnim {

// No rig for a file without animations. `model` is the one the glTF loader
// built from the same document (mesh i = the i-th triangle primitive over
// the nodes in file order); prepareRig fills its animated arrays.
std::shared_ptr<Rig> buildRigFromGltf(const Gltf::Document& document, Models::Model& model);

// One sampler of a channel read into `out` within what remains of `budget`
// (taken even when a later check refuses). False when the channel cannot
// be read exactly.
bool readSampler(const Gltf::Document& document, const Gltf::Animation& animation,
                 const Gltf::AnimationChannel& channel, int rigNode, uint64_t& budget, AnimationChannel& out);

}  // namespace ModelAnim
