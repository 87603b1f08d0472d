/*
 * Applies a read project to the document that its asset load produced. Images assigned to material
 * maps are added first, so matching can find them. Each record is then matched to a texture by
 * findTextureForRecord's three passes, and applyTextureRecord gives it its settings, mask and
 * saved edits, in the saved order around the mask. Records without a texture are kept as JSON
 * elements for the next save. loadProjectAsset wraps all of this in the asynchronous open and
 * marks the document clean afterwards.
 */
#include "app/project/project_apply.h"

#include <algorithm>
#include <optional>

#include "anim/sprite_sheet.h"
#include "app/state/app_state.h"
#include "app/document/asset_prepare.h"
#include "app/document/image_edits.h"
#include "app/document/palette_references.h"
#include "app/project/project_capture.h"
#include "app/document/replace_image.h"
#include "core/source_edit.h"
#include "doc/texture_image_edits.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "platform/text.h"
#include "persist/project_file.h"
#include "platform/trace_log.h"

using ProjectSerializer::ProjectData;
using ProjectSerializer::ProjectTextureRecord;

namespace {

void warn(AppState& state, const std::string& text) { setStatus(state.status, text, StatusKind::Warning); }

// Where replaying one record's edits has got to; shared by the two replays
// around the mask so an edit that did not fit stops both.
struct EditReplay {
    // Whether this texture replays at all; it is set only when the texture has no edits yet.
    bool on = false;
    // Index of the next edit to apply, shared by both calls so the second picks up where the first
    // stopped.
    size_t next = 0;
};

// Applies edits up to `limit`. For 5 edits and maskEditBase 2, the first call applies 0 and 1 and
// the second applies 2 to 4.
void replaySavedEdits(AppState& state, TextureEntry& texture, const ProjectTextureRecord& record, EditReplay& replay,
                      size_t limit) {
    while (replay.on && replay.next < limit && replay.next < record.edits.size()) {
        if (!applyTransformToTexture(texture, record.edits[replay.next])) {
            warn(state, formatText("A saved image edit does not fit %s. It and any after it were left out.",
                                   texture.name.c_str()));
            // Jumping to the end and then incrementing leaves next above every limit. If edit 1
            // fails, next becomes 6 and the second call applies nothing.
            replay.next = record.edits.size();
        }
        ++replay.next;
    }
}

// Each hook may be empty. A wanted bake that cannot run or fails leaves colorsBaked false, and an
// unwanted bake still held is restored.
void settleColorBake(AppState& state, bool baked) {
    state.document.colorsBaked = baked;
    const ModelHooks& hooks = state.services.modelHooks;
    const bool held = hooks.bakeHeld && hooks.bakeHeld();
    if (baked && !held) {
        if (!hooks.bake || !hooks.bake()) state.document.colorsBaked = false;
    } else if (!baked && held && hooks.restore) {
        hooks.restore();
    }
}

// Each assigned image goes to its material map: the texture that feeds the
// map takes it, or a texture is added for a map the asset leaves empty. The
// records whose image found no place, each already warned about.
std::vector<const ProjectTextureRecord*> assignImages(AppState& state, const ProjectData& project) {
    // These pointers into project.textures let applyLoadedProject avoid naming a record twice.
    std::vector<const ProjectTextureRecord*> warned;
    for (const ProjectTextureRecord& record : project.textures) {
        if (record.assignedPath.empty()) continue;
        SharedImage image;
        // A load that fails gives -1 without trying to add a texture.
        const int32_t index =
            loadSharedImage(image, record.assignedPath)
                ? ReplaceImage::addMaterialMapTexture(state.document, state.services, record.materialIndex,
                                                      record.mapType, image, record.assignedPath)
                : -1;
        if (index < 0) {
            warn(state, formatText("Image not found: %s", record.assignedPath.c_str()));
            warned.push_back(&record);
            continue;
        }
        TextureEntry& texture = *state.document.textures[size_t(index)];
        // The texture comes in with its own image, so it starts with no edits and the record's
        // edits replay onto it.
        texture.sourceEdits.clear();
        texture.maskEditBase = 0;
    }
    return warned;
}

void applyMask(AppState& state, TextureEntry& texture, const std::string& path) {
    texture.maskPath = path;
    // The generation is bumped even for an empty or failed path, so anything keyed on it sees the
    // change.
    ++texture.maskGeneration;
    if (path.empty()) {
        resetSharedImage(texture.mask);
        return;
    }
    if (loadMaskImage(texture, path, texture.mask)) return;
    resetSharedImage(texture.mask);
    TraceLog::warning("Project mask is missing, invalid, or could not be resized: %s", path.c_str());
    warn(state, formatText("Mask not found: %s", path.c_str()));
}

void recutSheet(AppState& state, TextureEntry& texture, const ProjectTextureRecord& record, const FrameRecipe& recipe) {
    // A copy of the sheet is taken before setTextureImage replaces the source it came from.
    const SharedImage sheet = texture.source;
    AnimationLoadResult cut = sliceSpriteSheet(sheet.image, recipe, nullptr);
    if (!cut.source) {
        warn(state, formatText("Showing the whole sheet. %s", cut.error.c_str()));
        return;
    }
    setTextureImage(state.document, state.services, 0, framesAsSharedImages(*cut.source), sheet);
    // The record's pixel size is set again after the frames are set.
    texture.edit.settings.pixelSize = record.edit.settings.pixelSize;
}

void applyTextureRecord(AppState& state, const ProjectData& project, const ProjectTextureRecord& record,
                        TextureEntry& texture) {
    // A sprite sheet's first texture that gets saved edits: the edits were made on the whole
    // sheet, so it is shown whole while they replay and cut into frames again at the end.
    const bool sheetCase = project.frames.kind == FrameRecipeKind::SpriteSheet && !state.document.textures.empty() &&
                           state.document.textures.front().get() == &texture && texture.sourceEdits.empty() &&
                           !record.edits.empty();
    if (sheetCase && texture.frames && texture.loadedImage.image.data)
        setTextureImage(state.document, state.services, 0, nullptr, texture.loadedImage);
    texture.settingsSlots[0] = record.slotA;
    texture.settingsSlots[1] = record.slotB;
    // Both comparisons read the texture before anything is changed, so they describe the
    // difference to the record.
    const bool settingsOrPalette = !settingsEqual(texture.edit.settings, record.edit.settings) ||
                                   texture.edit.paletteIndex != record.edit.paletteIndex ||
                                   texture.edit.paletteId != record.edit.paletteId;
    const bool maskSame = texture.maskPath == record.maskPath;
    const bool otherDiffer =
        texture.edit.recipeId != record.edit.recipeId || texture.exportEnabled != record.exportEnabled || !maskSame;
    if (record.processAsColor != texture.processAsColor) {
        texture.processAsColor = record.processAsColor;
        TextureRecords::queueProcessing(texture);
    }
    if (record.editsUnreadable)
        warn(state, formatText("Could not read the saved image edits of %s.", texture.name.c_str()));
    // Replay only onto a texture without edits, so applying the same project twice does not double
    // them.
    EditReplay replay{texture.sourceEdits.empty() && !record.edits.empty(), 0};
    // A negative maskEditBase is clamped to 0, so every edit then waits until after the mask.
    replaySavedEdits(state, texture, record, replay, size_t(std::max(0, record.maskEditBase)));
    texture.maskEditBase = record.maskEditBase;
    // The edit settings, export flag and mask are assigned only when something differs, and
    // processing is queued only when settings, palette or mask changed.
    if (settingsOrPalette || otherDiffer) {
        texture.edit = record.edit;
        texture.exportEnabled = record.exportEnabled;
        if (!maskSame) applyMask(state, texture, record.maskPath);
        if (settingsOrPalette || !maskSame) TextureRecords::queueProcessing(texture);
    }
    replaySavedEdits(state, texture, record, replay, record.edits.size());
    // Runs after every edit is replayed, so the frames come from the edited sheet.
    if (sheetCase) recutSheet(state, texture, record, project.frames);
}

// The project document's texture element written for `record`, matched by
// key as the save's merge would; the record as written now when none.
nlohmann::json elementOf(const ProjectData& project, const ProjectTextureRecord& record) {
    // An element without "key" never matches, even when the record's key is empty.
    if (project.document) {
        const auto textures = project.document->find("textures");
        if (textures != project.document->end() && textures->is_array())
            for (const nlohmann::json& element : *textures)
                if (element.is_object() && element.value("key", std::string()) == record.key &&
                    element.contains("key"))
                    return element;
    }
    // No project document, or no matching element, gives the record serialized on its own.
    ProjectData alone;
    alone.textures.push_back(record);
    return ProjectSerializer::toJson(alone, {})["textures"][0];
}

}  // namespace

