// Runs a shell command for tests that ask an installed tool about a file.
#pragma once

#include <string>

namespace TestSupport {

// The command's exit status (-1 when it could not start); `output` gets
// what it printed on standard output and standard error.
int runCommand(const std::string& command, std::string& output);

// The string in single quotes for a shell command line.
std::string shellQuote(const std::string& text);

}  // namespace TestSupport
