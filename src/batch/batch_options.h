// What one batch needs, and the command-line reader that fills it. The
// console command and the Batch window fill the same record and hand it to
// the batch runner; the command text builder turns it back into arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/dither_mode.h"
#include "core/processing_settings.h"
#include "io/export_options.h"

struct BatchOptions {
    std::vector<std::string> inputs;  // files and folders, in the order named
    std::string out;                  // output folder
    std::string recipe;               // recipe JSON file; empty = none
    int pixelSize = 0;                // 0 = the recipe's, else from the image's longer side
    std::string palette;              // palette name, id or file; empty = none (or the recipe's)
    // Export size, scale, format, palette file, folder layout ("--layout"),
    // name template (empty: stem plus suffix), atlas padding and extrusion:
    // the fields with a batch option (ExportOptionFields).
    ExportOptions exportOptions;
    std::string suffix = "_processed";
    std::string atlas;                // atlas name; empty = no atlas
    int sizeWidth = 0;                // output size; 0 = not set
    int sizeHeight = 0;
    bool sizeFit = true;              // fit inside the box keeping the aspect, or exact
    std::optional<DownscaleMethod> filter;  // unset = the settings' own
    std::optional<DitherMode> dither; // unset = the settings' own
    bool glb = false;                 // inputs are models, written as GLB
};

namespace BatchOptionNames {

// The downscale methods' and dither modes' words are in their own tables
// (core/processing_settings.h, core/dither_mode.h).
std::span<const char* const> valuedOptions();  // the 17 options that take a value

}  // namespace BatchOptionNames

// Reads the arguments after the program name (help and version already
// handled). Empty on success, else the message for the user; the options may
// then be partly filled and must not be used. The messages are plain English:
// the console prints them untranslated. On success `unused` (may be null)
// gets one line for each option given that changes nothing beside the
// others: --suffix with --name or --atlas, --palette-file with a PNG or
// --glb, --format tim or aseprite with --glb, --layout with --glb or (its
// import file) with tim or aseprite, --atlas-padding and --atlas-extrude
// without --atlas.
// (A GIF input's lack of a palette file is the runner's to tell.)
std::string parseBatchOptions(const std::vector<std::string>& args, BatchOptions& options,
                              std::vector<std::string>* unused = nullptr);

// The value of "--size": "N" fits inside N by N, "WxH" (or "WXH") is exact,
// "fit:WxH" fits inside W by H; each side 1 to 16384. False leaves the three fields as they were.
bool parseSizeOption(const std::string& value, BatchOptions& options);