// Three passes in priority order, each taking the first texture in document order. The
// material-and-map pass skips textures with a negative material index.
TextureEntry* findTextureForRecord(Document& document, const ProjectTextureRecord& record) {
    for (auto& texture : document.textures)
        if (texture && ProjectSerializer::textureKey(*texture) == record.key) return texture.get();
    for (auto& texture : document.textures)
        if (texture && texture->materialIndex >= 0 && texture->materialIndex == record.materialIndex &&
            texture->mapType == record.mapType)
            return texture.get();
    for (auto& texture : document.textures)
        if (texture && texture->name == record.name) return texture.get();
    return nullptr;
}

std::vector<TextureEntry*> matchRecordsToTextures(Document& document, const ProjectData& project) {
    std::vector<TextureEntry*> matched;
    for (const ProjectTextureRecord& record : project.textures) matched.push_back(findTextureForRecord(document, record));
    // Its key and name hold the image's file name, so a project of one image
    // whose file was located under another name matches nothing by them; the
    // one image that opened is still the one the record was saved for.
    const bool oneImageEach = matched.size() == 1 && document.textures.size() == 1 && document.textures.front() &&
                              project.textures.front().materialIndex < 0 &&
                              document.textures.front()->materialIndex < 0;
    if (oneImageEach && !matched.front()) matched.front() = document.textures.front().get();
    return matched;
}

