#include "app/document/scripted_edit.h"

#include "app/state/app_state.h"

#include <cstdlib>
#include <cstring>

namespace ScriptedEdit {

bool requested() {
    const char* value = std::getenv("QUORVEL_TEST_EDIT");
    return value && std::strcmp(value, "1") == 0;
}

bool applyOnce(AppState& state, bool& done) {
    if (done || state.document.filePath.empty() || state.document.dirty || state.progressOverlay.active) return false;
    if (state.document.textures.empty() || !state.document.textures.front()) return false;
    TextureEntry& texture = *state.document.textures.front();
    texture.edit.settings.pixelSize += 1;
    markTextureChanged(state.document, texture);
    done = true;
    return true;
}

}  // namespace ScriptedEdit
