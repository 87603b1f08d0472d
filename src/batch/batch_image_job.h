// The work for one input of a batch: a still image is read, checked,
// processed, sized and then written with its side files, or handed to the
// atlas. Models and GIFs go to their own jobs.
#pragma once

#include <string>

#include "batch/batch_options.h"
#include "platform/owned_image.h"

struct BatchRunContext;

// A still image read from disk as RGBA8, or the message why it could not be.
struct BatchImageLoad {
    OwnedImage image;
    std::string error;
};

// True when the job would read the input as a still image, so that it may
// be loaded ahead of its turn.
bool isBatchStillImageInput(const std::string& inputPath, const BatchOptions& options);

// Reads, decodes, checks the size of and converts a still image. Touches
// nothing but the input file; safe on any thread.
BatchImageLoad loadBatchImage(const std::string& inputPath);

// Empty on success, else the message the run reports for this input. With
// `atlasImage` (atlas mode) nothing is written: the finished image is left
// there and the caller frees it. `preloaded` is the input's loadBatchImage
// result when the caller read it ahead; the job then takes it over.
std::string processBatchImage(const std::string& inputPath, const std::string& outputPath, const BatchOptions& options,
                              const BatchRunContext& context, Image* atlasImage, BatchImageLoad* preloaded = nullptr);
