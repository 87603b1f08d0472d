#include "app/app_state.h"

#include <chrono>

#include "io/shell_open.h"
#include "platform/text.h"

namespace {
const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();
}  // namespace

double appClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - programStart).count();
}

void setStatus(AppState& state, std::string text, int kind) {
    StatusMessage& status = state.status;
    status.text = tr(text.c_str());
    status.kind = kind;
    status.time = appClockSeconds();
    status.folder.clear();
    status.actionLabel.clear();
    status.action = nullptr;
    status.clearWhenPromptsDone = false;
}

void enqueuePrompt(AppState& state, Prompt&& prompt) {
    if (!prompt.id.empty()) {
        for (const Prompt& queued : state.prompts) {
            if (queued.id == prompt.id) return;
        }
    }
    state.prompts.push_back(std::move(prompt));
}

TextureEntry* activeTextureEntry(AppState& state) {
    if (state.activeTexture < 0 || size_t(state.activeTexture) >= state.textures.size()) return nullptr;
    return state.textures[size_t(state.activeTexture)].get();
}

void openInShell(AppState& state, const std::string& path) {
    std::string message = ShellOpen::openFolder(path);
    if (!message.empty()) setStatus(state, std::move(message), StatusKind::Warning);
}