bool applyLoadedProject(AppState& state, const ProjectData& project, const PaletteLibrary& library) {
    settleColorBake(state, project.colorsBaked);
    const std::vector<const ProjectTextureRecord*> warned = assignImages(state, project);
    state.exportOptions = project.exportOptions;
    state.liveReimport = project.liveReimport;
    state.retroPreview = project.retroPreview;

    // Reset before matching, so records kept from an earlier load do not pile up.
    state.projectFile.keptTextureRecords = nlohmann::json::array();
    const std::vector<TextureEntry*> matched = matchRecordsToTextures(state.document, project);
    std::string unmatchedNames;
    for (size_t i = 0; i < matched.size(); ++i) {
        const ProjectTextureRecord& record = project.textures[i];
        if (!matched[i]) {
            state.projectFile.keptTextureRecords.push_back(elementOf(project, record));
            // Records that assignImages already warned about are not named again in the no-match
            // warning.
            if (std::find(warned.begin(), warned.end(), &record) == warned.end())
                unmatchedNames += (unmatchedNames.empty() ? "" : ", ") + record.name;
            continue;
        }
        applyTextureRecord(state, project, record, *matched[i]);
    }
    uploadChangedImages(state.document, state.services);
    // Said last, so no later warning hides that settings were not applied.
    if (!unmatchedNames.empty())
        warn(state, formatText("No texture matches the saved settings of %s. They stay in the project file.",
                               unmatchedNames.c_str()));

    // The saved selection is found by key; otherwise the first texture is selected, and nothing
    // changes when there are no textures.
    int selected = -1;
    if (!project.selectedTextureKey.empty())
        for (size_t i = 0; i < state.document.textures.size() && selected < 0; ++i)
            if (state.document.textures[i] &&
                ProjectSerializer::textureKey(*state.document.textures[i]) == project.selectedTextureKey)
                selected = int(i);
    if (selected < 0 && !state.document.textures.empty()) selected = 0;
    if (selected >= 0) {
        state.document.activeTexture = selected;
        // The active palette follows the selected texture before palette references are repaired
        // against the library.
        state.activePaletteIndex = state.document.textures[size_t(selected)]->edit.paletteIndex;
    }
    if (TextureEntry* active = activeTextureEntry(state.document))
        state.document.activeMaterialIndex = active->materialIndex;
    repairPaletteReferences(state.document, state.activePaletteIndex, library);
    return true;
}

