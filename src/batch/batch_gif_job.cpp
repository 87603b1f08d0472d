/*
 * Checks a GIF input's size from its header before decoding, then renders every frame with the
 * run's settings and palette and writes the frames as a GIF. The load callback runs
 * checkRenderedFrames with settings built from the same longer side the render uses, so the check
 * and the render agree. A reader note is printed and the job goes on. The rendered frames are
 * encoded with the playback delays and the source's play count, then written atomically. The
 * function returns an empty string on success, else the message for this input.
 */
#include "batch/batch_gif_job.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "anim/playback.h"
#include "anim/render_frames.h"
#include "batch/batch_run_context.h"
#include "batch/terminal_text.h"
#include "core/cell_grid.h"
#include "core/frame_limits.h"
#include "io/gif_encoder.h"
#include "anim/gif_reader.h"
#include "io/safe_file.h"
#include "platform/text.h"

namespace {

// An empty path, or a status error passed back through the error code, counts as no file rather
// than throwing.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = pathFromUtf8(path);
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

// The decoded frames and the rendered ones are held together, so both count
// against the frame memory limit; checked from the header, before decoding.
// The rendered size follows renderAnimationFrames: the cells, or the source
// size for a source-size export.
std::string checkRenderedFrames(int width, int height, int frames, const ProcessingSettings& settings,
                                bool sourceSize) {
    const CellGrid grid = buildCellGrid(width, height, settings);
    const int columns = grid.columns();
    const int rows = grid.rows();
    int64_t renderedPixels = int64_t(width) * height;
    // With no cells the full source size stays as the estimate.
    if (columns >= 1 && rows >= 1) {
        const bool expand = sourceSize && (columns != width || rows != height);
        // With 100x50 pixels and 10x5 cells and no source-size export, 50 pixels are rendered per
        // frame. A source-size export whose cells differ from the pixels uses the grid's outer
        // edges instead.
        renderedPixels = expand ? int64_t(grid.xEdges.back()) * grid.yEdges.back() : int64_t(columns) * rows;
    }
    if (renderedPixels > FrameLimits::maxRenderedPixels)
        return tr("Each frame is too large to animate. The limit is 32 MP. Raise the pixel size.");
    // Each frame holds the decoded RGBA plus the rendered RGBA. For example, 100x100 pixels with
    // 2,500 rendered pixels and 10 frames gives (10000+2500)*10*4 = 500,000 bytes.
    const uint64_t bytes = (uint64_t(width) * uint64_t(height) + uint64_t(renderedPixels)) * uint64_t(frames) * 4;
    if (bytes <= FrameLimits::maxBytes) return {};
    // The MiB figure rounds up, so any overshoot reports at least one MiB.
    return formatText("The frames need %llu MiB. The limit is %llu MiB.",
                      static_cast<unsigned long long>((bytes + 1048575) / 1048576),
                      static_cast<unsigned long long>(FrameLimits::maxBytes / 1048576));
}

}  // namespace

std::string processBatchGif(const std::string& inputPath, const std::string& outputPath, const BatchOptions& options,
                            const BatchRunContext& context) {
    if (!isRegularFile(inputPath)) return tr("File not found.");

    const bool sourceSize = options.exportOptions.size == ExportSize::Source;
    const GifLoadResult loaded =
        loadGifAnimation(inputPath, nullptr, nullptr, [&](int width, int height, int frames) {
            const ProcessingSettings settings = batchSettingsFor(options, context, std::max(width, height));
            return checkRenderedFrames(width, height, frames, settings, sourceSize);
        });
    // The generic text is used only when the reader gave no reason.
    if (!loaded.source) return loaded.error.empty() ? tr("Could not read the GIF.") : loaded.error;
    const std::shared_ptr<AnimationSource>& source = loaded.source;
    if (!source->note.empty()) {
        std::fprintf(stderr, "%s: %s\n", TerminalText::escapeControls(inputPath).c_str(),
                     TerminalText::oneLine(source->note, {inputPath}).c_str());
        std::fflush(stderr);
    }

    AnimationRenderJob job = initAnimationRenderJob();
    job.source = source;
    PlaybackOptions everyFrame;
    everyFrame.firstFrame = 0;
    everyFrame.lastFrame = -1;
    everyFrame.step = 1;
    everyFrame.pingPong = false;
    everyFrame.speed = 1.0f;
    job.playback = buildPlaybackFrames(source->frames, everyFrame);
    job.effects = initAnimationEffectSettings();  // every effect is off by default
    job.settings = batchSettingsFor(options, context, std::max(source->width, source->height));
    if (const Palette* palette = batchPaletteFor(context, job.settings)) {
        job.hasPalette = true;
        job.palette = *palette;
    }
    job.sourceSize = sourceSize;
    job.blueNoise = context.blueNoise;

    const AnimationRenderResult result = renderAnimationFrames(job, {});
    if (!result.error.empty()) return result.error;

    // Delays come from the playback entries, one per entry, so the written GIF keeps the source
    // timing.
    std::vector<int> delays;
    delays.reserve(job.playback.size());
    for (const PlaybackFrame& entry : job.playback) delays.push_back(entry.delayMs);
    const std::vector<uint8_t> bytes =
        encodeGifWithDurations(imageViews(result.frames), delays, source->playCount, options.exportOptions.scale, {});
    // An empty buffer means encoding failed; a lower scale shrinks the frames handed to the
    // encoder.
    if (bytes.empty()) return tr("The GIF could not be encoded. Lower --scale.");
    if (const WriteResult written = writeFileAtomic(outputPath, bytes); !written)
        return writeFailureText(written, "The file could not be written. Check the folder.");
    return std::string();
}
