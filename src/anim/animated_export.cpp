/*
 * Validates an animation export job and turns it into files: one GIF or APNG, one PNG per frame,
 * or a sprite-sheet PNG with its JSON. exportAnimation checks frames, delays, scale and size
 * limits, then dispatches by kind. Each writer encodes in memory and passes the bytes to the
 * caller's writer, which decides where they land. Progress is counted in frames done; a false
 * return becomes a canceled result carrying the files already written, and failures carry a
 * translated message.
 */
#include "anim/animated_export.h"

#include <algorithm>

#include "anim/animation_file_names.h"
#include "core/frame_limits.h"
#include "anim/sheet_json.h"
#include "core/image_records.h"
#include "core/image_resize.h"
#include "io/apng_encoder.h"
#include "io/encode_frames.h"
#include "io/gif_encoder.h"
#include "io/grid_sheet.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "io/sprite_atlas.h"
#include "platform/owned_image.h"
#include "platform/text.h"

namespace {

// Carries the files already written so the caller can report a partial export.
AnimationExportResult failed(std::string message, int filesWritten = 0) {
    AnimationExportResult result;
    result.error = std::move(message);
    result.filesWritten = filesWritten;
    return result;
}

AnimationExportResult canceled(int filesWritten) {
    AnimationExportResult result;
    result.canceled = true;
    result.filesWritten = filesWritten;
    return result;
}

// Without a writer, nothing is called and writeNotTried is returned.
WriteResult write(const AnimationFileWriter& writer, const std::vector<FileBytes>& files) {
    return writer ? writer(files) : writeNotTried;
}

}  // namespace

AnimationExportResult exportAnimation(const AnimationExportJob& job, const AnimationFileWriter& writer,
                                      const AnimationExportProgress& progress) {
    // Tested first because everything below reads the front frame.
    if (job.frames.empty()) return failed(tr("There are no frames to export."));
    const Image& first = job.frames.front();
    // Every frame needs pixels and the first frame's size; delays must be absent or match the
    // frame count.
    const bool mismatched = std::any_of(job.frames.begin(), job.frames.end(), [&](const Image& f) {
        return !f.data || f.width != first.width || f.height != first.height;
    });
    if (mismatched || first.width < 1 || first.height < 1 ||
        (!job.delaysMs.empty() && job.delaysMs.size() != job.frames.size()))
        return failed(tr("The frames do not match. Try the export again."));
    if (!isSupportedEncodeScale(job.scale)) return failed(tr("The export scale must be 1, 2, 4 or 8."));
    // Multiplied in 64 bits, so a large frame at scale 8 cannot overflow int before the limit
    // check.
    const int64_t scaledWidth = int64_t(first.width) * job.scale;
    const int64_t scaledHeight = int64_t(first.height) * job.scale;
    if (!ImageLimits::fits(scaledWidth, scaledHeight))
        return failed(tr("The frames are too large at this scale. Lower the export scale."));
    std::string limitError;
    if (!checkFrameLimits(int(scaledWidth), int(scaledHeight), job.frames.size(), &limitError))
        return failed(limitError);

    // Every kind but these two, including Apng and out-of-range values, goes to the single-file
    // writer.
    switch (job.kind) {
        case AnimationExportKind::SpriteSheet:
            return exportSpriteSheet(job, writer, progress);
        case AnimationExportKind::PngSequence:
            return exportFrameSequence(job, writer, progress);
        default:
            return exportAnimationFile(job, writer, progress);
    }
}

AnimationExportResult exportAnimationFile(const AnimationExportJob& job, const AnimationFileWriter& writer,
                                          const AnimationExportProgress& progress) {
    const bool gif = job.kind == AnimationExportKind::Gif;
    bool stopped = false;
    // Remembers a cancel so that it is checked before the empty-bytes test and is not reported as
    // an encoding failure.
    const EncodeProgress forward = [&](int framesDone) {
        if (progress && !progress(framesDone)) {
            stopped = true;
            return false;
        }
        return true;
    };
    std::vector<uint8_t> bytes;
    // Uses the fixed frame rate when there are no per-frame delays, otherwise each frame's own
    // duration.
    if (job.delaysMs.empty())
        bytes = gif ? encodeGifAtFps(job.frames, job.fps, job.loopCount, job.scale, forward)
                    : encodeApngAtFps(job.frames, job.fps, job.loopCount, job.scale, forward);
    else
        bytes = gif ? encodeGifWithDurations(job.frames, job.delaysMs, job.loopCount, job.scale, forward)
                    : encodeApngWithDurations(job.frames, job.delaysMs, job.loopCount, job.scale, forward);
    // Nothing has been written yet, so the cancel reports zero files.
    if (stopped) return canceled(0);
    if (bytes.empty())
        return failed(gif ? tr("The GIF could not be encoded. Lower the export scale.")
                          : tr("The APNG could not be encoded. Lower the export scale."));
    if (const WriteResult written = write(writer, {{job.fileName, bytes.data(), bytes.size()}}); !written)
        return failed(writeFailureText(written, "The file could not be written. Check the folder."));
    AnimationExportResult result;
    result.filesWritten = 1;
    return result;
}

