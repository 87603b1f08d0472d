#include "doc/undo_history.h"

#include <algorithm>

EditSnapshot makeEditSnapshot(const TextureEntry& texture) {
    return EditSnapshot{texture.settings, texture.paletteIndex, texture.paletteId, texture.recipeId};
}

bool samePaletteReference(const EditSnapshot& a, const EditSnapshot& b) {
    if (a.paletteId != b.paletteId) return false;
    return !a.paletteId.empty() || a.paletteIndex == b.paletteIndex;
}

bool editSnapshotsDiffer(const EditSnapshot& a, const EditSnapshot& b) {
    return !settingsEqual(a.settings, b.settings) || !samePaletteReference(a, b);
}

std::string undoLabelForChange(const std::vector<EditRecord>& records) {
    const auto any = [&](auto test) { return std::any_of(records.begin(), records.end(), test); };
    if (any([](const EditRecord& r) { return r.before.recipeId != r.after.recipeId; })) return "Recipe";
    if (any([](const EditRecord& r) { return !samePaletteReference(r.before, r.after); })) return "Palette";
    return "Settings";
}

void recordEdits(UndoHistory& history, std::vector<EditRecord>&& records) {
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const EditRecord& r) {
                                     return !editSnapshotsDiffer(r.before, r.after) &&
                                            r.before.recipeId == r.after.recipeId;
                                 }),
                  records.end());
    if (records.empty()) return;
    UndoEntry entry;
    entry.label = undoLabelForChange(records);
    entry.records = std::move(records);
    history.undo.push_back(std::move(entry));
    if (history.undo.size() > maxUndoSteps) history.undo.erase(history.undo.begin());
    history.redo.clear();
}
