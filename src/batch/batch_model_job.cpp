/*
 * Runs one model input of a GLB batch: it loads the model, turns each usable material image into a
 * texture entry, bakes colours into textures when the model has none, runs every texture through
 * the image pipeline with the batch settings, and hands the model with its processed textures to
 * the glTF exporter. ModelDocument keeps the model, import info, textures and bake together, so
 * the raw pointers given to the exporter stay valid until the job returns. The first texture that
 * fails to process ends the job before anything is written.
 */
#include "batch/batch_model_job.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "batch/batch_inputs.h"
#include "batch/batch_run_context.h"
#include "batch/model_export_choice.h"
#include "batch/terminal_text.h"
#include "core/image_records.h"
#include "core/normal_map.h"
#include "platform/image.h"
#include "core/process_image.h"
#include "models/color_bake.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "models/model_asset.h"
#include "platform/text.h"

namespace {

// The shared owner holds the image; shared.image takes it from that owner and shared.owner keeps
// the owner alive, so the entry's source pixels live as long as some holder of the shared image
// does.
std::unique_ptr<TextureEntry> textureFor(std::string name, int material, MapSlot mapType, OwnedImage image) {
    auto entry = std::make_unique<TextureEntry>();
    entry->name = std::move(name);
    entry->materialIndex = material;
    entry->mapType = mapType;
    SharedImage shared;
    auto owner = std::make_shared<OwnedImage>(std::move(image));
    shared.image = owner->image;
    shared.owner = owner;
    TextureRecords::replaceSource(*entry, shared, nullptr);
    return entry;
}

// The job's document: what the window's document holds of a model, without
// GPU textures or anything shown.
struct ModelDocument {
    Models::Model model;
    Models::ModelImportInfo info;
    std::vector<std::unique_ptr<TextureEntry>> textures;
    std::shared_ptr<ColorBake::Saved> bake;  // owns the meshes the bake replaced
    // Set only when a bake succeeded; the exporter is told the textures came from the model's
    // colours.
    bool colorsBaked = false;
};

// One name per material, in material index order; both the bake and the exporter use this list, so
// they name materials alike.
std::vector<std::string> materialNames(const ModelDocument& document) {
    std::vector<std::string> names;
    for (size_t m = 0; m < document.model.materials.size(); ++m)
        names.push_back(ModelAsset::materialName(document.info, int(m)));
    return names;
}

// A model with meshes and no textures gets one palette texture per material
// from its colours; a refused bake leaves it as it was.
void bakeColorsWhenUntextured(ModelDocument& document) {
    // A model with any texture keeps its own, and a model without meshes has nothing to bake.
    if (document.model.meshes.empty() || !document.textures.empty()) return;
    ColorBake::BakeResult baked = ColorBake::bakeModel(document.model, materialNames(document), document.info.fromGltf);
    // No saved state means the bake refused; the model and texture list stay as loaded.
    if (!baked.saved) return;
    document.bake = std::move(baked.saved);
    document.colorsBaked = true;
    for (ColorBake::BakedTexture& texture : baked.textures) {
        OwnedImage owned = ImageOps::allocateRgba8(texture.width, texture.height);
        // A baked texture whose buffer could not be allocated is skipped while the rest still go
        // in, so there can be fewer textures than materials.
        if (owned.empty()) continue;
        std::copy(texture.pixels.begin(), texture.pixels.end(), static_cast<uint8_t*>(owned.image.data));
        document.textures.push_back(
            textureFor(std::move(texture.name), texture.material, MapSlot::Albedo, std::move(owned)));
    }
}

// Processes one texture as the window's processing job does; false when the
// pipeline gave nothing.
bool processTexture(TextureEntry& texture, const BatchOptions& options, const BatchRunContext& context) {
    const Image& source = texture.source.image;
    // The texture's longer side drives an automatic pixel size, so a 512x256 texture passes 512
    // and each texture gets its own.
    const ProcessingSettings settings = batchSettingsFor(options, context, std::max(source.width, source.height));
    ProcessInputs inputs;
    inputs.palette = batchPaletteFor(context, settings);
    inputs.blueNoise = &context.blueNoise.image;
    ProcessOutput out = processImage(source, mapRecipeForRole(settings, texture.mapType, texture.processAsColor), inputs);
    // A normal map processed as data has its vectors renormalized after the pipeline, in both the
    // expanded and the cells image.
    if (texture.mapType == MapSlot::Normal && !texture.processAsColor) {
        if (out.expanded.image.data) renormalizeNormalMap(out.expanded.image);
        if (out.cells.image.data) renormalizeNormalMap(out.cells.image);
    }
    // Without an expanded image the texture is left as it was, settings included.
    if (!out.expanded.image.data) return false;
    texture.edit.settings = settings;
    Image expanded = out.expanded.release();
    if (!adoptImage(texture.processed.image, expanded)) return false;
    // Cleared first so that cells from an earlier processing do not remain when the pipeline gives
    // none this time.
    resetSharedImage(texture.processed.cells);
    if (out.cells.image.data) {
        Image cells = out.cells.release();
        adoptImage(texture.processed.cells, cells);
    }
    texture.needsProcessing = false;
    return true;
}

}  // namespace

