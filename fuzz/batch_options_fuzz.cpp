// The command-line reader on argument lists it was never meant to see: the
// input is split at NUL bytes into arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back().push_back(char(data[i]));
    }
    BatchOptions options;
    const std::string error = parseBatchOptions(args, options);
    if (error.empty()) {
        // What the reader accepts stays inside the documented ranges.
        const ExportOptions& chosen = options.exportOptions;
        if (chosen.scale != 1 && chosen.scale != 2 && chosen.scale != 4 && chosen.scale != 8) __builtin_trap();
        if (chosen.atlasPadding < 0 || chosen.atlasPadding > 16) __builtin_trap();
        if (chosen.atlasExtrude < 0 || chosen.atlasExtrude > 8) __builtin_trap();
        if (options.pixelSize < 0 || options.pixelSize > 1000000) __builtin_trap();
        if (options.sizeWidth < 0 || options.sizeWidth > 16384 || options.sizeHeight < 0 || options.sizeHeight > 16384)
            __builtin_trap();
        if (options.exportOptions.nameTemplate.size() > 120) __builtin_trap();
    }
    return 0;
}
