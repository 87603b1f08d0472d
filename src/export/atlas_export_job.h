// The worker-thread half of the sprite atlas export: the chosen textures
// scaled, packed on one sheet, and the sheet written as a PNG (indexed with
// its palette file when asked and possible) with its JSON and engine import
// file beside it. It reads only what the job holds; the pixels are shared
// with the document and never written while shared.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/image_records.h"
#include "export/export_job.h"
#include "io/export_format.h"
#include "io/export_names.h"
#include "io/palette_file_kind.h"
#include "io/sprite_atlas.h"

namespace AtlasExport {

// The texts the job reports in Outcome::error (English; the status line
// translates them).
inline constexpr const char* buildFailedText =
    "Could not build the atlas. Include at least one texture, or lower the export scale.";
inline constexpr const char* pngFailedText = "Could not write the atlas PNG.";

struct NamedImage {
    std::string name;   // the frame's name in the JSON
    SharedImage image;  // shares the texture's pixel buffer
};

struct AtlasJob {
    std::vector<NamedImage> images;  // texture order
    std::string path;                // the PNG; the JSON is named after it
    int scale = 1;
    int padding = 0;
    int extrude = 0;
    ExportFormat format = ExportFormat::Png;  // only indexed PNG changes the sheet's encoding
    PaletteFileKind paletteFile = PaletteFileKind::None;  // for an indexed sheet
    EngineLayoutId engine = EngineLayoutId::Custom;  // Unity and Godot get an import file
};

// Each image scaled by `scale` (a copy is made only when it grows), then
// packed. The empty atlas when an image is not valid 8-bit RGBA, one would be
// too large at the scale, or the sheet would be.
SpriteAtlas buildAtlasSheet(const AtlasJob& job);

// The sheet as indexed PNG (with its palette file) when `format` is indexed
// PNG and the sheet has at most 256 colours, else RGBA PNG, written with its
// JSON as one pair (Atlas::writeAtlasFiles). False when not written, which a
// `cancel` set before the write also gives; a failed JSON or palette file is
// named.
WriteResult writeAtlasPng(const SpriteAtlas& atlas, const std::string& path, ExportFormat format,
                          PaletteFileKind paletteFile, const std::atomic<bool>* cancel = nullptr);

// Builds and writes, looking at `cancel` between images and before writing:
// a cancelled job writes nothing. Written 1 when the PNG and the JSON are
// there; the error is one of the texts above, or names the file that failed.
BackgroundExport::Outcome runAtlasJob(const AtlasJob& job, BackgroundExport::Progress& progress);

}  // namespace AtlasExport
