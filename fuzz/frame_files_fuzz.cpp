// Numbered frame files from untrusted bytes: the input is cut into up to
// three files at each "|FRAME|", read as one animation through the one image
// decode entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/frame_files.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char cut[] = "|FRAME|";
    const size_t cutLength = sizeof cut - 1;
    FrameRecipe recipe;
    recipe.kind = FrameRecipeKind::FileSequence;
    recipe.delayMs = 40;
    const uint8_t* end = data + size;
    const uint8_t* start = data;
    while (recipe.paths.size() < 3) {
        // When no marker remains std::search returns end, so the current file runs to the input's
        // end; the third file always takes the rest, markers included.
        const uint8_t* next = recipe.paths.size() == 2 ? end : std::search(start, end, cut, cut + cutLength);
        const std::string path =
            FuzzScratch::path("frame_files_fuzz", "_" + std::to_string(recipe.paths.size()) + ".png");
        if (!FuzzScratch::write(path, start, size_t(next - start))) return 0;
        recipe.paths.push_back(path);
        if (next == end) break;
        // Skips the seven marker bytes: "AB|FRAME|" gives "AB" and an empty second file, since the
        // next search starts at end.
        start = next + cutLength;
    }
    const AnimationLoadResult result = loadFrameFiles(recipe, nullptr, nullptr);
    // A failed load must carry a message unless it was canceled.
    if (!result.source) {
        if (result.error.empty() && !result.canceled) __builtin_trap();
        return 0;
    }
    const AnimationSource& source = *result.source;
    // A loaded sequence needs at least two files and one frame per file, so an input without a
    // marker must fail.
    if (recipe.paths.size() < 2 || source.frames.size() != recipe.paths.size()) __builtin_trap();
    for (const AnimationFrame& frame : source.frames) {
        if (frame.image.width != source.width || frame.image.height != source.height) __builtin_trap();
        // Each frame keeps the recipe's 40 ms delay.
        if (frame.delayMs != 40) __builtin_trap();
        // The volatile read of the last byte forces a real load, so the address checker sees any
        // buffer shorter than width * height * 4.
        const auto* pixels = static_cast<const volatile uint8_t*>(frame.image.data);
        (void)pixels[size_t(frame.image.width) * size_t(frame.image.height) * 4 - 1];
    }
    return 0;
}
