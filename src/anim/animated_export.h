// Writing a finished list of frames as an animated GIF, an APNG, a sprite
// sheet with its JSON, or numbered PNG files. Files are handed to a writer
// so the caller decides where they land, the sheet and its JSON as one pair;
// runs on a background task and stops when the progress callback says so.
// Files written before a failure or a cancel stay.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/safe_file.h"
#include "platform/image.h"

enum class AnimationExportKind : int { Gif = 0, Apng = 1, SpriteSheet = 2, PngSequence = 3 };

struct AnimationExportJob {
    AnimationExportKind kind = AnimationExportKind::Gif;  // a number out of range writes an APNG
    std::vector<Image> frames;            // RGBA8 of one size; only read, owned by the caller
    std::vector<int> delaysMs;            // empty, or one per frame
    int fps = 10;                         // when delaysMs is empty
    int loopCount = 0;                    // plays; 0 forever (GIF and APNG)
    int scale = 1;                        // 1, 2, 4 or 8
    int sheetColumns = 1;
    std::string fileName;                 // the file, or the base of the names
    std::string stem;                     // of the sheet JSON's frame keys
};

struct AnimationExportResult {
    int filesWritten = 0;
    std::string error;  // translated; empty on success and on cancel
    bool canceled = false;
};

// Writes whole files, each under its name (FileBytes::path), as one: after a
// failure none of them has changed. True when it did, else why not; the
// failure of any file but the first names that file.
using AnimationFileWriter = std::function<WriteResult(const std::vector<FileBytes>& files)>;
// Gets the frames done; false cancels. May be empty.
using AnimationExportProgress = std::function<bool(int framesDone)>;

// Checks the job, then hands it to one of the three writers below.
AnimationExportResult exportAnimation(const AnimationExportJob& job, const AnimationFileWriter& writer,
                                      const AnimationExportProgress& progress);

// The writers behind exportAnimation; they assume its checks passed.
AnimationExportResult exportAnimationFile(const AnimationExportJob& job, const AnimationFileWriter& writer,
                                          const AnimationExportProgress& progress);
AnimationExportResult exportSpriteSheet(const AnimationExportJob& job, const AnimationFileWriter& writer,
                                        const AnimationExportProgress& progress);
AnimationExportResult exportFrameSequence(const AnimationExportJob& job, const AnimationFileWriter& writer,
                                          const AnimationExportProgress& progress);
