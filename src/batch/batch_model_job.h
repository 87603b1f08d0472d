// The work for one model input of a --glb batch: the model is read as the
// window reads it, its colours are baked into textures when it has none,
// every texture is processed with the input's settings and its map's
// recipe, and the model is written as GLB with the processed textures.
// Everything stays in the job's own document, dropped when it returns.
#pragma once

#include <string>

#include "batch/batch_options.h"

struct BatchRunContext;

// Empty on success, else the message the run reports for this input. Notes
// of a written export ("rebuilt, which leaves out ...") go to standard error
// as "input: note".
std::string processBatchModel(const std::string& inputPath, const std::string& outputPath, const BatchOptions& options,
                              const BatchRunContext& context);
