/*
 * Builds and writes engine sidecars beside exported textures. A texture kind picks fixed numbers,
 * which are substituted into a Unity .meta or Godot .import template. The Unity GUID is either
 * kept from an existing .meta or hashed from a name key. Within one export, EngineSidecarExport
 * holds every image path before writing, so that images with the same file name get distinct keys.
 * It also gathers the GUIDs handed out as each sidecar is written, so the order of
 * writeEngineSidecar calls decides which image keeps a shared old GUID.
 */
#include "io/engine_import.h"

#include <cstdint>
#include <cstdio>

#include "io/export_names.h"
#include "io/safe_file.h"

namespace EngineImport {
namespace {

// The numbers substituted into the Unity template for one texture kind, in the same order as the
// braces in kindValues.
struct KindValues {
    int srgb;
    int wrap;  // also alphaIsTransparency
    int spriteMode;
    int textureType;
};

// Color, and any value outside the enum, take the default row.
KindValues kindValues(TextureKind kind) {
    switch (kind) {
        case TextureKind::NormalMap: return {0, 0, 0, 1};
        case TextureKind::Data: return {0, 0, 0, 0};
        case TextureKind::Sprite: return {1, 1, 1, 8};
        case TextureKind::SpriteSheet: return {1, 1, 2, 8};
        default: return {1, 0, 0, 0};
    }
}

// The Unity template; markers are replaced by writeUnityMeta. Lines ending in
// a space keep it: Unity writes empty values that way.
const char unityMetaTemplate[] =
    "fileFormatVersion: 2\n"
    "guid: {GUID}\n"
    "TextureImporter:\n"
    "  internalIDToNameTable: []\n"
    "  externalObjects: {}\n"
    "  serializedVersion: 12\n"
    "  mipmaps:\n"
    "    mipMapMode: 0\n"
    "    enableMipMap: 0\n"
    "    sRGBTexture: {SRGB}\n"
    "    linearTexture: 0\n"
    "    fadeOut: 0\n"
    "    borderMipMap: 0\n"
    "    mipMapsPreserveCoverage: 0\n"
    "    alphaTestReferenceValue: 0.5\n"
    "    mipMapFadeDistanceStart: 1\n"
    "    mipMapFadeDistanceEnd: 3\n"
    "  bumpmap:\n"
    "    convertToNormalMap: 0\n"
    "    externalNormalMap: 0\n"
    "    heightScale: 0.25\n"
    "    normalMapFilter: 0\n"
    "    flipGreenChannel: 0\n"
    "  isReadable: 0\n"
    "  streamingMipmaps: 0\n"
    "  streamingMipmapsPriority: 0\n"
    "  vTOnly: 0\n"
    "  ignoreMipmapLimit: 0\n"
    "  grayScaleToAlpha: 0\n"
    "  generateCubemap: 6\n"
    "  cubemapConvolution: 0\n"
    "  seamlessCubemap: 0\n"
    "  textureFormat: 1\n"
    "  maxTextureSize: 2048\n"
    "  textureSettings:\n"
    "    serializedVersion: 2\n"
    "    filterMode: 0\n"
    "    aniso: 1\n"
    "    mipBias: 0\n"
    "    wrapU: {WRAP}\n"
    "    wrapV: {WRAP}\n"
    "    wrapW: {WRAP}\n"
    "  nPOTScale: 0\n"
    "  lightmap: 0\n"
    "  compressionQuality: 50\n"
    "  spriteMode: {SPRITEMODE}\n"
    "  spriteExtrude: 1\n"
    "  spriteMeshType: 1\n"
    "  alignment: 0\n"
    "  spritePivot: {x: 0.5, y: 0.5}\n"
    "  spritePixelsToUnits: 100\n"
    "  spriteBorder: {x: 0, y: 0, z: 0, w: 0}\n"
    "  spriteGenerateFallbackPhysicsShape: 1\n"
    "  alphaUsage: 1\n"
    "  alphaIsTransparency: {ALPHA}\n"
    "  spriteTessellationDetail: -1\n"
    "  textureType: {TYPE}\n"
    "  textureShape: 1\n"
    "  singleChannelComponent: 0\n"
    "  flipbookRows: 1\n"
    "  flipbookColumns: 1\n"
    "  maxTextureSizeSet: 0\n"
    "  compressionQualitySet: 0\n"
    "  textureFormatSet: 0\n"
    "  ignorePngGamma: 0\n"
    "  applyGammaDecoding: 0\n"
    "  swizzle: 50462976\n"
    "  cookieLightType: 0\n"
    "  platformSettings:\n"
    "  - serializedVersion: 3\n"
    "    buildTarget: DefaultTexturePlatform\n"
    "    maxTextureSize: 16384\n"
    "    resizeAlgorithm: 0\n"
    "    textureFormat: -1\n"
    "    textureCompression: 0\n"
    "    compressionQuality: 50\n"
    "    crunchedCompression: 0\n"
    "    allowsAlphaSplitting: 0\n"
    "    overridden: 0\n"
    "    ignorePlatformSupport: 0\n"
    "    androidETC2FallbackOverride: 0\n"
    "    forceMaximumCompressionQuality_BC6H_BC7: 0\n"
    "  spriteSheet:\n"
    "    serializedVersion: 2\n"
    "    sprites: []\n"
    "    outline: []\n"
    "    physicsShape: []\n"
    "    bones: []\n"
    "    spriteID: \n"
    "    internalID: 0\n"
    "    vertices: []\n"
    "    indices: \n"
    "    edges: []\n"
    "    weights: []\n"
    "    secondaryTextures: []\n"
    "    nameFileIdTable: {}\n"
    "  mipmapLimitGroupName: \n"
    "  pSDRemoveMatte: 0\n"
    "  userData: \n"
    "  assetBundleName: \n"
    "  assetBundleVariant: \n";

const char godotImportTemplate[] =
    "[remap]\n"
    "\n"
    "importer=\"texture\"\n"
    "type=\"CompressedTexture2D\"\n"
    "\n"
    "[params]\n"
    "\n"
    "compress/mode=0\n"
    "compress/high_quality=false\n"
    "compress/lossy_quality=0.7\n"
    "compress/hdr_compression=1\n"
    "compress/normal_map={NORMALMAP}\n"
    "compress/channel_pack=0\n"
    "mipmaps/generate=false\n"
    "mipmaps/limit=-1\n"
    "roughness/mode=0\n"
    "roughness/src_normal=\"\"\n"
    "process/fix_alpha_border=true\n"
    "process/premult_alpha=false\n"
    "process/normal_map_invert_y=false\n"
    "process/hdr_as_srgb=false\n"
    "process/hdr_clamp_exposure=false\n"
    "process/size_limit=0\n"
    "detect_3d/compress_to=0\n"
    "flags/filter=false\n"
    "flags/mipmaps=false\n";

// Each search resumes after the inserted value, so a value that itself contains the marker is not
// expanded again. Every occurrence is replaced, which {WRAP} needs three times.
void replaceAll(std::string& text, std::string_view marker, const std::string& value) {
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
}

// Paths of this system: a backslash is part of a file name.
bool isSeparator(char c) { return c == '/'; }

// Where the folder part of a path ends (just past its last separator; 0 when
// it has none).
size_t nameStart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Length of the longest leading run of whole folder components that `a`
// and `b` share, including the separator after the last shared component.
size_t commonFolderLength(const std::string& a, size_t aFolderEnd, const std::string& b, size_t bFolderEnd) {
    // Only positions up to a separator count, so "ab/" and "ac/" share nothing. For "a/b/x.png"
    // and "a/c/x.png" the scan stops at "b" with shared = 2, the length of "a/".
    size_t shared = 0;
    const size_t limit = std::min(aFolderEnd, bFolderEnd);
    for (size_t i = 0; i < limit; ++i) {
        if (a[i] != b[i]) break;
        if (isSeparator(a[i])) shared = i + 1;
    }
    return shared;
}

}  // namespace

// Order matters. A negative material index gives a sprite even in the normal slot, and the normal
// check comes before the colour check so that processAsColor cannot turn a normal map into colour.
TextureKind engineTextureKind(int materialIndex, MapSlot mapType, bool processAsColor) {
    if (materialIndex < 0) return TextureKind::Sprite;
    if (mapType == MapSlot::Normal) return TextureKind::NormalMap;
    if (processAsColor || MapSlots::holdsColour(mapType)) return TextureKind::Color;
    return TextureKind::Data;
}

std::string sidecarPath(const std::string& imagePath, EngineLayoutId layout) {
    if (layout == EngineLayoutId::Unity) return imagePath + ".meta";
    if (layout == EngineLayoutId::Godot) return imagePath + ".import";
    return {};
}

std::string sidecarGuidKey(const std::string& imagePath) { return imagePath.substr(nameStart(imagePath)); }

// Two 64-bit lanes run over the same bytes with the FNV prime. The result depends only on the key,
// so the same name always yields the same GUID.
std::string makeGuid(std::string_view key) {
    constexpr uint64_t prime = 0x100000001b3ULL;
    uint64_t h1 = 0xcbf29ce484222325ULL;
    uint64_t h2 = 0x84222325cbf29ce4ULL;
    for (char ch : key) {
        const uint64_t b = static_cast<unsigned char>(ch);
        h1 = (h1 ^ b) * prime;
        h2 = (h2 ^ (b + 91)) * prime;
    }
    char text[33];
    // Each lane prints as 16 zero-padded lower-case hex digits, so the text is exactly 32
    // characters plus the terminator that `text` has room for.
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(h1),
                  static_cast<unsigned long long>(h2));
    return text;
}

