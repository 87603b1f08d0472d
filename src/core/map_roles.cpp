// How each material map role is processed, and normal maps made from the
// pixelated height.
#include "core/image_resize.h"
#include "core/normal_map.h"
#include "core/process_image.h"
#include "core/settings_fields.h"
#include "platform/owned_image.h"

ProcessingSettings mapRecipeForRole(const ProcessingSettings& settings, MapSlot mapType, bool processAsColor) {
    if (processAsColor || MapSlots::holdsColour(mapType)) return settings;
    // Data maps keep their grid, seams and alpha; colour stages would corrupt
    // what their channels encode.
    ProcessingSettings out;
    for (const SettingsFields::Field& f : SettingsFields::all()) {
        if (f.roles == SettingsFields::MapRoles::All) SettingsFields::copy(f, settings, out);
    }
    out.downscaleMethod = DownscaleMethod::Box;
    return out;
}

OwnedImage processNormalMap(const Image& source, const ProcessingSettings& settings, float strength, bool flipGreen,
                            bool cellResolution, bool wrap) {
    if (!source.data) return OwnedImage{};
    if (!settings.enabled) return normalMapFromHeight(source, strength, flipGreen, wrap);
    const CellGrid grid = buildCellGrid(source.width, source.height, settings);
    if (grid.columns() < 1 || grid.rows() < 1) return OwnedImage{};
    OwnedImage map;
    {
        const OwnedImage cells = preprocessAndDownscale(source, settings, grid);
        if (!cells.image.data) return OwnedImage{};
        map = normalMapFromHeight(cells.image, strength, flipGreen, wrap);
    }
    if (cellResolution || grid.isOneToOne()) return map;
    return expandCellsToGrid(map.image, grid);
}
