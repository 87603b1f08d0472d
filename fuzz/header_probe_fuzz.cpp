// The header probe every batch input passes before it is decoded: PNG,
// JPEG, GIF and BMP sizes read from the first bytes of untrusted files, and
// TGA sizes from files named as one (that format has no signature).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "io/file_types.h"
#include "scratch_file.h"

namespace {

void probeAs(const std::string& scratch, const uint8_t* data, size_t size) {
    if (!FuzzScratch::write(scratch, data, size)) return;
    int width = 0, height = 0;
    // A size it vouches for is never zero or negative.
    if (probeImageSize(scratch, width, height) && (width < 1 || height < 1)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The probe reads a file.
    static const std::string scratch = FuzzScratch::path("header_probe_fuzz", ".img");
    static const std::string asTga = FuzzScratch::path("header_probe_fuzz", ".tga");
    probeAs(scratch, data, size);
    probeAs(asTga, data, size);
    return 0;
}
