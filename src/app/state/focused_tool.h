// The tool window that answers before the document does: Undo and Redo go
// to the tool that owns the keyboard, a colour clicked in a view goes to the
// one pick waiting for it, and every tool with work not yet on disk is asked
// at quit. One owner at a time, like the UI's active id: a tool claims with
// the callable it answers through and releases by its id, so a tool drawn
// later cannot overwrite another's hook, and nothing is set again every
// frame. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/image.h"

enum class ToolId : uint8_t { None, Palettes, PaletteEditor, ImageTools };

// Asked at quit with the action that continues the quit: true lets the quit
// go on; false stops it (the tool queued a question of its own, whose answer
// may call the action).
using QuitQuestion = std::function<bool(std::function<void()> resume)>;

struct FocusedTool {
    ToolId owner = ToolId::None;           // holds Undo and Redo
    std::function<bool(bool redo)> undo;   // the owner's; true: it took the step
    std::function<void(Color)> pickColor;  // waits for a colour clicked in a view
    std::vector<std::pair<ToolId, QuitQuestion>> quitQuestions;  // in the order registered
    // The quit being asked about: raised as each quit starts, so that an
    // answer given in one quit holds through its later questions and for no
    // other quit. 0 before the first.
    uint64_t quit = 0;
};

namespace FocusedTools {

// Undo and Redo go to `id` from now on; a claim by the owner keeps its
// callable, a claim by another tool replaces the owner.
void claim(FocusedTool& focus, ToolId id, std::function<bool(bool redo)> undo);
// Gives Undo and Redo back to the document when `id` holds them.
void release(FocusedTool& focus, ToolId id);
bool owns(const FocusedTool& focus, ToolId id);
// The owner's Undo (or Redo); false when there is none or it declined.
bool undo(FocusedTool& focus, bool redo);

// The next colour clicked in a view goes to `pick`; a pick waiting before
// is dropped.
void beginPick(FocusedTool& focus, std::function<void(Color)> pick);
bool picking(const FocusedTool& focus);
void cancelPick(FocusedTool& focus);
// The waiting pick, taken out of the record (empty when none waits).
std::function<void(Color)> takePick(FocusedTool& focus);

// `id` is asked at every quit until removed; registering again replaces its
// question in place.
void addQuitQuestion(FocusedTool& focus, ToolId id, QuitQuestion question);
bool hasQuitQuestion(const FocusedTool& focus, ToolId id);
void removeQuitQuestion(FocusedTool& focus, ToolId id);
// Starts a quit: the answers given in the one before no longer hold.
void beginQuit(FocusedTool& focus);
// Asks each registered tool in order until one stops the quit.
bool askAtQuit(FocusedTool& focus, const std::function<void()>& resume);

}  // namespace FocusedTools
