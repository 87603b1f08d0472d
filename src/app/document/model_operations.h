// Texture operations that only a 3D model gives meaning to: matching every
// texture's pixel size to the active texture's texel density, and baking the
// model's colours into textures (and taking the bake back). They reach the
// model through AppServices::modelHooks; without a model they do nothing, or
// say why. User-interface thread only.
#pragma once

#include "app/state/document_settings_refs.h"
#include "app/state/texture_edit_refs.h"
#include "doc/undo_history.h"

#include <cstdint>

struct AppServices;
struct Document;
struct StatusLine;

// The pixel size that brings a texture of `density` pixels per unit nearest
// to `target`: floor or ceiling of density / target within 1..32, a tie
// taking the floor.
int pixelSizeForDensity(double density, double target);

// Gives every texture of the model the pixel size that matches the active
// texture's cells per unit, as one step, and reports the range reached
// ("Textures: %d, at %.1f to %.1f pixels per unit."). A material without UVs
// says so. False without an active texture or a model, or when nothing
// changed. The densities come from the services' model hooks; the active
// palette (`activePaletteIndex`) follows the active texture.
bool matchTexelDensity(TextureEditRefs refs, const AppServices& services);

// Bakes (true) or removes (false) the model's colours as one step ("Bake
// Colors" / "Remove Baked Colors"); a failed bake says "Could not bake this
// model's colors." and records nothing.
void bakeModelColors(Document& document, DocumentSettingsRefs settings, const AppServices& services, StatusLine& status,
                     UndoHistory& history, bool bake);
