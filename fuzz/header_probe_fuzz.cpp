// The header probe every batch input passes before it is decoded: PNG, JPEG
// and GIF sizes read from the first bytes of untrusted files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "io/file_types.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The probe reads a file.
    static const std::string scratch = FuzzScratch::path("header_probe_fuzz", ".img");
    if (!FuzzScratch::write(scratch, data, size)) return 0;
    int width = 0, height = 0;
    // A size it vouches for is never zero or negative.
    if (probeImageSize(scratch, width, height) && (width < 1 || height < 1)) __builtin_trap();
    return 0;
}
