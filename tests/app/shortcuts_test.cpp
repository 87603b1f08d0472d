#include "app/shortcuts.h"
#include "app/shortcut_dispatch.h"
#include "persist/app_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace Shortcuts;

namespace {

// Every test starts from the defaults: the table is process-wide.
struct ShortcutTable : ::testing::Test {
    void SetUp() override { resetAllShortcuts(); }
    void TearDown() override { resetAllShortcuts(); }
};

ShortcutBinding combo(int key, bool ctrl, bool shift) {
    ShortcutBinding b;
    b.key = key;
    b.ctrl = ctrl;
    b.shift = shift;
    return b;
}

KeyFrame frameWith(std::set<int> down, bool ctrl = false, bool shift = false, bool alt = false) {
    KeyFrame f;
    f.ctrl = ctrl;
    f.shift = shift;
    f.altOrSuper = alt;
    f.pressedOnLayout = [down](int key) { return down.count(key) > 0; };
    return f;
}

}  // namespace

TEST_F(ShortcutTable, ParseTable) {
    struct Case {
        const char* text;
        bool ok;
        int key;
        bool ctrl;
        bool shift;
    } cases[] = {
        {"Ctrl+Shift+Z", true, 90, true, true},
        {"Cmd+S", true, 83, true, false},
        {"Shift+=", true, 61, false, true},
        {"Keypad +", true, 334, false, false},
        {"\\", true, 92, false, false},
        {"Shift+", false, 0, false, false},  // too short to be a modifier, and not a key
        {"Shift+Ctrl+Z", false, 0, false, false},
        {"ctrl+z", false, 0, false, false},
        {"Ctrl+", false, 0, false, false},
        {"Ctrl+z", false, 0, false, false},
        {"Alt+Z", false, 0, false, false},
        {"", false, 0, false, false},
    };
    for (const Case& c : cases) {
        ShortcutBinding b = combo(1, false, false);
        EXPECT_EQ(parseShortcut(c.text, b), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(b.key, c.key) << c.text;
            EXPECT_EQ(b.ctrl, c.ctrl) << c.text;
            EXPECT_EQ(b.shift, c.shift) << c.text;
        } else {
            EXPECT_EQ(b.key, 1) << "a failed parse writes nothing: " << c.text;
        }
    }
}