std::string processBatchModel(const std::string& inputPath, const std::string& outputPath, const BatchOptions& options,
                              const BatchRunContext& context) {
    // The extension is checked before loading, so a non-model input fails with this message and is
    // never read.
    if (!isBatchModelPath(inputPath)) return "With --glb, inputs are models: GLB, GLTF, OBJ, FBX, IQM, VOX.";

    ModelAsset::LoadedModel loaded = ModelAsset::loadModelForDocument(inputPath, nullptr, nullptr);
    if (!loaded.error.empty()) return loaded.error;
    ModelDocument document;
    document.model = std::move(loaded.model);
    document.info = std::move(loaded.importInfo);
    for (ModelAsset::MaterialImage& image : loaded.images) {
        // Plain images and images without pixel data are not made into textures.
        if (image.plain || !image.image.image.data) continue;
        document.textures.push_back(
            textureFor(std::move(image.name), image.material, image.slot, std::move(image.image)));
    }
    // The bake runs after the images are taken, so only models that produced no texture get one.
    bakeColorsWhenUntextured(document);

    // Stops at the first texture that fails; the message names that texture.
    for (const std::unique_ptr<TextureEntry>& texture : document.textures)
        if (!processTexture(*texture, options, context))
            return formatText("Processing failed for %s.", texture->name.c_str());

    ModelExportChoice::Document exported;
    ModelExport::Input& input = exported.input;
    input.model = &document.model;
    input.documentName = documentNameOf(inputPath);
    input.sourcePath = inputPath;
    input.materialNames = materialNames(document);
    input.fromGltf = document.info.fromGltf;
    // The exporter gets raw pointers into the document's textures, so the document must outlive
    // the export call.
    for (const std::unique_ptr<TextureEntry>& texture : document.textures) input.textures.push_back(texture.get());
    input.exportSize = options.exportOptions.size;
    // Models carry PNG or indexed PNG textures.
    input.exportFormat =
        options.exportOptions.format == ExportFormat::IndexedPng ? ExportFormat::IndexedPng : ExportFormat::Png;
    input.exportProfile = options.exportOptions.profile;
    exported.info = &document.info;
    exported.colorsBaked = document.colorsBaked;
    exported.exportScale = options.exportOptions.scale;

    std::string error;
    std::vector<std::string> notes;
    // A rewrite's refusal says more than the rebuild's failure, unless the
    // rebuild met a cause of its own (a full disk, a read-only folder, a
    // texture too large at the scale, which a still image words the same).
    if (const WriteResult written = ModelExportChoice::exportGltf(exported, outputPath, &error, &notes); !written) {
        // Too large at the chosen scale gets its own message, whatever the exporter put in the
        // error text.
        if (written.failure == WriteFailure::TooLarge) return tr("The export is too large. Lower --scale.");
        return error.empty() || writeCauseStated(written.failure)
                   ? namedWriteFailureText(written, "The GLB could not be written.")
                   : error;
    }
    // Notes are printed only after a successful write, one line each, with control characters
    // escaped and the paths passed so the note stays on one line.
    for (const std::string& note : notes)
        std::fprintf(stderr, "%s: %s\n", TerminalText::escapeControls(inputPath).c_str(),
                     TerminalText::oneLine(note, {inputPath, outputPath}).c_str());
    return {};
}
