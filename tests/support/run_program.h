// Runs a program with an argument list (no shell), collecting what it wrote
// to standard output and standard error and its exit code.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

struct ProgramRun {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// `workingDir` empty keeps the test's folder; `environment` entries are set
// (name, value) in the child only. `whileRunning`, when given, is called
// every few milliseconds until the program has ended.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir = {},
                      const std::vector<std::pair<std::string, std::string>>& environment = {},
                      const std::function<void()>& whileRunning = {});

}  // namespace TestSupport
