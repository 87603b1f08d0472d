// Files written by the version before the export options became one record
// and the enumerations named types (fixtures/, written by that version):
// settings.json, projects and presets read to the same values and write back
// the same JSON, numbers and words alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/json_text.h"
#include "palettes/batch_rule.h"
#include "palettes/preset.h"
#include "persist/app_settings.h"
#include "persist/project_file.h"
#include "support/temp_folder.h"

using nlohmann::json;

namespace {

std::string fixturePath(const char* name) {
    return std::string(QUORVEL_SOURCE_DIR "/tests/persist/fixtures/") + name;
}

// The file's text as the writer makes it: without the final line break.
std::string fixtureText(const char* name) {
    std::string text = TestSupport::readBytes(fixturePath(name));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(StoredFiles, SettingsReadTheSameAndWriteTheSameText) {
    const std::string text = fixtureText("settings.json");
    const AppSettings settings = appSettingsFromJson(json::parse(text));
    const ExportOptions& o = settings.exportOptions;
    EXPECT_EQ(o.scale, 8);
    EXPECT_EQ(o.profile, EngineLayoutId::Godot);
    EXPECT_EQ(o.size, ExportSize::Source);
    EXPECT_EQ(o.format, ExportFormat::Aseprite);
    EXPECT_EQ(o.paletteFile, PaletteFileKind::Pal);
    EXPECT_EQ(o.nameTemplate, "{model}_{map}");
    EXPECT_EQ(o.atlasPadding, 2);
    EXPECT_EQ(o.atlasExtrude, 4);
    EXPECT_FALSE(settings.liveReimport);
    EXPECT_EQ(appSettingsText(settings), text);
}

TEST(StoredFiles, ProjectsReadTheSameAndWriteTheSameRecords) {
    struct Case {
        const char* file;
        const char* projectPath;  // where the fixture was written, for its relative paths
        ExportOptions expected;
        bool colorsBaked;
        bool liveReimport;
    };
    ExportOptions ship;
    ship.scale = 4;
    ship.profile = EngineLayoutId::Unreal;
    ship.size = ExportSize::Native;
    ship.format = ExportFormat::IndexedPng;
    ship.paletteFile = PaletteFileKind::Hex;
    ship.nameTemplate = "{name}_px";
    ship.atlasPadding = 0;
    ship.atlasExtrude = 8;
    ship.unlit = true;
    ship.normalMapStrength = 2.5f;
    ship.normalMapWrap = true;
    ship.normalMapDirectX = true;
    const Case cases[] = {
        {"ship.quorvel", "/golden/ship.quorvel", ship, true, false},
        // Every default; the export size of a project is "source" unless it says otherwise.
        {"photo.quorvel", "/golden/photo.quorvel", ProjectSerializer::projectExportDefaults(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ProjectSerializer::ProjectData record;
        std::string error;
        ASSERT_TRUE(ProjectSerializer::fromJson(fixturePath(c.file), record, &error)) << error;
        EXPECT_EQ(record.exportOptions, c.expected);
        EXPECT_EQ(record.colorsBaked, c.colorsBaked);
        EXPECT_EQ(record.liveReimport, c.liveReimport);
        const json stored = json::parse(fixtureText(c.file));
        const json written = ProjectSerializer::fileDocument(record, c.projectPath, nullptr, nullptr);
        EXPECT_EQ(JsonText::write(written["ui"]), JsonText::write(stored["ui"]));
        EXPECT_EQ(JsonText::write(written["textures"]), JsonText::write(stored["textures"]));
    }
    // The texture's map slot and dither mode are stored as numbers.
    ProjectSerializer::ProjectData withTexture;
    ASSERT_TRUE(ProjectSerializer::fromJson(fixturePath("ship.quorvel"), withTexture, nullptr));
    ASSERT_EQ(withTexture.textures.size(), 1u);
    EXPECT_EQ(withTexture.textures[0].mapType, MapSlot::Normal);
    EXPECT_EQ(withTexture.textures[0].edit.settings.ditherMode, DitherMode::Knoll);
    EXPECT_EQ(withTexture.textures[0].key, "material:0:map:2:name:Hull - Normal");
}

TEST(StoredFiles, PresetsReadTheSameAndWriteTheSameText) {
    const std::string text = fixtureText("presets.json");
    std::vector<Preset> presets;
    ASSERT_EQ(presetsFromJsonArray(json::parse(text), presets, fixturePath("presets.json")), 0);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].settings.ditherMode, DitherMode::Knoll);
    EXPECT_TRUE(presets[0].settings.paletteEnabled);
    EXPECT_EQ(presets[1].settings.ditherMode, DitherMode::None);
    EXPECT_EQ(JsonText::write(presetsToJson(presets)), text);
}

// Every choice set of the stored records, at a value other than its default:
// the stored number or word reads as the named value and is written back the
// same. The files are the fixtures with those members changed, as the
// program has always written them.
TEST(StoredFiles, ChoicesReadByTheirStoredNumbersAndWords) {
    struct SettingsCase {
        const char* key;
        int stored;
        std::function<bool(const ProcessingSettings&)> read;
    };
    const SettingsCase settingsCases[] = {
        {"sizeMode", 1, [](const auto& s) { return s.sizeMode == SizeMode::OutputSize; }},
        {"downscaleMethod", 4, [](const auto& s) { return s.downscaleMethod == DownscaleMethod::Detail; }},
        {"colorMatch", 2, [](const auto& s) { return s.colorMatch == ColorMatch::Luminance; }},
        {"ditherMode", 11, [](const auto& s) { return s.ditherMode == DitherMode::Checker; }},
        {"seamlessMode", 2, [](const auto& s) { return s.seamlessMode == SeamlessMode::Balance; }},
        {"seamlessAxis", 2, [](const auto& s) { return s.seamlessAxis == SeamlessAxis::Y; }},
        {"outlineMode", 3, [](const auto& s) { return s.outlineMode == OutlineMode::Outer; }},
        {"maskSource", 2, [](const auto& s) { return s.maskSource == MaskSource::ImageFile; }},
    };
    json presetsFile = json::parse(fixtureText("presets.json"));
    for (const SettingsCase& c : settingsCases) presetsFile[0]["settings"][c.key] = c.stored;
    std::vector<Preset> presets;
    ASSERT_EQ(presetsFromJsonArray(presetsFile, presets, fixturePath("presets.json")), 0);
    const json presetsWritten = presetsToJson(presets);
    for (const SettingsCase& c : settingsCases) {
        EXPECT_TRUE(c.read(presets[0].settings)) << c.key;
        EXPECT_EQ(presetsWritten[0]["settings"][c.key], c.stored) << c.key;
    }

    // A project: the 3D preview's words and the texture's source edits.
    json project = json::parse(fixtureText("ship.quorvel"));
    project["ui"]["authenticityPreview"]["resolution"] = "640x480";
    project["ui"]["authenticityPreview"]["light"] = "pixel";
    const json edits = json::parse(R"([
        {"op": "rip", "corners": [[0.5, 0.5], [8.5, 0.5], [8.5, 8.5], [0.5, 8.5]], "width": 4, "height": 4, "filter": "nearest"},
        {"op": "crop", "x": 1, "y": 1, "width": 2, "height": 2},
        {"op": "rotate", "quarterTurns": 2},
        {"op": "flipHorizontal"},
        {"op": "flipVertical"}])");
    project["textures"][0]["sourceEdits"] = edits;
    TestSupport::TempFolder folder;
    const std::string projectPath = (folder / "choices.quorvel").string();
    TestSupport::writeBytes(projectPath, project.dump());
    ProjectSerializer::ProjectData record;
    std::string error;
    ASSERT_TRUE(ProjectSerializer::fromJson(projectPath, record, &error)) << error;
    EXPECT_EQ(record.retroPreview.resolution, RetroResolution::Size640x480);
    EXPECT_EQ(record.retroPreview.light, RetroLight::Pixel);
    ASSERT_EQ(record.textures.size(), 1u);
    const std::vector<SourceEdit>& read = record.textures[0].edits;
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0].op, SourceEditOp::Rip);
    EXPECT_EQ(read[0].filter, WarpFilter::Nearest);
    EXPECT_EQ(read[1].op, SourceEditOp::Crop);
    EXPECT_EQ(read[2].op, SourceEditOp::Rotate);
    EXPECT_EQ(read[3].op, SourceEditOp::FlipHorizontal);
    EXPECT_EQ(read[4].op, SourceEditOp::FlipVertical);
    const json written = ProjectSerializer::fileDocument(record, projectPath, nullptr, nullptr);
    EXPECT_EQ(written["ui"]["authenticityPreview"]["resolution"], "640x480");
    EXPECT_EQ(written["ui"]["authenticityPreview"]["light"], "pixel");
    EXPECT_EQ(JsonText::write(written["textures"][0]["sourceEdits"]), JsonText::write(edits));

    // Settings: the preview background's word and the sections' flags.
    json settingsFile = json::parse(fixtureText("settings.json"));
    settingsFile["preview"]["background"] = "checker";
    settingsFile["ui"]["sections"]["advanced"] = true;
    settingsFile["ui"]["sections"]["size"] = false;
    const AppSettings settings = appSettingsFromJson(settingsFile);
    EXPECT_EQ(settings.preview.background, PreviewBackground::Checker);
    EXPECT_TRUE(settings.uiPreferences.sections[ChoiceTable::index(UiSection::Advanced)]);
    EXPECT_FALSE(settings.uiPreferences.sections[ChoiceTable::index(UiSection::Size)]);
    EXPECT_EQ(json::parse(appSettingsText(settings)), settingsFile);

    // A batch rule's export choice is stored by number.
    const BatchRule rule = batchRuleFromJson(json::parse(R"({"exportMode": 2})"));
    EXPECT_EQ(rule.exportMode, BatchRuleExport::Skip);
    EXPECT_EQ(batchRuleToJson(rule)["exportMode"], 2);
}

}  // namespace
