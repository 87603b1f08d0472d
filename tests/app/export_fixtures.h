// Documents for the export action tests: textures with a source and a
// processed result, and dialogs that answer with a fixed path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/export/atlas_export_action.h"
#include "app/export/normal_map_action.h"
#include "app/export/sheet_export_actions.h"
#include "app/export/texture_export_actions.h"
#include "app/state/app_state.h"
#include "support/test_images.h"

namespace ExportFixtures {

inline SharedImage shared(TestImage image) {
    SharedImage out;
    Image taken = image.release();
    adoptImage(out, taken);
    return out;
}

// A processed texture: source `side` square, result the same size, cells
// side / 4 when `withCells`.
inline TextureEntry& addTexture(AppState& state, const std::string& name, int side, Color color,
                                bool withCells = false) {
    auto entry = std::make_unique<TextureEntry>();
    entry->name = name;
    entry->source = shared(TestImages::solid(side, side, color));
    entry->processed.image = shared(TestImages::solid(side, side, color));
    if (withCells) entry->processed.cells = shared(TestImages::solid(side / 4, side / 4, color));
    entry->needsProcessing = false;
    state.document.textures.push_back(std::move(entry));
    if (state.document.activeTexture < 0) state.document.activeTexture = 0;
    return *state.document.textures.back();
}

// Dialog answers; records the titles and default names asked with.
struct Dialogs {
    std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();

    void answerSave(AppState& state, std::string path) const {
        state.services.exportSaveDialog = [asked = asked, path](const std::string& title, const std::string& name,
                                                       const std::string& pattern, const std::string&) {
            asked->push_back(title + "|" + name + "|" + pattern);
            return path;
        };
    }
    void answerFolder(AppState& state, std::string folder) const {
        state.services.exportFolderDialog = [asked = asked, folder](const std::string& title) {
            asked->push_back(title);
            return folder;
        };
    }
};

// The export actions on the records of one state, as the menus call them.
inline bool exportTextureAction(AppState& state, int scale) {
    return ExportActions::exportTextureAction(exportRefs(state), state.afterProcessingActions, scale);
}
inline bool exportAllTexturesAction(AppState& state, int scale) {
    return ExportActions::exportAllTexturesAction(exportRefs(state), state.afterProcessingActions, state.prompts,
                                                  scale);
}
inline bool exportCompareSheetAction(AppState& state, int scale) {
    return ExportActions::exportCompareSheetAction(exportRefs(state), scale);
}
inline bool exportReviewSheetAction(AppState& state, int scale) {
    return ExportActions::exportReviewSheetAction(exportRefs(state), scale);
}
inline void exportNormalMapAction(AppState& state) { ExportActions::exportNormalMapAction(exportRefs(state)); }
inline bool exportSpriteAtlasDialog(AppState& state) {
    return ExportActions::exportSpriteAtlasDialog(exportRefs(state), state.afterProcessingActions);
}

}  // namespace ExportFixtures
