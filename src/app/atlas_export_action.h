// File > Export > Export More > "Sprite Atlas...": the enabled colour
// textures of the document packed into one PNG with a JSON file that says
// where each lies. Built and written at once on the user-interface thread:
// no progress, no cancel.
#pragma once

#include <string>

#include "io/sprite_atlas.h"

struct AppState;

namespace ExportActions {

// True when the PNG, the JSON and the engine import file were all written.
bool exportSpriteAtlasDialog(AppState& state);

// Every texture enabled for export that is a colour map (base colour,
// emission, or processed as colour), by Export Size, scaled and named by
// the template (else the texture's name). An empty sheet when none
// qualifies or any one of them would be too large at this scale.
SpriteAtlas buildTextureAtlas(AppState& state, int scale);

// Indexed PNG (with its palette file) when the format is indexed PNG and the
// sheet has at most 256 colours, else RGBA PNG. False when not written.
bool writeAtlasPng(const Image& sheet, const std::string& path, AppState& state);

}  // namespace ExportActions
