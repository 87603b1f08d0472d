// Commands that must see the newest processed textures (exports, clipboard
// copies) wait in AppState until no texture is queued or being processed;
// commands that block the thread for a while first show their status for a
// whole frame. Both lists are served once per frame by flushDeferredActions,
// on the user-interface thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct AppState;
struct Document;
struct StatusLine;

// Runs the action now when no texture of the document waits for processing;
// otherwise keeps it in afterProcessingActions (AppState's list) with the
// status "Processing, then export".
void runWhenProcessed(const Document& document, std::vector<std::function<void()>>& afterProcessingActions,
                      StatusLine& status, std::function<void()> action);

// runWhenProcessed of a wrapper that, when it runs, shows `statusText` and
// queues the action in afterFrameActions one flush later, so a frame with
// the status is presented before the action blocks.
void deferNamedAction(AppState& state, std::string statusText, std::function<void()> action);

// Once per frame: afterFrameActions when their countdown is over, then
// afterProcessingActions when nothing waits for processing. Each list is
// moved out before its actions run, so actions queued meanwhile wait for a
// later flush.
void flushDeferredActions(AppState& state);
