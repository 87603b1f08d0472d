#include "app/document/missing_companion.h"

#include "app/state/app_state.h"
#include "models/companion_files.h"
#include "platform/text.h"

namespace Companions {

const std::string& cachedMissingCompanionFile(const Document& document) {
    static MissingCompanionCache cache;
    return cachedMissingCompanionFile(cache, uint64_t(uint32_t(document.generation)), document.filePath,
                                      document.modelLoaded);
}

bool copyTextureBesideModel(AppState& state, const std::string& reference, const std::string& locatedFile) {
    const CopyOutcome outcome = copyTextureBesideModel(state.document.filePath, reference, locatedFile);
    if (!outcome.copied) {
        setStatus(state.status, outcome.message, StatusKind::Error);
        return false;
    }
    state.requests.reloadRequested = true;
    return true;
}

void warnAboutMissingCompanion(AppState& state) {
    const std::string missing = missingCompanionFile(state.document.filePath);
    if (!missing.empty()) setStatus(state.status, formatText("Missing file: %s", missing.c_str()), StatusKind::Warning);
}

}  // namespace Companions
