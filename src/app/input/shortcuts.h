// The keyboard shortcut table: 32 actions, their 36 default key rows, the
// 89 bindable key names, the current bindings (user-interface thread only,
// built from the defaults on first use), parsing and saving of binding
// texts, and the clash rules used at start and by the Shortcuts window.
// A combination is a key (app/state/keys.h) with Ctrl and Shift.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/keys.h"

namespace Shortcuts {

enum class Action : int {
    Open = 0, SaveProject = 1, SaveProjectAs = 2, ExportPng = 3, ExportAll = 4, Undo = 5, Redo = 6,
    Reload = 7, FullScreen = 8, Quit = 9, ShortcutsWindow = 10, SearchSettings = 11, Fit = 12,
    Zoom100 = 13, Zoom200 = 14, Zoom300 = 15, Zoom400 = 16, ZoomIn = 17, ZoomOut = 18, Compare = 19,
    Grid = 20, Tile = 21, PixelSizeDown = 22, PixelSizeUp = 23, PreviousPalette = 24, NextPalette = 25,
    PaletteToggle = 26, PasteImage = 27, CopyImage = 28, FrameModel = 29, AutoRotate = 30, FocusView = 31,
    Count
};

constexpr int actionCount = int(Action::Count);
constexpr int rowCount = 36;

struct ShortcutDefault {
    Action action;
    const char* name;   // the settings.json key and the shown action name
    const char* label;  // the text shown for these default keys
    Key key;
    bool ctrl;
    bool shift;
};

struct ShortcutKeyName {
    Key key;
    const char* name;
};

struct ShortcutBinding {
    Key key = Key::None;  // None: unbound
    bool ctrl = false;
    bool shift = false;
    bool changed = false;
    char label[40] = {};
};

std::span<const ShortcutDefault> defaultShortcuts();
std::span<const ShortcutKeyName> shortcutKeyNames();

// The 36 current bindings, row for row with the defaults.
std::span<ShortcutBinding> shortcutBindings();

// `modifier` when Ctrl, "Shift+" when Shift, then the key's name; empty when
// the key has no name (so an unbound binding has an empty label).
std::string shortcutLabel(const ShortcutBinding& binding, const char* modifier);
void setBindingLabel(int row);
// The label of the action's first row (what menus show).
const char* actionLabel(Action action);
// False only when the action has no row.
bool setShortcut(Action action, const ShortcutBinding& binding);
void resetShortcut(Action action);
void resetAllShortcuts();
bool anyShortcutChanged();
std::string shortcutLabelsOfAction(Action action);
// A label of keys as the user reads it: the keypad's keys named in the
// current language ("Ctrl+Keypad +, =" -> "Ctrl+Ziffernblock +, ="). The
// labels themselves stay English, as settings files write them.
std::string shownShortcutLabel(std::string_view label);
// Writes `out` only on success.
bool parseShortcut(const std::string& text, ShortcutBinding& out);
bool isRefusedShortcutKey(const ShortcutBinding& binding);
std::vector<Action> actionsSharingKeys(Action action);
// Action name -> binding text of every changed, bound action.
std::map<std::string, std::string> changedShortcuts();
void applyShortcutOverrides(const std::map<std::string, std::string>& overrides);
int firstRowOfAction(Action action);
// The first row whose current keys are the combination; -1 when none.
int rowHolding(Key key, bool ctrl, bool shift);

// What one frame's keyboard looks like to the dispatch.
struct KeyFrame {
    bool ctrl = false;
    bool shift = false;
    bool altOrSuper = false;
    std::function<bool(Key key)> pressedOnLayout;
};

// The action the first matching bound row runs this frame; empty when none.
std::optional<Action> actionForFrame(const KeyFrame& frame);
// The first key of the name table pressed this frame; None when none.
Key capturedKeyForFrame(const KeyFrame& frame);

// Whether `wanted` went down this frame, letters following the keyboard
// layout: `pressed` (physical key went down) and `layoutName` (the text the
// layout gives a physical key, may be empty).
bool isKeyPressedOnLayout(Key wanted, const std::function<bool(Key)>& pressed,
                          const std::function<std::string(Key)>& layoutName);

}  // namespace Shortcuts
