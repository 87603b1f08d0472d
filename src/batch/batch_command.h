// The console face of the batch engine: "quorvel-mosaicor --batch IN...
// --out DIR [options]". Prints one line per input and ends with an exit code
// that is 0 only when the run worked, nothing failed and something was saved.
#pragma once

#include "batch/batch_runner.h"

namespace BatchCommand {

// The 32 lines of "--help", each ending in a newline.
const char* usageText();

// "quorvel-mosaicor 0.3.0" and a newline.
const char* versionText();

}  // namespace BatchCommand

// Runs one batch from the whole argument vector (program name first) and
// returns the process exit code. Writes to standard output and error; the
// working directory stays the caller's.
int runBatchCommandLine(int argc, char** argv);

// The console's progress callback: "IN -> OUT" on standard output, or
// "IN: message" on standard error for a failed input.
void printBatchProgress(const BatchRunner::Progress& progress);
