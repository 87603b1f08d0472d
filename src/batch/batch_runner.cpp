#include "batch/batch_runner.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "batch/batch_image_job.h"
#include "batch/batch_inputs.h"
#include "batch/batch_run_context.h"
#include "batch/batch_threads.h"
#include "batch/created_folders.h"
#include "core/named_image_list.h"
#include "export/texture_files.h"
#include "io/encode_image.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/safe_file.h"
#include "io/sprite_atlas.h"
#include "io/stale_temp_files.h"
#include "palettes/palette_files.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Both exist and are the same file on disk (a link or another spelling counts).
bool sameFile(const std::string& a, const std::string& b) {
    const fs::path pa = pathFromUtf8(a);
    const fs::path pb = pathFromUtf8(b);
    if (pa.empty() || pb.empty()) return false;
    std::error_code ec;
    const bool same = fs::equivalent(pa, pb, ec);
    return !ec && same;
}

// Read-ahead may hold as much as the input being processed, and at least
// this, so that small images still overlap.
constexpr size_t readAheadFloorBytes = size_t(64) << 20;

// The loads started ahead of their turn, as many as the thread plan allows
// (decoding a file is one thread's work, so a few in flight keep the CPUs
// busy while the run writes), bounded by what they will hold: their sum
// stays within the budget, except that one load may always run when none is
// waiting. The destructor tells unfinished loads to stop and waits for
// them, which costs at most a row of each.
class ReadAhead {
public:
    ReadAhead(const BatchOptions& options, const std::vector<BatchInput>& inputs, std::vector<bool> allowed,
              const BatchRunContext& context, BatchThreads::Plan threads)
        : options_(options), inputs_(inputs), allowed_(std::move(allowed)), context_(context), threads_(threads),
          loads_(inputs.size()), bytes_(inputs.size(), 0) {}
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() {
        stop_.store(true);
        for (auto& load : loads_)
            if (load.valid()) load.wait();
    }

    // Starts loads after input `current`, in order, while the budget allows.
    void fill(size_t current) {
        const size_t budget = std::max(readAheadFloorBytes, estimate(current));
        const BatchLoadThreads loadThreads{threads_.splitDecode};
        for (size_t k = current + 1; k < inputs_.size() && k <= current + size_t(threads_.readAhead); ++k) {
            if (!allowed_[k] || loads_[k].valid()) continue;
            const size_t cost = estimate(k);
            if (pending_ > 0 && held_ + cost > budget) return;
            try {
                loads_[k] = std::async(std::launch::async, loadBatchImage, inputs_[k].path, std::cref(options_),
                                       std::cref(context_), &stop_, loadThreads);
            } catch (const std::exception&) {
                return;  // no thread to spare: the job reads the file itself when its turn comes
            }
            bytes_[k] = cost;
            held_ += cost;
            ++pending_;
        }
    }

    // Input `k`'s load when one was started; the job then takes it over.
    bool take(size_t k, BatchImageLoad& load) {
        if (!loads_[k].valid()) return false;
        load = loads_[k].get();
        held_ -= bytes_[k];
        --pending_;
        return true;
    }

    // A load the job did not take (a refused input) lets go of its pixels.
    void drop(size_t k) {
        if (!loads_[k].valid()) return;
        loads_[k] = {};
        held_ -= bytes_[k];
        --pending_;
    }

private:
    size_t estimate(size_t k) {
        if (k >= inputs_.size() || !allowed_[k]) return 0;
        if (bytes_[k] == 0) bytes_[k] = batchImageLoadBytes(inputs_[k].path, options_, context_);
        return bytes_[k];
    }

    const BatchOptions& options_;
    const std::vector<BatchInput>& inputs_;
    const std::vector<bool> allowed_;
    const BatchRunContext& context_;
    const BatchThreads::Plan threads_;
    std::vector<std::future<BatchImageLoad>> loads_;
    std::vector<size_t> bytes_;
    size_t held_ = 0;
    size_t pending_ = 0;
    std::atomic<bool> stop_{false};
};

// Links resolved as far as the path exists, to tell whether an input is also
// something this run writes.
std::string comparablePath(const std::string& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(pathFromUtf8(path), ec);
    return ec ? path : pathToUtf8(resolved);
}

// Which inputs may be loaded ahead: still images that no output of this run
// can replace before their turn.
std::vector<bool> readAheadAllowed(const BatchOptions& options, const std::vector<BatchInput>& inputs,
                                   const std::vector<std::string>& outputs, const std::string& atlasPath) {
    std::unordered_set<std::string> written;
    for (const std::string& output : outputs)
        if (!output.empty()) written.insert(comparablePath(output));
    if (!atlasPath.empty()) written.insert(comparablePath(atlasPath));
    std::vector<bool> allowed(inputs.size(), false);
    for (size_t i = 0; i < inputs.size(); ++i) {
        allowed[i] = inputs[i].error.empty() && isBatchStillImageInput(inputs[i].path, options) &&
                     !written.count(comparablePath(inputs[i].path));
    }
    return allowed;
}

