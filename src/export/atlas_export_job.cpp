/*
 * Builds a sprite atlas from a job's images and writes it, for use on a worker thread.
 * buildUnlessCancelled scales each image, or points straight at it at scale 1, then packs them.
 * buildAtlasSheet calls it with no cancel flag and runAtlasJob with the job's. writeAtlasPng
 * encodes the sheet, trying indexed PNG when asked, writes it with its JSON, and adds the palette
 * file only for an indexed sheet. runAtlasJob chains building and writing, turns failures into the
 * texts reported in Outcome::error, and writes the engine import file only after the sheet is
 * written.
 */
#include "export/atlas_export_job.h"

#include <utility>

#include "export/texture_files.h"
#include "io/encode_image.h"
#include "io/engine_import.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "palettes/palette_files.h"
#include "platform/image_limits.h"

namespace AtlasExport {

namespace {

// Any cancel, invalid image, failed scale or empty job gives the empty atlas, which runAtlasJob
// reports as buildFailedText.
SpriteAtlas buildUnlessCancelled(const AtlasJob& job, const std::atomic<bool>* cancel) {
    std::vector<OwnedImage> scaled;
    std::vector<AtlasSource> sources;
    // Reserved whole: the sources point into it.
    scaled.reserve(job.images.size());
    sources.reserve(job.images.size());
    for (const NamedImage& named : job.images) {
        if (cancel && cancel->load()) return {};
        const Image& image = named.image.image;
        if (!isValidRgba8(image)) return {};
        // At scale 1 the source points at the job's own pixels with no copy, so the job must
        // outlive the buildAtlas call.
        if (job.scale == 1) {
            sources.push_back({named.name, &image});
            continue;
        }
        OwnedImage copy = TextureExport::scaleForExport(image, job.scale);
        // One texture too large fails the whole atlas rather than leaving it out.
        if (copy.empty()) return {};
        scaled.push_back(std::move(copy));
        sources.push_back({named.name, &scaled.back().image});
    }
    // Cancel is read once more here so a cancel during the last image skips the packing.
    if (sources.empty() || (cancel && cancel->load())) return {};
    return Atlas::buildAtlas(sources, job.padding, job.extrude);
}

}  // namespace

SpriteAtlas buildAtlasSheet(const AtlasJob& job) { return buildUnlessCancelled(job, nullptr); }

WriteResult writeAtlasPng(const SpriteAtlas& atlas, const std::string& path, ExportFormat format,
                          PaletteFileKind paletteFile, const std::atomic<bool>* cancel) {
    const Image& sheet = atlas.sheet.image;
    std::vector<uint8_t> bytes;
    // encodeIndexedPng gives no bytes when the sheet cannot be indexed, which sends it to the RGBA
    // encoder below.
    if (format == ExportFormat::IndexedPng) bytes = encodeIndexedPng(sheet, nullptr);
    // Over 256 colours the atlas is still written, in full colour.
    const bool indexed = !bytes.empty();
    if (!indexed) bytes = encodePngRgba(sheet);
    // Cancel is read after encoding and before any file is touched.
    if (cancel && cancel->load()) return {WriteFailure::Canceled};
    if (bytes.empty()) return writeNotTried;
    const WriteResult written = Atlas::writeAtlasFiles(path, bytes, atlas);
    // The palette file is written only for an indexed sheet, and only once the sheet and its JSON
    // were written.
    if (!written || !indexed) return written;
    return PaletteFiles::writePaletteFileForImage(sheet, ExportFormat::IndexedPng, paletteFile, path, nullptr);
}

BackgroundExport::Outcome runAtlasJob(const AtlasJob& job, BackgroundExport::Progress& progress) {
    BackgroundExport::Outcome outcome;
    SpriteAtlas atlas = buildUnlessCancelled(job, &progress.cancel);
    // A cancelled build returns before done is raised, with written 0 and no error text.
    if (progress.cancel.load()) return outcome;
    if (atlas.sheet.empty()) {
        outcome.error = buildFailedText;
    } else if (const WriteResult written =
                   writeAtlasPng(atlas, job.path, job.format, job.paletteFile, &progress.cancel);
               !written) {
        // A JSON or palette file that failed is named; the sheet's own failure is the PNG's.
        if (!progress.cancel.load()) outcome.error = namedWriteFailureText(written, pngFailedText);
    } else {
        // Once the sheet is written its import file follows, cancel or not.
        outcome.written = 1;
        // A failed import file sets the error while written stays 1, since the sheet is already on
        // disk.
        if (const WriteResult engine =
                EngineImport::writeEngineSidecar(job.path, job.engine, EngineImport::TextureKind::SpriteSheet);
            !engine) {
            outcome.error = TextureExport::engineFileFailureText(engine);
        }
    }
    // Raised once per job, for its single sheet, whether the write succeeded or failed.
    progress.done.fetch_add(1);
    return outcome;
}

}  // namespace AtlasExport
