/*
 * Makes one scripted settings edit for end-to-end tests when an environment variable asks for it;
 * the caller owns the done flag that limits it to one edit per run.
 */
#include "app/document/scripted_edit.h"

#include "app/state/progress_overlay.h"
#include "doc/document.h"

#include <cstdlib>
#include <cstring>

namespace ScriptedEdit {

bool requested() {
    const char* value = std::getenv("QUORVEL_TEST_EDIT");
    return value && std::strcmp(value, "1") == 0;
}

bool applyOnce(Document& document, const ProgressOverlay& overlay, bool& done) {
    if (done || document.filePath.empty() || document.dirty || overlay.active) return false;
    if (document.textures.empty() || !document.textures.front()) return false;
    TextureEntry& texture = *document.textures.front();
    // One step more in pixel size is the whole edit.
    texture.edit.settings.pixelSize += 1;
    markTextureChanged(document, texture);
    done = true;
    return true;
}

}  // namespace ScriptedEdit