// The layout's texture folder under the output folder, made only when a
// still image will be written there (a GIF or an atlas stays outside it).
bool ensureTextureFolder(const BatchOptions& options, const std::vector<std::string>& outputs, CreatedFolders& made) {
    if (!options.atlas.empty()) return true;
    const std::string folder = ExportNames::engineTextureFolder(options.out, options.exportOptions.profile);
    const std::string prefix = folder + "/";
    const bool needed = std::any_of(outputs.begin(), outputs.end(),
                                    [&](const std::string& output) { return output.starts_with(prefix); });
    if (!needed || folder == options.out) return true;
    return made.create(folder);
}

// Whether the options ask for palette files and a GIF input will get none:
// a GIF stays a GIF, with its colours in its own tables.
bool gifsGetNoPaletteFile(const BatchOptions& options, const std::vector<BatchInput>& inputs) {
    const ExportOptions& chosen = options.exportOptions;
    if (options.glb || !options.atlas.empty() || chosen.paletteFile == PaletteFileKind::None ||
        chosen.format == ExportFormat::Png)
        return false;
    return std::any_of(inputs.begin(), inputs.end(),
                       [](const BatchInput& input) { return input.error.empty() && isGifPath(input.path); });
}

// Packs, encodes and writes the atlas with its side files; the run's error
// on failure.
void writeAtlas(const BatchOptions& options, const NamedImageList& atlasImages, BatchRunner::Result& result) {
    std::vector<AtlasSource> sources;
    sources.reserve(atlasImages.images.size());
    for (size_t i = 0; i < atlasImages.images.size(); ++i)
        sources.push_back({atlasImages.names[i], &atlasImages.images[i].image});
    const ExportOptions& chosen = options.exportOptions;
    SpriteAtlas atlas = Atlas::buildAtlas(sources, chosen.atlasPadding, chosen.atlasExtrude);
    if (atlas.sheet.empty()) {
        result.error = tr("The atlas would be too large. Lower the scale or use fewer images.");
        return;
    }

    const std::string pngPath = atlasPngPath(options);
    std::string message;
    const std::vector<uint8_t> bytes = ExportEncoding::encodeImage(atlas.sheet.image, chosen.format, &message);
    // The sheet and its JSON change as a pair: a failure leaves the earlier pair.
    WriteResult written = bytes.empty() ? writeNotTried : Atlas::writeAtlasFiles(pngPath, bytes, atlas);
    // Each side file's failure names it.
    if (written) {
        message.clear();
        written = PaletteFiles::writePaletteFileForImage(atlas.sheet.image, chosen.format, chosen.paletteFile,
                                                         pngPath, &message);
    }
    if (written) {
        written = EngineImport::writeEngineSidecar(pngPath, chosen.profile, EngineImport::TextureKind::SpriteSheet);
        if (!written) message = TextureExport::engineFileFailureText(written);
    }
    atlas.sheet.reset();
    if (!written) {
        // The sheet is named too for a cause the message states: no input
        // name comes before the run's error to say which file it was.
        const WriteResult named = writeCauseStated(written.failure) ? withFile(written, pngPath) : written;
        result.error =
            message.empty() ? namedWriteFailureText(named, "The atlas could not be written. Check the folder.") : message;
        return;
    }
    result.outputs.push_back(pngPath);
    result.writtenFiles.push_back(atlasJsonPath(options));
    appendSideFiles(options, pngPath, result.writtenFiles);
}

}  // namespace

