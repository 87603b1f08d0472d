/*
 * Decides how a model is written as GLB: a glTF source whose colours are not baked is first
 * rewritten with its processed textures, and anything else, or a failed rewrite, is rebuilt from
 * the loaded model. It also names the features such a rebuild drops, so callers can pass those
 * names on as notes.
 */
#include "batch/model_export_choice.h"

#include "export/gltf_export_options.h"
#include "export/gltf_rebuild_writer.h"
#include "export/gltf_rewrite_writer.h"
#include "platform/text.h"

namespace ModelExportChoice {
namespace {

// True when any non-null texture has either slot; passing one slot twice checks that slot alone.
bool anyMapOf(const std::vector<const TextureEntry*>& textures, MapSlot first, MapSlot second) {
    for (const TextureEntry* texture : textures)
        if (texture && (texture->mapType == first || texture->mapType == second)) return true;
    return false;
}

// Joins with ", ", e.g. {"skeleton", "animation"} gives "skeleton, animation"; an empty list gives
// "".
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

}  // namespace

std::vector<std::string> rebuildLosses(const Models::ModelImportInfo& info, const Models::Model* model,
                                       const std::vector<const TextureEntry*>& textures, bool objTarget) {
    std::vector<std::string> losses;
    // A skeleton counts from the import facts' skins or from the loaded model's bones, so a null
    // model leaves only the facts to decide.
    if (info.skinCount > 0 || (model && !model->bones.empty())) losses.push_back(tr("skeleton"));
    if (info.animationCount > 0) losses.push_back(tr("animation"));
    if (info.morphTargetCount > 0) losses.push_back(tr("morph targets"));
    if (info.meshNodeCount > 1) losses.push_back(tr("object hierarchy"));
    if (info.hasSecondUvSet) losses.push_back(tr("second UV set"));
    if (info.hasMaterialFactors) losses.push_back(tr("metallic, roughness and emissive factors"));
    if (info.hasAlphaMode) losses.push_back(tr("alpha mode"));
    if (info.hasDoubleSided) losses.push_back(tr("double-sided flag"));
    // A glTF rebuild drops metalness and roughness maps, while an OBJ target drops occlusion.
    if (!objTarget && anyMapOf(textures, MapSlot::Metalness, MapSlot::Roughness))
        losses.push_back(tr("metallic and roughness maps"));
    if (objTarget && anyMapOf(textures, MapSlot::Occlusion, MapSlot::Occlusion))
        losses.push_back(tr("occlusion map"));
    return losses;
}

WriteResult exportGltf(const Document& document, const std::string& path, std::string* error,
                       std::vector<std::string>* notes) {
    const ModelExport::Input& input = document.input;
    if (isGltfPath(input.sourcePath) && !document.colorsBaked) {
        GltfExportOptions options;
        options.binary = true;
        options.scale = document.exportScale;
        options.exportSize = input.exportSize;
        options.exportFormat = input.exportFormat;
        options.unlit = document.exportUnlit;
        std::vector<std::string> notCopied;
        // On failure this falls through to the rebuild, and whatever the rewrite put in `error`
        // stays there.
        if (GltfRewrite::rewriteGltfWithTextures(input, path, options, error, &notCopied)) {
            if (notes && !notCopied.empty())
                notes->push_back(formatText("could not keep %s", joined(notCopied).c_str()));
            return {};
        }
    }
    if (notes) {
        // Without import facts, losses come only from the model's bones and the texture maps.
        static const Models::ModelImportInfo noFacts;
        const std::vector<std::string> losses =
            rebuildLosses(document.info ? *document.info : noFacts, input.model, input.textures, false);
        if (!losses.empty()) notes->push_back(formatText("rebuilt, which leaves out %s", joined(losses).c_str()));
    }
    return GltfRebuild::writeGltfRebuild(input, path, true, document.exportScale);
}

}  // namespace ModelExportChoice
