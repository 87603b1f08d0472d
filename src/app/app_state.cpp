/*
 * Finds the active texture entry by its index, and opens folders in the shell, turning a failure
 * message into a status warning.
 */
#include "app/app_state.h"

#include <utility>

#include "io/shell_open.h"

TextureEntry* activeTextureEntry(AppState& state) {
    // A negative index, including the default -1, or one past the end gives null.
    if (state.activeTexture < 0 || size_t(state.activeTexture) >= state.textures.size()) return nullptr;
    return state.textures[size_t(state.activeTexture)].get();
}

void openInShell(AppState& state, const std::string& path) {
    std::string message = ShellOpen::openFolder(path);
    if (!message.empty()) setStatus(state, std::move(message), StatusKind::Warning);
}
