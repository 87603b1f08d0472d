/*
 * Opens a folder in the system file browser and turns a failure message into a status warning.
 */
#include "app/state/app_state.h"

#include <utility>

#include "io/shell_open.h"

void openInShell(StatusLine& status, const std::string& path) {
    std::string message = ShellOpen::openFolder(path);
    // An empty message means the folder opened and leaves the status line as it was.
    if (!message.empty()) setStatus(status, std::move(message), StatusKind::Warning);
}
