#include "app/scripted_edit.h"

#include <cstdlib>
#include <cstring>

namespace ScriptedEdit {

bool requested() {
    const char* value = std::getenv("QUORVEL_TEST_EDIT");
    return value && std::strcmp(value, "1") == 0;
}

bool applyOnce(AppState& state, bool& done) {
    if (done || state.currentFilePath.empty() || state.dirty || state.progressOverlay.active) return false;
    if (state.textures.empty() || !state.textures.front()) return false;
    TextureEntry& texture = *state.textures.front();
    texture.settings.pixelSize += 1;
    texture.needsProcessing = true;
    state.dirty = true;
    done = true;
    return true;
}

}  // namespace ScriptedEdit
