// One project as records: the asset it belongs to, the document's export and
// preview choices, and one record per texture. The project file (a ".quorvel"
// JSON document, project_file.h) mirrors these fields; a default-constructed
// record holds the defaults a reader starts from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "anim/frame_recipe.h"
#include "core/processing_settings.h"
#include "core/retro_preview_settings.h"
#include "core/source_edit.h"
#include "doc/texture_entry.h"
#include "io/export_options.h"

namespace ProjectSerializer {

constexpr int formatVersion = 3;

// A project that does not say its export size exports at the source's size.
inline ExportOptions projectExportDefaults() {
    ExportOptions options;
    options.size = ExportSize::Source;
    return options;
}

struct ProjectTextureRecord {
    std::string key;  // textureKey of the texture
    std::string name;
    int32_t materialIndex = -1;
    MapSlot mapType = MapSlot::Albedo;
    TextureEdit edit;
    bool exportEnabled = true;
    bool processAsColor = false;
    std::string maskPath;
    std::string assignedPath;
    std::shared_ptr<const SettingsSlot> slotA;
    std::shared_ptr<const SettingsSlot> slotB;
    std::vector<SourceEdit> edits;
    int32_t maskEditBase = 0;
    bool editsUnreadable = false;  // reader only: "sourceEdits" was there but unreadable
};

struct ProjectData {
    int version = formatVersion;
    std::string assetPath;
    bool standaloneMode = false;
    ExportOptions exportOptions = projectExportDefaults();
    bool colorsBaked = false;
    bool liveReimport = true;
    RetroPreviewSettings retroPreview;
    std::string selectedTextureKey;
    std::vector<ProjectTextureRecord> textures;
    FrameRecipe frames;
    bool texturesUnreadable = false;  // reader only: "textures" was there but not a list
    // The whole document as read; reader only, merged back into later saves.
    std::shared_ptr<const nlohmann::json> document;
};

// "standalone:<name>" for a plain image (material index below 0), else
// "material:<index>:map:<type>:name:<name>".
std::string textureKey(int32_t materialIndex, MapSlot mapType, const std::string& name);
std::string textureKey(const TextureEntry& texture);

}  // namespace ProjectSerializer