namespace BatchRunner {

Result run(const BatchOptions& options, const ProgressCallback& progress, const std::atomic<bool>* cancel) {
    Result result;
    // First of all, so that a missing pattern is reported before anything the
    // run says; without it only blue-noise dithering changes (it falls back to Bayer).
    auto context = std::make_unique<BatchRunContext>();
    loadBatchBlueNoise(*context);
    if (options.inputs.empty()) {
        result.error = tr("No input files.");
        return result;
    }
    if (options.out.empty()) {
        result.error = tr("No output folder.");
        return result;
    }
    if (!isValidExportScale(options.exportOptions.scale)) {
        result.error = tr("Scale must be 1, 2, 4 or 8.");
        return result;
    }
    // Folders made here go again when the run leaves them empty.
    CreatedFolders madeFolders;
    if (!madeFolders.create(options.out)) {
        result.error = formatText("Could not create the output folder: %s", options.out.c_str());
        return result;
    }
    StaleTempFiles::removeAllIn(pathFromUtf8(options.out));  // leftovers of killed runs

    loadBatchRecipeAndPalette(options, *context);
    result.warnings = context->warnings;
    if (!context->error.empty()) {
        result.error = context->error;
        return result;
    }
    if (ditherGoesUnused(options, *context))
        result.warnings.push_back(tr("Dithering needs a palette or a color limit, so none was applied."));
    else if (blueNoiseFallsBack(options, *context))
        result.warnings.push_back(formatText("The blue-noise image could not be loaded, so Bayer 8x8 was applied: %s",
                                             batchBlueNoisePath().c_str()));

    const std::vector<BatchInput> inputs = collectBatchInputs(options, options.glb);
    if (inputs.empty()) {
        result.error = options.glb ? tr("No models in the input folders.") : tr("No images in the input folders.");
        return result;
    }
    if (gifsGetNoPaletteFile(options, inputs))
        result.warnings.push_back(
            tr("--palette-file applies to still images only, so no palette file was written for GIF inputs."));
    const std::vector<std::string> outputs = planBatchOutputs(options, inputs);
    if (!ensureTextureFolder(options, outputs, madeFolders)) {
        result.error = formatText("Could not create the output folder: %s",
                                  ExportNames::engineTextureFolder(options.out, options.exportOptions.profile).c_str());
        return result;
    }

    const bool atlasMode = !options.atlas.empty();
    std::vector<std::string> atlasNames;
    NamedImageList atlasImages;
    if (atlasMode) {
        const ExportFormat format = options.exportOptions.format;
        if (format != ExportFormat::Png && format != ExportFormat::IndexedPng) {
            result.error = tr("An atlas is PNG or Indexed PNG.");
            return result;
        }
        atlasNames = batchAtlasNames(options, inputs);
        // Room for every image up front, so that keeping one never throws and loses it.
        atlasImages.images.reserve(inputs.size());
        atlasImages.names.reserve(inputs.size());
    }
    const std::string atlasPath = atlasMode ? atlasPngPath(options) : std::string();

    // With an atlas, the inputs placed in it are reported with its path only
    // once it is written.
    std::vector<Progress> placed;
    std::vector<bool> allowed = readAheadAllowed(options, inputs, outputs, atlasPath);
    const BatchThreads::Plan threads = BatchThreads::plan(int(std::count(allowed.begin(), allowed.end(), true)));
    ReadAhead readAhead(options, inputs, std::move(allowed), *context, threads);

    for (size_t i = 0; i < inputs.size(); ++i) {
        if (cancel && cancel->load()) {
            result.canceled = true;
            break;
        }
        Progress record;
        record.index = int(i);
        record.count = int(inputs.size());
        record.input = inputs[i].path;

        readAhead.fill(i);

        std::string message = inputs[i].error;
        if (message.empty()) {
            const std::string& target = atlasMode ? atlasPath : outputs[i];
            try {
                if (sameFile(inputs[i].path, target)) {
                    message = tr("The output would replace this file. Change the suffix or the output folder.");
                } else {
                    BatchImageLoad preloaded;
                    const bool wasPreloaded = readAhead.take(i, preloaded);
                    Image finished{};
                    message = processBatchImage(inputs[i].path, outputs[i], options, *context,
                                                atlasMode ? &finished : nullptr, wasPreloaded ? &preloaded : nullptr,
                                                BatchLoadThreads{threads.splitDecode});
                    if (finished.data) {
                        atlasImages.add(finished, atlasNames[i]);
                    }
                }
            } catch (const std::exception& e) {
                message = e.what();
            }
        }

        if (message.empty()) {
            if (atlasMode) {
                placed.push_back(record);
                placed.back().output = atlasPath;
            } else {
                record.output = outputs[i];
                result.outputs.push_back(outputs[i]);
                appendSideFiles(options, outputs[i], result.writtenFiles);
            }
            ++result.saved;
        } else {
            record.error = message;
            result.errors.push_back(inputs[i].path + ": " + message);
            ++result.failed;
        }
        readAhead.drop(i);
        if (progress) progress(record);
    }

    if (atlasMode && !atlasImages.images.empty()) {
        writeAtlas(options, atlasImages, result);
        if (result.error.empty() && progress)
            for (const Progress& record : placed) progress(record);
    }
    return result;
}

}  // namespace BatchRunner

std::vector<std::string> plannedBatchOutputs(const BatchOptions& options) {
    std::vector<std::string> planned;
    if (!options.atlas.empty()) {
        const std::string png = atlasPngPath(options);
        planned.push_back(png);
        planned.push_back(atlasJsonPath(options));
        appendSideFiles(options, png, planned);
        return planned;
    }
    const std::vector<BatchInput> inputs = collectBatchInputs(options, options.glb);
    std::vector<std::string> outputs = planBatchOutputs(options, inputs);
    std::vector<std::string> sideFiles;
    for (std::string& output : outputs) {
        if (output.empty()) continue;  // a folder that could not be listed writes nothing
        appendSideFiles(options, output, sideFiles);
        planned.push_back(std::move(output));
    }
    planned.insert(planned.end(), sideFiles.begin(), sideFiles.end());
    return planned;
}

std::future<BatchRunner::Result> startBatchJob(BatchOptions options, BatchRunner::ProgressCallback progress,
                                               std::shared_ptr<std::atomic<bool>> cancel) {
    return std::async(std::launch::async,
                      [options = std::move(options), progress = std::move(progress), cancel = std::move(cancel)] {
                          return BatchRunner::run(options, progress, cancel.get());
                      });
}
