// The project file: how each key is read (ranges, enumerations, refusals),
// that a save keeps what another version wrote, that stored paths find the
// asset after a move and keep bytes that are not UTF-8, and that the text is
// the same each time.
#include "persist/project_file.h"

#include <functional>

#include <gtest/gtest.h>

#include "io/json_text.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;
using ProjectSerializer::ProjectData;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// A minimal valid project around `ui`, `asset` extras and `textures`.
json projectWith(const json& ui, const json& textures = json::array(), const json& assetExtra = json::object()) {
    json asset = {{"path", "image.png"}, {"absolutePath", "/nowhere/image.png"}};
    asset.update(assetExtra);
    return json{{"version", 3}, {"asset", asset}, {"ui", ui}, {"textures", textures}};
}

struct ProjectReadCase {
    const char* what;
    std::string text;  // the file's text
    bool ok;
    std::string error;                               // when !ok
    std::function<void(const ProjectData&)> check;  // when ok
};

TEST(ProjectFileTest, ReadsEachKeyByItsRule) {
    const json sheet = {{"kind", "sheet"}, {"delayMs", 0}, {"columns", 4}, {"rows", 70000}, {"skipEmpty", 3}};
    const json oneSequencePath = {{"kind", "sequence"}, {"paths", {{{"path", "a.png"}}}}};
    const json badSequence = {{"kind", "sequence"}, {"delayMs", 50}, {"paths", {{{"path", "a.png"}}, 5}}};
    const std::vector<ProjectReadCase> cases = {
        {"version 4 is newer", json{{"version", 4}, {"asset", {{"path", "x.png"}}}}.dump(), false,
         "Project was made by a newer version.", nullptr},
        {"no version is no project", json{{"asset", {{"path", "x.png"}}}}.dump(), false,
         "p.quorvel is not a Quorvel project.", nullptr},
        {"not JSON", "{nope", false, "p.quorvel is not a Quorvel project.", nullptr},
        {"not an object", "[1,2]", false, "p.quorvel is not a Quorvel project.", nullptr},
        {"no asset", json{{"version", 3}}.dump(), false, "p.quorvel does not name an asset.", nullptr},
        {"empty asset paths", json{{"version", 3}, {"asset", {{"path", ""}, {"absolutePath", ""}}}}.dump(), false,
         "p.quorvel does not name an asset.", nullptr},
        {"a numeric texture name", projectWith(json::object(), {{{"name", 7}}}).dump(), false,
         "p.quorvel is not a Quorvel project.", nullptr},
        {"pixelSize as a string", projectWith(json::object(), {{{"settings", {{"pixelSize", "8"}}}}}).dump(), false,
         "p.quorvel is not a Quorvel project.", nullptr},
        {"fogColor with a string", projectWith({{"authenticityPreview", {{"fogColor", {0.1, "x", 0.2}}}}}).dump(),
         false, "p.quorvel is not a Quorvel project.", nullptr},
        {"ranges and enumerations",
         projectWith({{"exportScale", 3},
                      {"atlasPadding", 40},
                      {"atlasExtrude", -2},
                      {"normalMapStrength", 0},
                      {"exportFormat", "TIM"},
                      {"exportProfile", "godot"},
                      {"exportSize", "native"},
                      {"exportPaletteFile", "pal"}})
             .dump(),
         true, "",
         [](const ProjectData& p) {
             EXPECT_EQ(p.exportOptions.scale, 1);
             EXPECT_EQ(p.exportOptions.atlasPadding, 16);
             EXPECT_EQ(p.exportOptions.atlasExtrude, 0);
             EXPECT_FLOAT_EQ(p.exportOptions.normalMapStrength, 0.1f);
             EXPECT_EQ(p.exportOptions.format, ExportFormat::Png);
             EXPECT_EQ(p.exportOptions.profile, EngineLayoutId::Godot);
             EXPECT_EQ(p.exportOptions.size, ExportSize::Native);
             EXPECT_EQ(p.exportOptions.paletteFile, PaletteFileKind::Pal);
         }},
        {"tim in lower case", projectWith({{"exportFormat", "tim"}, {"atlasPadding", -2}}).dump(), true, "",
         [](const ProjectData& p) {
             EXPECT_EQ(p.exportOptions.format, ExportFormat::Tim);
             EXPECT_EQ(p.exportOptions.atlasPadding, 0);
         }},
        {"preview block without resolution", projectWith({{"authenticityPreview", {{"fogColor", {0.5, 2.0}}}}}).dump(),
         true, "",
         [](const ProjectData& p) {
             EXPECT_EQ(p.retroPreview.resolution, RetroResolution::Window);
             EXPECT_FLOAT_EQ(p.retroPreview.fogColor.y, 0.6f);  // two elements: ignored
         }},
        {"no preview block", projectWith(json::object()).dump(), true, "",
         [](const ProjectData& p) { EXPECT_EQ(p.retroPreview.resolution, RetroResolution::Size320x240); }},
        {"sheet delay 0, grid clamped", projectWith(json::object(), json::array(), {{"frames", sheet}}).dump(), true,
         "",
         [](const ProjectData& p) {
             EXPECT_EQ(p.frames.kind, FrameRecipeKind::SpriteSheet);
             EXPECT_EQ(p.frames.delayMs, 1);
             EXPECT_EQ(p.frames.columns, 4);
             EXPECT_EQ(p.frames.rows, 65535);
             EXPECT_TRUE(p.frames.skipEmpty);
         }},
        {"delay 70000", projectWith(json::object(), json::array(), {{"frames", {{"kind", "sheet"}, {"delayMs", 70000}}}}).dump(),
         true, "", [](const ProjectData& p) { EXPECT_EQ(p.frames.delayMs, 65535); }},
        {"delay 2.5", projectWith(json::object(), json::array(), {{"frames", {{"kind", "sheet"}, {"delayMs", 2.5}}}}).dump(),
         true, "", [](const ProjectData& p) { EXPECT_EQ(p.frames.delayMs, 100); }},
        {"a sequence of one path", projectWith(json::object(), json::array(), {{"frames", oneSequencePath}}).dump(),
         true, "", [](const ProjectData& p) { EXPECT_EQ(p.frames.kind, FrameRecipeKind::None); }},
        {"a sequence with a non-object", projectWith(json::object(), json::array(), {{"frames", badSequence}}).dump(),
         true, "",
         [](const ProjectData& p) {
             EXPECT_EQ(p.frames.kind, FrameRecipeKind::None);
             EXPECT_EQ(p.frames.delayMs, 100);
         }},
        {"mask edit base past the edits",
         projectWith(json::object(),
                     {{{"sourceEdits", {{{"op", "rotate"}, {"quarterTurns", 1}}, {{"op", "flipHorizontal"}}, {{"op", "flipVertical"}}}},
                       {"maskEditBase", 10}}})
             .dump(),
         true, "",
         [](const ProjectData& p) {
             ASSERT_EQ(p.textures.size(), 1u);
             EXPECT_EQ(p.textures[0].edits.size(), 3u);
             EXPECT_EQ(p.textures[0].maskEditBase, 3);
         }},
        {"mask edit base without edits", projectWith(json::object(), {{{"maskEditBase", 3}}}).dump(), true, "",
         [](const ProjectData& p) { EXPECT_EQ(p.textures.at(0).maskEditBase, 0); }},
        {"unreadable edits", projectWith(json::object(), {{{"sourceEdits", "nope"}}}).dump(), true, "",
         [](const ProjectData& p) { EXPECT_TRUE(p.textures.at(0).editsUnreadable); }},
        {"a bad slot drops only the slot",
         projectWith(json::object(), {{{"name", "a"}, {"slotA", {{"paletteId", 5}, {"settings", json::object()}}},
                                       {"slotB", {{"paletteId", "x"}}}}})
             .dump(),
         true, "",
         [](const ProjectData& p) {
             EXPECT_EQ(p.textures.at(0).name, "a");
             EXPECT_FALSE(p.textures.at(0).slotA);
             EXPECT_FALSE(p.textures.at(0).slotB);
         }},
        {"non-object texture elements skipped", projectWith(json::object(), {1, {{"name", "b"}}}).dump(), true, "",
         [](const ProjectData& p) {
             ASSERT_EQ(p.textures.size(), 1u);
             EXPECT_EQ(p.textures[0].name, "b");
         }},
        {"textures as a list", projectWith(json::object(), json::array()).dump(), true, "",
         [](const ProjectData& p) { EXPECT_FALSE(p.texturesUnreadable); }},
        {"no textures", json{{"version", 3}, {"asset", {{"path", "image.png"}}}}.dump(), true, "",
         [](const ProjectData& p) { EXPECT_FALSE(p.texturesUnreadable); }},
        {"textures as an object: the rest is read, the opener is told",
         projectWith({{"exportScale", 4}}, {{"name", "a"}}).dump(), true, "",
         [](const ProjectData& p) {
             EXPECT_TRUE(p.texturesUnreadable);
             EXPECT_TRUE(p.textures.empty());
             EXPECT_EQ(p.exportOptions.scale, 4);
         }},
        {"textures as a text", projectWith(json::object(), "brick.png").dump(), true, "",
         [](const ProjectData& p) { EXPECT_TRUE(p.texturesUnreadable); }},
    };
    for (const ProjectReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        writeBytes(temp / "p.quorvel", c.text);
        ProjectData out;
        out.exportOptions.nameTemplate = "untouched";
        std::string error;
        const bool ok = ProjectSerializer::fromJson((temp / "p.quorvel").string(), out, &error);
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(out.exportOptions.nameTemplate, "untouched");
        } else {
            c.check(out);
        }
    }
}

