#include "app/model_hooks_setup.h"

#include "app/color_bake_document.h"
#include "models/texel_density.h"

namespace ModelHooksSetup {

void install(AppState& state) {
    ModelHooks& hooks = state.modelHooks;
    hooks.bakeable = [&state] { return ColorBake::bakeable(state); };
    hooks.bake = [&state] { return ColorBake::bake(state); };
    hooks.restore = [&state] { ColorBake::restore(state); };
    hooks.bakeHeld = [&state] { return state.bakeSaved != nullptr; };
    hooks.texelDensities = [&state] {
        std::vector<MaterialTexelDensity> densities;
        if (!state.model || !state.modelLoaded) return densities;
        for (const Models::MaterialArea& area : Models::computeTexelDensity(*state.model))
            densities.push_back(MaterialTexelDensity{area.worldArea, area.uvArea});
        return densities;
    };
    hooks.setMaterialMap = [&state](int materialIndex, MapSlot mapType, TextureId texture) {
        if (!state.model || materialIndex < 0 || size_t(materialIndex) >= state.model->materials.size()) return;
        if (!MapSlots::known(mapType)) return;
        state.model->materials[size_t(materialIndex)].maps[mapType].texture = texture;
    };
}

}  // namespace ModelHooksSetup
