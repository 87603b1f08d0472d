// The document state that the palette and list code touches: the status line,
// the queue of modal questions, and the textures with their palette
// references. Everything here lives on the user-interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/status_prompts.h"
#include "doc/texture_entry.h"
#include "platform/clock.h"

struct AppState {
    StatusMessage status;
    std::deque<Prompt> prompts;  // first in, first out; the front one is shown
    std::vector<std::unique_ptr<TextureEntry>> textures;
    int32_t activeTexture = -1;
    int32_t activePaletteIndex = -1;
    bool dirty = false;  // unsaved changes
    bool quitRequested = false;  // the main loop ends before its next frame
};

// The older name of Clock::now, kept while callers move over.
inline double appClockSeconds() { return Clock::now(); }

// The active texture, or null when the index is outside the list or its
// entry is empty.
TextureEntry* activeTextureEntry(AppState& state);

// Opens the folder (or the folder of a file) in the file browser; a failure
// becomes a warning on the status line.
void openInShell(AppState& state, const std::string& path);