ProjectData sampleRecord(const std::string& assetPath) {
    ProjectData record;
    record.assetPath = assetPath;
    record.standaloneMode = true;
    ProjectSerializer::ProjectTextureRecord texture;
    texture.name = "image.png";
    texture.key = ProjectSerializer::textureKey(-1, MapSlot::Albedo, texture.name);
    texture.edit.settings.pixelSize = 7;
    record.textures.push_back(texture);
    return record;
}

json readJson(const fs::path& path) { return json::parse(TestSupport::readBytes(path)); }

TEST(ProjectFileTest, ASaveKeepsKeysItDoesNotKnowAtEveryLevel) {
    TempFolder temp;
    writeBytes(temp / "image.png", "x");
    const std::string project = (temp / "p.quorvel").string();
    ASSERT_TRUE(ProjectSerializer::writeFile(sampleRecord((temp / "image.png").string()), project, nullptr, nullptr));
    json old = readJson(temp / "p.quorvel");
    old["future"] = 1;
    old["asset"]["futureAsset"] = "a";
    old["asset"]["frames"] = {{"kind", "sheet"}};
    old["ui"]["futureUi"] = true;
    old["textures"][0]["futureTexture"] = {{"deep", 2}};
    old["textures"].push_back({{"key", "standalone:gone.png"}, {"name", "gone.png"}});

    ASSERT_TRUE(ProjectSerializer::writeFile(sampleRecord((temp / "image.png").string()), project, &old, nullptr));
    const json saved = readJson(temp / "p.quorvel");
    EXPECT_EQ(saved["future"], 1);
    EXPECT_EQ(saved["asset"]["futureAsset"], "a");
    EXPECT_FALSE(saved["asset"].contains("frames"));  // no recipe now: the old one stays gone
    EXPECT_EQ(saved["ui"]["futureUi"], true);
    ASSERT_EQ(saved["textures"].size(), 1u);  // an element whose key is gone is not merged back
    EXPECT_EQ(saved["textures"][0]["futureTexture"]["deep"], 2);
    EXPECT_EQ(saved["textures"][0]["settings"]["pixelSize"], 7);
    EXPECT_FALSE(saved["textures"][0].contains("sourceEdits"));
    EXPECT_FALSE(saved["textures"][0].contains("maskEditBase"));
    EXPECT_FALSE(saved["textures"][0].contains("assignedPath"));
    EXPECT_FALSE(saved["textures"][0].contains("assignedAbsolutePath"));

    // Records kept aside because they matched no texture go back as they were.
    const json kept = json::array({{{"key", "material:3:map:0:name:Hull"}, {"odd", true}}});
    ASSERT_TRUE(ProjectSerializer::writeFile(sampleRecord((temp / "image.png").string()), project, &old, &kept));
    const json withKept = readJson(temp / "p.quorvel");
    ASSERT_EQ(withKept["textures"].size(), 2u);
    EXPECT_EQ(withKept["textures"][1], kept[0]);
}