TEST_F(ShortcutTable, RefusedKeys) {
    struct Case {
        ShortcutBinding binding;
        bool refused;
    } cases[] = {
        {combo(32, false, false), true},   {combo(256, true, false), true}, {combo(257, false, false), true},
        {combo(258, true, true), true},    {combo(262, false, false), true}, {combo(265, false, false), true},
        {combo(335, false, false), true},  {combo(92, false, false), true},  {combo(92, true, false), false},
        {combo(92, false, true), false},   {combo(999, true, false), true},  {combo(90, true, false), false},
        {combo(294, false, false), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isRefusedShortcutKey(c.binding), c.refused) << c.binding.key;
}

TEST_F(ShortcutTable, OverridesAtStartTable) {
    struct Case {
        std::map<std::string, std::string> saved;
        std::map<std::string, std::string> savedBack;
        int action;
        std::string labels;
    } cases[] = {
        {{{"Save Project", "Cmd+S"}}, {}, Action::SaveProject, "Ctrl+S"},
        {{{"Save Project", "Cmd+D"}}, {{"Save Project", "Ctrl+D"}}, Action::SaveProject, "Ctrl+D"},
        {{{"Open", "Ctrl+S"}}, {}, Action::Open, "Ctrl+O"},
        {{{"Redo", "Ctrl+R"}}, {{"Redo", "Ctrl+R"}}, Action::Redo, "Ctrl+R"},
        {{{"Redo", "Ctrl+Y"}}, {{"Redo", "Ctrl+Y"}}, Action::Redo, "Ctrl+Y"},
        {{{"Fit", "Space"}}, {}, Action::Fit, "0"},
        {{{"Fit", "Enter"}}, {}, Action::Fit, "0"},
        {{{"Fit", "Up"}}, {}, Action::Fit, "0"},
        {{{"Fit", "\\"}}, {}, Action::Fit, "0"},
        {{{"Fit", "Ctrl+\\"}}, {{"Fit", "Ctrl+\\"}}, Action::Fit, "Ctrl+\\"},
        {{{"Fit", "Shift+="}}, {}, Action::Fit, "0"},  // Zoom in holds it unchanged
        {{{"No such action", "Ctrl+K"}, {"Grid", "ctrl+g"}}, {}, Action::Grid, "G"},
    };
    for (const Case& c : cases) {
        applyShortcutOverrides(c.saved);
        EXPECT_EQ(shortcutLabelsOfAction(c.action), c.labels) << c.saved.begin()->second;
        EXPECT_EQ(changedShortcuts(), c.savedBack) << c.saved.begin()->second;
    }
}

TEST_F(ShortcutTable, RebindingRedoUnbindsItsSecondRow) {
    setShortcut(Action::Redo, combo('R', true, false));
    const auto bindings = shortcutBindings();
    EXPECT_EQ(bindings[6].key, 'R');
    EXPECT_EQ(bindings[7].key, 0);
    EXPECT_STREQ(bindings[7].label, "");
    EXPECT_STREQ(actionLabel(Action::Redo), "Ctrl+R");
    EXPECT_EQ(shortcutLabelsOfAction(Action::Redo), "Ctrl+R");
    EXPECT_TRUE(anyShortcutChanged());
    setShortcut(Action::Undo, combo('Z', true, false));
    EXPECT_FALSE(bindings[5].changed) << "Undo back on its one default row is unchanged";
    setShortcut(Action::Grid, combo('=', false, true));
    EXPECT_STREQ(actionLabel(Action::Grid), "+");
    EXPECT_EQ(changedShortcuts().at("Grid"), "Shift+=");
}

TEST_F(ShortcutTable, ActionsSharingKeys) {
    setShortcut(Action::Undo, combo('U', true, false));
    setShortcut(Action::Redo, combo('Z', true, false));
    EXPECT_EQ(actionsSharingKeys(Action::Undo), (std::vector<int>{Action::Undo, Action::Redo}));
    EXPECT_EQ(actionsSharingKeys(Action::Grid), (std::vector<int>{Action::Grid}));
}

TEST_F(ShortcutTable, DispatchTable) {
    struct Case {
        const char* what;
        KeyFrame frame;
        int action;
    } cases[] = {
        {"Ctrl+Z undoes", frameWith({'Z'}, true), Action::Undo},
        {"Ctrl+Shift+Z redoes", frameWith({'Z'}, true, true), Action::Redo},
        {"Z alone is nothing", frameWith({'Z'}), -1},
        {"Alt stops every shortcut", frameWith({'Z'}, true, false, true), -1},
        {"Shift with = zooms in", frameWith({'='}, false, true), 17},
        {"nothing pressed", frameWith({}), -1},
        {"first row wins: C is Compare", frameWith({'C'}), Action::Compare},
    };
    for (const Case& c : cases) EXPECT_EQ(actionForFrame(c.frame), c.action) << c.what;
}

TEST_F(ShortcutTable, HeldKeyFiresOnce) {
    // The pressed test is "went down this frame": a held key is down but
    // not pressed on the frames after.
    std::set<int> wentDown{'Z'};
    KeyFrame f;
    f.ctrl = true;
    f.pressedOnLayout = [&](int key) { return wentDown.count(key) > 0; };
    int fired = 0;
    for (int frame = 0; frame < 5; ++frame) {
        if (actionForFrame(f) == Action::Undo) ++fired;
        wentDown.clear();
    }
    EXPECT_EQ(fired, 1);
}

TEST_F(ShortcutTable, CaptureTakesFirstKeyOfNameTable) {
    EXPECT_EQ(capturedKeyForFrame(frameWith({32, 'B', 'A'})), 'A');
    EXPECT_EQ(capturedKeyForFrame(frameWith({32})), 32) << "refused keys are captured, the window judges them";
    EXPECT_EQ(capturedKeyForFrame(frameWith({256})), 0) << "Escape is never captured";
}

TEST_F(ShortcutTable, LettersFollowTheLayout) {
    // A layout where the key at Q types A.
    const auto layout = [](int physical) -> std::string {
        if (physical == 'Q') return "a";
        if (physical == 'W') return "\xc3\xa9";  // not one letter: the physical key counts
        return std::string(1, char(physical + 32));
    };
    const auto down = [](std::set<int> keys) { return [keys](int k) { return keys.count(k) > 0; }; };
    EXPECT_TRUE(isKeyPressedOnLayout('A', down({'Q'}), layout));
    EXPECT_FALSE(isKeyPressedOnLayout('Q', down({'Q'}), layout));
    EXPECT_TRUE(isKeyPressedOnLayout('W', down({'W'}), layout));
    EXPECT_TRUE(isKeyPressedOnLayout(294, down({294}), layout));
}

TEST_F(ShortcutTable, NameTableAndDefaultsAreConsistent) {
    EXPECT_EQ(shortcutKeyNames().size(), 89u);
    EXPECT_EQ(shortcutKeyNames()[52].key, 92);
    EXPECT_EQ(shortcutKeyNames()[88].key, 262);
    std::set<std::tuple<int, bool, bool>> seen;
    for (const ShortcutDefault& d : defaultShortcuts())
        EXPECT_TRUE(seen.insert({d.key, d.ctrl, d.shift}).second) << d.name;
}

TEST_F(ShortcutTable, RedoOverrideSurvivesARestart) {
    // First run: the user moves Redo; the settings text carries it.
    setShortcut(Action::Redo, combo('R', true, false));
    AppSettings written = initAppSettings();
    written.shortcuts = changedShortcuts();
    const std::string text = appSettingsText(written);
    EXPECT_NE(text.find("\"Redo\": \"Ctrl+R\""), std::string::npos) << text;
    // Next run: defaults first, then the saved overrides.
    resetAllShortcuts();
    applyShortcutOverrides(appSettingsFromJson(nlohmann::json::parse(text)).shortcuts);
    EXPECT_EQ(shortcutLabelsOfAction(Action::Redo), "Ctrl+R");
    EXPECT_EQ(changedShortcuts(), (std::map<std::string, std::string>{{"Redo", "Ctrl+R"}}));
}

TEST_F(ShortcutTable, DispatchWhileTheInterfaceHoldsTheKeys) {
    using ShortcutDispatch::UiFacts;
    struct Case {
        const char* what;
        UiFacts ui;
        bool capturing;
        KeyFrame keys;
        int action;
        bool captured;         // shortcutCaptured afterwards
        bool stillCapturing;   // captureShortcut afterwards
    } cases[] = {
        {"Ctrl+Z undoes", {}, false, frameWith({'Z'}, true), Action::Undo, false, false},
        {"Ctrl+Z into a focused text field edits the field", {false, true, false}, false, frameWith({'Z'}, true), -1,
         false, false},
        {"G while a slider is dragged", {false, false, true}, false, frameWith({'G'}), -1, false, false},
        {"F5 under a modal question", {true, false, false}, false, frameWith({294}), -1, false, false},
        {"a modal question ends a capture", {true, false, false}, true, frameWith({'K'}, true), -1, false, false},
        {"Alt held: nothing", {}, false, frameWith({'Z'}, true, false, true), -1, false, false},
        {"a capture records the keys, text field or not", {false, true, false}, true, frameWith({'K'}, true, true),
         -1, true, true},
        {"a capture runs no action", {}, true, frameWith({'Z'}, true), -1, true, true},
    };
    for (const Case& c : cases) {
        AppState state;
        state.captureShortcut = c.capturing;
        EXPECT_EQ(ShortcutDispatch::dispatchKeys(state, c.ui, c.keys), c.action) << c.what;
        EXPECT_EQ(state.shortcutCaptured, c.captured) << c.what;
        EXPECT_EQ(state.captureShortcut, c.stillCapturing) << c.what;
        if (c.captured) {
            EXPECT_EQ(state.capturedCtrl, c.keys.ctrl) << c.what;
            EXPECT_EQ(state.capturedShift, c.keys.shift) << c.what;
        }
    }
}

namespace {

struct KeyEvent {
    int key, action, mods;
};

// Key events as the window reports them, queued, then dispatched frame by
// frame until nothing waits: the action each frame ran (-1 for none).
std::vector<int> actionsPerFrame(AppState& state, const std::vector<KeyEvent>& events,
                                 const ShortcutDispatch::UiFacts& ui = {},
                                 std::function<std::string(int)> layout = [](int) { return std::string(); }) {
    KeyQueue::Queue queue;
    for (const KeyEvent& e : events) KeyQueue::record(queue, e.key, e.action, e.mods);
    std::vector<int> actions;
    do actions.push_back(ShortcutDispatch::dispatchQueued(state, ui, queue, layout));
    while (!queue.presses.empty() && actions.size() < 20);
    return actions;
}

}  // namespace

TEST_F(ShortcutTable, EachQueuedPressFiresOnce) {
    constexpr int press = 1, release = 0, repeat = 2;  // the window library's actions
    constexpr int shiftMod = 1, ctrlMod = 2, altMod = 4;
    constexpr int ctrlKey = 341;
    const std::vector<KeyEvent> ctrlZBurst = {
        {ctrlKey, press, 0}, {'Z', press, ctrlMod}, {'Z', release, ctrlMod}, {ctrlKey, release, ctrlMod}};
    struct Case {
        const char* what;
        std::vector<KeyEvent> events;
        std::vector<int> actions;
    };
    std::vector<KeyEvent> twoBursts = ctrlZBurst;
    twoBursts.insert(twoBursts.end(), ctrlZBurst.begin(), ctrlZBurst.end());
    const std::vector<Case> cases = {
        {"Ctrl+Z pressed and released within one frame undoes once", ctrlZBurst, {Action::Undo}},
        {"two bursts in one frame undo twice, one a frame", twoBursts, {Action::Undo, Action::Undo}},
        {"a held key fires once, whatever its repeats",
         {{'G', press, 0}, {'G', repeat, 0}, {'G', repeat, 0}, {'G', repeat, 0}, {'G', release, 0}},
         {Action::Grid}},
        {"Shift with = zooms in (action 17)", {{'=', press, shiftMod}}, {17}},
        {"Ctrl+Shift+Z redoes", {{'Z', press, ctrlMod | shiftMod}}, {Action::Redo}},
        {"a press with Alt runs nothing; the next one still runs",
         {{'Z', press, ctrlMod | altMod}, {'G', press, 0}}, {Action::Grid}},
        {"keys that run nothing are dropped", {{'Z', press, 0}, {ctrlKey, press, 0}}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState state;
        EXPECT_EQ(actionsPerFrame(state, c.events), c.actions);
    }
}

TEST_F(ShortcutTable, QueuedPressesMeetTheInterfaceAndTheLayout) {
    constexpr int press = 1, ctrlMod = 2;
    {
        SCOPED_TRACE("typed into a text field: dropped, not kept for later");
        AppState state;
        KeyQueue::Queue queue;
        KeyQueue::record(queue, 'Z', press, ctrlMod);
        EXPECT_EQ(ShortcutDispatch::dispatchQueued(state, {false, true, false}, queue, {}), -1);
        EXPECT_TRUE(queue.presses.empty());
    }
    {
        SCOPED_TRACE("a layout whose key at Y types Z: Ctrl with that key undoes");
        AppState state;
        const auto qwertz = [](int key) { return std::string(key == 'Y' ? "z" : key == 'Z' ? "y" : ""); };
        EXPECT_EQ(actionsPerFrame(state, {{'Y', press, ctrlMod}}, {}, qwertz), std::vector<int>{Action::Undo});
    }
    {
        SCOPED_TRACE("a capture takes the first press it can record; the rest wait");
        AppState state;
        state.captureShortcut = true;
        KeyQueue::Queue queue;
        KeyQueue::record(queue, 341, press, 0);  // Ctrl itself has no name
        KeyQueue::record(queue, 'K', press, ctrlMod);
        KeyQueue::record(queue, 'G', press, 0);
        EXPECT_EQ(ShortcutDispatch::dispatchQueued(state, {}, queue, {}), -1);
        EXPECT_TRUE(state.shortcutCaptured);
        EXPECT_EQ(state.capturedKey, 'K');
        EXPECT_TRUE(state.capturedCtrl);
        ASSERT_EQ(queue.presses.size(), 1u);
        EXPECT_EQ(queue.presses.front().key, 'G');
    }
}
