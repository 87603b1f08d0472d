// The colour bake as the open document sees it: the model's colours become
// one texture entry per material (listed in its material row and shown on
// the model), and restore takes them out again and puts the unbaked meshes
// back. The presence of Document::bakeSaved means the model is baked.
//
// The model record is replaced by a new object whenever its meshes change,
// so a holder of GPU copies of the meshes (the 3D view) sees by identity
// that it must upload them again. GPU textures go through the services' gpu;
// with an empty `services.gpu.upload` (no graphics context, as in a headless
// job) the entries get no GPU textures and the bake is still complete on the
// CPU. Both take `activePaletteIndex`, which follows the new selection.
// User-interface thread only.
#pragma once

#include <cstdint>

struct AppServices;
struct Document;

namespace ColorBake {

// A model is open (not a plain image) with at least one mesh and materials.
bool bakeable(const Document& document);

// Bakes the open model's colours. False, with the document unchanged, unless
// the model is bakeable, has no textures, is not baked yet and has some
// colour; also when a GPU texture cannot be made (those already made are
// released). Leaves colorsBaked and generation to the caller.
bool bake(Document& document, int32_t& activePaletteIndex, AppServices& services);

// Undoes a bake in place: material colours and textures and the pre-bake
// meshes come back, the baked entries are released and removed, the
// selection is cleared and the generation raised. Nothing without a bake.
void restore(Document& document, int32_t& activePaletteIndex, AppServices& services);

}  // namespace ColorBake
