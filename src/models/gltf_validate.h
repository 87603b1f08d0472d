// The checks a parsed glTF must pass before any vertex is read: every view
// inside its buffer, every accessor inside its view, every index below its
// vertex count, no cycle among the nodes, a readable position on every
// triangle primitive a node shows. Reads go through Gltf's memcpy readers,
// so blocks need no aligned copies.
#pragma once

#include "models/gltf_document.h"

namespace GltfValidate {

// Largest element or sparse count an accessor may declare.
constexpr uint64_t maxAccessorCount = 0x10000000u;

// True when the data may be read. May change it: an unreadable accessor read
// only by animations or skins is emptied (no view, not sparse, count 0), and
// indices lose a sparse block.
bool validate(Gltf::Document& document);

}  // namespace GltfValidate
