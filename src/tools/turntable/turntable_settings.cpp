/*
 * Holds the turntable frame size in range and chooses where it comes from: the low-resolution
 * render of the 3D view while that is on, else the stored width and height.
 */
#include "tools/turntable/turntable_settings.h"

#include <algorithm>

namespace TurntableRules {

void clampSize(TurntableSettings& settings) {
    // Values outside 16..16384 move to the nearer bound, for example 8 becomes 16.
    settings.turntableWidth = std::clamp(settings.turntableWidth, 16, 16384);
    settings.turntableHeight = std::clamp(settings.turntableHeight, 16, 16384);
}

ModelViewRules::Size frameSize(const TurntableSettings& settings, const RetroPreviewSettings& preview, int viewWidth,
                               int viewHeight) {
    if (preview.lowResFramebuffer) return ModelViewRules::retroRenderSize(preview, viewWidth, viewHeight);
    return {settings.turntableWidth, settings.turntableHeight};
}

}  // namespace TurntableRules
