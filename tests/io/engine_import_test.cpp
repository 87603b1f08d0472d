/*
 * Checks the sidecar files written next to exported textures: a Unity .meta text holding a GUID,
 * and a Godot .import text. makeGuid turns a key into 32 lowercase hex characters. By default the
 * key is the file name; with an EngineSidecarExport record, a repeated file name is instead keyed
 * by its path below the folder the export's images share. findMetaGuid reads a GUID back.
 * writeEngineSidecar keeps a valid GUID from an existing .meta unless another image in the same
 * export already holds it. Golden texts pin the exact output for each texture kind.
 */
#include "io/engine_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/export_names.h"
#include "support/temp_folder.h"

using namespace EngineImport;

namespace {

// Unity's template for a colour texture; lines ending in a space keep it.
const char unityColorMeta[] = R"(fileFormatVersion: 2
guid: e71fa2190541574bf614a4f664a72bc3
TextureImporter:
  internalIDToNameTable: []
  externalObjects: {}
  serializedVersion: 12
  mipmaps:
    mipMapMode: 0
    enableMipMap: 0
    sRGBTexture: 1
    linearTexture: 0
    fadeOut: 0
    borderMipMap: 0
    mipMapsPreserveCoverage: 0
    alphaTestReferenceValue: 0.5
    mipMapFadeDistanceStart: 1
    mipMapFadeDistanceEnd: 3
  bumpmap:
    convertToNormalMap: 0
    externalNormalMap: 0
    heightScale: 0.25
    normalMapFilter: 0
    flipGreenChannel: 0
  isReadable: 0
  streamingMipmaps: 0
  streamingMipmapsPriority: 0
  vTOnly: 0
  ignoreMipmapLimit: 0
  grayScaleToAlpha: 0
  generateCubemap: 6
  cubemapConvolution: 0
  seamlessCubemap: 0
  textureFormat: 1
  maxTextureSize: 2048
  textureSettings:
    serializedVersion: 2
    filterMode: 0
    aniso: 1
    mipBias: 0
    wrapU: 0
    wrapV: 0
    wrapW: 0
  nPOTScale: 0
  lightmap: 0
  compressionQuality: 50
  spriteMode: 0
  spriteExtrude: 1
  spriteMeshType: 1
  alignment: 0
  spritePivot: {x: 0.5, y: 0.5}
  spritePixelsToUnits: 100
  spriteBorder: {x: 0, y: 0, z: 0, w: 0}
  spriteGenerateFallbackPhysicsShape: 1
  alphaUsage: 1
  alphaIsTransparency: 0
  spriteTessellationDetail: -1
  textureType: 0
  textureShape: 1
  singleChannelComponent: 0
  flipbookRows: 1
  flipbookColumns: 1
  maxTextureSizeSet: 0
  compressionQualitySet: 0
  textureFormatSet: 0
  ignorePngGamma: 0
  applyGammaDecoding: 0
  swizzle: 50462976
  cookieLightType: 0
  platformSettings:
  - serializedVersion: 3
    buildTarget: DefaultTexturePlatform
    maxTextureSize: 16384
    resizeAlgorithm: 0
    textureFormat: -1
    textureCompression: 0
    compressionQuality: 50
    crunchedCompression: 0
    allowsAlphaSplitting: 0
    overridden: 0
    ignorePlatformSupport: 0
    androidETC2FallbackOverride: 0
    forceMaximumCompressionQuality_BC6H_BC7: 0
  spriteSheet:
    serializedVersion: 2
    sprites: []
    outline: []
    physicsShape: []
    bones: []
    spriteID:@
    internalID: 0
    vertices: []
    indices:@
    edges: []
    weights: []
    secondaryTextures: []
    nameFileIdTable: {}
  mipmapLimitGroupName:@
  pSDRemoveMatte: 0
  userData:@
  assetBundleName:@
  assetBundleVariant:@
)";

// Expected .import text for a normal map; every other kind differs only in the normal_map value.
const char godotNormalImport[] = R"([remap]

importer="texture"
type="CompressedTexture2D"

[params]

compress/mode=0
compress/high_quality=false
compress/lossy_quality=0.7
compress/hdr_compression=1
compress/normal_map=1
compress/channel_pack=0
mipmaps/generate=false
mipmaps/limit=-1
roughness/mode=0
roughness/src_normal=""
process/fix_alpha_border=true
process/premult_alpha=false
process/normal_map_invert_y=false
process/hdr_as_srgb=false
process/hdr_clamp_exposure=false
process/size_limit=0
detect_3d/compress_to=0
flags/filter=false
flags/mipmaps=false
)";

// "@" marks a line's trailing space in the golden text above, so that no
// editor can strip it unseen.
std::string withTrailingSpaces(std::string text) {
    for (char& c : text)
        if (c == '@') c = ' ';
    return text;
}

