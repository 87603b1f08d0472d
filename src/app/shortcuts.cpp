/*
 * Keeps the shortcut table: a fixed list of default rows, several rows per action where an action
 * has more than one combination, and one mutable binding per row built from the defaults on first
 * use. Rebinding, resetting, labelling and saving all work row by row. Each row takes its action
 * and name from the defaults and its key, modifiers, changed flag and label from the binding.
 * Saved overrides come back as text through parseShortcut and applyShortcutOverrides, which then
 * undoes changes that clash. Each frame, actionForFrame and capturedKeyForFrame read the bindings
 * and the key-name table, matching letters by what the keyboard layout types.
 */
#include "app/shortcuts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace Shortcuts {
namespace {

// Rows of one action must stay together in the table, because first-row lookups and setShortcut
// rely on it. Their order also sets match priority in actionForFrame.
constexpr ShortcutDefault defaults[rowCount] = {
    {0, "Open", "Ctrl+O", 79, true, false},
    {1, "Save Project", "Ctrl+S", 83, true, false},
    {2, "Save Project As", "Ctrl+Shift+S", 83, true, true},
    {3, "Export PNG", "Ctrl+E", 69, true, false},
    {4, "Export All", "Ctrl+Shift+E", 69, true, true},
    {5, "Undo", "Ctrl+Z", 90, true, false},
    {6, "Redo", "Ctrl+Y", 89, true, false},
    {6, "Redo", "Ctrl+Shift+Z", 90, true, true},
    {7, "Reload", "F5", 294, false, false},
    {8, "Full Screen", "F11", 300, false, false},
    {9, "Quit", "Ctrl+Q", 81, true, false},
    {10, "Shortcuts", "F1", 290, false, false},
    {11, "Search settings", "Ctrl+F", 70, true, false},
    {12, "Fit", "0", 48, false, false},
    {13, "Zoom 100%", "1", 49, false, false},
    {14, "Zoom 200%", "2", 50, false, false},
    {15, "Zoom 300%", "3", 51, false, false},
    {16, "Zoom 400%", "4", 52, false, false},
    {17, "Zoom in", "+", 61, false, true},
    {17, "Zoom in", "=", 61, false, false},
    {17, "Zoom in", "Keypad +", 334, false, false},
    {18, "Zoom out", "-", 45, false, false},
    {18, "Zoom out", "Keypad -", 333, false, false},
    {19, "Compare", "C", 67, false, false},
    {20, "Grid", "G", 71, false, false},
    {21, "Tile", "T", 84, false, false},
    {22, "Pixel size down", "[", 91, false, false},
    {23, "Pixel size up", "]", 93, false, false},
    {24, "Previous palette", ",", 44, false, false},
    {25, "Next palette", ".", 46, false, false},
    {26, "Palette on or off", "P", 80, false, false},
    {27, "Paste Image", "Ctrl+V", 86, true, false},
    {28, "Copy Image", "Ctrl+C", 67, true, false},
    {29, "Frame the model, over the 3D view", "F", 70, false, false},
    {30, "Auto-rotate, over the 3D view", "R", 82, false, false},
    {31, "Focus view", "V", 86, false, false},
};

// 89 is exactly 26 letters + 10 digits + 12 function keys + 18 in rest + 10 keypad digits + 13 in
// tail. Adding a name means raising the size here and in keyNames.
constexpr std::array<ShortcutKeyName, 89> makeKeyNames() {
    std::array<ShortcutKeyName, 89> names{};
    constexpr const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                       "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    constexpr const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    constexpr const char* functions[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    constexpr const char* keypad[] = {"Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4",
                                      "Keypad 5", "Keypad 6", "Keypad 7", "Keypad 8", "Keypad 9"};
    constexpr ShortcutKeyName rest[] = {
        {45, "-"}, {61, "="}, {91, "["}, {93, "]"}, {92, "\\"}, {59, ";"}, {39, "'"}, {96, "`"}, {44, ","},
        {46, "."}, {47, "/"}, {260, "Insert"}, {261, "Delete"}, {268, "Home"}, {269, "End"},
        {266, "Page Up"}, {267, "Page Down"}, {259, "Backspace"}};
    constexpr ShortcutKeyName tail[] = {
        {334, "Keypad +"}, {333, "Keypad -"}, {332, "Keypad *"}, {331, "Keypad /"}, {330, "Keypad ."},
        {258, "Tab"}, {257, "Enter"}, {335, "Keypad Enter"}, {32, "Space"},
        {265, "Up"}, {264, "Down"}, {263, "Left"}, {262, "Right"}};
    size_t n = 0;
    // Letter codes run 65+i, which is 'A'+i, as isKeyPressedOnLayout assumes.
    for (int i = 0; i < 26; ++i) names[n++] = {65 + i, letters[i]};
    for (int i = 0; i < 10; ++i) names[n++] = {48 + i, digits[i]};
    for (int i = 0; i < 12; ++i) names[n++] = {290 + i, functions[i]};
    for (const ShortcutKeyName& k : rest) names[n++] = k;
    for (int i = 0; i < 10; ++i) names[n++] = {320 + i, keypad[i]};
    for (const ShortcutKeyName& k : tail) names[n++] = k;
    return names;
}

