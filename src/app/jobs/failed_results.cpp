/*
 * Decides whether an export must be refused because a texture's latest processing failed, and puts
 * the reason on the status line as a warning.
 */
#include "app/jobs/failed_results.h"

#include <memory>

#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "platform/text.h"

namespace FailedResults {

bool failed(const TextureEntry& texture) {
    // A failure text counts only while no new processing is queued or running, so queuing a
    // reprocessing lifts the refusal at once.
    return !texture.processingFailure.empty() && !texture.needsProcessing && !texture.processing;
}

// Null entries are skipped; the first failed texture in document order wins.
const TextureEntry* firstFailed(const Document& document, const Uses& uses) {
    for (const std::unique_ptr<TextureEntry>& texture : document.textures)
        if (texture && (!uses || uses(*texture)) && failed(*texture)) return texture.get();
    return nullptr;
}

std::string exportRefusal(const TextureEntry& texture) {
    return formatText("Nothing exported. The last processing of %s failed: %s", texture.name.c_str(),
                      texture.processingFailure.c_str());
}

bool refuseExport(const Document& document, StatusLine& status, const Uses& uses) {
    const TextureEntry* texture = firstFailed(document, uses);
    return texture && refuseExport(*texture, status);
}

bool refuseExport(const TextureEntry& texture, StatusLine& status) {
    if (!failed(texture)) return false;
    setStatus(status, exportRefusal(texture), StatusKind::Warning);
    return true;
}

}  // namespace FailedResults
