/*
 * Keeps the Batch Rules editor's fields and the user's saved rule list in step. editorRule turns
 * the editor's text buffers and choices into a BatchRule. saveEditorRule writes that rule over the
 * one at editIndex or appends it, stores the list, reports the result and resets the editor.
 * loadRule copies a saved rule back into the buffers and sets editIndex. deleteRule erases a rule,
 * moves editIndex so it still names the same rule, stores the list and offers an Undo that
 * reinserts a copy at the old index, while applyAllRules runs every enabled rule inside one undo
 * group.
 */
#include "tools/batch/batch_rules_panel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/state/list_save_reports.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "app/document/undo_commands.h"
#include "io/app_paths.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "platform/text.h"
#include "tools/batch/batch_rules.h"

namespace BatchRulesPanelLogic {
namespace {

// Clears the whole buffer, then copies at most 127 bytes, so the last byte always stays '\0' and a
// longer text is cut off; a 200-character name keeps its first 127.
void copyText(std::array<char, 128>& buffer, const std::string& text) {
    buffer.fill('\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
}

}  // namespace

void followDefaultName(BatchRulesPanel& panel, const std::string& translated) {
    if (translated == panel.defaultName) return;
    // Compares the buffer's C string with the last default, so only an untouched name is replaced.
    // With defaultName "New Rule" and a translated "Neue Regel", a buffer holding "New Rule"
    // becomes "Neue Regel", while a typed "Walls" stays.
    if (panel.defaultName == panel.nameText.data()) copyText(panel.nameText, translated);
    // Updated even when the buffer was typed over, so the next language switch compares against
    // the current translation.
    panel.defaultName = translated;
}

BatchRule editorRule(const BatchRulesPanel& panel) {
    BatchRule rule;
    rule.name = panel.nameText.data();
    rule.textureNameContains = panel.textureText.data();
    rule.materialNameContains = panel.materialText.data();
    rule.mapType = panel.mapType;
    rule.requireAlpha = panel.requireAlpha;
    rule.exportMode = panel.exportMode;
    // Negative typed sizes become 0, which the rule treats as no bound.
    rule.minDimension = std::max(panel.minSize, 0);
    rule.maxDimension = std::max(panel.maxSize, 0);
    // With min 64 and max 32, max becomes 64; a max of 0 stays 0, meaning unbounded, even when min
    // is 64.
    if (rule.maxDimension > 0 && rule.maxDimension < rule.minDimension) rule.maxDimension = rule.minDimension;
    rule.recipeId = panel.presetId;
    rule.paletteId = panel.paletteId;
    return rule;
}

void choosePreset(BatchRulesPanel& panel, const PresetStore& presets, std::optional<int> index) {
    // An empty optional or an out-of-range index clears presetId, which is the "None" choice.
    const bool valid = index && *index >= 0 && *index < int(presets.presets.size());
    panel.presetId = valid ? presets.presets[size_t(*index)].id : std::string();
}

void choosePalette(BatchRulesPanel& panel, const PaletteLibrary& library, int index) {
    const bool valid = index >= 0 && index < int(library.palettes.size());
    // -1 or any out-of-range index clears paletteId, which is the "No change" choice.
    panel.paletteId = valid ? library.palettes[size_t(index)].id : std::string();
}

int matchCount(const BatchRule& rule, Document& document) {
    int count = 0;
    // Null texture entries are skipped and never counted.
    for (auto& texture : document.textures)
        if (texture && BatchRules::matches(rule, document, *texture)) ++count;
    return count;
}

void resetEditor(BatchRulesPanel& panel, const std::string& translatedDefault) {
    // Every field goes back to its default, so editIndex returns to -1 and the filters empty,
    // before the name is set to the given default.
    panel = BatchRulesPanel{};
    panel.defaultName = translatedDefault;
    copyText(panel.nameText, translatedDefault);
}

void loadRule(BatchRulesPanel& panel, int index, const PresetStore& presets) {
    // An out-of-range index leaves the editor unchanged.
    if (index < 0 || index >= int(presets.rules.size())) return;
    const BatchRule& rule = presets.rules[size_t(index)];
    panel.editIndex = index;
    copyText(panel.nameText, rule.name);
    copyText(panel.textureText, rule.textureNameContains);
    copyText(panel.materialText, rule.materialNameContains);
    panel.mapType = rule.mapType;
    panel.minSize = rule.minDimension;
    panel.maxSize = rule.maxDimension;
    panel.requireAlpha = rule.requireAlpha;
    panel.exportMode = rule.exportMode;
    panel.presetId = rule.recipeId;
    panel.paletteId = rule.paletteId;
}

bool saveRulesAndReport(StatusLine& status, PresetStore& presets, const std::string& message) {
    // The file is written first, and its success or failure is then passed to ListSaveReports,
    // which posts the message.
    const bool saved = presets.saveBatchRules(AppPaths::batchRulesPath());
    return ListSaveReports::reportSave(status, presets.rulesStore, saved, message);
}

void saveEditorRule(BatchRulesPanel& panel, StatusLine& status, PresetStore& presets) {
    // An editIndex that is no longer inside the list makes the rule a new entry instead of an
    // overwrite.
    const BatchRule rule = editorRule(panel);
    if (panel.editIndex >= 0 && panel.editIndex < int(presets.rules.size()))
        presets.updateBatchRule(panel.editIndex, rule);
    else
        presets.addBatchRule(rule);
    saveRulesAndReport(status, presets, formatText("Saved rule %s", rule.name.c_str()));
    // The editor is reset whether or not the save succeeded; the rule stays in the in-memory list
    // either way.
    resetEditor(panel, tr("New Rule"));
}

void deleteRule(BatchRulesPanel& panel, StatusLine& status, PresetStore& presets, int index) {
    if (index < 0 || index >= int(presets.rules.size())) return;
    // Copied before the erase, so the messages and the Undo still have the rule after the vector
    // shifts.
    const BatchRule deleted = presets.rules[size_t(index)];
    presets.rules.erase(presets.rules.begin() + index);
    // Deleting rule 1 while rule 3 is being edited makes editIndex 2, so a later save still
    // overwrites the same rule. Deleting the edited rule itself turns the editor back into a new
    // rule.
    if (panel.editIndex == index)
        resetEditor(panel, tr("New Rule"));
    else if (panel.editIndex > index)
        --panel.editIndex;
    const bool saved = presets.saveBatchRules(AppPaths::batchRulesPath());
    // The merge kept another copy's change to it, and it comes back.
    if (ListSaveReports::reportKeptByAnotherCopy(
            status, presets.rulesStore, saved, deleted.id,
            formatText("Rule %s was not deleted: another copy of Quorvel changed it meanwhile.", deleted.name.c_str())))
        return;
    // The Undo closure holds these addresses, so the store and the status line must outlive
    // whatever keeps the Undo.
    PresetStore* store = &presets;
    StatusLine* line = &status;
    auto undo = [store, line, deleted, index] {
        store->insertBatchRule(index, deleted);
        saveRulesAndReport(*line, *store, formatText("Restored rule %s", deleted.name.c_str()));
    };
    ListSaveReports::reportDeletion(status, presets.rulesStore, saved,
                                    formatText("Deleted rule %s", deleted.name.c_str()), std::move(undo));
}

int applyAllRules(TextureEditRefs refs, DocumentSettingsRefs settings, PaletteLibrary& library, PresetStore& presets) {
    // This call and endUndoGroup bracket the loop, so the changes from every rule form one undo
    // step named "Rules".
    beginUndoGroup(refs.history, refs.document, settings, "Rules");
    int applied = 0;
    int skipped = 0;
    // Iterates over a copy, so the loop stays valid even if presets.rules changes while rules are
    // applied.
    for (const BatchRule& rule : std::vector<BatchRule>(presets.rules)) {
        if (!rule.enabled) continue;
        // A non-empty status counts the rule as skipped. Disabled rules count neither as skipped
        // nor as applied.
        if (!BatchRules::ruleStatus(rule, library, presets).empty()) {
            ++skipped;
            continue;
        }
        // Only rules for which applyBatchRule returns true are counted.
        if (BatchRules::applyBatchRule(rule, refs.document, refs.activePaletteIndex, library, presets, &refs.history))
            ++applied;
    }
    endUndoGroup(refs.history, refs.document, settings);
    // With 3 applied and 1 skipped, the status is the warning "Rules applied: 3. Skipped with a
    // missing preset or palette: 1."
    if (skipped == 0)
        setStatus(refs.status, formatText("Rules applied: %d.", applied), StatusKind::Info);
    else
        setStatus(refs.status,
                  formatText("Rules applied: %d. Skipped with a missing preset or palette: %d.", applied, skipped),
                  StatusKind::Warning);
    return applied;
}

}  // namespace BatchRulesPanelLogic
