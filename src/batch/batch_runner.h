// The one engine behind the console batch command and the Batch window: it
// checks the options, makes the output folder, resolves the recipe and the
// palette, collects the inputs, hands each to the image job, reports after
// each input and, with an atlas, packs and writes it at the end.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "export/texture_files.h"  // isValidExportScale

namespace BatchRunner {

// Handed to the progress callback once after each input; with an atlas,
// each input placed in it is handed over once more after the atlas was
// written, then with the atlas PNG as its output.
struct Progress {
    int index = 0;       // position in the collected list, from 0
    int count = 0;       // number of collected inputs
    std::string input;
    std::string output;  // the file written; empty when the input failed or its atlas is not written yet
    std::string error;   // empty on success
};

struct Result {
    int saved = 0;   // inputs that succeeded (with an atlas: placed in it)
    int failed = 0;
    bool canceled = false;
    std::string error;                      // the run as a whole failed
    std::vector<std::string> outputs;       // main files written
    std::vector<std::string> writtenFiles;  // side files: palette files, engine files, the atlas JSON
    std::vector<std::string> errors;        // "input: message" per failed input
    std::vector<std::string> warnings;      // about the run, not one input: a user list that could not be read
};

// Called on the run's own thread.
using ProgressCallback = std::function<void(const Progress&)>;

// Runs one batch. `cancel` may be null; it is read before each input. Never
// throws for the failure of one input.
Result run(const BatchOptions& options, const ProgressCallback& progress, const std::atomic<bool>* cancel);

}  // namespace BatchRunner

// Every path a run with these options would write, without touching a file.
std::vector<std::string> plannedBatchOutputs(const BatchOptions& options);

// Runs the batch on a thread of its own; the future holds the result.
std::future<BatchRunner::Result> startBatchJob(BatchOptions options, BatchRunner::ProgressCallback progress,
                                               std::shared_ptr<std::atomic<bool>> cancel);
