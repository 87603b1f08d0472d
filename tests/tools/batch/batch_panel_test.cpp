// The Batch window's logic without a window: the input list and its
// hand-over, the options it builds with their recipe files, a real batch on
// its task with the status line it ends in, the replace question and the
// copied command.
#include "tools/batch/batch_panel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/state/app_state.h"
#include "app/document/open_files.h"
#include "io/app_paths.h"
#include "io/png_encoder.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "persist/recent_files.h"
#include "platform/process_state.h"
#include "support/failing_writes.h"
#include "support/palette_fixtures.h"
#include "support/temp_folder.h"
#include "support/png_decode.h"
#include "support/run_program.h"
#include "support/test_images.h"
#include "support/texture_layouts.h"
#include "tools/batch/batch_command_text.h"
#include "app/open_by_type.h"

namespace fs = std::filesystem;
using namespace BatchPanelLogic;

namespace {

// An 8-bit PNG of colour type `colorType` (0 grey, 2 RGB, 4 grey and alpha)
// with a gradient, as files users have carry them.
void writeBatchPanelPng(const fs::path& path, int colorType, int width, int height) {
    const int channels = colorType == 0 ? 1 : colorType == 4 ? 2 : 3;
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) rows.push_back(uint8_t((x * 7 + y * 3 + c * 40) & 0xff));
    }
    const std::vector<uint8_t> bytes = writePng(width, height, 8, colorType, {}, {}, rows);
    ASSERT_FALSE(bytes.empty());
    TestSupport::writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

