#include "app/document/missing_companion.h"

#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "models/companion_files.h"
#include "platform/text.h"

namespace Companions {

const std::string& cachedMissingCompanionFile(const Document& document) {
    static MissingCompanionCache cache;
    return cachedMissingCompanionFile(cache, uint64_t(uint32_t(document.generation)), document.filePath,
                                      document.modelLoaded);
}

bool copyTextureBesideModel(const Document& document, WindowRequests& requests, StatusLine& status,
                            const std::string& reference, const std::string& locatedFile) {
    const CopyOutcome outcome = copyTextureBesideModel(document.filePath, reference, locatedFile);
    if (!outcome.copied) {
        setStatus(status, outcome.message, StatusKind::Error);
        return false;
    }
    requests.reloadRequested = true;
    return true;
}

void warnAboutMissingCompanion(const Document& document, StatusLine& status) {
    const std::string missing = missingCompanionFile(document.filePath);
    if (!missing.empty()) setStatus(status, formatText("Missing file: %s", missing.c_str()), StatusKind::Warning);
}

}  // namespace Companions
