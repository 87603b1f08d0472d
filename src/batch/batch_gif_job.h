// The work for one GIF input of a batch: every frame through the pipeline
// with the run's settings and palette (with one shared palette when the
// settings limit the colours), written as a GIF with the same delays and
// loop count. The output format, palette-file and engine-layout options do
// not apply: a GIF stays a GIF, without side files.
#pragma once

#include <string>

#include "batch/batch_options.h"

struct BatchRunContext;

// Empty on success, else the message the run reports for this input. A note
// from the GIF reader (a damaged file) is printed on standard error as
// "input: note" and the job goes on.
std::string processBatchGif(const std::string& inputPath, const std::string& outputPath, const BatchOptions& options,
                            const BatchRunContext& context);
