// Edit > Paste Image and Copy Image: the clipboard's PNG stored in the
// "pasted" folder and opened, and the active texture put on the clipboard.
// One task of each kind at a time; results are taken over once per frame by
// pollClipboardTasks on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/document/open_files.h"
#include "app/document/pasted_references.h"
#include "app/state/status_prompts.h"

struct Document;
struct ExportOptions;

namespace ClipboardActions {

struct PasteOutcome {
    std::string path;   // the saved file; empty when nothing is to be opened
    std::string error;  // empty on success
    int width = 0;      // non-zero only when refused for its size
    int height = 0;
};

// The size a PNG's header declares; false when the bytes are not a PNG.
bool pngHeaderSize(const std::vector<uint8_t>& png, int& width, int& height);

// The paste task's body: the offered PNG (nullopt: none), judged by its
// header before anything is written, then stored in `folder`; pruning spares
// what `references` lead to.
PasteOutcome storeOfferedPng(const std::optional<std::vector<uint8_t>>& offered, const std::string& folder,
                             const PastedStore::KnownReferences& references);

// Refused while a question waits in `prompts`; what the pruning spares comes
// from the document and the recent list (may be null).
void pasteFromClipboard(const Document& document, const RecentFiles* recentFiles, const PromptQueue& prompts,
                        StatusLine& status);
// Waits in afterProcessingActions until the textures are processed; the
// export options choose cells or the processed image.
void copyToClipboard(const Document& document, const ExportOptions& exportOptions,
                     std::vector<std::function<void()>>& afterProcessingActions, StatusLine& status);
bool pasteRunning();
bool copyRunning();
void pollClipboardTasks(OpenContext& context);
// Waits for running tasks and drops their results.
void waitForTasks();

}  // namespace ClipboardActions
