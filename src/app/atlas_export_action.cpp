/*
 * Exports the document's enabled colour textures as one sprite atlas. buildTextureAtlas collects,
 * scales and names the qualifying images and passes them to Atlas::buildAtlas. writeAtlasPng
 * encodes the sheet. exportSpriteAtlasDialog asks for a path, then writes the PNG, the atlas JSON
 * and the engine sidecar in that order and reports the outcome on the status line. The scaled
 * copies live in a local vector while the atlas is built, because each atlas source points into
 * it.
 */
#include "app/atlas_export_action.h"

#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/texture_naming.h"
#include "export/texture_files.h"
#include "io/encode_image.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "palettes/palette_files.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ExportActions {

namespace {

// A texture counts as colour when processAsColor is set or its map type is albedo or emission; any
// other map type is left out.
bool isColorTexture(const TextureEntry& entry) {
    return entry.processAsColor || entry.mapType == EngineImport::MapAlbedo ||
           entry.mapType == EngineImport::MapEmission;
}

}  // namespace

SpriteAtlas buildTextureAtlas(AppState& state, int scale) {
    std::vector<OwnedImage> scaled;
    std::vector<std::string> names;
    scaled.reserve(state.textures.size());
    for (const auto& entry : state.textures) {
        if (!entry || !entry->exportEnabled || !isColorTexture(*entry)) continue;
        // An export size of 1 takes the image TextureExport::exportImage gives for the entry; any
        // other value uses the processed result image as it is.
        const Image& image = state.exportSize == 1 ? TextureExport::exportImage(*entry) : entry->result.image;
        // An image that is not valid RGBA8 is skipped without failing the atlas.
        if (!isValidRgba8(image)) continue;
        OwnedImage copy = TextureExport::scaleForExport(image, scale);
        // One texture too large fails the whole atlas rather than leaving it out.
        if (copy.empty()) return {};
        std::string name = TextureNaming::expandTextureNameTemplate(state, *entry);
        names.push_back(name.empty() ? entry->name : name);
        scaled.push_back(std::move(copy));
    }
    // With no qualifying texture the atlas is empty, which the dialog reports as an error.
    if (scaled.empty()) return {};
    std::vector<AtlasSource> sources;
    sources.reserve(scaled.size());
    // names[i] and scaled[i] were pushed together, so the same index pairs each name with its
    // image.
    for (size_t i = 0; i < scaled.size(); ++i) sources.push_back({names[i], &scaled[i].image});
    return Atlas::buildAtlas(sources, state.atlasPadding, state.atlasExtrude);
}

bool writeAtlasPng(const Image& sheet, const std::string& path, AppState& state) {
    std::vector<uint8_t> bytes;
    // Indexed encoding is tried only when indexed PNG is the chosen format; an empty result means
    // the sheet could not be indexed.
    if (state.exportFormat == ExportFormat::IndexedPng) bytes = encodeIndexedPng(sheet, nullptr);
    // Over 256 colours the atlas is still written, in full colour.
    const bool indexed = !bytes.empty();
    if (!indexed) bytes = encodePngRgba(sheet);
    if (bytes.empty() || !writeFileAtomic(path, bytes)) return false;
    // Only an indexed PNG gets a palette file, and that write decides the result.
    if (!indexed) return true;
    return PaletteFiles::writePaletteFileForImage(sheet, ExportFormat::IndexedPng, state.exportPaletteFile, path,
                                                  nullptr);
}

bool exportSpriteAtlasDialog(AppState& state) {
    // Nothing is asked with fewer than two textures or without a save-dialog callback.
    if (state.textures.size() < 2 || !state.exportSaveDialog) return false;
    // For a document named hero.png whose stripped name sanitizes unchanged, the suggested name is
    // hero_atlas.png.
    const std::string defaultName =
        ExportNames::sanitizeFileName(ExportNames::stripImageExtension(state.documentName), "atlas") + "_atlas.png";
    const std::string path = state.exportSaveDialog("Export Sprite Atlas", defaultName, "*.png", "PNG Image");
    if (path.empty()) return false;

    SpriteAtlas atlas = buildTextureAtlas(state, state.exportScale);
    if (atlas.sheet.empty()) {
        setStatus(state, "Could not build the atlas. Include at least one texture, or lower the export scale.",
                  StatusKind::Error);
        return false;
    }
    const bool pngWritten = writeAtlasPng(atlas.sheet.image, path, state);
    // Short-circuiting writes the JSON only after the PNG succeeded, and the sidecar only after
    // the JSON.
    const bool restWritten =
        pngWritten && Atlas::writeAtlasJson(path, atlas) &&
        EngineImport::writeEngineSidecar(path, state.exportProfile, EngineImport::KindSpriteSheet);
    // The sheet's pixels are dropped before any status is set, whatever the outcome.
    atlas.sheet.reset();
    if (!pngWritten) {
        setStatus(state, "Could not write the atlas PNG.", StatusKind::Error);
        return false;
    }
    if (!restWritten) {
        setStatus(state, "The atlas PNG was written, but its JSON could not be.", StatusKind::Error);
        return false;
    }
    setStatusWithFolder(state, formatText("Saved %s", TextureExport::fileNameOf(path).c_str()), path);
    // The document is asked to be marked clean only when no non-null texture is excluded from
    // export, so an atlas of only some textures leaves it dirty.
    bool everyTexture = true;
    for (const auto& entry : state.textures)
        if (entry && !entry->exportEnabled) everyTexture = false;
    state.markCleanRequested = everyTexture;
    return true;
}

}  // namespace ExportActions
