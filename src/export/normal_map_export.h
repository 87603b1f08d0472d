// The worker-thread half of the normal-map export: a tangent-space normal
// map made on the texture's own cell grid from its source read as a height
// field, scaled, written as an RGBA PNG with the engine import file of the
// normal-map kind.
#pragma once

#include <string>

#include "core/image_records.h"
#include "core/processing_settings.h"
#include "export/export_job.h"
#include "io/export_names.h"

namespace NormalMapExport {

// Everything the job needs, copied when the dialog closes so later edits do
// not reach a running job.
struct NormalMapJobParams {
    ProcessingSettings settings;
    float strength = 1.0f;
    bool directXY = false;    // green points down
    bool nativeSize = true;   // one pixel per cell; else expanded to the source's size
    bool wrap = false;        // neighbours across an edge come from the opposite edge
    int scale = 1;
    EngineLayoutId engine = EngineLayoutId::Custom;
};

// The Y direction a layout wants: Unreal DirectX, the other engines OpenGL;
// only the Custom layout follows the document's own choice.
bool directXYFor(EngineLayoutId engineLayout, bool documentDirectX);

// written 1 when the PNG and its import file were written, with `detail`
// "W x H" of the written map. When the PNG was written but its import file
// was not, written is 1 and `error` says so. Memory that ran out for the map,
// its scaling or its PNG gives written 0 and the message that says so; a
// scale too large gives written 0 and "The export is too large. Lower Export
// Scale."; no source gives written 0 and no error text.
BackgroundExport::Outcome runNormalMapJob(const NormalMapJobParams& params, const SharedImage& source,
                                          const std::string& path, BackgroundExport::Progress& progress);

}  // namespace NormalMapExport