constexpr std::array<ShortcutKeyName, 89> keyNames = makeKeyNames();

// Returns the first name for the code, or nullptr for a code with no name, which callers treat as
// unusable.
const char* keyName(int key) {
    for (const ShortcutKeyName& k : keyNames)
        if (k.key == key) return k.name;
    return nullptr;
}

bool sameKeys(const ShortcutBinding& b, int key, bool ctrl, bool shift) {
    return b.key == key && b.ctrl == ctrl && b.shift == shift;
}

bool sameKeys(const ShortcutBinding& b, const ShortcutDefault& d) { return sameKeys(b, d.key, d.ctrl, d.shift); }

// The bindings are a function-local static built from the defaults on the first call. Their labels
// are copied with one byte spare, so a long label is cut but always terminated.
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

void resetRow(int row) {
    ShortcutBinding& b = table()[row];
    b.key = defaults[row].key;
    b.ctrl = defaults[row].ctrl;
    b.shift = defaults[row].shift;
    // Reset rows no longer count as changed, so they drop out of changedShortcuts.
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

void setBindingLabel(int row) {
    ShortcutBinding& b = table()[row];
    std::string label;
    // A binding that matches any default's keys reuses that default's label. For example, the row
    // 17 combination, key 61 with Shift, shows as "+" and not the built "Shift+=". Only unknown
    // combinations get a built label.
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
    std::memset(b.label, 0, sizeof b.label);
    std::strncpy(b.label, label.c_str(), sizeof b.label - 1);
}

// Returns -1 when no row has the action; since rows of an action are adjacent, the first row also
// leads its group.
int firstRowOfAction(int action) {
    for (int row = 0; row < rowCount; ++row)
        if (defaults[row].action == action) return row;
    return -1;
}

const char* actionLabel(int action) {
    const int row = firstRowOfAction(action);
    return row < 0 ? "" : table()[row].label;
}

// The new binding goes only into the action's first row; its other rows are cleared to key 0. It
// counts as unchanged only when the action has one row and the binding equals that row's default.
// Example: Redo has two rows, so setting Ctrl+Y marks it changed and removes Ctrl+Shift+Z. The
// function returns true only for an action with no rows, having set nothing.
bool setShortcut(int action, const ShortcutBinding& binding) {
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
        b.key = first ? binding.key : 0;
        b.ctrl = first && binding.ctrl;
        b.shift = first && binding.shift;
        b.changed = changed;
        setBindingLabel(row);
        first = false;
    }
    return false;
}

