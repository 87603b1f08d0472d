// Running the independent readers (ImageMagick, pngcheck) that check what
// we write. Commands are built only from paths the test made itself.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace TestSupport {

// Whether a program is on PATH; tests skip when their reader is missing.
inline bool toolAvailable(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command line; returns its exit status and fills `output` with
// what it printed.
inline int runCommand(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    size_t n;
    std::string text;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return status;
}

}  // namespace TestSupport
