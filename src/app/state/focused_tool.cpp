/*
 * Keeps one tool's Undo hook, one waiting colour pick and the tools' quit questions in a single
 * FocusedTool record that every function here takes. Claims and releases are matched by tool id.
 * Quit questions run from a copy of the list, so a question may add or remove entries while it is
 * asked.
 */
#include "app/state/focused_tool.h"

#include <algorithm>

namespace FocusedTools {

void claim(FocusedTool& focus, ToolId id, std::function<bool(bool redo)> undo) {
    // A repeated claim by the owner returns before the move, so a callable passed again each frame
    // is dropped and the first one stays.
    if (focus.owner == id) return;
    focus.owner = id;
    focus.undo = std::move(undo);
}

void release(FocusedTool& focus, ToolId id) {
    // A release by a tool that does not own Undo leaves the owner's hook in place, so closing one
    // tool cannot take Undo from another.
    if (focus.owner != id) return;
    focus.owner = ToolId::None;
    focus.undo = nullptr;
}

// The None check keeps owns(None) false even while no tool holds Undo and owner is None.
bool owns(const FocusedTool& focus, ToolId id) { return id != ToolId::None && focus.owner == id; }

bool undo(FocusedTool& focus, bool redo) {
    // A copy: the step may release the record.
    const std::function<bool(bool)> step = focus.undo;
    return step && step(redo);
}

void beginPick(FocusedTool& focus, std::function<void(Color)> pick) { focus.pickColor = std::move(pick); }

bool picking(const FocusedTool& focus) { return bool(focus.pickColor); }

void cancelPick(FocusedTool& focus) { focus.pickColor = nullptr; }

std::function<void(Color)> takePick(FocusedTool& focus) {
    std::function<void(Color)> pick = std::move(focus.pickColor);
    // A moved-from std::function is only valid, not surely empty; setting it to null makes
    // picking() turn false.
    focus.pickColor = nullptr;
    return pick;
}

void addQuitQuestion(FocusedTool& focus, ToolId id, QuitQuestion question) {
    // Each id appears at most once, and a replaced question keeps its place in the asking order.
    for (auto& entry : focus.quitQuestions) {
        if (entry.first == id) {
            entry.second = std::move(question);
            return;
        }
    }
    focus.quitQuestions.emplace_back(id, std::move(question));
}

bool hasQuitQuestion(const FocusedTool& focus, ToolId id) {
    return std::any_of(focus.quitQuestions.begin(), focus.quitQuestions.end(),
                       [id](const auto& entry) { return entry.first == id; });
}

void removeQuitQuestion(FocusedTool& focus, ToolId id) {
    auto& list = focus.quitQuestions;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& entry) { return entry.first == id; }),
               list.end());
}

void beginQuit(FocusedTool& focus) { ++focus.quit; }

bool askAtQuit(FocusedTool& focus, const std::function<void()>& resume) {
    // Copies: a question may change the list.
    const std::vector<std::pair<ToolId, QuitQuestion>> questions = focus.quitQuestions;
    for (const auto& entry : questions)
        if (entry.second && !entry.second(resume)) return false;
    return true;
}

}  // namespace FocusedTools
