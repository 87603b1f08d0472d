#include "app/document/model_hooks_setup.h"

#include "app/state/app_state.h"
#include "app/document/color_bake_document.h"
#include "models/texel_density.h"

namespace ModelHooksSetup {

void install(AppState& state) {
    ModelHooks& hooks = state.services.modelHooks;
    hooks.bakeable = [&state] { return ColorBake::bakeable(state.document); };
    hooks.bake = [&state] { return ColorBake::bake(state); };
    hooks.restore = [&state] { ColorBake::restore(state); };
    hooks.bakeHeld = [&state] { return state.document.bakeSaved != nullptr; };
    hooks.texelDensities = [&state] {
        std::vector<MaterialTexelDensity> densities;
        if (!state.document.model || !state.document.modelLoaded) return densities;
        for (const Models::MaterialArea& area : Models::computeTexelDensity(*state.document.model))
            densities.push_back(MaterialTexelDensity{area.worldArea, area.uvArea});
        return densities;
    };
    hooks.setMaterialMap = [&state](int materialIndex, MapSlot mapType, TextureId texture) {
        if (!state.document.model || materialIndex < 0 ||
            size_t(materialIndex) >= state.document.model->materials.size())
            return;
        if (!MapSlots::known(mapType)) return;
        state.document.model->materials[size_t(materialIndex)].maps[mapType].texture = texture;
    };
}

}  // namespace ModelHooksSetup