// Both newlines are required, so the text must match a whole line, and the very first line of a
// text can never match.
bool hasLine(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

std::string readAll(const std::filesystem::path& path) { return TestSupport::readBytes(path); }

// The same key gives the same value, and "abc" yields the GUID in the golden .meta text. Keys are
// case-sensitive, and a byte that is not valid UTF-8 still gives the full 32 characters.
TEST(EngineImport, MakeGuid) {
    EXPECT_EQ(makeGuid("abc"), "e71fa2190541574bf614a4f664a72bc3");
    EXPECT_EQ(makeGuid(""), "cbf29ce48422232584222325cbf29ce4");
    EXPECT_NE(makeGuid("crate.png"), makeGuid("Crate.png"));
    EXPECT_EQ(makeGuid("\xFF").size(), 32u);
}

TEST(EngineImport, UnityMetaGoldenText) {
    const std::string text = writeUnityMeta(makeGuid("abc"), TextureKind::Color);
    EXPECT_EQ(text, withTrailingSpaces(unityColorMeta));
    // Each of the six "@" lines is also checked alone, so a lost trailing space is named in the
    // failure; the absence of carriage returns means LF-only line ends.
    for (const char* line : {"    spriteID: ", "    indices: ", "  mipmapLimitGroupName: ", "  userData: ",
                             "  assetBundleName: ", "  assetBundleVariant: "})
        EXPECT_TRUE(hasLine(text, line)) << line;
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(EngineImport, UnityValuesPerKind) {
    // Per kind: sRGB, the one wrap value shared by wrapU, wrapV, wrapW and alphaIsTransparency,
    // spriteMode and textureType. The GUID "0123" is written as given, with no length check.
    struct Case { TextureKind kind; int srgb, wrap, spriteMode, type; };
    const Case cases[] = {
        {TextureKind::Color, 1, 0, 0, 0}, {TextureKind::NormalMap, 0, 0, 0, 1}, {TextureKind::Data, 0, 0, 0, 0},
        {TextureKind::Sprite, 1, 1, 1, 8}, {TextureKind::SpriteSheet, 1, 1, 2, 8},
    };
    for (const Case& c : cases) {
        const std::string text = writeUnityMeta("0123", c.kind);
        const std::string w = std::to_string(c.wrap);
        EXPECT_TRUE(hasLine(text, "    sRGBTexture: " + std::to_string(c.srgb))) << int(c.kind);
        EXPECT_TRUE(hasLine(text, "    wrapU: " + w) && hasLine(text, "    wrapV: " + w) && hasLine(text, "    wrapW: " + w))
            << int(c.kind);
        EXPECT_TRUE(hasLine(text, "  alphaIsTransparency: " + w)) << int(c.kind);
        EXPECT_TRUE(hasLine(text, "  spriteMode: " + std::to_string(c.spriteMode))) << int(c.kind);
        EXPECT_TRUE(hasLine(text, "  textureType: " + std::to_string(c.type))) << int(c.kind);
        EXPECT_TRUE(hasLine(text, "guid: 0123")) << int(c.kind);
    }
}

TEST(EngineImport, GodotImportGoldenText) {
    EXPECT_EQ(writeGodotImport(TextureKind::NormalMap), godotNormalImport);
    std::string other = godotNormalImport;
    // 12 is the length of "normal_map=1", so only the digit changes, to 2, for every kind but
    // NormalMap.
    other.replace(other.find("normal_map=1"), 12, "normal_map=2");
    for (TextureKind kind : {TextureKind::Color, TextureKind::Data, TextureKind::Sprite, TextureKind::SpriteSheet})
        EXPECT_EQ(writeGodotImport(kind), other) << int(kind);
}

TEST(EngineImport, FindMetaGuid) {
    const std::string good(32, 'a');
    struct Case { std::string text; std::string guid; };
    // A GUID counts only when "guid: " starts the text or a line and is followed by 32 lowercase
    // hex digits; whatever follows them, text or a carriage return, is ignored. Only the first
    // guid line is read, so a bad first one gives "" even when a good one follows.
    const Case cases[] = {
        {"fileFormatVersion: 2\nguid: " + good + "\nTextureImporter:\n", good},
        {"guid: " + good + "trailing", good},
        {"guid: 0123456789abcdef0123456789ABCDEF\n", ""},  // upper case
        {"guid: 0123456789abcdef\n", ""},                  // too short
        {"guid: zz\nguid: " + good + "\n", ""},            // only the first guid line counts
        {"  guid: " + good + "\n", ""},
        {"nothing here\n", ""},
        {"", ""},
        {"guid: " + good + "\r\n", good},
    };
    for (const Case& c : cases) EXPECT_EQ(findMetaGuid(c.text), c.guid) << c.text;
}

TEST(EngineImport, PathsAndKeys) {
    // Only Unity and Godot have a sidecar; any other layout number gives an empty path.
    EXPECT_EQ(sidecarPath("out/crate.png", EngineLayoutId::Unity), "out/crate.png.meta");
    EXPECT_EQ(sidecarPath("out/crate.png", EngineLayoutId::Godot), "out/crate.png.import");
    for (int layout : {0, 3, 4, 9}) EXPECT_EQ(sidecarPath("out/crate.png", EngineLayoutId(layout)), "") << layout;
    // Without an export record the key is the bare file name, split at "/" only.
    EXPECT_EQ(sidecarGuidKey("out/sub/crate.png"), "crate.png");
    EXPECT_EQ(sidecarGuidKey("crate.png"), "crate.png");
    // On this system a backslash belongs to the file name.
    EXPECT_EQ(sidecarGuidKey("out/a\\crate.png"), "a\\crate.png");
}

TEST(EngineImport, TextureKind) {
    // Material -1 gives Sprite whatever the slot. Slot 2 is a normal map even with asColor set,
    // and slot 3 is Data unless asColor is set. Slots 0 and 5 are Color; slot 6, and slot 1 with
    // material 1, are Data.
    struct Case { int material, map; bool asColor; TextureKind kind; };
    const Case cases[] = {
        {-1, 2, false, TextureKind::Sprite}, {0, 2, false, TextureKind::NormalMap}, {0, 2, true, TextureKind::NormalMap},
        {0, 0, false, TextureKind::Color},   {0, 5, false, TextureKind::Color},     {0, 3, true, TextureKind::Color},
        {0, 3, false, TextureKind::Data},    {1, 1, false, TextureKind::Data},      {0, 6, false, TextureKind::Data},
    };
    for (const Case& c : cases) EXPECT_EQ(engineTextureKind(c.material, MapSlot(c.map), c.asColor), c.kind) << c.map;
}

TEST(EngineImport, WriteSidecarPerLayout) {
    TestSupport::TempFolder dir;
    const std::string image = (dir / "crate.png").string();
    // Layouts 0, 3 and 4 report success yet write nothing, as the empty folder shows.
    for (int layout : {0, 3, 4})
        EXPECT_TRUE(writeEngineSidecar(image, EngineLayoutId(layout), TextureKind::Color)) << layout;
    EXPECT_TRUE(dir.entries().empty());

    ASSERT_TRUE(writeEngineSidecar(image, EngineLayoutId::Godot, TextureKind::NormalMap));
    EXPECT_EQ(readAll(image + ".import"), godotNormalImport);

    ASSERT_TRUE(writeEngineSidecar(image, EngineLayoutId::Unity, TextureKind::Data));
    const std::string meta = readAll(image + ".meta");
    // With no old .meta the GUID comes from the file name alone, and a Data texture is written
    // with sRGB off.
    EXPECT_EQ(findMetaGuid(meta), makeGuid("crate.png"));
    EXPECT_TRUE(hasLine(meta, "    sRGBTexture: 0"));
    EXPECT_EQ((std::vector<std::string>{"crate.png.import", "crate.png.meta"}), dir.entries());

    // A failed write reports false.
    EXPECT_FALSE(writeEngineSidecar((dir / "missing" / "x.png").string(), EngineLayoutId::Godot, TextureKind::Color));
}

TEST(EngineImport, ReexportKeepsAValidGuidOnly) {
    TestSupport::TempFolder dir;
    const std::string image = (dir / "crate.png").string();
    const std::string kept = "0123456789abcdef0123456789abcdef";
    struct Case { std::string old; std::string guid; };
    // A valid lowercase GUID survives while every other line is rewritten from the template. An
    // upper-case or short GUID is replaced by makeGuid of the file name.
    const Case cases[] = {
        {"guid: " + kept + "\nuser lines are rewritten\n", kept},
        {"guid: 0123456789ABCDEF0123456789ABCDEF\n", makeGuid("crate.png")},
        {"guid: 0123\n", makeGuid("crate.png")},
    };
    for (const Case& c : cases) {
        TestSupport::writeBytes(image + ".meta", c.old);
        ASSERT_TRUE(writeEngineSidecar(image, EngineLayoutId::Unity, TextureKind::Sprite));
        const std::string meta = readAll(image + ".meta");
        EXPECT_EQ(meta, writeUnityMeta(c.guid, TextureKind::Sprite)) << c.old;
    }
}

// Without a record the key is only the file name, so crate.png in two folders shares one GUID,
// while Crate.png, differing only in case, gets another.
TEST(EngineImport, SameFileNameInSeparateExportsSharesTheGuid) {
    TestSupport::TempFolder dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    ASSERT_TRUE(writeEngineSidecar((dir / "a" / "crate.png").string(), EngineLayoutId::Unity, TextureKind::Color));
    ASSERT_TRUE(writeEngineSidecar((dir / "b" / "crate.png").string(), EngineLayoutId::Unity, TextureKind::Color));
    ASSERT_TRUE(writeEngineSidecar((dir / "b" / "Crate.png").string(), EngineLayoutId::Unity, TextureKind::Color));
    const std::string a = findMetaGuid(readAll(dir / "a" / "crate.png.meta"));
    EXPECT_EQ(a, findMetaGuid(readAll(dir / "b" / "crate.png.meta")));
    EXPECT_NE(a, findMetaGuid(readAll(dir / "b" / "Crate.png.meta")));
}

TEST(EngineImport, GuidKeysWithinOneExport) {
    // A name that repeats in the list is keyed by its path below the folder all the paths share,
    // here out, while a unique name keeps the bare file name. In two, the top-level crate.png is
    // therefore keyed crate.png again.
    const std::vector<std::string> paths = {"out/Textures/crate.png", "out/Textures/sub/crate.png",
                                            "out/Models/crate.png", "out/Textures/barrel.png"};
    EXPECT_EQ(sidecarGuidKeyInExport(paths, paths[0]), "Textures/crate.png");
    EXPECT_EQ(sidecarGuidKeyInExport(paths, paths[1]), "Textures/sub/crate.png");
    EXPECT_EQ(sidecarGuidKeyInExport(paths, paths[2]), "Models/crate.png");
    EXPECT_EQ(sidecarGuidKeyInExport(paths, paths[3]), "barrel.png");
    const std::vector<std::string> two = {"out/crate.png", "out/sub/crate.png", "out/crate.png"};
    EXPECT_EQ(sidecarGuidKeyInExport(two, two[0]), "crate.png");
    EXPECT_EQ(sidecarGuidKeyInExport(two, two[1]), "sub/crate.png");
    // Folders that only share a prefix of a name are not a common folder.
    const std::vector<std::string> prefix = {"out/ab/x.png", "out/abc/x.png"};
    EXPECT_EQ(sidecarGuidKeyInExport(prefix, prefix[0]), "ab/x.png");
    // An empty list falls back to the bare file name.
    EXPECT_EQ(sidecarGuidKeyInExport({}, "out/x.png"), "x.png");
}

TEST(EngineImport, SameFileNameInOneExportGetsDistinctGuids) {
    TestSupport::TempFolder dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    const std::string first = (dir / "a" / "crate.png").string();
    const std::string second = (dir / "b" / "crate.png").string();
    const std::string unique = (dir / "a" / "barrel.png").string();

    // The record lists every image and is passed to each write, so the two crate.png files are
    // keyed a/crate.png and b/crate.png, while barrel.png keeps its bare name.
    EngineSidecarExport exportRecord{{first, second, unique}, {}};
    for (const std::string& p : exportRecord.imagePaths)
        ASSERT_TRUE(writeEngineSidecar(p, EngineLayoutId::Unity, TextureKind::Color, &exportRecord));
    const std::string g1 = findMetaGuid(readAll(first + ".meta"));
    const std::string g2 = findMetaGuid(readAll(second + ".meta"));
    EXPECT_NE(g1, g2);
    EXPECT_EQ(g1, makeGuid("a/crate.png"));
    EXPECT_EQ(g2, makeGuid("b/crate.png"));
    EXPECT_EQ(findMetaGuid(readAll(unique + ".meta")), makeGuid("barrel.png"));

    // Old sidecars that already share one GUID: the first keeps it, the other is given a new one.
    const std::string shared = makeGuid("crate.png");
    // Both old files hold the GUID keyed by the bare name; the first write keeps it, and the
    // second, whose GUID the first image now holds, falls back to its key b/crate.png.
    TestSupport::writeBytes(first + ".meta", writeUnityMeta(shared, TextureKind::Color));
    TestSupport::writeBytes(second + ".meta", writeUnityMeta(shared, TextureKind::Color));
    EngineSidecarExport again{{first, second}, {}};
    ASSERT_TRUE(writeEngineSidecar(first, EngineLayoutId::Unity, TextureKind::Color, &again));
    ASSERT_TRUE(writeEngineSidecar(second, EngineLayoutId::Unity, TextureKind::Color, &again));
    EXPECT_EQ(findMetaGuid(readAll(first + ".meta")), shared);
    EXPECT_EQ(findMetaGuid(readAll(second + ".meta")), makeGuid("b/crate.png"));

    // Writing one image twice in an export keeps its own GUID.
    ASSERT_TRUE(writeEngineSidecar(first, EngineLayoutId::Unity, TextureKind::Color, &again));
    EXPECT_EQ(findMetaGuid(readAll(first + ".meta")), shared);
}

}  // namespace