TEST(ProjectFileTest, TheTextIsByteStableWithSortedKeysAndIndentTwo) {
    TempFolder temp;
    writeBytes(temp / "image.png", "x");
    const std::string project = (temp / "p.quorvel").string();
    const ProjectData record = sampleRecord((temp / "image.png").string());
    ASSERT_TRUE(ProjectSerializer::writeFile(record, project, nullptr, nullptr));
    const std::string first = TestSupport::readBytes(temp / "p.quorvel");
    ASSERT_TRUE(ProjectSerializer::writeFile(record, project, nullptr, nullptr));
    EXPECT_EQ(TestSupport::readBytes(temp / "p.quorvel"), first);
    EXPECT_EQ(first.rfind("{\n  \"asset\": {\n    \"absolutePath\": ", 0), 0u) << first.substr(0, 80);
    EXPECT_EQ(first, JsonText::write(json::parse(first)));
}

TEST(ProjectFileTest, AProjectMovedAloneFindsItsAssetByTheAbsolutePath) {
    TempFolder temp;
    fs::create_directories(temp / "art");
    fs::create_directories(temp / "elsewhere");
    writeBytes(temp / "art" / "image.png", "x");
    const std::string asset = (temp / "art" / "image.png").string();
    ASSERT_TRUE(ProjectSerializer::writeFile(sampleRecord(asset), (temp / "art" / "p.quorvel").string(), nullptr, nullptr));
    EXPECT_EQ(readJson(temp / "art" / "p.quorvel")["asset"]["path"], "image.png");
    fs::rename(temp / "art" / "p.quorvel", temp / "elsewhere" / "p.quorvel");
    ProjectData read;
    std::string error;
    ASSERT_TRUE(ProjectSerializer::fromJson((temp / "elsewhere" / "p.quorvel").string(), read, &error)) << error;
    EXPECT_EQ(read.assetPath, asset);

    // Neither form exists: the path beside the project.
    fs::remove(temp / "art" / "image.png");
    ASSERT_TRUE(ProjectSerializer::fromJson((temp / "elsewhere" / "p.quorvel").string(), read, &error));
    EXPECT_EQ(read.assetPath, (temp / "elsewhere" / "image.png").string());
}