nlohmann::json takeReturningRecords(Document& document, const std::vector<std::string>& earlierKeys,
                                    const nlohmann::json& kept, const std::string& projectPath,
                                    ProjectData& captured) {
    nlohmann::json stillKept = nlohmann::json::array();
    if (!kept.is_array()) return stillKept;
    for (const nlohmann::json& element : kept) {
        std::optional<ProjectTextureRecord> record;
        if (element.is_object()) {
            try {
                // A record that does not parse stays kept as its element.
                record = ProjectSerializer::textureRecordFromJson(element, projectPath);
            } catch (const std::exception&) {
                // Kept as it was; the file it came from read it once.
            }
        }
        const TextureEntry* texture = record ? findTextureForRecord(document, *record) : nullptr;
        if (!texture) {
            stillKept.push_back(element);
            continue;
        }
        const std::string key = ProjectSerializer::textureKey(*texture);
        // A texture whose key was not there before is one the reload brought back, so the record
        // applies now. A record whose key was there all along is dropped. A record that reached a
        // differently keyed texture by material or by name stays kept.
        const bool cameBack = std::find(earlierKeys.begin(), earlierKeys.end(), key) == earlierKeys.end();
        if (cameBack) captured.textures.push_back(std::move(*record));
        else if (key != record->key) stillKept.push_back(element);
    }
    return stillKept;
}

void loadProjectAsset(OpenContext& context, const std::string& projectPath, const ProjectData& record,
                      bool addToRecent, ProjectLoadContinuation continuation) {
    // The record and recipe are copied into shared pointers so the callback owns them after this
    // call returns; a recipe is passed only when the project has frames.
    auto project = std::make_shared<const ProjectData>(record);
    std::shared_ptr<const FrameRecipe> recipe;
    if (record.frames.kind != FrameRecipeKind::None) recipe = std::make_shared<const FrameRecipe>(record.frames);
    OpenContext captured = context;
    auto finish = [captured, projectPath, project, addToRecent, continuation](bool ok, const std::string& error) {
        if (!ok) {
            if (continuation) continuation(false, error);
            return;
        }
        AppState& state = captured.state;
        applyLoadedProject(state, *project, captured.paletteLibrary);
        if (project->texturesUnreadable)
            warn(state, formatText("The texture settings saved in %s could not be read, so the textures use the defaults.",
                                   displayName(projectPath).c_str()));
        state.document.projectPath = projectPath;
        state.projectFile.document =
            project->document ? std::make_shared<nlohmann::json>(*project->document) : nullptr;
        state.document.dirty = false;
        // The signature is taken after applying, so the applied state is what counts as clean.
        state.document.cleanSignature = ProjectSerializer::changeSignature(state.document, documentSettingsRefs(state));
        if (addToRecent) {
            rememberRecentFile(captured.recentFiles, projectPath, AppPaths::recentFilesPath());
        }
        if (continuation) continuation(true, {});
    };
    openWithCallback(context, record.assetPath, false, std::move(finish), std::move(recipe));
}
