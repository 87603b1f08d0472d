#include "export/normal_map_export.h"

#include <vector>

#include "core/image_resize.h"
#include "core/process_image.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "platform/image_limits.h"
#include "platform/owned_image.h"
#include "platform/pixel_memory.h"
#include "platform/text.h"

namespace NormalMapExport {

bool directXYFor(EngineLayoutId engineLayout, bool documentDirectX) {
    if (engineLayout == EngineLayoutId::Custom) return documentDirectX;
    return engineLayout == EngineLayoutId::Unreal;
}

BackgroundExport::Outcome runNormalMapJob(const NormalMapJobParams& params, const SharedImage& source,
                                          const std::string& path, BackgroundExport::Progress& progress) {
    BackgroundExport::Outcome outcome;
    // From a valid source every step below fails only when a buffer could
    // not be had; a scale too large is refused before its buffer is asked for.
    const bool validSource = isValidImage(source.image);
    OwnedImage map(processNormalMap(source.image, params.settings, params.strength, params.directXY,
                                    params.nativeSize, params.wrap));
    bool tooLarge = false;
    if (!map.empty() && params.scale >= 2) {
        tooLarge = !ImageLimits::fits(int64_t(map.width()) * params.scale, int64_t(map.height()) * params.scale);
        map = tooLarge ? OwnedImage{} : upscaleInteger(map.image, params.scale);
    }
    const std::string noMemory = PixelMemory::outOfMemoryText(PixelMemory::Stage::Exporting);
    if (tooLarge) outcome.error = tr("The export is too large. Lower Export Scale.");
    else if (map.empty() && validSource) outcome.error = noMemory;
    if (!map.empty()) {
        outcome.detail = std::to_string(map.width()) + " x " + std::to_string(map.height());
        std::vector<uint8_t> bytes = encodePngRgba(map.image);
        map.reset();
        if (bytes.empty()) outcome.error = noMemory;
        if (!progress.cancel.load() && !bytes.empty()) {
            if (const WriteResult written = writeFileAtomic(path, bytes); !written) {
                outcome.error = writeFailureText(written, "The normal map could not be written.");
            } else {
                outcome.written = 1;
                // The PNG stays on disk; say so rather than report it unwritten,
                // unless the import file's own cause (which names it) says more.
                if (const WriteResult sidecar =
                        EngineImport::writeEngineSidecar(path, params.engine, EngineImport::TextureKind::NormalMap);
                    !sidecar)
                    outcome.error =
                        writeFailureText(sidecar, "The normal map was written, but its engine import file could not be.");
            }
        }
    }
    progress.done.fetch_add(1);
    return outcome;
}

}  // namespace NormalMapExport
