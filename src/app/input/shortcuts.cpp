/*
 * Keeps the default rows, the table of bindable key names and the live bindings, which are built
 * from the defaults on first use. Every edit goes through setShortcut or resetRow, and both
 * refresh the row's label. Loading resets everything, applies each action's saved text and then
 * undoes changed bindings that clash; saving writes only changed, bound rows. Each frame, the
 * first bound row whose modifiers match exactly and whose key went down is the action to run.
 */
#include "app/input/shortcuts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "platform/text.h"

namespace Shortcuts {
namespace {

using enum Key;

// Order matters: an action's first row is the one setShortcut keeps bound and menus show, and
// earlier rows win in actionForFrame and rowHolding. Zoom in's "+" is Shift with Equal, because
// the name table only has "=" for that key.
constexpr ShortcutDefault defaults[rowCount] = {
    {Action::Open, "Open", "Ctrl+O", O, true, false},
    {Action::SaveProject, "Save Project", "Ctrl+S", S, true, false},
    {Action::SaveProjectAs, "Save Project As", "Ctrl+Shift+S", S, true, true},
    {Action::ExportPng, "Export PNG", "Ctrl+E", E, true, false},
    {Action::ExportAll, "Export All", "Ctrl+Shift+E", E, true, true},
    {Action::Undo, "Undo", "Ctrl+Z", Z, true, false},
    {Action::Redo, "Redo", "Ctrl+Y", Y, true, false},
    {Action::Redo, "Redo", "Ctrl+Shift+Z", Z, true, true},
    {Action::Reload, "Reload", "F5", F5, false, false},
    {Action::FullScreen, "Full Screen", "F11", F11, false, false},
    {Action::Quit, "Quit", "Ctrl+Q", Q, true, false},
    {Action::ShortcutsWindow, "Shortcuts", "F1", F1, false, false},
    {Action::SearchSettings, "Search settings", "Ctrl+F", F, true, false},
    {Action::Fit, "Fit", "0", Digit0, false, false},
    {Action::Zoom100, "Zoom 100%", "1", Digit1, false, false},
    {Action::Zoom200, "Zoom 200%", "2", Digit2, false, false},
    {Action::Zoom300, "Zoom 300%", "3", Digit3, false, false},
    {Action::Zoom400, "Zoom 400%", "4", Digit4, false, false},
    {Action::ZoomIn, "Zoom in", "+", Equal, false, true},
    {Action::ZoomIn, "Zoom in", "=", Equal, false, false},
    {Action::ZoomIn, "Zoom in", "Keypad +", KeypadAdd, false, false},
    {Action::ZoomOut, "Zoom out", "-", Minus, false, false},
    {Action::ZoomOut, "Zoom out", "Keypad -", KeypadSubtract, false, false},
    {Action::Compare, "Compare", "C", C, false, false},
    {Action::Grid, "Grid", "G", G, false, false},
    {Action::Tile, "Tile", "T", T, false, false},
    {Action::PixelSizeDown, "Pixel size down", "[", LeftBracket, false, false},
    {Action::PixelSizeUp, "Pixel size up", "]", RightBracket, false, false},
    {Action::PreviousPalette, "Previous palette", ",", Comma, false, false},
    {Action::NextPalette, "Next palette", ".", Period, false, false},
    {Action::PaletteToggle, "Palette on or off", "P", P, false, false},
    {Action::PasteImage, "Paste Image", "Ctrl+V", V, true, false},
    {Action::CopyImage, "Copy Image", "Ctrl+C", C, true, false},
    {Action::FrameModel, "Frame the model, over the 3D view", "F", F, false, false},
    {Action::AutoRotate, "Auto-rotate, over the 3D view", "R", R, false, false},
    {Action::FocusView, "Focus view", "V", V, false, false},
};

// Letters, digits, function keys, punctuation and editing keys, the keypad,
// then the keys a shortcut may not take alone (isRefusedShortcutKey).
constexpr ShortcutKeyName keyNames[] = {
    {A, "A"}, {B, "B"}, {C, "C"}, {D, "D"}, {E, "E"}, {F, "F"}, {G, "G"}, {H, "H"}, {I, "I"}, {J, "J"},
    {K, "K"}, {L, "L"}, {M, "M"}, {N, "N"}, {O, "O"}, {P, "P"}, {Q, "Q"}, {R, "R"}, {S, "S"}, {T, "T"},
    {U, "U"}, {V, "V"}, {W, "W"}, {X, "X"}, {Y, "Y"}, {Z, "Z"},
    {Digit0, "0"}, {Digit1, "1"}, {Digit2, "2"}, {Digit3, "3"}, {Digit4, "4"},
    {Digit5, "5"}, {Digit6, "6"}, {Digit7, "7"}, {Digit8, "8"}, {Digit9, "9"},
    {F1, "F1"}, {F2, "F2"}, {F3, "F3"}, {F4, "F4"}, {F5, "F5"}, {F6, "F6"},
    {F7, "F7"}, {F8, "F8"}, {F9, "F9"}, {F10, "F10"}, {F11, "F11"}, {F12, "F12"},
    {Minus, "-"}, {Equal, "="}, {LeftBracket, "["}, {RightBracket, "]"}, {Backslash, "\\"},
    {Semicolon, ";"}, {Apostrophe, "'"}, {GraveAccent, "`"}, {Comma, ","}, {Period, "."}, {Slash, "/"},
    {Insert, "Insert"}, {Delete, "Delete"}, {Home, "Home"}, {End, "End"},
    {PageUp, "Page Up"}, {PageDown, "Page Down"}, {Backspace, "Backspace"},
    {Keypad0, "Keypad 0"}, {Keypad1, "Keypad 1"}, {Keypad2, "Keypad 2"}, {Keypad3, "Keypad 3"},
    {Keypad4, "Keypad 4"}, {Keypad5, "Keypad 5"}, {Keypad6, "Keypad 6"}, {Keypad7, "Keypad 7"},
    {Keypad8, "Keypad 8"}, {Keypad9, "Keypad 9"},
    {KeypadAdd, "Keypad +"}, {KeypadSubtract, "Keypad -"}, {KeypadMultiply, "Keypad *"},
    {KeypadDivide, "Keypad /"}, {KeypadDecimal, "Keypad ."},
    {Tab, "Tab"}, {Enter, "Enter"}, {KeypadEnter, "Keypad Enter"}, {Space, "Space"},
    {Up, "Up"}, {Down, "Down"}, {Left, "Left"}, {Right, "Right"},
};
// A change to the name table must change this count.
static_assert(std::size(keyNames) == 89);

// A key outside the table, such as None or Escape, gets nullptr, which callers treat as having no
// label and as a refused key.
const char* keyName(Key key) {
    for (const ShortcutKeyName& k : keyNames)
        if (k.key == key) return k.name;
    return nullptr;
}

// Modifiers must match exactly, so Ctrl+C and C are different combinations.
bool sameKeys(const ShortcutBinding& b, Key key, bool ctrl, bool shift) {
    return b.key == key && b.ctrl == ctrl && b.shift == shift;
}

bool sameKeys(const ShortcutBinding& b, const ShortcutDefault& d) { return sameKeys(b, d.key, d.ctrl, d.shift); }

// A lambda fills the table on the first call. The zeroed array and a copy of at most 39 bytes keep
// each label terminated.
std::array<ShortcutBinding, rowCount>& table() {
    static std::array<ShortcutBinding, rowCount> bindings = [] {
        std::array<ShortcutBinding, rowCount> made{};
        for (int row = 0; row < rowCount; ++row) {
            made[row].key = defaults[row].key;
            made[row].ctrl = defaults[row].ctrl;
            made[row].shift = defaults[row].shift;
            std::strncpy(made[row].label, defaults[row].label, sizeof made[row].label - 1);
        }
        return made;
    }();
    return bindings;
}

// The keys are restored before relabelling, so the row gets its default label back.
void resetRow(int row) {
    ShortcutBinding& b = table()[row];
    b.key = defaults[row].key;
    b.ctrl = defaults[row].ctrl;
    b.shift = defaults[row].shift;
    b.changed = false;
    setBindingLabel(row);
}

bool startsWith(const std::string& text, size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

}  // namespace

std::span<const ShortcutDefault> defaultShortcuts() { return defaults; }
std::span<const ShortcutKeyName> shortcutKeyNames() { return keyNames; }
std::span<ShortcutBinding> shortcutBindings() { return table(); }

std::string shortcutLabel(const ShortcutBinding& binding, const char* modifier) {
    const char* name = keyName(binding.key);
    if (!name) return {};
    std::string label;
    if (binding.ctrl) label += modifier;
    if (binding.shift) label += "Shift+";
    return label + name;
}

// The label is the row's own default label when it holds its defaults, or else the label of any
// default row with the same keys, or else a built one. Shift with Equal matches the "+" row, so it
// reads "+" and not "Shift+=". An unbound row matches nothing and gets an empty label.
void setBindingLabel(int row) {
    ShortcutBinding& b = table()[row];
    std::string label;
    if (sameKeys(b, defaults[row])) {
        label = defaults[row].label;
    } else {
        for (const ShortcutDefault& d : defaults)
            if (sameKeys(b, d)) {
                label = d.label;
                break;
            }
        if (label.empty()) label = shortcutLabel(b, "Ctrl+");
    }
    // Clearing the buffer and copying at most 39 bytes keeps the label terminated. Longer labels
    // are cut.
    std::memset(b.label, 0, sizeof b.label);
    std::strncpy(b.label, label.c_str(), sizeof b.label - 1);
}

int firstRowOfAction(Action action) {
    for (int row = 0; row < rowCount; ++row)
        if (defaults[row].action == action) return row;
    return -1;
}

const char* actionLabel(Action action) {
    const int row = firstRowOfAction(action);
    return row < 0 ? "" : table()[row].label;
}

// equalsSingleDefault ends up holding only the last row's test, which matters only when there is
// one row. The first row gets the new keys and the others become unbound. Zoom in given Ctrl+I:
// row 18 takes it, rows 19 and 20 become None, and the action is marked changed. A one-row action
// given its own default is marked unchanged. Returns true without writing anything when the action
// has no row.
bool setShortcut(Action action, const ShortcutBinding& binding) {
    int rows = 0;
    bool equalsSingleDefault = false;
    for (int row = 0; row < rowCount; ++row)
        if (defaults[row].action == action) {
            ++rows;
            equalsSingleDefault = sameKeys(binding, defaults[row]);
        }
    if (rows == 0) return true;
    const bool changed = !(rows == 1 && equalsSingleDefault);
    bool first = true;
    for (int row = 0; row < rowCount; ++row) {
        if (defaults[row].action != action) continue;
        ShortcutBinding& b = table()[row];
        b.key = first ? binding.key : None;
        b.ctrl = first && binding.ctrl;
        b.shift = first && binding.shift;
        b.changed = changed;
        setBindingLabel(row);
        first = false;
    }
    return false;
}

void resetShortcut(Action action) {
    for (int row = 0; row < rowCount; ++row)
        if (defaults[row].action == action) resetRow(row);
}

void resetAllShortcuts() {
    for (int row = 0; row < rowCount; ++row) resetRow(row);
}

bool anyShortcutChanged() {
    for (const ShortcutBinding& b : table())
        if (b.changed) return true;
    return false;
}

// Unbound rows are skipped, so Zoom in at its defaults gives "+, =, Keypad +".
std::string shortcutLabelsOfAction(Action action) {
    std::string joined;
    for (int row = 0; row < rowCount; ++row) {
        if (defaults[row].action != action || table()[row].key == None) continue;
        if (!joined.empty()) joined += ", ";
        joined += table()[row].label;
    }
    return joined;
}

// Text before each "Keypad " is copied as it is. The key name after it, up to the next ", " or the
// end, is formatted through "Keypad %s". With "Ctrl+Keypad +, =" the prefix is found at 5 and the
// key runs from 12 to the comma at 13. The loop writes "Ctrl+" and the formatted "+", then ", ="
// is appended after it.
std::string shownShortcutLabel(std::string_view label) {
    static constexpr std::string_view keypad = "Keypad ";
    std::string shown;
    size_t at = 0;
    for (size_t found = label.find(keypad); found != std::string_view::npos; found = label.find(keypad, at)) {
        // The keypad's key names hold no ", ", which joins the labels of one action.
        const size_t keyStart = found + keypad.size();
        const size_t keyEnd = std::min(label.find(", ", keyStart), label.size());
        shown.append(label.substr(at, found - at));
        shown += formatText("Keypad %s", std::string(label.substr(keyStart, keyEnd - keyStart)).c_str());
        at = keyEnd;
    }
    shown.append(label.substr(at));
    return shown;
}

// Takes an optional "Ctrl+" or "Cmd+" (both mean Ctrl), then an optional "Shift+", then exactly
// one name from the table. "Ctrl+Shift+S" moves `at` to 5, then to 11, leaving "S". A shown label
// such as "+" does not parse.
bool parseShortcut(const std::string& text, ShortcutBinding& out) {
    size_t at = 0;
    bool ctrl = false, shift = false;
    if (startsWith(text, 0, "Ctrl+")) {
        ctrl = true;
        at = 5;
    } else if (startsWith(text, 0, "Cmd+")) {
        ctrl = true;
        at = 4;
    }
    if (startsWith(text, at, "Shift+") && text.size() - at >= 6) {
        shift = true;
        at += 6;
    }
    const std::string rest = text.substr(at);
    for (const ShortcutKeyName& k : keyNames)
        if (rest == k.name) {
            out.key = k.key;
            out.ctrl = ctrl;
            out.shift = shift;
            return true;
        }
    return false;
}

// Movement, confirm and space keys are refused with any modifiers, and Backslash only when pressed
// alone. Any key without a name falls to the default case and is refused.
bool isRefusedShortcutKey(const ShortcutBinding& binding) {
    switch (binding.key) {
        case Space: case Escape: case Enter: case Tab: case Right: case Left: case Down: case Up: case KeypadEnter:
            return true;
        case Backslash: return !binding.ctrl && !binding.shift;
        default: return keyName(binding.key) == nullptr;
    }
}

// Walks the actions breadth-first: for each default combination of a listed action, the action
// that now holds it joins the list. If Grid and Compare have swapped C and G, the result is
// {Compare, Grid}. The asked action always comes first.
std::vector<Action> actionsSharingKeys(Action action) {
    std::vector<Action> list{action};
    for (size_t walked = 0; walked < list.size(); ++walked) {
        const Action current = list[walked];
        for (const ShortcutDefault& d : defaults) {
            if (d.action != current) continue;
            const int holder = rowHolding(d.key, d.ctrl, d.shift);
            if (holder < 0) continue;
            const Action other = defaults[holder].action;
            if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
        }
    }
    return list;
}

int rowHolding(Key key, bool ctrl, bool shift) {
    if (key == None) return -1;
    for (int row = 0; row < rowCount; ++row)
        if (sameKeys(table()[row], key, ctrl, shift)) return row;
    return -1;
}

// The text comes from shortcutLabel, so parseShortcut can read it back, and it is keyed by the
// action's name.
std::map<std::string, std::string> changedShortcuts() {
    std::map<std::string, std::string> saved;
    for (int row = 0; row < rowCount; ++row) {
        const ShortcutBinding& b = table()[row];
        if (b.changed && b.key != None) saved[defaults[row].name] = shortcutLabel(b, "Ctrl+");
    }
    return saved;
}

// Unlisted, unreadable or refused entries keep their defaults. Only an action's first row looks up
// its name, so each entry is applied once.
void applyShortcutOverrides(const std::map<std::string, std::string>& overrides) {
    resetAllShortcuts();
    for (int row = 0; row < rowCount; ++row) {
        if (firstRowOfAction(defaults[row].action) != row) continue;
        const auto found = overrides.find(defaults[row].name);
        if (found == overrides.end()) continue;
        ShortcutBinding parsed;
        if (!parseShortcut(found->second, parsed) || isRefusedShortcutKey(parsed)) continue;
        setShortcut(defaults[row].action, parsed);
    }
    // Saved bindings that clash: the changed side gives way.
    for (bool again = true; again;) {
        again = false;
        for (int b = rowCount - 1; b >= 1 && !again; --b) {
            const ShortcutBinding& later = table()[b];
            if (later.key == None) continue;
            for (int k = 0; k < b; ++k) {
                const ShortcutBinding& earlier = table()[k];
                if (defaults[k].action == defaults[b].action || !sameKeys(earlier, later.key, later.ctrl, later.shift))
                    continue;
                if (later.changed) {
                    resetShortcut(defaults[b].action);
                    again = true;
                } else if (earlier.changed) {
                    resetShortcut(defaults[k].action);
                    again = true;
                }
                if (again) break;
            }
        }
    }
}

// While Alt or Super is held, no shortcut runs. Because modifiers must match exactly, Ctrl+C runs
// Copy Image and not Compare.
std::optional<Action> actionForFrame(const KeyFrame& frame) {
    if (frame.altOrSuper) return std::nullopt;
    for (int row = 0; row < rowCount; ++row) {
        const ShortcutBinding& b = table()[row];
        if (b.key == None || b.ctrl != frame.ctrl || b.shift != frame.shift) continue;
        if (frame.pressedOnLayout(b.key)) return defaults[row].action;
    }
    return std::nullopt;
}

Key capturedKeyForFrame(const KeyFrame& frame) {
    if (frame.altOrSuper) return None;
    for (const ShortcutKeyName& k : keyNames)
        if (frame.pressedOnLayout(k.key)) return k.key;
    return None;
}

// A letter follows the layout: if the layout gives a pressed physical letter key one alphabetic
// character, that letter's capital is the key produced. So if the physical Q key types "a",
// pressing it counts as A.
bool isKeyPressedOnLayout(Key wanted, const std::function<bool(Key)>& pressed,
                          const std::function<std::string(Key)>& layoutName) {
    const auto isLetter = [](Key key) { return key >= A && key <= Z; };
    if (!isLetter(wanted)) return pressed(wanted);
    for (const ShortcutKeyName& k : keyNames) {
        const Key physical = k.key;
        if (!isLetter(physical) || !pressed(physical)) continue;
        const std::string typed = layoutName ? layoutName(physical) : std::string();
        const bool letter = typed.size() == 1 && std::isalpha(static_cast<unsigned char>(typed[0]));
        // A letter key's code is its capital's.
        const Key produced = letter ? Key(std::toupper(static_cast<unsigned char>(typed[0]))) : physical;
        if (produced == wanted) return true;
    }
    return false;
}

}  // namespace Shortcuts