void waitForBatchPanelJob(BatchPanel& panel, AppState& state) {
    for (int i = 0; i < 6000 && hasJob(panel); ++i) {
        pollJob(panel, state.status);
        if (hasJob(panel)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(hasJob(panel)) << "the batch never ended";
}

struct BatchPanelFixture {
    AppState state;
    PaletteLibrary library;
    PresetStore presets;

    BatchSourceRefs sources() const { return {state.document, state.exportOptions, library, presets}; }
};

}  // namespace

TEST(BatchPanelTest, ProcessNeedsImagesAndAFolder) {
    const struct {
        std::vector<std::string> inputs;
        const char* folder;
        const char* reason;
    } cases[] = {
        {{}, "", "Add images first."},
        {{}, "out", "Add images first."},
        {{"a.png"}, "", "Choose an output folder first."},
        {{"a.png"}, "out", nullptr},
    };
    for (const auto& c : cases) {
        BatchPanel panel;
        panel.inputs = c.inputs;
        setOutputFolder(panel, c.folder);
        const char* reason = blockReason(panel);
        EXPECT_STREQ(reason ? reason : "", c.reason ? c.reason : "") << c.folder;
    }
}

TEST(BatchPanelTest, DroppedImagesJoinTheListOnce) {
    BatchPanelFixture f;
    std::string lastLoadError;
    UndoHistory undo;
    RecentFiles recent;
    OpenContext context{f.state, lastLoadError, undo, recent, f.library};
    BatchPanel panel;
    handleDroppedFiles(context, {"/d/a.png", "/d/b.jpg", "/d/c.png"});
    EXPECT_TRUE(f.state.windows.batchOpen);
    takeInbox(panel, f.state.requests);
    EXPECT_EQ(panel.inputs, (std::vector<std::string>{"/d/a.png", "/d/b.jpg", "/d/c.png"}));
    EXPECT_TRUE(f.state.requests.batchInputsRequest.empty());
    // Two of them again with a new one: only the new one is added.
    handleDroppedFiles(context, {"/d/b.jpg", "/d/d.png", "/d/a.png"});
    takeInbox(panel, f.state.requests);
    EXPECT_EQ(panel.inputs, (std::vector<std::string>{"/d/a.png", "/d/b.jpg", "/d/c.png", "/d/d.png"}));

    panel.selectedInput = 1;
    removeSelected(panel);
    EXPECT_EQ(panel.inputs, (std::vector<std::string>{"/d/a.png", "/d/c.png", "/d/d.png"}));
    EXPECT_EQ(panel.selectedInput, -1);
    removeSelected(panel);  // nothing selected: nothing removed
    EXPECT_EQ(panel.inputs.size(), 3u);
    clearInputs(panel);
    EXPECT_TRUE(panel.inputs.empty());
}

TEST(BatchPanelTest, SourcesThatCannotBeUsedBecomeDefaults) {
    BatchPanelFixture f;
    BatchPanel panel;
    settleSettingsSource(panel, f.state.document, f.presets);
    EXPECT_EQ(panel.settingsSource, BatchSettingsSource::Defaults);  // no image open

    f.presets.addPreset("Mine", ProcessingSettings{}, nullptr, -1);
    choosePreset(panel, f.presets, 0);
    settleSettingsSource(panel, f.state.document, f.presets);
    EXPECT_EQ(panel.settingsSource, BatchSettingsSource::Preset);
    const Preset mine = f.presets.presets[0];
    f.presets.presets.clear();  // the preset was deleted
    settleSettingsSource(panel, f.state.document, f.presets);
    EXPECT_EQ(panel.settingsSource, BatchSettingsSource::Defaults);

    // Back with its id (Undo): chosen again, unless another source was
    // chosen meanwhile. Another preset of that name is not it.
    struct Case {
        const char* name;
        std::string backId;
        bool chooseDefaults;
        BatchSettingsSource expected;
    };
    const Case cases[] = {
        {"undone", mine.id, false, BatchSettingsSource::Preset},
        {"defaults chosen meanwhile", mine.id, true, BatchSettingsSource::Defaults},
        {"same name, new id", mine.id + "-other", false, BatchSettingsSource::Defaults},
    };
    for (const Case& c : cases) {
        f.presets.presets = {mine};
        choosePreset(panel, f.presets, 0);
        f.presets.presets.clear();
        settleSettingsSource(panel, f.state.document, f.presets);
        if (c.chooseDefaults) chooseSource(panel, BatchSettingsSource::Defaults);
        Preset back = mine;
        back.id = c.backId;
        f.presets.presets = {back};
        settleSettingsSource(panel, f.state.document, f.presets);
        EXPECT_EQ(panel.settingsSource, c.expected) << c.name;
        EXPECT_EQ(sourceNotice(panel).empty(), c.expected == BatchSettingsSource::Preset || c.chooseDefaults)
            << c.name;
    }
}

// The chosen preset and palette are kept by what they are, not by their
// place in the lists: a preset or palette added or deleted before them
// changes nothing; a chosen preset that is deleted gives way to Defaults and
// a chosen palette that is deleted stops the run, and the window says so.
TEST(BatchPanelTest, AChosenPresetAndPaletteOutliveChangesToTheirLists) {
    BatchPanelFixture f;
    f.library = TestSupport::threePalettes();  // Amber, Blues, Coral
    ProcessingSettings settingsA, settingsB;
    settingsA.pixelSize = 3;
    settingsB.pixelSize = 11;
    f.presets.addPreset("A", settingsA, nullptr, -1);
    f.presets.addPreset("B", settingsB, nullptr, -1);
    BatchPanel panel;
    panel.inputs = {"/in/a.png"};
    setOutputFolder(panel, "/out");
    choosePreset(panel, f.presets, 1);
    choosePalette(panel, f.library, 1);  // Blues

    const auto recipePixelSize = [&](const BatchOptions& options) {
        const nlohmann::json recipe = nlohmann::json::parse(TestSupport::readBytes(options.recipe), nullptr, false);
        return recipe.is_array() && recipe.size() == 1 ? recipe[0]["settings"].value("pixelSize", -1) : -1;
    };
    // A palette imported before Blues, the preset before B deleted.
    Palette aqua;
    aqua.name = "Aqua";
    aqua.colors = {Color{0, 200, 200, 255}, Color{0, 0, 0, 255}};
    ASSERT_EQ(f.library.addPalette(std::move(aqua)), 1);
    f.presets.presets.erase(f.presets.presets.begin());
    settleSettingsSource(panel, f.state.document, f.presets);
    EXPECT_EQ(panel.settingsSource, BatchSettingsSource::Preset);
    EXPECT_EQ(chosenPresetIndex(panel, f.presets), 0);
    EXPECT_EQ(chosenPaletteIndex(panel, f.library), 2);
    BatchOptions options;
    std::string error;
    ASSERT_TRUE(buildOptions(panel, f.sources(), options, error, true)) << error;
    EXPECT_EQ(options.palette, f.library.palettes[2].id);
    EXPECT_EQ(recipePixelSize(options), 11);
    const std::string command = commandText(panel, f.sources(), f.state.status, "prog");
    EXPECT_NE(command.find("--palette " + f.library.palettes[2].id), std::string::npos) << command;

    // B deleted too: Defaults, with a word on the window.
    f.presets.presets.clear();
    settleSettingsSource(panel, f.state.document, f.presets);
    EXPECT_EQ(panel.settingsSource, BatchSettingsSource::Defaults);
    EXPECT_EQ(sourceNotice(panel), "The preset B was deleted. Defaults apply.");
    ASSERT_TRUE(buildOptions(panel, f.sources(), options, error)) << error;
    EXPECT_EQ(options.recipe, "");

    // Blues renamed, then deleted: no run with another palette than the one
    // chosen, and the word names it as it was last called.
    f.library.palettes[2].name = "Deep blues";
    followRenames(panel, f.presets, f.library);
    f.library.palettes.erase(f.library.palettes.begin() + 2);
    followRenames(panel, f.presets, f.library);
    EXPECT_EQ(chosenPaletteIndex(panel, f.library), -1);
    EXPECT_EQ(paletteNotice(panel, f.library), "The palette Deep blues was deleted. Choose another.");
    EXPECT_FALSE(buildOptions(panel, f.sources(), options, error));
    EXPECT_EQ(error, "The palette Deep blues was deleted. Choose another.");
    EXPECT_EQ(commandText(panel, f.sources(), f.state.status, "prog"), "");
    EXPECT_EQ(f.state.status.text, "The palette Deep blues was deleted. Choose another.");

    // Choosing again clears both words.
    chooseSource(panel, BatchSettingsSource::Defaults);
    choosePalette(panel, f.library, -1);
    EXPECT_EQ(sourceNotice(panel), "");
    EXPECT_EQ(paletteNotice(panel, f.library), "");
    EXPECT_TRUE(buildOptions(panel, f.sources(), options, error)) << error;
    EXPECT_EQ(options.palette, "");
}

TEST(BatchPanelTest, OptionsFollowTheWindowAndTheDocument) {
    BatchPanelFixture f;
    BatchPanel panel;
    panel.inputs = {"/in/a.png"};
    setOutputFolder(panel, "/out");
    panel.settingsSource = BatchSettingsSource::Defaults;
    panel.pixelSize = 6;
    panel.exportSize = ExportSize::Source;
    panel.scale = 4;
    panel.format = ExportFormat::IndexedPng;
    panel.paletteFile = PaletteFileKind::Pal;
    panel.atlas = true;
    panel.atlasPadding = 3;
    panel.atlasExtrude = 2;
    f.state.exportOptions.profile = EngineLayoutId::Unity;
    f.state.exportOptions.nameTemplate = "{name}_x";
    BatchOptions options;
    std::string error;
    ASSERT_TRUE(buildOptions(panel, f.sources(), options, error)) << error;
    EXPECT_EQ(options.inputs, panel.inputs);
    EXPECT_EQ(options.out, "/out");
    EXPECT_EQ(options.recipe, "");
    EXPECT_EQ(options.pixelSize, 6);
    EXPECT_EQ(options.suffix, "_pixel");
    EXPECT_EQ(options.exportOptions.size, ExportSize::Source);
    EXPECT_EQ(options.exportOptions.scale, 4);
    EXPECT_EQ(options.exportOptions.format, ExportFormat::IndexedPng);
    EXPECT_EQ(options.exportOptions.paletteFile, PaletteFileKind::Pal);
    EXPECT_EQ(options.exportOptions.profile, EngineLayoutId::Unity);
    EXPECT_EQ(options.exportOptions.nameTemplate, "{name}_x");
    EXPECT_EQ(options.atlas, "atlas");
    EXPECT_EQ(options.exportOptions.atlasPadding, 3);
    EXPECT_EQ(options.exportOptions.atlasExtrude, 2);
    EXPECT_EQ(options.sizeWidth, 0);
    EXPECT_FALSE(options.filter.has_value());
    EXPECT_FALSE(options.glb);

    panel.settingsSource = BatchSettingsSource::Current;
    EXPECT_FALSE(buildOptions(panel, f.sources(), options, error));
    EXPECT_EQ(error, "Open an image first, or choose Defaults.");
}

// The program works in its own folder, but a relative output folder or input
// means the folder it was started from, in the run and in the copied command
// alike; the window shows the folder it resolved to.
TEST(BatchPanelTest, RelativePathsMeanTheStartFolder) {
    TestSupport::TempFolder start;
    ProcessState::Scoped started(&AppPaths::setStartFolder, start.path());
    BatchPanelFixture f;
    BatchPanel panel;
    panel.settingsSource = BatchSettingsSource::Defaults;
    addInputs(panel, {"in/field photo.png", "/srv/harbour.jpg"});
    EXPECT_EQ(panel.inputs, (std::vector<std::string>{(start / "in/field photo.png").string(), "/srv/harbour.jpg"}));
    setOutputFolder(panel, "renders");
    resolveOutputFolder(panel);
    EXPECT_EQ(std::string(panel.outputFolder.data()), (start / "renders").string());

    // Typed again and run without leaving the field.
    setOutputFolder(panel, "../Bob's renders");
    const std::string resolved = (start.path().parent_path() / "Bob's renders").string();
    BatchOptions options;
    std::string error;
    ASSERT_TRUE(buildOptions(panel, f.sources(), options, error)) << error;
    EXPECT_EQ(options.out, resolved);
    EXPECT_EQ(std::string(panel.outputFolder.data()), resolved);
    const std::string command = commandText(panel, f.sources(), f.state.status, "prog");
    EXPECT_NE(command.find(" --out " + BatchCommandText::quoteArgument(resolved)), std::string::npos) << command;
}

// A copied command names a recipe of its own: a later Process or Copy with
// other settings rewrites batch-settings.json, never the file a command
// already pasted somewhere names.
TEST(BatchPanelTest, ACopiedCommandKeepsItsOwnRecipe) {
    BatchPanelFixture f;
    f.state.document.textures.push_back(std::make_unique<TextureEntry>());
    f.state.document.activeTexture = 0;
    TextureEntry& texture = *f.state.document.textures.front();
    texture.edit.settings.pixelSize = 5;
    BatchPanel panel;
    panel.inputs = {"a.png"};
    setOutputFolder(panel, "out");

    const std::string first = commandText(panel, f.sources(), f.state.status, "prog");
    BatchOptions copied;
    std::string error;
    ASSERT_TRUE(buildOptions(panel, f.sources(), copied, error, true)) << error;
    ASSERT_NE(first.find("--recipe " + copied.recipe), std::string::npos) << first;
    EXPECT_NE(copied.recipe, batchSettingsPath());
    std::string recipeBytes = TestSupport::readBytes(copied.recipe);
    EXPECT_NE(recipeBytes.find("\"Batch\""), std::string::npos);

    // The same settings name the same file; other settings another one.
    EXPECT_EQ(commandText(panel, f.sources(), f.state.status, "prog"), first);
    texture.edit.settings.pixelSize = 9;
    BatchOptions later;
    ASSERT_TRUE(buildOptions(panel, f.sources(), later, error)) << error;
    EXPECT_EQ(later.recipe, batchSettingsPath());
    const std::string second = commandText(panel, f.sources(), f.state.status, "prog");
    EXPECT_NE(second, first);
    EXPECT_EQ(TestSupport::readBytes(copied.recipe), recipeBytes);
    EXPECT_NE(TestSupport::readBytes(batchSettingsPath()), recipeBytes);

    // A failure leaves no text and says why.
    f.state.document.activeTexture = -1;
    EXPECT_EQ(commandText(panel, f.sources(), f.state.status, "prog"), "");
    EXPECT_EQ(f.state.status.text, "Open an image first, or choose Defaults.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Error);
}

// The settings the batch takes are written to a recipe file first; when
// that fails, the message gives the write's cause where it states one.
TEST(BatchPanelTest, SettingsThatCannotBeWrittenSayWhy) {
    struct Case {
        SafeFileFaults::Step step;
        int error;
        const char* message;
    };
    const Case cases[] = {
        {SafeFileFaults::Step::Write, 0, "The file could not be written: the disk is full."},
        {SafeFileFaults::Step::CreateTemp, EROFS, "The file could not be written: its folder is read-only."},
        {SafeFileFaults::Step::Replace, 0, "Could not prepare the settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        BatchPanelFixture f;
        f.state.document.textures.push_back(std::make_unique<TextureEntry>());
        f.state.document.activeTexture = 0;
        BatchPanel panel;
        panel.inputs = {"a.png"};
        setOutputFolder(panel, "out");
        const TestSupport::FailingWrites fault(c.step, "batch-settings", c.error);
        BatchOptions options;
        std::string error;
        EXPECT_FALSE(buildOptions(panel, f.sources(), options, error));
        EXPECT_EQ(error, c.message);
        process(panel, f.sources(), f.state.status, f.state.prompts);
        EXPECT_EQ(f.state.status.text, c.message);
        EXPECT_FALSE(hasJob(panel));
    }
}

// A copied command whose recipe named a user palette, pasted into a shell
// without QUORVEL_MOSAICOR_DATA_DIR, looked in the usual user-data folder
// and missed the palette. The command now sets the folder the window uses.
TEST(BatchPanelTest, ACopiedCommandNamesTheUserDataFolderOfItsPalettes) {
    TestSupport::TempFolder temp;
    BatchPanelFixture f;
    Palette mine;
    mine.name = "Mine";
    mine.colors = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    mine.isUser = true;
    assignPaletteId(mine, f.library.palettes, true);
    f.library.palettes.push_back(mine);
    // Other tests of this program share the user-data folder: its list comes back afterwards.
    const std::string userList = AppPaths::userPalettesPath();
    const bool hadList = fs::exists(userList);
    const std::string listBefore = hadList ? TestSupport::readBytes(userList) : std::string();
    TestSupport::writeBytes(userList, nlohmann::json{{"palettes", userPalettesToJson({mine})}}.dump(2));
    writeBatchPanelPng(temp / "photo.png", 2, 48, 32);
    f.state.document.textures.push_back(std::make_unique<TextureEntry>());
    f.state.document.activeTexture = 0;
    TextureEntry& texture = *f.state.document.textures.front();
    texture.edit.settings.pixelSize = 2;
    texture.edit.settings.paletteEnabled = true;
    texture.edit.paletteIndex = 0;
    BatchPanel panel;
    panel.inputs = {(temp / "photo.png").string()};
    setOutputFolder(panel, (temp / "out").string());

    const std::string data = AppPaths::userDataDir().string();
    EXPECT_EQ(commandDataFolder(), data);
    const std::string command = commandText(panel, f.sources(), f.state.status, QUORVEL_BINARY);
    const std::string front = "QUORVEL_MOSAICOR_DATA_DIR=" + BatchCommandText::quoteArgument(data) + " " +
                              BatchCommandText::quoteArgument(QUORVEL_BINARY) + " --batch ";
    EXPECT_EQ(command.rfind(front, 0), 0u) << command;
    // A shell of the user's own, with another user-data folder.
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/bin/sh", {"-c", command}, temp.path(), {{"QUORVEL_MOSAICOR_DATA_DIR", ""}, {"HOME", temp.path().string()}});
    EXPECT_EQ(run.exitCode, 0) << command << "\n" << run.err;
    const std::string written = TestSupport::readBytes(temp / "out" / "photo_pixel.png");
    const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(written.begin(), written.end()));
    EXPECT_TRUE(png.ok) << run.out << png.error;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
        const bool red = png.rgba[i] == 255 && png.rgba[i + 2] == 0;
        const bool blue = png.rgba[i] == 0 && png.rgba[i + 2] == 255;
        EXPECT_TRUE(png.rgba[i + 1] == 0 && (red || blue)) << "pixel " << i / 4;
        if (png.rgba[i + 1] != 0 || !(red || blue)) break;
    }
    if (hadList)
        TestSupport::writeBytes(userList, listBefore);
    else
        fs::remove(userList);

    // The usual folder is the same from every shell of the user's: not named.
    const char* sandbox = std::getenv("QUORVEL_MOSAICOR_DATA_DIR");
    ASSERT_NE(sandbox, nullptr);
    const std::string saved = sandbox;
    ::setenv("QUORVEL_MOSAICOR_DATA_DIR", "", 1);
    EXPECT_EQ(commandDataFolder(), "");
    const std::string plain = commandText(panel, f.sources(), f.state.status, "prog");
    ::setenv("QUORVEL_MOSAICOR_DATA_DIR", saved.c_str(), 1);
    EXPECT_EQ(plain.rfind("prog --batch ", 0), 0u) << plain;
}

// The recipe files copied commands name in the user-data folder: only the
// newest few stay. A command copied again keeps its file (it becomes the
// newest); files that are not copied-command recipes are left alone.
TEST(BatchPanelTest, CopiedCommandsKeepOnlyTheNewestRecipes) {
    const fs::path data = AppPaths::userDataDir();
    const auto recipes = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("batch-settings-") && name.size() == 36) names.insert(name);
        }
        return names;
    };
    const auto removeRecipes = [&] {
        for (const std::string& name : recipes()) fs::remove(data / name);
    };
    removeRecipes();
    BatchPanelFixture f;
    f.state.document.textures.push_back(std::make_unique<TextureEntry>());
    f.state.document.activeTexture = 0;
    TextureEntry& texture = *f.state.document.textures.front();
    BatchPanel panel;
    panel.inputs = {"/in/a.png"};
    setOutputFolder(panel, "/out");

    texture.edit.settings.pixelSize = 5;
    BatchOptions first;
    std::string error;
    ASSERT_TRUE(buildOptions(panel, f.sources(), first, error, true)) << error;
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(first.recipe, now - std::chrono::seconds(2000));
    // Twelve from earlier sessions, newer than it, oldest first.
    std::vector<std::string> earlier;
    for (int i = 0; i < 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "batch-settings-%016d.json", i);
        earlier.push_back(name);
        TestSupport::writeBytes(data / name, "[]");
        fs::last_write_time(data / name, now - std::chrono::seconds(1000 - 10 * i));
    }
    TestSupport::writeBytes(data / "batch-settings-notes.json", "mine");

    ASSERT_NE(commandText(panel, f.sources(), f.state.status, "prog"), "");
    std::set<std::string> expected(earlier.begin() + 3, earlier.end());
    expected.insert(fs::path(first.recipe).filename().string());
    EXPECT_EQ(recipes(), expected);
    EXPECT_EQ(int(expected.size()), keptCommandRecipes);

    texture.edit.settings.pixelSize = 9;
    BatchOptions second;
    ASSERT_TRUE(buildOptions(panel, f.sources(), second, error, true)) << error;
    expected.erase(earlier[3]);
    expected.insert(fs::path(second.recipe).filename().string());
    EXPECT_EQ(recipes(), expected);
    EXPECT_EQ(TestSupport::readBytes(data / "batch-settings-notes.json"), "mine");
    EXPECT_TRUE(fs::exists(batchSettingsPath()));

    removeRecipes();
    fs::remove(data / "batch-settings-notes.json");
}

