#include "batch/batch_image_job.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "batch/batch_gif_job.h"
#include "batch/batch_inputs.h"
#include "batch/batch_run_context.h"
#include "batch/batch_runner.h"
#include "core/image_records.h"
#include "core/image_resize.h"
#include "core/process_image.h"
#include "export/texture_files.h"
#include "io/engine_import.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/image_decode.h"
#include "platform/owned_image.h"
#include "platform/text.h"

namespace {

bool isRegularFile(const std::string& path) {
    const std::filesystem::path p = pathFromUtf8(path);
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// Encodes and writes the image and its side files; empty on success.
std::string writeOutput(const Image& image, const std::string& outputPath, const BatchOptions& options) {
    std::string message;
    TextureExport::TextureWriteOptions writeOptions;
    writeOptions.paletteFileKind = options.paletteFile;
    writeOptions.engine = options.layout;
    if (!TextureExport::writeEncodedTexture(image, outputPath, options.format, writeOptions, EngineImport::KindSprite,
                                            &message))
        return message;
    return {};
}

}  // namespace

bool isBatchStillImageInput(const std::string& inputPath, const BatchOptions& options) {
    return !options.glb && !isBatchModelPath(inputPath) && isBatchImagePath(inputPath) && !isGifPath(inputPath);
}

BatchImageLoad loadBatchImage(const std::string& inputPath) {
    BatchImageLoad load;
    if (!isRegularFile(inputPath)) {
        load.error = tr("File not found.");
        return load;
    }
    // The header tells an oversized image before its pixels are decoded.
    int width = 0, height = 0;
    if (probeImageSize(inputPath, width, height) && !ImageLimits::fits(width, height)) {
        load.error = tr("The image is too large.");
        return load;
    }
    DecodedImage decoded = decodeImageFile(inputPath);
    // The decoder keeps to ImageLimits, so only the header check above can
    // find the image too large.
    if (decoded.image.empty()) {
        load.error = decoded.message;
        return load;
    }
    ensureRgba8(decoded.image.image);
    if (!isValidRgba8(decoded.image.image)) {
        load.error = tr("Could not read the image.");
        return load;
    }
    load.image = std::move(decoded.image);
    return load;
}

std::string processBatchImage(const std::string& inputPath, const std::string& outputPath, const BatchOptions& options,
                              const BatchRunContext& context, Image* atlasImage, BatchImageLoad* preloaded) {
    // Models get a job of their own in a later version.
    if (options.glb) return tr("Model batches are not available in this version yet.");
    if (isBatchModelPath(inputPath)) return "3D models need --glb on the command line, or open it in the app.";
    if (!isBatchImagePath(inputPath)) return tr("Not a supported image. Use PNG, JPG, BMP, TGA or GIF.");
    if (isGifPath(inputPath)) {
        if (atlasImage) return tr("A GIF cannot go in an atlas. Run it without --atlas.");
        return processBatchGif(inputPath, outputPath, options, context);
    }

    BatchImageLoad load = preloaded ? std::move(*preloaded) : loadBatchImage(inputPath);
    if (!load.error.empty()) return load.error;
    OwnedImage source = std::move(load.image);

    const ProcessingSettings settings =
        batchSettingsFor(options, context, std::max(source.image.width, source.image.height));
    const Palette* palette = batchPaletteFor(context, settings);

    ProcessInputs inputs;
    inputs.palette = palette;
    inputs.blueNoise = &context.blueNoise.image;
    ProcessOutput out = processImage(source.image, settings, inputs);
    source.reset();
    if (out.expanded.empty()) return tr("Processing failed.");

    OwnedImage picked = options.exportSize == 1 && !out.cells.empty() ? std::move(out.cells) : std::move(out.expanded);
    if (options.scale > 1) {
        const Image& image = picked.image;
        const int64_t width = int64_t(image.width) * options.scale;
        const int64_t height = int64_t(image.height) * options.scale;
        if (image.width < 1 || image.height < 1 || !isValidExportScale(options.scale) ||
            !ImageLimits::fits(width, height))
            return tr("The export is too large. Lower --scale.");
        const Image scaled = upscaleInteger(image, options.scale);
        if (!scaled.data) return tr("The export is too large. Lower --scale.");
        picked.reset(scaled);
    }

    if (atlasImage) {
        *atlasImage = picked.release();
        return {};
    }
    return writeOutput(picked.image, outputPath, options);
}