void resetShortcut(int action) {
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

// Rows cleared to key 0 are skipped. For example, the Zoom in defaults give "+, =, Keypad +".
std::string shortcutLabelsOfAction(int action) {
    std::string joined;
    for (int row = 0; row < rowCount; ++row) {
        if (defaults[row].action != action || table()[row].key == 0) continue;
        if (!joined.empty()) joined += ", ";
        joined += table()[row].label;
    }
    return joined;
}

// Ctrl+ or Cmd+ must come before Shift+, and the rest must be a key name exactly. "Ctrl+Shift+S"
// gives ctrl, shift and "S". "Shift+Ctrl+S" fails because "Ctrl+S" is not a name.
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

// A fixed set of codes is always refused. Code 92 is refused only without Ctrl or Shift. Any other
// code is accepted only if it has a name.
bool isRefusedShortcutKey(const ShortcutBinding& binding) {
    switch (binding.key) {
        case 32: case 256: case 257: case 258: case 262: case 263: case 264: case 265: case 335: return true;
        case 92: return !binding.ctrl && !binding.shift;
        default: return keyName(binding.key) == nullptr;
    }
}

// This is a breadth-first closure that walks each listed action's default combinations. Whatever
// row now holds one of them adds its action to the list. Example: if Open was rebound to Ctrl+S,
// asking for Save Project yields {Save Project, Open}, and the walk then follows Open's default
// Ctrl+O.
std::vector<int> actionsSharingKeys(int action) {
    std::vector<int> list{action};
    for (size_t walked = 0; walked < list.size(); ++walked) {
        const int current = list[walked];
        for (const ShortcutDefault& d : defaults) {
            if (d.action != current) continue;
            const int holder = rowHolding(d.key, d.ctrl, d.shift);
            if (holder < 0) continue;
            const int other = defaults[holder].action;
            if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
        }
    }
    return list;
}

// Key 0 marks a cleared row, so it never counts as held. Otherwise the first row in table order
// wins.
int rowHolding(int key, bool ctrl, bool shift) {
    if (key == 0) return -1;
    for (int row = 0; row < rowCount; ++row)
        if (sameKeys(table()[row], key, ctrl, shift)) return row;
    return -1;
}

// Entries are keyed by the action's default name and written in the "Ctrl+" form that
// parseShortcut reads back. Since setShortcut leaves only the first row set, each changed action
// gives one entry.
std::map<std::string, std::string> changedShortcuts() {
    std::map<std::string, std::string> saved;
    for (int row = 0; row < rowCount; ++row) {
        const ShortcutBinding& b = table()[row];
        if (b.changed && b.key != 0) saved[defaults[row].name] = shortcutLabel(b, "Ctrl+");
    }
    return saved;
}

void applyShortcutOverrides(const std::map<std::string, std::string>& overrides) {
    // Starting from the defaults makes actions missing from the map, or with text that does not
    // parse or is refused, end up at their defaults.
    resetAllShortcuts();
    for (int row = 0; row < rowCount; ++row) {
        // Rows of one action share a name, so only the first row of each action is looked up.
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
        // Later rows are compared with every earlier row of another action. Each reset restarts
        // the scan, and each reset clears at least one changed action, so the loop ends. Example:
        // a saved Open=Ctrl+S meets Save Project's default Ctrl+S; Open is the changed side and
        // goes back to Ctrl+O. Two unchanged rows with the same keys are left alone.
        for (int b = rowCount - 1; b >= 1 && !again; --b) {
            const ShortcutBinding& later = table()[b];
            if (later.key == 0) continue;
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

// Modifiers must match exactly, and the first matching row wins. So Ctrl+Shift+Z skips Undo's
// Ctrl+Z row and finds Redo.
int actionForFrame(const KeyFrame& frame) {
    if (frame.altOrSuper) return -1;
    for (int row = 0; row < rowCount; ++row) {
        const ShortcutBinding& b = table()[row];
        if (b.key == 0 || b.ctrl != frame.ctrl || b.shift != frame.shift) continue;
        if (frame.pressedOnLayout(b.key)) return defaults[row].action;
    }
    return -1;
}

// Modifiers are ignored here, and the first pressed key in name-table order is taken, so letters
// come before digits and the rest. It returns 0 when nothing named is pressed.
int capturedKeyForFrame(const KeyFrame& frame) {
    if (frame.altOrSuper) return 0;
    for (const ShortcutKeyName& k : keyNames)
        if (frame.pressedOnLayout(k.key)) return k.key;
    return 0;
}

bool isKeyPressedOnLayout(int wanted, const std::function<bool(int)>& pressed,
                          const std::function<std::string(int)>& layoutName) {
    // Only letters follow the layout; other keys match by physical code.
    if (wanted < 'A' || wanted > 'Z') return pressed(wanted);
    for (int physical = 'A'; physical <= 'Z'; ++physical) {
        if (!pressed(physical)) continue;
        const std::string typed = layoutName ? layoutName(physical) : std::string();
        // A layout text that is not one letter, including empty, falls back to the physical code.
        // So a key whose code is 'Z' but whose layout types "y" counts as Y, not Z.
        const bool letter = typed.size() == 1 && std::isalpha(static_cast<unsigned char>(typed[0]));
        const int produced = letter ? std::toupper(static_cast<unsigned char>(typed[0])) : physical;
        if (produced == wanted) return true;
    }
    return false;
}

}  // namespace Shortcuts
