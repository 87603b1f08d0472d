// File > Export for textures: the active texture to one chosen file, or
// every texture enabled for export into one chosen folder laid out for the
// chosen engine. Each action checks and asks at once, then waits until no
// texture is queued or being processed, checks that the document is still
// the same, and hands the writing to the background export runner; the
// completion handler reports on the status line. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state/export_refs.h"
#include "app/state/status_prompts.h"
#include "export/texture_export_jobs.h"
#include "io/export_options.h"

struct Document;
struct TextureEntry;

namespace ExportActions {

// Captured when the Save dialog closes.
struct TextureExportRequest {
    int textureIndex = -1;
    int32_t generation = 0;
    std::string path;  // extension fixed by exportFormatFromExtension
    int scale = 1;
    ExportSize exportSize = ExportSize::Native;
    ExportFormat format = ExportFormat::Png;  // after exportFormatFromExtension; the document's is unchanged
};

// Captured when the folder is chosen (and the replace question answered).
struct ExportAllRequest {
    int32_t generation = 0;
    std::vector<int> textureIndices;  // texture order
    std::vector<std::string> paths;   // same order and length
    int scale = 1;
    ExportSize exportSize = ExportSize::Native;
    ExportFormat format = ExportFormat::Png;
};

// True when a request was handed on (it may still wait or fail later). A
// waiting request, and the replace question in `prompts`, refer to the
// records given here.
bool exportTextureAction(ExportRefs exports, std::vector<std::function<void()>>& afterProcessingActions, int scale);
bool exportAllTexturesAction(ExportRefs exports, std::vector<std::function<void()>>& afterProcessingActions,
                             PromptQueue& prompts, int scale);

// What the requests do once processing is over; nothing when the document
// generation changed or (single) the texture is gone.
void runTextureExportRequest(const TextureExportRequest& request, ExportRefs exports);
void runExportAllRequest(const ExportAllRequest& request, ExportRefs exports);

// "Saved NAME, W x H", with the PS1 texture-page note for a TIM over 256 a side.
std::string singleExportSuccessText(const std::string& fileName, int scaledWidth, int scaledHeight,
                                    ExportFormat format);

// The file item for a texture under the document's current export settings.
TextureExport::ExportItem makeExportItem(const Document& document, const ExportOptions& exportOptions,
                                         const TextureEntry& entry, ExportSize exportSize, std::string path);

}  // namespace ExportActions
