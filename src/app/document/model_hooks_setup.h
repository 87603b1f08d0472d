// Fills AppServices::modelHooks with the open model's real operations: the
// colour bake (app/document/color_bake_document.h), texel density and material maps.
// Every hook reads the state it was installed on, so it works for whatever
// model is open when it runs; without a model each takes its no-model path.
#pragma once

struct AppState;

namespace ModelHooksSetup {

// `state` must outlive its hooks (they capture it).
void install(AppState& state);

}  // namespace ModelHooksSetup