AnimationExportResult exportFrameSequence(const AnimationExportJob& job, const AnimationFileWriter& writer,
                                          const AnimationExportProgress& progress) {
    const int count = int(job.frames.size());
    int written = 0;
    for (int i = 0; i < count; ++i) {
        // One enlarged frame at a time.
        OwnedImage scaled;
        const Image* frame = &job.frames[size_t(i)];
        // At scale 1 the caller's frame is encoded directly. Larger scales enlarge one frame at a
        // time, so only one enlarged copy exists at once.
        if (job.scale >= 2) {
            scaled = upscaleInteger(*frame, job.scale);
            if (!scaled.image.data)
                return failed(tr("Not enough memory for the frames. Lower the export scale."), written);
            frame = &scaled.image;
        }
        const std::vector<uint8_t> bytes = encodePngRgba(*frame);
        if (bytes.empty()) return failed(tr("A frame could not be encoded."), written);
        if (const WriteResult result = write(writer, {{frameFileName(job.fileName, i, count), bytes.data(), bytes.size()}});
            !result)
            return failed(writeFailureText(result, "A file could not be written. Check the folder."), written);
        ++written;
        // Progress is reported after the file is written, so a cancel keeps that frame and counts
        // it.
        if (progress && !progress(i + 1)) return canceled(written);
    }
    AnimationExportResult result;
    result.filesWritten = written;
    return result;
}

AnimationExportResult exportSpriteSheet(const AnimationExportJob& job, const AnimationFileWriter& writer,
                                        const AnimationExportProgress& progress) {
    const int count = int(job.frames.size());
    const int64_t cellWidth = int64_t(job.frames.front().width) * job.scale;
    const int64_t cellHeight = int64_t(job.frames.front().height) * job.scale;
    // Columns are clamped to 1..count and rows round up: 10 frames in 4 columns give 3 rows, with
    // 2 cells left empty.
    const int columns = std::clamp(job.sheetColumns, 1, count);
    const int rows = (count + columns - 1) / columns;
    const int64_t sheetWidth = cellWidth * columns;
    const int64_t sheetHeight = cellHeight * rows;
    // The earlier checks covered one frame only; the whole sheet is checked here.
    if (!ImageLimits::fits(sheetWidth, sheetHeight))
        return failed(tr("The sheet would be too large. Use more columns or lower the export scale."));

    // The block frees the sheet image before the files are written.
    std::vector<uint8_t> png;
    {
        // Composed at frame size and enlarged once.
        OwnedImage sheet(GridSheet::composeGridSheet(job.frames, columns));
        if (sheet.image.data && job.scale > 1) sheet = upscaleInteger(sheet.image, job.scale);
        if (!sheet.image.data) return failed(tr("Not enough memory for the sheet. Lower the export scale."));
        // Reported as count − 1 before encoding and count after writing; a cancel here leaves
        // nothing written.
        if (progress && !progress(count - 1)) return canceled(0);
        png = encodePngRgba(sheet.image);
    }
    if (png.empty()) return failed(tr("The sheet could not be encoded."));

    // The image and its JSON never share a name, whatever was chosen.
    const std::string imageName = Atlas::atlasImagePath(job.fileName);
    // The JSON records the cell and sheet sizes in pixels and the image's name.
    const std::string json =
        writeSheetJson(job, int(cellWidth), int(cellHeight), int(sheetWidth), int(sheetHeight), imageName);
    // As one pair: a JSON that fails leaves the earlier sheet, not a new one
    // beside a JSON that describes the earlier.
    if (const WriteResult written = write(
            writer, {{imageName, png.data(), png.size()}, {pathStemUtf8(imageName) + ".json", json.data(), json.size()}});
        !written)
        return failed(writeFailureText(written, "The sheet could not be written. Check the folder."));
    AnimationExportResult result;
    result.filesWritten = 2;
    // The result of this last call is ignored, since the pair is already written.
    if (progress) progress(count);
    return result;
}
