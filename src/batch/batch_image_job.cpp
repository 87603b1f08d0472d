#include "batch/batch_image_job.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "batch/batch_gif_job.h"
#include "batch/batch_inputs.h"
#include "batch/batch_model_job.h"
#include "batch/batch_run_context.h"
#include "batch/batch_runner.h"
#include "batch/row_pipe.h"
#include "core/downscale.h"
#include "core/image_records.h"
#include "core/image_resize.h"
#include "core/process_image.h"
#include "export/texture_files.h"
#include "io/engine_import.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/image_decode.h"
#include "platform/owned_image.h"
#include "platform/pixel_memory.h"
#include "platform/text.h"

namespace {

bool isRegularFile(const std::string& path) {
    const std::filesystem::path p = pathFromUtf8(path);
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// Encodes and writes the image and its side files; empty on success. The
// image stays when a side file fails after it (see writeEncodedTexture).
std::string writeOutput(const Image& image, const std::string& outputPath, const BatchOptions& options) {
    std::string message;
    TextureExport::TextureWriteOptions writeOptions;
    writeOptions.paletteFileKind = options.exportOptions.paletteFile;
    writeOptions.engine = options.exportOptions.profile;
    writeOptions.textureKind = EngineImport::TextureKind::Sprite;
    if (!TextureExport::writeEncodedTexture(image, outputPath, options.exportOptions.format, writeOptions, &message))
        return message;
    return {};
}

}  // namespace

bool isBatchStillImageInput(const std::string& inputPath, const BatchOptions& options) {
    return !options.glb && !isBatchModelPath(inputPath) && isBatchImagePath(inputPath) && !isGifPath(inputPath);
}

namespace {

// The settings and grid an input of the probed size gets, and whether its
// rows can be reduced as they are decoded.
struct LoadPlan {
    int width = 0;  // the size the header probe found
    int height = 0;
    ProcessingSettings settings;
    CellGrid grid;
    bool reduceWhileDecoding = false;
};

LoadPlan planLoad(int width, int height, const BatchOptions& options, const BatchRunContext& context) {
    LoadPlan plan;
    plan.width = width;
    plan.height = height;
    plan.settings = batchSettingsFor(options, context, std::max(width, height));
    plan.grid = buildCellGrid(width, height, plan.settings);
    plan.reduceWhileDecoding = PixelPipeline::reducesWhileDecoding(plan.settings, plan.grid, nullptr);
    return plan;
}

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// The reduction of decoded rows and, when the settings allow, the cell
// stages on each cell row as soon as it is complete.
class ReducingSink {
public:
    ReducingSink(const LoadPlan& plan, const BatchOptions& options, const BatchRunContext& context)
        : plan_(plan), options_(options) {
        inputs_.palette = batchPaletteFor(context, plan.settings);
        inputs_.blueNoise = &context.blueNoise.image;
        if (PixelPipeline::CellRowStream::handles(plan.settings, inputs_.palette))
            stream_ = std::make_unique<PixelPipeline::CellRowStream>(plan.settings, inputs_, plan.grid.columns(),
                                                                     plan.grid.rows());
    }

    bool start(int width, int height) {
        return downscaler_.start(plan_.grid, plan_.settings.downscaleMethod, plan_.settings.linearAverage, width,
                                 height);
    }

    void addRow(int y, const uint8_t* rgba) {
        downscaler_.addRow(y, rgba);
        if (!stream_) return;
        for (; streamed_ < downscaler_.finishedCellRows(); ++streamed_)
            stream_->row(downscaler_.cellRowPixels(streamed_), streamed_);
    }

