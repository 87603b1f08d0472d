// Files written by the version before the export options became one record
// and the enumerations named types (fixtures/, written by that version):
// settings.json, projects and presets read to the same values and write back
// the same JSON, numbers and words alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/json_text.h"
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
    EXPECT_EQ(o.profile, ExportNames::LayoutGodot);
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
    ship.profile = ExportNames::LayoutUnreal;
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

}  // namespace
