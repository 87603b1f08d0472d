// The document state that the palette and list code touches: the status line,
// the queue of modal questions, and the textures with their palette
// references. Everything here lives on the user-interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doc/texture_entry.h"

namespace StatusKind {
constexpr int Info = 0;
constexpr int Success = 1;
constexpr int Warning = 2;
constexpr int Error = 3;
}  // namespace StatusKind

struct StatusMessage {
    std::string text;  // translated; empty means no message
    int kind = StatusKind::Info;
    double time = 0.0;            // seconds since the program started
    std::string folder;           // offered with a "Show folder" button; empty when none
    std::string actionLabel;      // English; empty when there is no action
    std::function<void()> action;
    bool clearWhenPromptsDone = false;
};

struct PromptButton {
    std::string label;
    std::function<void()> onClick;  // empty: the button only closes the question
};

struct Prompt {
    std::string id;  // empty: never merged with another question
    std::string title;
    std::string message;
    std::vector<PromptButton> buttons;
    int defaultButton = 0;
    int escapeButton = -1;  // -1 the last button, -2 Escape does nothing
};

struct AppState {
    StatusMessage status;
    std::deque<Prompt> prompts;  // first in, first out; the front one is shown
    std::vector<std::unique_ptr<TextureEntry>> textures;
    int32_t activeTexture = -1;
    int32_t activePaletteIndex = -1;
    bool dirty = false;  // unsaved changes
};

// Seconds on the program's clock, which starts with the program.
double appClockSeconds();

// Replaces the status line with the translated text; the folder, the action
// and the prompt flag are cleared.
void setStatus(AppState& state, std::string text, int kind);

// Appends the question unless one with the same non-empty id is queued.
void enqueuePrompt(AppState& state, Prompt&& prompt);

// The active texture, or null when the index is outside the list or its
// entry is empty.
TextureEntry* activeTextureEntry(AppState& state);

// Opens the folder (or the folder of a file) in the file browser; a failure
// becomes a warning on the status line.
void openInShell(AppState& state, const std::string& path);
