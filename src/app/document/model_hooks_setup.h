// Fills AppServices::modelHooks with the open model's real operations: the
// colour bake (app/document/color_bake_document.h), texel density and material maps.
// Every hook reads the document it was installed on, so it works for
// whatever model is open when it runs; without a model each takes its
// no-model path.
#pragma once

#include <cstdint>

struct AppServices;
struct Document;

namespace ModelHooksSetup {

// Installs into `services`. The document and `activePaletteIndex` (which a
// bake moves) must outlive the hooks (they capture them).
void install(Document& document, int32_t& activePaletteIndex, AppServices& services);

}  // namespace ModelHooksSetup
