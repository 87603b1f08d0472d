#include "app/state/app_state.h"

#include <utility>

#include "io/shell_open.h"

void openInShell(AppState& state, const std::string& path) {
    std::string message = ShellOpen::openFolder(path);
    if (!message.empty()) setStatus(state.status, std::move(message), StatusKind::Warning);
}
