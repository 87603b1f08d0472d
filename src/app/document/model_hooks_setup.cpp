/*
 * Binds the services' model hooks to one document by reference, so each call reads whatever model
 * that document holds when it runs. The bake and restore hooks also move the active palette index;
 * the rest read or write only the document.
 */
#include "app/document/model_hooks_setup.h"

#include "app/state/app_services.h"
#include "app/document/color_bake_document.h"
#include "doc/document.h"
#include "models/texel_density.h"

namespace ModelHooksSetup {

void install(Document& document, int32_t& activePaletteIndex, AppServices& services) {
    ModelHooks& hooks = services.modelHooks;
    hooks.bakeable = [&document] { return ColorBake::bakeable(document); };
    hooks.bake = [&document, &activePaletteIndex, &services] {
        return ColorBake::bake(document, activePaletteIndex, services);
    };
    hooks.restore = [&document, &activePaletteIndex, &services] {
        ColorBake::restore(document, activePaletteIndex, services);
    };
    hooks.bakeHeld = [&document] { return document.bakeSaved != nullptr; };
    hooks.texelDensities = [&document] {
        std::vector<MaterialTexelDensity> densities;
        // Without a loaded model the list is empty, which matchTexelDensity reads as no density
        // for any material.
        if (!document.model || !document.modelLoaded) return densities;
        for (const Models::MaterialArea& area : Models::computeTexelDensity(*document.model))
            densities.push_back(MaterialTexelDensity{area.worldArea, area.uvArea});
        return densities;
    };
    hooks.setMaterialMap = [&document](int materialIndex, MapSlot mapType, TextureId texture) {
        // A material index out of range or an unknown slot is ignored, so the hook never writes
        // outside the model's materials.
        if (!document.model || materialIndex < 0 ||
            size_t(materialIndex) >= document.model->materials.size())
            return;
        if (!MapSlots::known(mapType)) return;
        document.model->materials[size_t(materialIndex)].maps[mapType].texture = texture;
    };
}

}  // namespace ModelHooksSetup
