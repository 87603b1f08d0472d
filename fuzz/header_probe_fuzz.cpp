// The header probe every batch input passes before it is decoded: PNG, JPEG
// and GIF sizes read from the first bytes of untrusted files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "io/file_types.h"

namespace {

// The probe reads a file: one scratch file per process.
const std::string& scratchPath() {
    static const std::string path = "/tmp/header_probe_fuzz_" + std::to_string(::getpid()) + ".img";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    int width = 0, height = 0;
    // A size it vouches for is never zero or negative.
    if (probeImageSize(scratchPath(), width, height) && (width < 1 || height < 1)) __builtin_trap();
    return 0;
}
