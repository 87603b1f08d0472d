// The work for one input of a batch: a still image is read, checked,
// processed, sized and then written with its side files, or handed to the
// atlas. Models and GIFs go to their own jobs.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "batch/batch_options.h"
#include "core/cell_grid.h"
#include "core/image_records.h"
#include "platform/owned_image.h"

struct BatchRunContext;

// A still image read from disk, or the message why it could not be. When the
// pipeline needs nothing of the source but its reduction over the cell grid,
// the rows are reduced as they are decoded and only the cells are kept;
// otherwise the whole source is kept as RGBA8. When the cell stages work
// row by row too (PixelPipeline::CellRowStream), they run on each cell row
// as soon as it is reduced and the load holds the finished output.
struct BatchImageLoad {
    OwnedImage image;  // the whole source; empty when reduced
    bool reduced = false;
    OwnedImage cells;  // with `reduced`: the source reduced over `grid`
    CellGrid grid;
    int sourceWidth = 0;
    int sourceHeight = 0;
    bool processed = false;  // the pipeline ran during the load: `output` holds its result
    ProcessOutput output;
    std::string error;
};

// How a load may use threads: with `splitDecode` the file is decoded on a
// thread of its own while the calling thread reduces and maps the rows.
struct BatchLoadThreads {
    bool splitDecode = false;
};

// True when the job would read the input as a still image, so that it may
// be loaded ahead of its turn.
bool isBatchStillImageInput(const std::string& inputPath, const BatchOptions& options);

// Reads, decodes, checks the size of and converts (or reduces) a still
// image for this run's settings. Touches nothing but the input file and only
// reads `context`; safe on any thread. `stop` (may be null) is read between
// decoded rows: once set, the load gives up soon with an error.
BatchImageLoad loadBatchImage(const std::string& inputPath, const BatchOptions& options,
                              const BatchRunContext& context, const std::atomic<bool>* stop = nullptr,
                              BatchLoadThreads threads = {});

// The memory a loadBatchImage of this input will hold when done, from its
// header alone (the whole source or only its cells), plus what the decoder
// holds while it works (decodeWorkingBytes); 0 when the header cannot be
// read.
size_t batchImageLoadBytes(const std::string& inputPath, const BatchOptions& options, const BatchRunContext& context);

// Empty on success, else the message the run reports for this input. With
// `atlasImage` (atlas mode) nothing is written: the finished image is left
// there and the caller frees it. `preloaded` is the input's loadBatchImage
// result when the caller read it ahead; the job then takes it over.
std::string processBatchImage(const std::string& inputPath, const std::string& outputPath, const BatchOptions& options,
                              const BatchRunContext& context, Image* atlasImage, BatchImageLoad* preloaded = nullptr,
                              BatchLoadThreads threads = {});
