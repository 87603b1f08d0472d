#include "app/document/missing_companion.h"

#include <cstdint>
#include <vector>

#include "app/document/open_files.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "io/file_types.h"
#include "models/companion_files.h"
#include "platform/image_decode.h"
#include "platform/text.h"

namespace Companions {

namespace {

MissingCompanionCache missingCache;

// Why `locatedFile` cannot be the image the model looks for under `placed`:
// first as an open reads it, in an open's words; then as the reload will,
// by the type of its new name (a TGA, which has no signature, reads only
// under ".tga").
std::string locatedImageRefusal(const std::string& locatedFile, const std::string& placed) {
    const DecodeFailure failure = decodeImageFile(locatedFile).failure;
    if (failure != DecodeFailure::None) return describeImageFailure(locatedFile, failure);
    const std::string placedType = lowerExtension(placed);
    if (placedType == lowerExtension(locatedFile)) return std::string();
    std::vector<uint8_t> bytes;
    if (readImageFileBytes(locatedFile, bytes) &&
        decodeImageBytes(bytes.data(), bytes.size(), placedType).failure == DecodeFailure::None)
        return std::string();
    return formatText("%s cannot be read under the name the model gives it: %s.", displayName(locatedFile).c_str(),
                      placed.c_str());
}

}  // namespace

const std::string& cachedMissingCompanionFile(const Document& document) {
    return cachedMissingCompanionFile(missingCache, uint64_t(uint32_t(document.generation)), document.filePath,
                                      document.modelLoaded);
}

bool copyTextureBesideModel(const Document& document, WindowRequests& requests, StatusLine& status,
                            const std::string& reference, const std::string& locatedFile) {
    const CopyOutcome outcome =
        copyTextureBesideModel(document.filePath, reference, locatedFile, [&locatedFile](const std::string& placed) {
            return locatedImageRefusal(locatedFile, placed);
        });
    if (!outcome.copied) {
        setStatus(status, outcome.message, StatusKind::Error);
        return false;
    }
    // The reload may keep the texture list, and with it the document's
    // generation: the answer is read from disk again all the same.
    missingCache.computed = false;
    requests.reloadRequested = true;
    return true;
}

void warnAboutMissingCompanion(const Document& document, StatusLine& status) {
    const std::string missing = missingCompanionFile(document.filePath);
    if (!missing.empty()) setStatus(status, formatText("Missing file: %s", missing.c_str()), StatusKind::Warning);
}

}  // namespace Companions