TEST(BatchPanelTest, ResultMessages) {
    const struct {
        int saved, failed;
        bool canceled;
        const char* message;
    } cases[] = {
        {2, 0, false, "Batch: saved 2"},
        {2, 0, true, "Batch: saved 2, canceled"},
        {2, 1, false, "Batch: saved 2, failed 1"},
        {0, 3, true, "Batch: saved 0, failed 3, canceled"},
    };
    for (const auto& c : cases) {
        BatchRunner::Result result;
        result.saved = c.saved;
        result.failed = c.failed;
        result.canceled = c.canceled;
        EXPECT_EQ(resultMessage(result), c.message);
    }
    EXPECT_EQ(progressFraction(BatchRunner::Progress{}), 0.0f);
    BatchRunner::Progress second;
    second.index = 1;
    second.count = 4;
    EXPECT_EQ(progressFraction(second), 0.5f);
}

// Files as users have them: every pixel layout of PNG and JPEG, odd sizes,
// names with spaces.
TEST(BatchPanelTest, EveryFileLayoutIsProcessed) {
    TestSupport::TempFolder temp;
    BatchPanelFixture f;
    BatchPanel panel;
    panel.settingsSource = BatchSettingsSource::Defaults;
    const auto& layouts = TextureLayouts::all();
    for (const TextureLayouts::Case& c : layouts) {
        const TestImage picture = TextureLayouts::picture(c.layout, 15, 11);
        const std::vector<uint8_t> bytes = TextureLayouts::encode(c.layout, picture);
        ASSERT_FALSE(bytes.empty()) << c.name;
        const fs::path input = temp / (std::string("my ") + c.name + c.extension);
        TestSupport::writeBytes(input, std::string(bytes.begin(), bytes.end()));
        panel.inputs.push_back(input.string());
    }
    setOutputFolder(panel, (temp / "out put").string());

    process(panel, f.sources(), f.state.status, f.state.prompts);
    ASSERT_TRUE(hasJob(panel));
    waitForBatchPanelJob(panel, f.state);
    EXPECT_EQ(panel.result.saved, int(layouts.size())) << f.state.status.text << (panel.result.errors.empty() ? "" : panel.result.errors.front());
    EXPECT_EQ(f.state.status.kind, StatusKind::Success) << f.state.status.text;
    for (const TextureLayouts::Case& c : layouts) {
        SCOPED_TRACE(c.name);
        // Output names carry no spaces.
        const std::string bytes = TestSupport::readBytes(temp / "out put" / (std::string("my_") + c.name + "_pixel.png"));
        const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.width, 15u);
        EXPECT_EQ(png.height, 11u);
    }
}

