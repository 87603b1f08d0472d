// What the texture operations need of the open 3D model: its colour bake and
// its texel density. Held as callables in AppServices so the operations work
// before the model record is wired in: an empty hook means "no model
// support", and each operation then takes its no-model path.
#pragma once

#include <functional>
#include <vector>

#include "core/map_slot.h"
#include "platform/texture_ref.h"

// One material's surface: summed world-space triangle area and the summed
// area of their texture coordinates, in units of the whole texture.
struct MaterialTexelDensity {
    double worldArea = 0.0;
    double uvArea = 0.0;
};

struct ModelHooks {
    // The model has at least one mesh and has materials. Empty: assumed.
    std::function<bool()> bakeable;
    // Bakes the model's colours into textures; false when it failed.
    std::function<bool()> bake;
    // Removes the baked textures and brings the model's colours back.
    std::function<void()> restore;
    // A bake is held (there is something for restore to undo).
    std::function<bool()> bakeHeld;
    // One entry per material of the model, in material order.
    std::function<std::vector<MaterialTexelDensity>()> texelDensities;
    // Makes a material's map of that type show the texture of that id (3D view).
    std::function<void(int materialIndex, MapSlot mapType, TextureId texture)> setMaterialMap;
};
