// The Batch Rules window's editor state and the logic its drawing calls: the
// rule the editor describes, saving it into the user's rule list, loading a
// saved rule to change it, deleting one with Undo, and applying every saved
// rule as one undo step. User-interface thread only; tests call it without a
// window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/state/document_settings_refs.h"
#include "app/state/texture_edit_refs.h"
#include "palettes/batch_rule.h"

struct Document;
struct PaletteLibrary;
struct PresetStore;
struct StatusLine;
struct UndoHistory;

struct BatchRulesPanel {
    int editIndex = -1;  // the saved rule being changed; -1 while writing a new one
    std::array<char, 128> nameText{"New Rule"};
    std::string defaultName = "New Rule";  // the translated default last put into nameText
    std::array<char, 128> textureText{};
    std::array<char, 128> materialText{};
    std::optional<MapSlot> mapType;  // empty: any map
    int minSize = 0;  // as typed
    int maxSize = 0;
    bool requireAlpha = false;
    // By id, so that entries added or deleted before them in their lists
    // leave the choice alone, and a deleted one stays named as missing.
    std::string presetId;   // empty "None"
    std::string paletteId;  // empty "No change"
    BatchRuleExport exportMode = BatchRuleExport::Keep;
};

namespace BatchRulesPanelLogic {

// An untouched default name follows the language (`translated` is "New Rule"
// through tr); a typed one stays.
void followDefaultName(BatchRulesPanel& panel, const std::string& translated);

// The rule the editor describes: sizes below 1 are no bound, a maximum below
// the minimum is raised to it, the chosen preset's and palette's ids (also
// when they are gone, which the rule's status then says).
BatchRule editorRule(const BatchRulesPanel& panel);

// The Preset combo's choice: the preset at `index`, or none for "None".
void choosePreset(BatchRulesPanel& panel, const PresetStore& presets, std::optional<int> index);
// The Palette combo's choice: the palette at `index`, or -1 for "No change".
void choosePalette(BatchRulesPanel& panel, const PaletteLibrary& library, int index);

// How many textures of the document the rule picks.
int matchCount(const BatchRule& rule, Document& document);

void resetEditor(BatchRulesPanel& panel, const std::string& translatedDefault = "New Rule");
void loadRule(BatchRulesPanel& panel, int index, const PresetStore& presets);

// Writes the rule list; posts `message` as a success, or inside "%s for this
// session. Could not save it to user data." as a warning. True when saved.
bool saveRulesAndReport(StatusLine& status, PresetStore& presets, const std::string& message);

// "Save rule" / "Save changes": adds or overwrites, saves, reports, resets.
void saveEditorRule(BatchRulesPanel& panel, StatusLine& status, PresetStore& presets);

// Removes rule `index`, keeps the editor on its rule, saves and posts
// "Deleted rule %s" with an Undo that puts it back at its place. A failed
// save stays visible: the status is then the warning, still with Undo.
void deleteRule(BatchRulesPanel& panel, StatusLine& status, PresetStore& presets, int index);

// Every enabled saved rule in order as one undo step "Rules"; rules with a
// missing preset or palette are skipped. Posts the counts; returns the
// number of rules that changed a texture.
int applyAllRules(TextureEditRefs refs, DocumentSettingsRefs settings, PaletteLibrary& library, PresetStore& presets);

}  // namespace BatchRulesPanelLogic
