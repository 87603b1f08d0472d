// File > Export > Export More > "Sprite Atlas...": the enabled colour
// textures of the document packed into one PNG with a JSON file that says
// where each lies. Like the other texture exports it asks at once, waits
// until no texture is queued or being processed, and hands the building and
// writing to the background export runner (progress, Cancel), so the window
// goes on drawing however large the atlas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state/export_refs.h"
#include "export/atlas_export_job.h"

namespace ExportActions {

// Captured when the Save dialog closes.
struct AtlasExportRequest {
    int32_t generation = 0;
    std::string path;
    int scale = 1;
};

// True when a request was handed on (it may still wait or fail later, in
// afterProcessingActions, on the records given here, which must outlive it);
// false with fewer than two textures, while an export runs, or when the
// dialog was cancelled.
bool exportSpriteAtlasDialog(ExportRefs exports, std::vector<std::function<void()>>& afterProcessingActions);

// What the request does once processing is over: nothing when the document
// generation changed; the build message when no texture qualifies or one
// would be too large at the scale; otherwise the job on the runner, whose
// handler reports and asks for the clean state when every texture was
// enabled for export.
void runAtlasExportRequest(const AtlasExportRequest& request, ExportRefs exports);

// Every texture enabled for export that is a colour map (base colour,
// emission, or processed as colour), by Export Size, named by the template
// (else the texture's name), with the settings of `exportOptions`. False when
// none qualifies or one would be too large at `scale`.
bool collectAtlasJob(const Document& document, const ExportOptions& exportOptions, int scale,
                     AtlasExport::AtlasJob& job);

}  // namespace ExportActions