TEST(ProjectFileTest, AnAssetPathThatIsNotUtf8RoundTripsThroughItsHexTwin) {
    TempFolder temp;
    const std::string asset = (temp / "bild\xE4.png").string();  // Latin-1 byte
    writeBytes(asset, "x");
    const std::string project = (temp / "p.quorvel").string();
    ASSERT_TRUE(ProjectSerializer::writeFile(sampleRecord(asset), project, nullptr, nullptr));
    const json saved = readJson(project);
    EXPECT_EQ(saved["asset"]["path"], "bild\xEF\xBF\xBD.png");
    EXPECT_EQ(saved["asset"]["pathHex"], "62696c64e42e706e67");
    ProjectData read;
    ASSERT_TRUE(ProjectSerializer::fromJson(project, read, nullptr));
    EXPECT_EQ(read.assetPath, asset);

    // A twin left over from an older path no longer matches and is ignored.
    writeBytes(temp / "plain.png", "x");
    ASSERT_TRUE(ProjectSerializer::writeFile(sampleRecord((temp / "plain.png").string()), project, &saved, nullptr));
    const json replaced = readJson(project);
    EXPECT_TRUE(replaced["asset"].contains("pathHex"));
    ASSERT_TRUE(ProjectSerializer::fromJson(project, read, nullptr));
    EXPECT_EQ(read.assetPath, (temp / "plain.png").string());
}

}  // namespace
