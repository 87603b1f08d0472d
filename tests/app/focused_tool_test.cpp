/*
 * Tests FocusedTools, which lets one tool at a time own Undo and Redo while several tools may
 * register a question to ask at quit. claim replaces the owner and its undo callable, and release
 * clears it only when the caller is still the owner. undo forwards to the owner's callable and
 * returns false when nobody owns it. askAtQuit asks the questions in the order they were added and
 * stops at the first that answers false.
 */
#include "app/state/focused_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each tool's undo callable writes its name, so a case sees who answered.
std::function<bool(bool)> answersAs(std::string& log, const char* name) {
    // The callable captures log by reference. The FocusedTool that holds it dies in the same loop
    // iteration as log, so it never outlives it.
    return [&log, name](bool redo) {
        // "-" marks an undo and "+" a redo, so "ImageTools-ImageTools+" is one undo and then one
        // redo answered by ImageTools.
        log += std::string(name) + (redo ? "+" : "-");
        return true;
    };
}

TEST(FocusedTool, OneOwnerAnswersUndoTable) {
    struct Step {
        enum class Kind { Claim, Release } kind;
        ToolId id;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        ToolId owner;
        const char* answered;  // after one Undo and one Redo
    };
    using K = Step::Kind;
    const std::vector<Case> cases = {
        {"nobody", {}, ToolId::None, ""},
        {"one claim", {{K::Claim, ToolId::PaletteEditor}}, ToolId::PaletteEditor, "PaletteEditor-PaletteEditor+"},
        {"a later claim takes over",
         {{K::Claim, ToolId::PaletteEditor}, {K::Claim, ToolId::ImageTools}},
         ToolId::ImageTools,
         "ImageTools-ImageTools+"},
        {"a tool that lost it cannot release the new owner",
         {{K::Claim, ToolId::PaletteEditor}, {K::Claim, ToolId::ImageTools}, {K::Release, ToolId::PaletteEditor}},
         ToolId::ImageTools,
         "ImageTools-ImageTools+"},
        {"the owner releases", {{K::Claim, ToolId::ImageTools}, {K::Release, ToolId::ImageTools}}, ToolId::None, ""},
    };
    for (const Case& c : cases) {
        FocusedTool focus;
        std::string log;
        for (const Step& step : c.steps) {
            // Only two tools are used in these cases, so any id that is not PaletteEditor is
            // logged as ImageTools.
            const char* name = step.id == ToolId::PaletteEditor ? "PaletteEditor" : "ImageTools";
            if (step.kind == K::Claim) FocusedTools::claim(focus, step.id, answersAs(log, name));
            else FocusedTools::release(focus, step.id);
        }
        EXPECT_EQ(focus.owner, c.owner) << c.name;
        // undo returns true only when some owner answered it.
        EXPECT_EQ(FocusedTools::undo(focus, false), c.owner != ToolId::None) << c.name;
        FocusedTools::undo(focus, true);
        EXPECT_EQ(log, c.answered) << c.name;
    }
}

TEST(FocusedTool, EveryQuitQuestionIsAskedUntilOneStopsTheQuit) {
    FocusedTool focus;
    std::vector<ToolId> asked;
    bool palettesStop = true;
    // A quit question receives a continuation and returns whether quitting may go on. This one
    // answers false while palettesStop is set.
    FocusedTools::addQuitQuestion(focus, ToolId::Palettes, [&](std::function<void()>) {
        asked.push_back(ToolId::Palettes);
        return !palettesStop;
    });
    FocusedTools::addQuitQuestion(focus, ToolId::ImageTools, [&](std::function<void()>) {
        asked.push_back(ToolId::ImageTools);
        return true;
    });
    // Whoever holds Undo, the questions are asked.
    FocusedTools::claim(focus, ToolId::ImageTools, [](bool) { return true; });
    // Palettes stops the quit, so ImageTools is never asked and askAtQuit returns false.
    EXPECT_FALSE(FocusedTools::askAtQuit(focus, [] {}));
    EXPECT_EQ(asked, (std::vector<ToolId>{ToolId::Palettes}));
    palettesStop = false;
    EXPECT_TRUE(FocusedTools::askAtQuit(focus, [] {}));
    // The second call asks from the start again: Palettes is asked a second time, then ImageTools.
    EXPECT_EQ(asked, (std::vector<ToolId>{ToolId::Palettes, ToolId::Palettes, ToolId::ImageTools}));

    // Removing one question leaves the other one registered.
    FocusedTools::removeQuitQuestion(focus, ToolId::Palettes);
    EXPECT_FALSE(FocusedTools::hasQuitQuestion(focus, ToolId::Palettes));
    EXPECT_TRUE(FocusedTools::hasQuitQuestion(focus, ToolId::ImageTools));
}

}  // namespace
