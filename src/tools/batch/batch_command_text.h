// The console command that repeats a batch set up in the Batch window, as
// one line for a POSIX shell: the options that differ from their defaults,
// in a fixed order, each argument quoted only when it needs it. The text
// reads back through parseBatchOptions into the same options.
#pragma once

#include <string>

#include "batch/batch_options.h"

namespace BatchCommandText {

// Unchanged when the argument is not empty and holds only letters, digits
// and "_-./:=+,@"; otherwise between single quotes, each inner ' written as
// '\''. Single quotes, because inside double quotes a shell still expands
// $(...), backticks and $VAR, and a file name could run a command.
std::string quoteArgument(const std::string& argument);

// A blank, the option, a blank and the quoted value.
void appendOption(std::string& command, const char* option, const std::string& value);

// The program text quoted, " --batch", the inputs, "--out" always, then the
// options whose values differ from the defaults. A `dataFolder` that is not
// empty goes in front as QUORVEL_MOSAICOR_DATA_DIR=folder (quoted), so that
// the command finds the user palettes and recipe the window used.
std::string buildBatchCommandLine(const BatchOptions& options, const std::string& program,
                                  const std::string& dataFolder = {});

}  // namespace BatchCommandText