std::string findMetaGuid(std::string_view metaText) {
    size_t start = 0;
    while (start <= metaText.size()) {
        size_t end = metaText.find('\n', start);
        if (end == std::string_view::npos) end = metaText.size();
        const std::string_view line = metaText.substr(start, end - start);
        // Only the first line starting with "guid: " is judged. If its value is short or holds a
        // character outside 0-9 and a-f, the result is empty even when a later line has a valid
        // GUID; characters after the 32 digits are ignored.
        if (line.size() >= 6 && line.starts_with("guid: ")) {
            const std::string_view rest = line.substr(6);
            if (rest.size() < 32) return {};
            for (size_t i = 0; i < 32; ++i) {
                const char c = rest[i];
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
            }
            return std::string(rest.substr(0, 32));
        }
        if (end == metaText.size()) break;
        start = end + 1;
    }
    return {};
}

// The template is copied, so each call starts from unreplaced markers. Example: Sprite gives
// sRGBTexture 1, wrap and alphaIsTransparency 1, spriteMode 1 and textureType 8.
std::string writeUnityMeta(const std::string& guid, TextureKind kind) {
    const KindValues v = kindValues(kind);
    std::string text = unityMetaTemplate;
    replaceAll(text, "{GUID}", guid);
    replaceAll(text, "{SRGB}", std::to_string(v.srgb));
    replaceAll(text, "{WRAP}", std::to_string(v.wrap));
    replaceAll(text, "{SPRITEMODE}", std::to_string(v.spriteMode));
    replaceAll(text, "{ALPHA}", std::to_string(v.wrap));
    replaceAll(text, "{TYPE}", std::to_string(v.textureType));
    return text;
}

