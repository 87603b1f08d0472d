/*
 * Tests the process-wide shortcut table and the dispatch built on it. The first tests cover
 * shortcut text parsing, refused keys, saved overrides applied at start and what is saved back,
 * labels, and rebinding. Next, a KeyFrame (the modifiers plus a pressed-on-layout predicate) is
 * turned into an Action, a capture records a key for rebinding, and letters are matched through
 * the keyboard layout. ShortcutDispatch then adds the interface state, and queued window key
 * events are dispatched one press per frame. Setting calls change global state, so the fixture
 * restores the defaults around each test.
 */
#include "app/state/app_state.h"
#include "app/input/shortcuts.h"
#include "app/shortcut_dispatch.h"
#include "persist/app_settings.h"
#include "support/language_scope.h"

#define GLFW_INCLUDE_NONE  // the key codes only
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Shortcuts;

namespace {

// Every test starts from the defaults: the table is process-wide.
struct ShortcutTable : ::testing::Test {
    // Resetting both before and after keeps a rebinding from leaking into the next test, even when
    // a test stops at a failed assertion, so test order does not matter.
    void SetUp() override { resetAllShortcuts(); }
    void TearDown() override { resetAllShortcuts(); }
};

// Builds a binding from a key and its two modifiers; every other field keeps its default.
ShortcutBinding combo(Key key, bool ctrl, bool shift) {
    ShortcutBinding b;
    b.key = key;
    b.ctrl = ctrl;
    b.shift = shift;
    return b;
}

// The set is captured by value, so the predicate stays valid after the argument is gone; alt fills
// altOrSuper.
KeyFrame frameWith(std::set<Key> down, bool ctrl = false, bool shift = false, bool alt = false) {
    KeyFrame f;
    f.ctrl = ctrl;
    f.shift = shift;
    f.altOrSuper = alt;
    f.pressedOnLayout = [down](Key key) { return down.count(key) > 0; };
    return f;
}

}  // namespace

// The accepted forms follow from the cases: Ctrl before Shift, exact case, "Cmd" read as Ctrl,
// upper-case letters, no Alt, and nothing after a trailing "+".
TEST_F(ShortcutTable, ParseTable) {
    struct Case {
        const char* text;
        bool ok;
        Key key;
        bool ctrl;
        bool shift;
    } cases[] = {
        {"Ctrl+Shift+Z", true, Key::Z, true, true},
        {"Cmd+S", true, Key::S, true, false},
        {"Shift+=", true, Key::Equal, false, true},
        {"Keypad +", true, Key::KeypadAdd, false, false},
        {"\\", true, Key::Backslash, false, false},
        {"Shift+", false, Key::None, false, false},  // too short to be a modifier, and not a key
        {"Shift+Ctrl+Z", false, Key::None, false, false},
        {"ctrl+z", false, Key::None, false, false},
        {"Ctrl+", false, Key::None, false, false},
        {"Ctrl+z", false, Key::None, false, false},
        {"Alt+Z", false, Key::None, false, false},
        {"", false, Key::None, false, false},
    };
    for (const Case& c : cases) {
        // Key(1) matches no expected key, so a failed parse that still wrote the key would show in
        // the else branch.
        ShortcutBinding b = combo(Key(1), false, false);
        EXPECT_EQ(parseShortcut(c.text, b), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(b.key, c.key) << c.text;
            EXPECT_EQ(b.ctrl, c.ctrl) << c.text;
            EXPECT_EQ(b.shift, c.shift) << c.text;
        } else {
            EXPECT_EQ(b.key, Key(1)) << "a failed parse writes nothing: " << c.text;
        }
    }
}

