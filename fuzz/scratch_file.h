// A scratch file of the fuzzing process's own, for targets whose entry reads
// a path. Named by the process id so that targets fuzzed side by side do not
// meet; removed when the process ends, so that runs leave nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace FuzzScratch {

inline std::vector<std::string>& pathsToRemove() {
    static std::vector<std::string> paths;
    return paths;
}

// The path of the process's scratch file `stem`_PID`suffix` in /tmp,
// registered for removal at exit the first time it is asked for.
inline std::string path(const std::string& stem, const std::string& suffix) {
    const std::string named = "/tmp/" + stem + "_" + std::to_string(::getpid()) + suffix;
    std::vector<std::string>& paths = pathsToRemove();
    for (const std::string& known : paths)
        if (known == named) return named;
    if (paths.empty())
        std::atexit([] {
            for (const std::string& known : pathsToRemove()) std::remove(known.c_str());
        });
    paths.push_back(named);
    return named;
}

// Writes the input to the scratch file; false when it cannot be written.
inline bool write(const std::string& file, const uint8_t* data, size_t size) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

}  // namespace FuzzScratch