std::string writeGodotImport(TextureKind kind) {
    std::string text = godotImportTemplate;
    // Only a normal map gets 1 for compress/normal_map; every other kind gets 2.
    replaceAll(text, "{NORMALMAP}", kind == TextureKind::NormalMap ? "1" : "2");
    return text;
}

// Trace with "a/b/x.png", "a/c/x.png" and "a/d/y.png". The first path starts with shared = 4,
// meets the same name in "a/c/", drops to 2 and returns "b/x.png". "a/d/y.png" has no namesake and
// returns "y.png", as sidecarGuidKey would. Entries equal to imagePath are skipped, so a repeated
// path is not a namesake.
std::string sidecarGuidKeyInExport(const std::vector<std::string>& imagePaths, const std::string& imagePath) {
    const size_t ownNameAt = nameStart(imagePath);
    const std::string_view ownName = std::string_view(imagePath).substr(ownNameAt);
    size_t shared = ownNameAt;
    bool duplicated = false;
    for (const std::string& other : imagePaths) {
        const size_t otherNameAt = nameStart(other);
        if (other == imagePath || std::string_view(other).substr(otherNameAt) != ownName) continue;
        duplicated = true;
        // Taking the minimum over all namesakes keeps the key distinct from each of them; shared
        // never exceeds the length of the image's own folder.
        shared = std::min(shared, commonFolderLength(imagePath, ownNameAt, other, otherNameAt));
    }
    return duplicated ? imagePath.substr(shared) : std::string(ownName);
}

WriteResult writeEngineSidecar(const std::string& imagePath, EngineLayoutId layout, TextureKind kind,
                               EngineSidecarExport* exportRecord) {
    const std::string path = sidecarPath(imagePath, layout);
    // Layouts without a sidecar write nothing and return the default result.
    if (path.empty()) return {};
    std::string text;
    if (layout == EngineLayoutId::Unity) {
        const std::string key =
            exportRecord ? sidecarGuidKeyInExport(exportRecord->imagePaths, imagePath) : sidecarGuidKey(imagePath);
        std::string existing;
        std::string guid;
        // A missing or unreadable .meta, or one without a valid GUID, leaves guid empty, so a
        // hashed GUID is made instead.
        if (readTextFile(path, existing)) guid = findMetaGuid(existing);
        // Within an export, the first image to present an old GUID keeps it; later images bringing
        // the same old GUID get a hashed one.
        if (exportRecord && !guid.empty()) {
            // An older export may have given two same-named images one GUID.
            for (const auto& [given, givenPath] : exportRecord->guidsGiven) {
                if (given == guid && givenPath != imagePath) {
                    guid.clear();
                    break;
                }
            }
        }
        if (guid.empty()) guid = makeGuid(key);
        // Every GUID used, whether kept or hashed, is recorded so that later calls in the same
        // export can see it.
        if (exportRecord) exportRecord->guidsGiven.emplace_back(guid, imagePath);
        text = writeUnityMeta(guid, kind);
    } else {
        // The Godot text depends only on the kind, not on the image path or exportRecord.
        text = writeGodotImport(kind);
    }
    return withFile(writeFileAtomic(path, text.data(), text.size()), path);
}

}  // namespace EngineImport