TEST(BatchPanelTest, ARealBatchReportsOnTheStatusLine) {
    TestSupport::TempFolder temp;
    writeBatchPanelPng(temp / "rgb.png", 2, 40, 30);
    writeBatchPanelPng(temp / "grey.png", 0, 32, 32);
    writeBatchPanelPng(temp / "grey-alpha.png", 4, 20, 48);
    TestSupport::writeBytes(temp / "broken.png", "not a png");
    BatchPanelFixture f;
    BatchPanel panel;
    panel.settingsSource = BatchSettingsSource::Defaults;
    panel.inputs = {(temp / "rgb.png").string(), (temp / "grey.png").string(), (temp / "grey-alpha.png").string()};
    setOutputFolder(panel, (temp / "out").string());

    process(panel, f.sources(), f.state.status, f.state.prompts);
    EXPECT_TRUE(f.state.prompts.empty());
    ASSERT_TRUE(hasJob(panel));
    waitForBatchPanelJob(panel, f.state);
    EXPECT_TRUE(panel.hasResult);
    EXPECT_EQ(panel.result.saved, 3);
    EXPECT_EQ(f.state.status.text, "Batch: saved 3");
    EXPECT_EQ(f.state.status.kind, StatusKind::Success);
    EXPECT_EQ(f.state.status.folder, panel.result.outputs.front());
    EXPECT_EQ(panel.lastOutputFolder, (temp / "out").string());
    for (const char* name : {"rgb_pixel.png", "grey_pixel.png", "grey-alpha_pixel.png"})
        EXPECT_TRUE(fs::exists(temp / "out" / name)) << name;

    // Again: every file is there, so the question comes first, with Cancel
    // as the default and Escape's answer.
    process(panel, f.sources(), f.state.status, f.state.prompts);
    EXPECT_FALSE(hasJob(panel));
    ASSERT_EQ(f.state.prompts.size(), 1u);
    const Prompt& prompt = f.state.prompts.front();
    EXPECT_EQ(prompt.title, "Replace files?");
    EXPECT_EQ(prompt.message, "Files with these names already in that folder: 3");
    ASSERT_EQ(prompt.buttons.size(), 2u);
    EXPECT_EQ(prompt.buttons[0].label, "Replace");
    EXPECT_EQ(prompt.buttons[1].label, "Cancel");
    EXPECT_EQ(chooseModalButton(prompt, -1, true, -1, false), 1);
    EXPECT_EQ(chooseModalButton(prompt, -1, false, -1, true), 1);
    ASSERT_TRUE(answerFrontPrompt(f.state.prompts, f.state.status, 1));
    EXPECT_FALSE(hasJob(panel));

    // One input that fails: a warning without a folder, the error listed.
    panel.inputs.push_back((temp / "broken.png").string());
    process(panel, f.sources(), f.state.status, f.state.prompts);
    ASSERT_TRUE(answerFrontPrompt(f.state.prompts, f.state.status, 0));  // Replace
    ASSERT_TRUE(hasJob(panel));
    EXPECT_FALSE(panel.hasResult);  // the previous result goes at the start
    waitForBatchPanelJob(panel, f.state);
    EXPECT_EQ(f.state.status.text, "Batch: saved 3, failed 1");
    EXPECT_EQ(f.state.status.kind, StatusKind::Warning);
    EXPECT_EQ(f.state.status.folder, "");
    ASSERT_EQ(panel.result.errors.size(), 1u);
    EXPECT_NE(panel.result.errors.front().find("broken.png"), std::string::npos);
}

TEST(BatchPanelTest, CancelStopsBeforeTheNextFile) {
    TestSupport::TempFolder temp;
    BatchPanelFixture f;
    BatchPanel panel;
    panel.settingsSource = BatchSettingsSource::Defaults;
    for (int i = 0; i < 6; ++i) {
        const fs::path path = temp / ("photo" + std::to_string(i) + ".png");
        writeBatchPanelPng(path, 2, 64, 64);
        panel.inputs.push_back(path.string());
    }
    setOutputFolder(panel, (temp / "out").string());
    EXPECT_FALSE(isRunning(panel));
    process(panel, f.sources(), f.state.status, f.state.prompts);
    ASSERT_TRUE(hasJob(panel));
    requestCancel(panel);
    EXPECT_TRUE(cancelRequested(panel));
    EXPECT_FALSE(isRunning(panel));  // a stopping batch no longer makes the quit ask
    waitForBatchPanelJob(panel, f.state);
    EXPECT_TRUE(panel.result.canceled);
    EXPECT_LT(panel.result.saved, 6);
    EXPECT_NE(f.state.status.text.find(", canceled"), std::string::npos) << f.state.status.text;
}
