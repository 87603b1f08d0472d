// Import settings written beside exported textures so that game engines keep
// pixel art sharp: a Unity ".meta" with a stable GUID or a Godot ".import",
// both asking for point filtering, no mipmaps and no compression.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/map_slot.h"
#include "io/export_names.h"
#include "io/safe_file.h"

namespace EngineImport {

// Texture kinds of an import file.
enum class TextureKind : int {
    Color = 0,
    NormalMap = 1,
    Data = 2,    // a non-colour map
    Sprite = 3,  // one plain image
    SpriteSheet = 4,
};

// The kind of a document texture: a plain image (no material) is a sprite,
// a normal map a normal map, colour maps and maps processed as colour are
// colour, every other map is data.
TextureKind engineTextureKind(int materialIndex, MapSlot mapType, bool processAsColor);

// image path + ".meta" for Unity, + ".import" for Godot, else empty.
std::string sidecarPath(const std::string& imagePath, EngineLayoutId layout);

// The file name: the part after the last "/".
std::string sidecarGuidKey(const std::string& imagePath);

// 32 lower-case hex digits: FNV-1a of the key, then a second FNV pass with
// swapped offset halves and shifted bytes.
std::string makeGuid(std::string_view key);

// The GUID of the first "guid: " line of a .meta text when it is 32 lower-case
// hex digits; otherwise empty.
std::string findMetaGuid(std::string_view metaText);

std::string writeUnityMeta(const std::string& guid, TextureKind kind);
std::string writeGodotImport(TextureKind kind);

// The sidecars of one export. The GUID comes from the file name alone, so a
// texture keeps it in any folder; but when two images of the same export share
// a file name in different folders, each hashes its path relative to the
// folder those images have in common, and a GUID read from an old .meta that
// another image of the export already received is replaced.
struct EngineSidecarExport {
    std::vector<std::string> imagePaths;                        // every image of the export
    std::vector<std::pair<std::string, std::string>> guidsGiven;  // GUID, image path; filled while writing
};

// The GUID key of `imagePath` within the export's images.
std::string sidecarGuidKeyInExport(const std::vector<std::string>& imagePaths, const std::string& imagePath);

// Writes the layout's sidecar beside the image (atomically, replacing it
// whole; an existing Unity GUID is kept). True when written or when the
// layout has none; a failure names the import file. `exportRecord` may be null for a single image.
WriteResult writeEngineSidecar(const std::string& imagePath, EngineLayoutId layout, TextureKind kind,
                               EngineSidecarExport* exportRecord = nullptr);

}  // namespace EngineImport