    // Moves the cells (or the finished output) into `load`; false when the
    // reduction is incomplete.
    bool finish(BatchImageLoad& load) {
        OwnedImage cells(downscaler_.finish());
        if (cells.empty()) return false;
        load.reduced = true;
        if (stream_) {
            load.output = stream_->finish(cells.release(), plan_.grid, options_.exportOptions.size != ExportSize::Native);
            load.processed = true;
        } else {
            load.cells = std::move(cells);
        }
        return true;
    }

private:
    const LoadPlan& plan_;
    const BatchOptions& options_;
    ProcessInputs inputs_;
    RowDownscaler downscaler_;
    std::unique_ptr<PixelPipeline::CellRowStream> stream_;
    int streamed_ = 0;
};

// Rows in the ring between the decoder's thread and the reducing one: a
// few cell rows' worth, so neither waits on the other's small stalls.
int pipeSlots(const CellGrid& grid) {
    int tallest = 1;
    for (int j = 0; j < grid.rows(); ++j) tallest = std::max(tallest, grid.yEdges[size_t(j) + 1] - grid.yEdges[size_t(j)]);
    return std::clamp(tallest * 4, 32, 1024);
}

// Decodes and reduces in one pass: on the calling thread, or with
// `splitDecode` the decoder on a thread of its own handing rows over a
// RowPipe. False, with nothing in `load`, when the decoder finds another
// size than the header probe did: the caller then reads the image whole.
bool loadReduced(const std::string& inputPath, const LoadPlan& plan, const std::atomic<bool>* stop,
                 const BatchOptions& options, const BatchRunContext& context, BatchLoadThreads threads,
                 BatchImageLoad& load) {
    const int width = plan.width, height = plan.height;
    ReducingSink reducer(plan, options, context);
    if (!reducer.start(width, height)) {
        load.error = tr("Could not read the image.");
        return true;
    }
    bool sizeDiffers = false;
    const auto checkSize = [&](int decodedWidth, int decodedHeight) {
        sizeDiffers = decodedWidth != width || decodedHeight != height;
        return !sizeDiffers;
    };
    DecodeFailure failure = DecodeFailure::None;
    if (!threads.splitDecode) {
        const RgbaRowSink sink{checkSize, [&](int y, const uint8_t* rgba) {
                                   if (stopped(stop)) return false;
                                   reducer.addRow(y, rgba);
                                   return true;
                               }};
        failure = decodeImageFileRows(inputPath, sink);
    } else {
        RowPipe pipe(size_t(width) * 4, pipeSlots(plan.grid));
        std::thread decoder([&] {
            const RgbaRowSink sink{checkSize, [&](int, const uint8_t* rgba) { return !stopped(stop) && pipe.push(rgba); }};
            try {
                failure = decodeImageFileRows(inputPath, sink);
            } catch (const std::exception&) {
                failure = DecodeFailure::Damaged;
            }
            pipe.close();
        });
        try {
            for (int y = 0; const uint8_t* row = pipe.next(); ++y) {
                reducer.addRow(y, row);
                pipe.release();
            }
        } catch (...) {
            pipe.stop();
            decoder.join();
            throw;
        }
        decoder.join();
    }
    if (sizeDiffers) return false;
    if (failure != DecodeFailure::None || !reducer.finish(load)) {
        load = BatchImageLoad{};
        // A stop asked for by the run has no words of its own.
        load.error = failure == DecodeFailure::None || failure == DecodeFailure::Stopped
                         ? tr("Could not read the image.")
                         : decodeFailureText(failure);
        return true;
    }
    load.grid = plan.grid;
    load.sourceWidth = width;
    load.sourceHeight = height;
    return true;
}

// The output the job keeps: cells for a native-size export, else the image
// expanded over the grid. Runs the pipeline steps so the source can be let
// go of as soon as it is reduced.
ProcessOutput runPipeline(BatchImageLoad& load, const ProcessingSettings& settings, const ProcessInputs& inputs,
                          bool expand) {
    if (load.processed) return std::move(load.output);
    if (load.reduced)
        return PixelPipeline::processCells(
            PixelPipeline::cellsFromReduction(load.cells.release(), std::move(load.grid), settings), settings, inputs,
            expand);
    if (!settings.enabled) {
        ProcessOutput out = processImage(load.image.image, settings, inputs);
        load.image.reset();
        return out;
    }
    PixelPipeline::Cells cells = PixelPipeline::reduceToCells(load.image.image, settings, inputs.maskImage);
    load.image.reset();
    return PixelPipeline::processCells(std::move(cells), settings, inputs, expand);
}

}  // namespace

BatchImageLoad loadBatchImage(const std::string& inputPath, const BatchOptions& options,
                              const BatchRunContext& context, const std::atomic<bool>* stop, BatchLoadThreads threads) {
    BatchImageLoad load;
    if (!isRegularFile(inputPath)) {
        load.error = tr("File not found.");
        return load;
    }
    // The header tells an oversized image before its pixels are decoded.
    int width = 0, height = 0;
    const bool probed = probeImageSize(inputPath, width, height);
    if (probed && !ImageLimits::fits(width, height)) {
        load.error = ImageLimits::tooLargeMessage(width, height);
        if (load.error.empty()) load.error = tr("Could not read the image.");
        return load;
    }
    if (probed && decodesRowByRow(inputPath)) {
        const LoadPlan plan = planLoad(width, height, options, context);
        if (plan.reduceWhileDecoding &&
            loadReduced(inputPath, plan, stop, options, context, threads, load))
            return load;
    }
    // Whole, but still row by row into RGBA8: neither the compressed bytes
    // of a PNG nor a copy in the file's own layout are held beside it.
    OwnedImage image;
    size_t stride = 0;
    bool noMemory = false;
    const RgbaRowSink sink{[&](int width, int height) {
                               // The decoder keeps to ImageLimits, so only the
                               // header check above can find the image too large.
                               if (!ImageLimits::fits(width, height)) return false;
                               image = ImageOps::allocateRgba8(width, height);
                               stride = size_t(width) * 4;
                               noMemory = image.empty();
                               return !noMemory;
                           },
                           [&](int y, const uint8_t* rgba) {
                               if (stopped(stop)) return false;
                               std::memcpy(static_cast<uint8_t*>(image.image.data) + size_t(y) * stride, rgba, stride);
                               return true;
                           }};
    DecodeFailure failure = decodeImageFileRows(inputPath, sink);
    if (failure == DecodeFailure::Stopped && noMemory) failure = DecodeFailure::OutOfMemory;
    if (failure != DecodeFailure::None || !isValidRgba8(image.image)) {
        load.error = failure == DecodeFailure::None || failure == DecodeFailure::Stopped ? tr("Could not read the image.")
                                                                                        : decodeFailureText(failure);
        return load;
    }
    load.image = std::move(image);
    return load;
}

size_t batchImageLoadBytes(const std::string& inputPath, const BatchOptions& options, const BatchRunContext& context) {
    int width = 0, height = 0;
    if (!probeImageSize(inputPath, width, height) || !ImageLimits::fits(width, height)) return 0;
    const LoadPlan plan = planLoad(width, height, options, context);
    // A PNG or JPEG is decoded a row at a time: only the cells are kept
    // when the rows can be reduced. Other files are converted whole.
    const size_t kept = plan.reduceWhileDecoding && decodesRowByRow(inputPath)
                            ? size_t(plan.grid.columns()) * size_t(plan.grid.rows()) * 4
                            : size_t(width) * size_t(height) * 4;
    return kept + decodeWorkingBytes(inputPath);
}

std::string processBatchImage(const std::string& inputPath, const std::string& outputPath, const BatchOptions& options,
                              const BatchRunContext& context, Image* atlasImage, BatchImageLoad* preloaded,
                              BatchLoadThreads threads) {
    if (options.glb) return processBatchModel(inputPath, outputPath, options, context);
    if (isBatchModelPath(inputPath)) return "3D models need --glb on the command line, or open it in the app.";
    if (!isBatchImagePath(inputPath)) return tr("Not a supported image. Use PNG, JPG, BMP, TGA or GIF.");
    if (isGifPath(inputPath)) {
        if (atlasImage) return tr("A GIF cannot go in an atlas. Run it without --atlas.");
        return processBatchGif(inputPath, outputPath, options, context);
    }

    BatchImageLoad load = preloaded ? std::move(*preloaded) : loadBatchImage(inputPath, options, context, nullptr, threads);
    if (!load.error.empty()) return load.error;

    const int longerSide = load.reduced ? std::max(load.sourceWidth, load.sourceHeight)
                                        : std::max(load.image.image.width, load.image.image.height);
    const ProcessingSettings settings = batchSettingsFor(options, context, longerSide);
    ProcessInputs inputs;
    inputs.palette = batchPaletteFor(context, settings);
    inputs.blueNoise = &context.blueNoise.image;
    // A native-size export keeps only the cells: no full-size image is made.
    const bool native = options.exportOptions.size == ExportSize::Native;
    // The pipeline refuses only a source outside the image limits; from any
    // other it gives no output when a buffer could not be had.
    const bool validSource =
        load.processed || (load.reduced ? isValidImage(load.cells.image) : isValidImage(load.image.image));
    ProcessOutput out = runPipeline(load, settings, inputs, !native);
    if (out.expanded.empty() && out.cells.empty())
        return validSource ? PixelMemory::outOfMemoryText(PixelMemory::Stage::Processing) : tr("Processing failed.");

    OwnedImage picked = native && !out.cells.empty() ? std::move(out.cells) : std::move(out.expanded);
    const int scale = options.exportOptions.scale;
    if (scale > 1) {
        const Image& image = picked.image;
        const int64_t width = int64_t(image.width) * scale;
        const int64_t height = int64_t(image.height) * scale;
        if (image.width < 1 || image.height < 1 || !isValidExportScale(scale) || !ImageLimits::fits(width, height))
            return tr("The export is too large. Lower --scale.");
        OwnedImage scaled = upscaleInteger(image, scale);
        if (scaled.empty()) return PixelMemory::outOfMemoryText(PixelMemory::Stage::Exporting);
        picked = std::move(scaled);
    }

    if (atlasImage) {
        *atlasImage = picked.release();
        return {};
    }
    return writeOutput(picked.image, outputPath, options);
}
