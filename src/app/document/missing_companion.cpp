#include "app/missing_companion.h"

#include "models/companion_files.h"
#include "platform/text.h"

namespace Companions {

const std::string& cachedMissingCompanionFile(const AppState& state) {
    static MissingCompanionCache cache;
    return cachedMissingCompanionFile(cache, uint64_t(uint32_t(state.generation)), state.currentFilePath,
                                      state.modelLoaded);
}

bool copyTextureBesideModel(AppState& state, const std::string& reference, const std::string& locatedFile) {
    const CopyOutcome outcome = copyTextureBesideModel(state.currentFilePath, reference, locatedFile);
    if (!outcome.copied) {
        setStatus(state, outcome.message, StatusKind::Error);
        return false;
    }
    state.reloadRequested = true;
    return true;
}

void warnAboutMissingCompanion(AppState& state) {
    const std::string missing = missingCompanionFile(state.currentFilePath);
    if (!missing.empty()) setStatus(state, formatText("Missing file: %s", missing.c_str()), StatusKind::Warning);
}

}  // namespace Companions
