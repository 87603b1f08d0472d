// How the document's textures, atlases and models are exported: the choices
// of File > Export Options. The document holds them; undo steps, projects,
// settings.json and the batch command carry them as this one record, and
// export_option_fields.h lists every member once with its keys and range.
#pragma once

#include <cstdint>
#include <string>

#include "io/export_format.h"
#include "io/export_names.h"
#include "io/palette_file_kind.h"

// The two export sizes, numbered as settings and projects once stored them.
enum class ExportSize : int32_t {
    Source = 0,  // the processed image at the source's size
    Native = 1,  // one pixel per cell
};
constexpr int32_t exportSizeCount = 2;

struct ExportOptions {
    int32_t scale = 1;                                    // 1, 2, 4 or 8
    EngineLayoutId profile = EngineLayoutId::Custom;      // engine folder layout
    ExportSize size = ExportSize::Native;
    ExportFormat format = ExportFormat::Png;
    PaletteFileKind paletteFile = PaletteFileKind::None;  // beside indexed images
    std::string nameTemplate;                             // empty: the usual names
    int32_t atlasPadding = 1;                             // 0..16
    int32_t atlasExtrude = 0;                             // 0..8
    bool unlit = false;                                   // glTF materials written unlit
    float normalMapStrength = 1.0f;
    bool normalMapWrap = false;
    bool normalMapDirectX = false;  // Y down, unless the folder layout decides

    // Every member, floats with == (a NaN never equals).
    bool operator==(const ExportOptions&) const = default;
};
