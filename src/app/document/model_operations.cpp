/*
 * Implements the two model-only texture commands. matchTexelDensity takes the active texture's
 * grid cells per world unit as the target, then gives every texture the pixel size that brings its
 * own pixels per unit, divided by that size, nearest the target, all in one undo step.
 * bakeModelColors wraps the services' bake or restore hook in an undo group; on removal it also
 * stores snapshots of the current textures, so that undoing, which bakes again, can give the new
 * textures their state back.
 */
#include "app/document/model_operations.h"

#include <algorithm>
#include <cmath>

#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "app/document/settings_operations.h"
#include "app/document/undo_commands.h"
#include "core/cell_grid.h"
#include "doc/document.h"
#include "platform/text.h"

namespace {

// sqrt(pixels x uvArea / worldArea) of one material; 0 when it cannot be known.
double densityOf(const std::vector<MaterialTexelDensity>& densities, int material, double pixels) {
    // Any unknowable case gives 0: a material outside the list, no pixels, or a zero, negative or
    // NaN area (the negated comparisons catch NaN).
    if (material < 0 || size_t(material) >= densities.size() || pixels <= 0.0) return 0.0;
    const MaterialTexelDensity& d = densities[size_t(material)];
    if (!(d.uvArea > 0.0) || !(d.worldArea > 0.0)) return 0.0;
    // Example: 1024 x 1024 = 1048576 pixels, uvArea 1, worldArea 4: sqrt(262144) = 512 pixels per
    // unit.
    return std::sqrt(pixels * d.uvArea / d.worldArea);
}

}  // namespace

int pixelSizeForDensity(double density, double target) {
    // Clamped before the conversion: a huge (or NaN) ratio does not fit an int.
    const double raw = density / target;
    // Ratios below 1 (and NaN) become 1; ratios above 32 become 32.
    const double ratio = raw >= 1.0 ? std::min(raw, 32.0) : 1.0;
    const int low = int(std::floor(ratio));
    const int high = int(std::ceil(ratio));
    // Example: density 100, target 30: ratio 3.33; low 3 gives 33.3 (off by 3.3), high 4 gives 25
    // (off by 5), so 3. On an exact tie, >= picks low.
    return std::abs(density / high - target) >= std::abs(density / low - target) ? low : high;
}

bool matchTexelDensity(TextureEditRefs refs, const AppServices& services) {
    const TextureEntry* active = activeTextureEntry(refs.document);
    if (!active || !refs.document.modelLoaded) return false;
    const std::vector<MaterialTexelDensity> densities = services.modelHooks.texelDensities
                                                            ? services.modelHooks.texelDensities()
                                                            : std::vector<MaterialTexelDensity>{};
    // The target counts the active texture's grid cells under its current settings, while the
    // other textures are measured in raw source pixels.
    const CellGrid grid = buildCellGrid(active->source.image.width, active->source.image.height, active->edit.settings);
    const double cells = double(grid.columns()) * double(grid.rows());
    const double target = densityOf(densities, active->materialIndex, cells);
    // Any target that is not positive gets this message, including an empty density list from a
    // missing hook.
    if (!(target > 0.0)) {
        setStatus(refs.status, tr("This texture's material has no UVs, so it has no density."), StatusKind::Warning);
        return false;
    }
    int counted = 0;
    double lowest = target;
    double highest = target;
    // Every index, the active texture's included, so the active one is resized too.
    std::vector<int> indices(refs.document.textures.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = int(i);
    const bool changed = applyToTexturesWithUndo(
        refs.document, refs.activePaletteIndex, &refs.history, indices, [&](TextureEntry& texture) {
            const double pixels = double(texture.source.image.width) * double(texture.source.image.height);
            if (texture.source.image.width < 1 || texture.source.image.height < 1) return;
            const double density = densityOf(densities, texture.materialIndex, pixels);
            if (!(density > 0.0)) return;
            const int size = pixelSizeForDensity(density, target);
            // Switching to PixelSize mode with pixelHeight 0 makes the new pixel size the one in
            // force.
            texture.edit.settings.pixelSize = size;
            texture.edit.settings.sizeMode = SizeMode::PixelSize;
            texture.edit.settings.pixelHeight = 0;
            ++counted;
            // lowest and highest start at the target, so the reported range always contains it.
            lowest = std::min(lowest, density / size);
            highest = std::max(highest, density / size);
        });
    // Reported as success even when no texture was counted.
    setStatus(refs.status, formatText("Textures: %d, at %.1f to %.1f pixels per unit.", counted, lowest, highest),
              StatusKind::Success);
    return changed;
}

void bakeModelColors(Document& document, DocumentSettingsRefs settings, const AppServices& services, StatusLine& status,
                     UndoHistory& history, bool bake) {
    // Asking for the state the document is already in does nothing.
    if (bake == document.colorsBaked) return;
    const ModelHooks& model = services.modelHooks;
    if (bake) {
        // A missing bakeable hook counts as bakeable.
        const bool bakeable = !model.bakeable || model.bakeable();
        // Refusals return before the undo group opens: no model, an image document, or textures
        // already present.
        if (!document.modelLoaded || document.isImage || !document.textures.empty() || !bakeable)
            return;
    }
    beginUndoGroup(history, document, settings,
                   bake ? "Bake Colors" : "Remove Baked Colors");
    // A held bake is neither rebuilt by baking nor lost by restore: baking skips the bake hook,
    // and only a held bake is restored.
    const bool held = model.bakeHeld && model.bakeHeld();
    if (!bake) {
        // Undo re-bakes, which makes new textures; these put their state back.
        history.pending.documentSnapshots.clear();
        for (const auto& texture : document.textures)
            history.pending.documentSnapshots.push_back(texture ? makeEditSnapshot(*texture) : EditSnapshot{});
        document.colorsBaked = false;
        if (held && model.restore) model.restore();
        document.dirty = true;
        endUndoGroup(history, document, settings);
        return;
    }
    document.colorsBaked = true;
    // Without a held bake, a missing or failing bake hook turns the flag back to false; the group
    // is still closed.
    if (!held && !(model.bake && model.bake())) document.colorsBaked = false;
    document.dirty = true;
    endUndoGroup(history, document, settings);
    if (!document.colorsBaked) setStatus(status, tr("Could not bake this model's colors."), StatusKind::Error);
}
