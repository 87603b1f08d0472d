// The skeleton and animations of an IQM file as an animation rig: one node a
// joint, one skin over all joints, every mesh bound to it, one clip of
// linear channels an animation. Reads the file a second time with its own
// bounds checks; a fault leaves the model without clips but never stops it
// from opening.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "models/anim_rig.h"

namespace ModelAnim {

// No rig for a file without animations (or unreadable / shorter than a
// header); a cleared rig with its message when nothing could be read.
std::shared_ptr<Rig> buildRigFromIqmBytes(const uint8_t* bytes, size_t size, Models::Model& model);
std::shared_ptr<Rig> buildRigFromIqm(const std::string& path, Models::Model& model);

// Empties the rig and sets the unreadable-animations message.
void clearRigUnreadable(Rig& rig);

}  // namespace ModelAnim