// Space, Escape, Enter, Tab, the arrows and keypad Enter are refused with or without modifiers;
// Backslash only bare; a code outside the table, such as 999, always.
TEST_F(ShortcutTable, RefusedKeys) {
    struct Case {
        ShortcutBinding binding;
        bool refused;
    } cases[] = {
        {combo(Key::Space, false, false), true},       {combo(Key::Escape, true, false), true},
        {combo(Key::Enter, false, false), true},       {combo(Key::Tab, true, true), true},
        {combo(Key::Right, false, false), true},       {combo(Key::Up, false, false), true},
        {combo(Key::KeypadEnter, false, false), true}, {combo(Key::Backslash, false, false), true},
        {combo(Key::Backslash, true, false), false},   {combo(Key::Backslash, false, true), false},
        {combo(Key(999), true, false), true},          {combo(Key::Z, true, false), false},
        {combo(Key::F5, false, false), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isRefusedShortcutKey(c.binding), c.refused) << int(c.binding.key);
}

// All cases run on one table with one SetUp, so an expected savedBack holding only its own case's
// entry means each applyShortcutOverrides starts again from the defaults. Without that, case 3
// would still report Save Project as Ctrl+D. A saved value equal to the default, such as Cmd+S, is
// applied but not saved back.
TEST_F(ShortcutTable, OverridesAtStartTable) {
    struct Case {
        std::map<std::string, std::string> saved;
        std::map<std::string, std::string> savedBack;
        Action action;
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
        // The first saved value is printed to tell the cases apart in a failure message.
        EXPECT_EQ(shortcutLabelsOfAction(c.action), c.labels) << c.saved.begin()->second;
        EXPECT_EQ(changedShortcuts(), c.savedBack) << c.saved.begin()->second;
    }
}

// "Keypad" stayed English in the Shortcuts window of every language.
TEST_F(ShortcutTable, TheKeypadIsNamedInTheLanguage) {
    // The translation lasts only as long as this scope; the label text stays English and only
    // shownShortcutLabel translates it.
    const TestSupport::LanguageScope german("keypad-name", {{"Keypad %s", "Ziffernblock %s"}});
    // Zoom in has three default keys, joined by ", " into one label.
    EXPECT_EQ(shownShortcutLabel(shortcutLabelsOfAction(Action::ZoomIn)), "+, =, Ziffernblock +");
    const struct {
        const char* label;
        const char* shown;
    } cases[] = {
        {"Ctrl+Shift+Keypad Enter", "Ctrl+Shift+Ziffernblock Enter"},
        {"Keypad ., Keypad 5", "Ziffernblock ., Ziffernblock 5"},
        {"Ctrl+,, Shift+.", "Ctrl+,, Shift+."},
        {"", ""},
    };
    // "Ctrl+,, Shift+." holds the comma and period keys; it comes back unchanged, so those keys
    // are not split as separators.
    for (const auto& c : cases) EXPECT_EQ(shownShortcutLabel(c.label), c.shown) << c.label;
    EXPECT_EQ(shortcutLabelsOfAction(Action::ZoomIn), "+, =, Keypad +") << "the labels stay English";
}

// Rows 5, 6 and 7 are Undo's row and Redo's two rows. Setting Redo fills its first row and empties
// its second, leaving key None and an empty label.
TEST_F(ShortcutTable, RebindingRedoUnbindsItsSecondRow) {
    setShortcut(Action::Redo, combo(Key::R, true, false));
    const auto bindings = shortcutBindings();
    EXPECT_EQ(bindings[6].key, Key::R);
    EXPECT_EQ(bindings[7].key, Key::None);
    EXPECT_STREQ(bindings[7].label, "");
    EXPECT_STREQ(actionLabel(Action::Redo), "Ctrl+R");
    EXPECT_EQ(shortcutLabelsOfAction(Action::Redo), "Ctrl+R");
    EXPECT_TRUE(anyShortcutChanged());
    setShortcut(Action::Undo, combo(Key::Z, true, false));
    // Setting Undo to its own default leaves the row unmarked as changed.
    EXPECT_FALSE(bindings[5].changed) << "Undo back on its one default row is unchanged";
    setShortcut(Action::Grid, combo(Key::Equal, false, true));
    // The label shows the typed character, while the saved text keeps the modifier and the key,
    // "Shift+=".
    EXPECT_STREQ(actionLabel(Action::Grid), "+");
    EXPECT_EQ(changedShortcuts().at("Grid"), "Shift+=");
}

TEST_F(ShortcutTable, ActionsSharingKeys) {
    setShortcut(Action::Undo, combo(Key::U, true, false));
    setShortcut(Action::Redo, combo(Key::Z, true, false));
    // The asked action comes first; an action that shares nothing gets a list of itself alone.
    EXPECT_EQ(actionsSharingKeys(Action::Undo), (std::vector<Action>{Action::Undo, Action::Redo}));
    EXPECT_EQ(actionsSharingKeys(Action::Grid), (std::vector<Action>{Action::Grid}));
}

TEST_F(ShortcutTable, DispatchTable) {
    struct Case {
        const char* what;
        KeyFrame frame;
        std::optional<Action> action;
    } cases[] = {
        {"Ctrl+Z undoes", frameWith({Key::Z}, true), Action::Undo},
        {"Ctrl+Shift+Z redoes", frameWith({Key::Z}, true, true), Action::Redo},
        {"Z alone is nothing", frameWith({Key::Z}), std::nullopt},
        {"Alt stops every shortcut", frameWith({Key::Z}, true, false, true), std::nullopt},
        {"Shift with = zooms in", frameWith({Key::Equal}, false, true), Action::ZoomIn},
        {"nothing pressed", frameWith({}), std::nullopt},
        {"first row wins: C is Compare", frameWith({Key::C}), Action::Compare},
    };
    // When two rows match the same frame, the earlier row's action is returned, as the Compare
    // case shows.
    for (const Case& c : cases) EXPECT_EQ(actionForFrame(c.frame), c.action) << c.what;
}

TEST_F(ShortcutTable, HeldKeyFiresOnce) {
    // The pressed test is "went down this frame": a held key is down but
    // not pressed on the frames after.
    std::set<Key> wentDown{Key::Z};
    // Ctrl stays down for all five frames; only Z's went-down state is cleared after frame 0.
    KeyFrame f;
    f.ctrl = true;
    // The predicate reads wentDown by reference, so the clear below is seen on the next frame.
    f.pressedOnLayout = [&](Key key) { return wentDown.count(key) > 0; };
    int fired = 0;
    for (int frame = 0; frame < 5; ++frame) {
        if (actionForFrame(f) == Action::Undo) ++fired;
        wentDown.clear();
    }
    EXPECT_EQ(fired, 1);
}

TEST_F(ShortcutTable, CaptureTakesFirstKeyOfNameTable) {
    // Space, B and A are all down and A is returned, so the choice follows the name table's order,
    // not the set's order by key code.
    EXPECT_EQ(capturedKeyForFrame(frameWith({Key::Space, Key::B, Key::A})), Key::A);
    EXPECT_EQ(capturedKeyForFrame(frameWith({Key::Space})), Key::Space)
        << "refused keys are captured, the window judges them";
    EXPECT_EQ(capturedKeyForFrame(frameWith({Key::Escape})), Key::None) << "Escape is never captured";
}

TEST_F(ShortcutTable, LettersFollowTheLayout) {
    // A layout where the key at Q types A.
    const auto layout = [](Key physical) -> std::string {
        // Physical Q types "a", so Key::A counts as pressed when Q is down.
        if (physical == Key::Q) return "a";
        if (physical == Key::W) return "\xc3\xa9";  // not one letter: the physical key counts
        // Every other key types its code plus 32, for example A at 65 gives 'a' at 97.
        return std::string(1, char(int(physical) + 32));
    };
    const auto down = [](std::set<Key> keys) { return [keys](Key k) { return keys.count(k) > 0; }; };
    EXPECT_TRUE(isKeyPressedOnLayout(Key::A, down({Key::Q}), layout));
    // Q is down but types "a", so Key::Q itself is not reported.
    EXPECT_FALSE(isKeyPressedOnLayout(Key::Q, down({Key::Q}), layout));
    // W's text is two bytes, not one letter, so the physical W is taken as is; F5 is treated the
    // same way.
    EXPECT_TRUE(isKeyPressedOnLayout(Key::W, down({Key::W}), layout));
    EXPECT_TRUE(isKeyPressedOnLayout(Key::F5, down({Key::F5}), layout));
}

TEST_F(ShortcutTable, NameTableAndDefaultsAreConsistent) {
    // The table size and the codes at indexes 52 and 88 pin the table's order; a change there
    // shows here first.
    EXPECT_EQ(shortcutKeyNames().size(), 89u);
    EXPECT_EQ(int(shortcutKeyNames()[52].key), 92);
    EXPECT_EQ(int(shortcutKeyNames()[88].key), 262);
    std::set<std::tuple<Key, bool, bool>> seen;
    // No two defaults share the same key and modifiers, because insert reports a duplicate by
    // returning false.
    for (const ShortcutDefault& d : defaultShortcuts())
        EXPECT_TRUE(seen.insert({d.key, d.ctrl, d.shift}).second) << d.name;
}

TEST_F(ShortcutTable, RedoOverrideSurvivesARestart) {
    // First run: the user moves Redo; the settings text carries it.
    setShortcut(Action::Redo, combo(Key::R, true, false));
    // Starts from the default settings and adds only the changed shortcuts, as a save would.
    AppSettings written = initAppSettings();
    written.shortcuts = changedShortcuts();
    const std::string text = appSettingsText(written);
    EXPECT_NE(text.find("\"Redo\": \"Ctrl+R\""), std::string::npos) << text;
    // Next run: defaults first, then the saved overrides.
    resetAllShortcuts();
    // The order matters: first the defaults, then the overrides read back from the JSON text.
    applyShortcutOverrides(appSettingsFromJson(nlohmann::json::parse(text)).shortcuts);
    EXPECT_EQ(shortcutLabelsOfAction(Action::Redo), "Ctrl+R");
    // The restored Redo is reported as changed again, so the next save keeps it.
    EXPECT_EQ(changedShortcuts(), (std::map<std::string, std::string>{{"Redo", "Ctrl+R"}}));
}

// The case names give the positions of UiFacts: {true,false,false} is a modal question,
// {false,true,false} a focused text field and {false,false,true} a dragged slider. A modal
// question blocks the shortcut and ends a capture; a capture records keys even in a text field and
// runs no action.
TEST_F(ShortcutTable, DispatchWhileTheInterfaceHoldsTheKeys) {
    using ShortcutDispatch::UiFacts;
    struct Case {
        const char* what;
        UiFacts ui;
        bool capturing;
        KeyFrame keys;
        std::optional<Action> action;
        bool captured;         // shortcutCaptured afterwards
        bool stillCapturing;   // captureShortcut afterwards
    } cases[] = {
        {"Ctrl+Z undoes", {}, false, frameWith({Key::Z}, true), Action::Undo, false, false},
        {"Ctrl+Z into a focused text field edits the field", {false, true, false}, false, frameWith({Key::Z}, true), std::nullopt,
         false, false},
        {"G while a slider is dragged", {false, false, true}, false, frameWith({Key::G}), std::nullopt, false, false},
        {"F5 under a modal question", {true, false, false}, false, frameWith({Key::F5}), std::nullopt, false, false},
        {"a modal question ends a capture", {true, false, false}, true, frameWith({Key::K}, true), std::nullopt, false, false},
        {"Alt held: nothing", {}, false, frameWith({Key::Z}, true, false, true), std::nullopt, false, false},
        {"a capture records the keys, text field or not", {false, true, false}, true, frameWith({Key::K}, true, true),
         std::nullopt, true, true},
        {"a capture runs no action", {}, true, frameWith({Key::Z}, true), std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps the capture flags from passing to the next case.
        AppState state;
        state.windows.captureShortcut = c.capturing;
        EXPECT_EQ(ShortcutDispatch::dispatchKeys(state.windows, c.ui, c.keys), c.action) << c.what;
        EXPECT_EQ(state.windows.shortcutCaptured, c.captured) << c.what;
        EXPECT_EQ(state.windows.captureShortcut, c.stillCapturing) << c.what;
        // The captured modifiers are copied from the frame only when a key was recorded.
        if (c.captured) {
            EXPECT_EQ(state.windows.capturedCtrl, c.keys.ctrl) << c.what;
            EXPECT_EQ(state.windows.capturedShift, c.keys.shift) << c.what;
        }
    }
}

namespace {

// One raw window event: key code, press, release or repeat, and modifier bits, all as ints.
struct KeyEvent {
    int key, action, mods;
};

// Key events as the window reports them, queued, then dispatched frame by
// frame until nothing waits: the action each frame ran (empty for none).
std::vector<std::optional<Action>> actionsPerFrame(AppState& state, const std::vector<KeyEvent>& events,
                                 const ShortcutDispatch::UiFacts& ui = {},
                                 std::function<std::string(int)> layout = [](int) { return std::string(); }) {
    KeyQueue::Queue queue;
    // All events are recorded before any dispatch, the same as a burst arriving within one frame.
    for (const KeyEvent& e : events) KeyQueue::record(queue, e.key, e.action, e.mods);
    std::vector<std::optional<Action>> actions;
    // The do-while dispatches at least once, so an empty or fully dropped queue still yields one
    // frame; the cap of 20 stops a queue that never drains. The default layout gives no text for
    // any key.
    do actions.push_back(ShortcutDispatch::dispatchQueued(state.windows, ui, queue, layout));
    while (!queue.presses.empty() && actions.size() < 20);
    return actions;
}

}  // namespace

TEST_F(ShortcutTable, EachQueuedPressFiresOnce) {
    // These are GLFW's values for press, release and repeat, its Shift, Control and Alt mod bits,
    // and 341 for its left Control key; the letters are passed as their ASCII upper-case codes,
    // the same as GLFW's.
    constexpr int press = 1, release = 0, repeat = 2;  // the window library's actions
    constexpr int shiftMod = 1, ctrlMod = 2, altMod = 4;
    constexpr int ctrlKey = 341;
    // Ctrl is released before the frame is dispatched, yet Z's press was recorded with ctrlMod, so
    // it still undoes.
    const std::vector<KeyEvent> ctrlZBurst = {
        {ctrlKey, press, 0}, {'Z', press, ctrlMod}, {'Z', release, ctrlMod}, {ctrlKey, release, ctrlMod}};
    struct Case {
        const char* what;
        std::vector<KeyEvent> events;
        std::vector<std::optional<Action>> actions;
    };
    // Two whole bursts in the queue give two frames with one Undo each, because only one press is
    // taken per frame.
    std::vector<KeyEvent> twoBursts = ctrlZBurst;
    twoBursts.insert(twoBursts.end(), ctrlZBurst.begin(), ctrlZBurst.end());
    const std::vector<Case> cases = {
        {"Ctrl+Z pressed and released within one frame undoes once", ctrlZBurst, {Action::Undo}},
        {"two bursts in one frame undo twice, one a frame", twoBursts, {Action::Undo, Action::Undo}},
        {"a held key fires once, whatever its repeats",
         {{'G', press, 0}, {'G', repeat, 0}, {'G', repeat, 0}, {'G', repeat, 0}, {'G', release, 0}},
         {Action::Grid}},
        {"Shift with = zooms in", {{'=', press, shiftMod}}, {Action::ZoomIn}},
        {"Ctrl+Shift+Z redoes", {{'Z', press, ctrlMod | shiftMod}}, {Action::Redo}},
        {"a press with Alt runs nothing; the next one still runs",
         {{'Z', press, ctrlMod | altMod}, {'G', press, 0}}, {Action::Grid}},
        {"keys that run nothing are dropped", {{'Z', press, 0}, {ctrlKey, press, 0}}, {std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a fresh state, so nothing recorded earlier is left behind.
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
        // Ctrl+Z typed into a focused text field runs nothing and is removed from the queue, so it
        // does not fire later.
        EXPECT_EQ(ShortcutDispatch::dispatchQueued(state.windows, {false, true, false}, queue, {}), std::nullopt);
        EXPECT_TRUE(queue.presses.empty());
    }
    {
        SCOPED_TRACE("a layout whose key at Y types Z: Ctrl with that key undoes");
        AppState state;
        // The layout swaps Y and Z, the way the two letters swap on German keyboards; any other
        // key gives no text.
        const auto qwertz = [](int key) { return std::string(key == 'Y' ? "z" : key == 'Z' ? "y" : ""); };
        EXPECT_EQ(actionsPerFrame(state, {{'Y', press, ctrlMod}}, {}, qwertz), std::vector<std::optional<Action>>{Action::Undo});
    }
    {
        SCOPED_TRACE("a capture takes the first press it can record; the rest wait");
        AppState state;
        state.windows.captureShortcut = true;
        KeyQueue::Queue queue;
        // The Ctrl press alone has no name, so the capture skips it and takes the next press,
        // Ctrl+K.
        KeyQueue::record(queue, 341, press, 0);  // Ctrl itself has no name
        KeyQueue::record(queue, 'K', press, ctrlMod);
        KeyQueue::record(queue, 'G', press, 0);
        EXPECT_EQ(ShortcutDispatch::dispatchQueued(state.windows, {}, queue, {}), std::nullopt);
        EXPECT_TRUE(state.windows.shortcutCaptured);
        EXPECT_EQ(state.windows.capturedKey, Key::K);
        EXPECT_TRUE(state.windows.capturedCtrl);
        // The press after the captured one is left in the queue for a later frame.
        ASSERT_EQ(queue.presses.size(), 1u);
        EXPECT_EQ(queue.presses.front().key, 'G');
    }
}

// The named keys carry the window library's codes: the shortcut table and
// the key queue that the window fills speak the same numbers.
TEST(NamedKeys, AreTheWindowLibrarysCodes) {
    // Each named key is paired with its GLFW constant, so the table and the window's key queue use
    // the same numbers.
    const std::pair<Key, int> cases[] = {
        {Key::Space, GLFW_KEY_SPACE},
        {Key::Apostrophe, GLFW_KEY_APOSTROPHE},
        {Key::Comma, GLFW_KEY_COMMA},
        {Key::Minus, GLFW_KEY_MINUS},
        {Key::Period, GLFW_KEY_PERIOD},
        {Key::Slash, GLFW_KEY_SLASH},
        {Key::Digit0, GLFW_KEY_0},
        {Key::Digit9, GLFW_KEY_9},
        {Key::Semicolon, GLFW_KEY_SEMICOLON},
        {Key::Equal, GLFW_KEY_EQUAL},
        {Key::A, GLFW_KEY_A},
        {Key::M, GLFW_KEY_M},
        {Key::Z, GLFW_KEY_Z},
        {Key::LeftBracket, GLFW_KEY_LEFT_BRACKET},
        {Key::Backslash, GLFW_KEY_BACKSLASH},
        {Key::RightBracket, GLFW_KEY_RIGHT_BRACKET},
        {Key::GraveAccent, GLFW_KEY_GRAVE_ACCENT},
        {Key::Escape, GLFW_KEY_ESCAPE},
        {Key::Enter, GLFW_KEY_ENTER},
        {Key::Tab, GLFW_KEY_TAB},
        {Key::Backspace, GLFW_KEY_BACKSPACE},
        {Key::Insert, GLFW_KEY_INSERT},
        {Key::Delete, GLFW_KEY_DELETE},
        {Key::Right, GLFW_KEY_RIGHT},
        {Key::Left, GLFW_KEY_LEFT},
        {Key::Down, GLFW_KEY_DOWN},
        {Key::Up, GLFW_KEY_UP},
        {Key::PageUp, GLFW_KEY_PAGE_UP},
        {Key::PageDown, GLFW_KEY_PAGE_DOWN},
        {Key::Home, GLFW_KEY_HOME},
        {Key::End, GLFW_KEY_END},
        {Key::F1, GLFW_KEY_F1},
        {Key::F12, GLFW_KEY_F12},
        {Key::Keypad0, GLFW_KEY_KP_0},
        {Key::Keypad9, GLFW_KEY_KP_9},
        {Key::KeypadDecimal, GLFW_KEY_KP_DECIMAL},
        {Key::KeypadDivide, GLFW_KEY_KP_DIVIDE},
        {Key::KeypadMultiply, GLFW_KEY_KP_MULTIPLY},
        {Key::KeypadSubtract, GLFW_KEY_KP_SUBTRACT},
        {Key::KeypadAdd, GLFW_KEY_KP_ADD},
        {Key::KeypadEnter, GLFW_KEY_KP_ENTER},
    };
    for (const auto& [key, code] : cases) EXPECT_EQ(int(key), code);
    // Every name of the table is a key the window reports.
    for (const ShortcutKeyName& k : shortcutKeyNames())
        EXPECT_TRUE(int(k.key) >= GLFW_KEY_SPACE && int(k.key) <= GLFW_KEY_LAST) << k.name;
}
