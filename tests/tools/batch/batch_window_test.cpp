// The Batch window in the program's whole frame, on a display of its own,
// driven by the pointer: File > Batch... opens it, "Add files..." takes
// three photos from the dialog stand-in, "..." the output folder, "Process"
// writes three files while the window shows its progress, and the command
// "Copy Command" puts on the clipboard, run by sh, writes the same bytes.
// Two images dropped together open it with them listed.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/document/open_files.h"
#include "app/settings/preset_menu.h"
#include "io/app_paths.h"
#include "platform/text.h"
#include "io/png_encoder.h"
#include "support/batch_fixtures.h"
#include "support/run_program.h"
#include "tools/batch/batch_command_text.h"
#include "tools/batch/batch_window.h"
#include "tools/tool_windows.h"
#include "tools/tool_windows_program.h"
#include "app/open_by_type.h"

namespace fs = std::filesystem;

namespace {

// An 8-bit grey PNG with a gradient.
void writeBatchWindowGreyPng(const fs::path& path, int width, int height) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) rows.push_back(uint8_t((x * 3 + y * 5) & 0xff));
    }
    const std::vector<uint8_t> bytes = writePng(width, height, 8, 0, {}, {}, rows);
    TestSupport::writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

class BatchWindowProgram : public ToolWindowsProgram {
protected:
    void SetUp() override {
        ToolWindowsProgram::SetUp();
        if (!inPrivateDisplayChild()) return;
        app.state.services.fileDialogs.run = [this](const FileDialogRequest& request) -> std::optional<std::string> {
            dialogTitles.push_back(request.title);
            const auto answer = dialogAnswers.find(request.title);
            if (answer == dialogAnswers.end()) return std::nullopt;
            return answer->second;
        };
    }

    // The shown window whose name holds `part` (a child region's name holds
    // its parents' names and its own).
    static const ImGuiWindow* windowNamed(const std::string& part) {
        for (const ImGuiWindow* window : GImGui->Windows)
            if (window->Active && std::string(window->Name).find(part) != std::string::npos) return window;
        return nullptr;
    }

    // Down the window at `x` pixels from its left edge until `label` is hovered.
    bool hoverDown(const ImGuiWindow* window, const char* label, float x) {
        if (!window) return false;
        return hoverAlong(ImHashStr(label, 0, window->ID), ImVec2(window->Pos.x + x, window->Pos.y + 2.0f),
                          ImVec2(window->Pos.x + x, window->Pos.y + window->Size.y - 2.0f), 4.0f);
    }
    // Across the window at the pointer's height until `label` is hovered.
    bool hoverAcross(const ImGuiWindow* window, const char* label) {
        const float y = ImGui::GetIO().MousePos.y;
        return hoverAlong(ImHashStr(label, 0, window->ID), ImVec2(window->Pos.x + 2.0f, y),
                          ImVec2(window->Pos.x + window->Size.x - 2.0f, y), 4.0f);
    }

    // A button at the left of the window or of its options region; with
    // `after`, the button right of that one.
    void clickBatchButton(const char* label, const char* region, const char* after = nullptr) {
        const ImGuiWindow* window =
            region ? windowNamed(std::string("Batch###Batch/") + region) : settledWindow("Batch###Batch");
        ASSERT_NE(window, nullptr) << label;
        ASSERT_TRUE(hoverDown(window, after ? after : label, 14.0f)) << label;
        if (after) ASSERT_TRUE(hoverAcross(window, label)) << label;
        click();
    }

    // File > Batch... with the pointer, until the window's options show.
    void openBatchWindow() {
        ASSERT_TRUE(hoverItem("##MainMenuBar", "File"));
        click();
        ASSERT_TRUE(hoverItem("##Menu_00", "Batch..."));
        click();
        ASSERT_TRUE(
            frameUntil([&] { return app.state.windows.batchOpen && windowNamed("Batch###Batch/##batchoptions"); }));
    }

    // How many rows the input list shows.
    static float visibleInputRows() {
        const ImGuiWindow* list = windowNamed("Batch###Batch/##batchoptions") ? windowNamed("/##batchinputs") : nullptr;
        if (!list) return 0.0f;
        const float spacing = ImGui::GetStyle().ItemSpacing.y;
        return (list->InnerRect.GetHeight() - 2.0f * list->WindowPadding.y + spacing) /
               (ImGui::GetTextLineHeight() + spacing);
    }

    std::map<std::string, std::string> dialogAnswers;
    std::vector<std::string> dialogTitles;
};

std::map<std::string, std::string> batchWindowFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = TestSupport::readBytes(entry.path());
    return files;
}

}  // namespace

TEST_F(BatchWindowProgram, ProcessWritesThePhotosAndTheCopiedCommandRepeatsIt) {
    if (!onPrivateDisplay()) return;
    const fs::path photos = temp / "photos";
    fs::create_directories(photos);
    // Big enough that the run lasts a few frames for the progress shot.
    TestSupport::writeSampleJpg(photos / "harbour.jpg", 1200, 900, 3);
    TestSupport::writeSamplePng(photos / "market.png", 1000, 1000, 4);
    writeBatchWindowGreyPng(photos / "fog.png", 900, 1200);
    const fs::path out = temp / "out folder";
    dialogAnswers["Add Images"] = (photos / "harbour.jpg").string() + "|" + (photos / "market.png").string() + "|" +
                                  (photos / "fog.png").string();
    dialogAnswers["Output Folder"] = out.string();

    openBatchWindow();
    picture("opened");

    clickBatchButton("Add files...", "##batchoptions");
    ASSERT_TRUE(frameUntil([&] { return tools.batch.inputs.size() == 3; }));
    // The "..." button ends the output folder's row, at the region's right.
    {
        const ImGuiWindow* options = windowNamed("Batch###Batch/##batchoptions");
        ASSERT_NE(options, nullptr);
        ASSERT_TRUE(hoverDown(options, "...", options->ContentRegionRect.Max.x - options->Pos.x - 8.0f));
        click();
    }
    ASSERT_TRUE(frameUntil([&] { return std::string(tools.batch.outputFolder.data()) == out.string(); }));
    EXPECT_EQ(dialogTitles, (std::vector<std::string>{"Add Images", "Output Folder"}));
    // Before a result the list shows four rows and the rows below it fit.
    EXPECT_GE(visibleInputRows(), 4.0f);
    {
        const ImGuiWindow* options = windowNamed("Batch###Batch/##batchoptions");
        EXPECT_LE(options->ContentSize.y, options->InnerRect.GetHeight());
    }
    // No image is open: the window's source is the defaults.
    EXPECT_EQ(tools.batch.settingsSource, BatchSettingsSource::Defaults);

    clickBatchButton("Process", nullptr);
    ASSERT_TRUE(frameUntil([&] { return BatchPanelLogic::hasJob(tools.batch) || tools.batch.hasResult; }));
    if (BatchPanelLogic::hasJob(tools.batch)) picture("running");
    ASSERT_TRUE(frameUntil([&] { return tools.batch.hasResult; }, 300.0));
    picture("done");
    // At the default size with the result line showing, the list still
    // shows four rows (it used to show one and a half); the options scroll.
    EXPECT_GE(visibleInputRows(), 4.0f);
    EXPECT_EQ(app.state.status.text, "Batch: saved 3");
    EXPECT_EQ(app.state.status.kind, StatusKind::Success);
    const std::map<std::string, std::string> written = batchWindowFiles(out);
    ASSERT_EQ(written.size(), 3u);
    for (const char* name : {"harbour_pixel.png", "market_pixel.png", "fog_pixel.png"})
        EXPECT_EQ(written.count(name), 1u) << name;

    // The copied command, pasted into sh, writes the same bytes. The test
    // process is not the program: its path in the text gives way to the
    // program's. The tests chose the user-data folder, so the command sets it.
    clickBatchButton("Copy Command", nullptr, "Process");
    ASSERT_TRUE(frameUntil([&] { return app.state.status.text == "Command copied."; }));
    std::string command = ImGui::GetClipboardText() ? ImGui::GetClipboardText() : "";
    const std::string data =
        "QUORVEL_MOSAICOR_DATA_DIR=" + BatchCommandText::quoteArgument(AppPaths::userDataDir().string()) + " ";
    const std::string self = BatchCommandText::quoteArgument(BatchPanelLogic::programPath());
    ASSERT_EQ(command.rfind(data + self + " --batch ", 0), 0u) << command;
    command = data + BatchCommandText::quoteArgument(QUORVEL_BINARY) + command.substr(data.size() + self.size());
    fs::remove_all(out);
    const TestSupport::ProgramRun run = TestSupport::runProgram("/bin/sh", {"-c", command}, temp.path());
    EXPECT_EQ(run.exitCode, 0) << command << "\n" << run.err;
    EXPECT_TRUE(batchWindowFiles(out) == written) << command;
}

TEST_F(BatchWindowProgram, TwoDroppedImagesOpenTheWindowWithThem) {
    if (!onPrivateDisplay()) return;
    TestSupport::writeSamplePng(temp / "a.png", 64, 48, 1);
    TestSupport::writeSampleJpg(temp / "b.jpg", 48, 64, 2);
    OpenContext context = app.openContext();
    handleDroppedFiles(context, {(temp / "a.png").string(), (temp / "b.jpg").string()});
    ASSERT_TRUE(frameUntil([&] { return windowNamed("/##batchinputs") != nullptr; }));
    EXPECT_EQ(tools.batch.inputs, (std::vector<std::string>{(temp / "a.png").string(), (temp / "b.jpg").string()}));
    picture("dropped");
}

// Preset A chosen in the window, deleted, then brought back (same id) by
// Undo on the status line: the window used to stay on Defaults with its word
// that A was deleted. Now A is the chosen source again and the word goes.
TEST_F(BatchWindowProgram, APresetBroughtBackByUndoIsChosenAgain) {
    if (!onPrivateDisplay()) return;
    ProcessingSettings fine, coarse;
    fine.pixelSize = 3;
    coarse.pixelSize = 11;
    app.presetStore.addPreset("A", fine, nullptr, -1);
    app.presetStore.addPreset("B", coarse, nullptr, -1);
    const std::string idOfA = app.presetStore.presets[0].id;
    openBatchWindow();

    // The source combo, then A in its list (after Current settings and Defaults).
    const ImGuiWindow* options = windowNamed("Batch###Batch/##batchoptions");
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(hoverDown(options, "##batchsource", options->Size.x * 0.75f));
    click();
    // A name's item has one id whatever the name shows (Widgets::nameItemLabel).
    ASSERT_TRUE(hoverItem("##Combo_00", "###name", {0}));
    click();
    ASSERT_EQ(BatchPanelLogic::chosenPresetIndex(tools.batch, app.presetStore), 0);

    // Deleted as the Settings window's Delete does it, with Undo on the status line.
    ASSERT_TRUE(PresetMenu::deletePreset(app.state.status, app.presetStore, 0));
    frame();
    EXPECT_EQ(tools.batch.settingsSource, BatchSettingsSource::Defaults);
    EXPECT_EQ(BatchPanelLogic::sourceNotice(tools.batch), "The preset A was deleted. Defaults apply.");
    picture("deleted");

    const ImGuiWindow* bar = settledWindow("##StatusBar");
    ASSERT_NE(bar, nullptr);
    const float y = bar->Pos.y + bar->Size.y * 0.5f;
    ASSERT_TRUE(hoverAlong(ImHashStr(trLabel("Undo"), 0, bar->ID), ImVec2(bar->Pos.x + 2.0f, y),
                           ImVec2(bar->Pos.x + bar->Size.x - 2.0f, y)));
    click();
    ASSERT_TRUE(frameUntil([&] { return app.presetStore.presets.size() == 2; }));
    ASSERT_EQ(app.presetStore.presets[0].id, idOfA);
    frame();
    EXPECT_EQ(tools.batch.settingsSource, BatchSettingsSource::Preset);
    EXPECT_EQ(BatchPanelLogic::chosenPresetIndex(tools.batch, app.presetStore), 0);
    EXPECT_EQ(BatchPanelLogic::sourceNotice(tools.batch), "");
    picture("restored");
    // A run now takes A's settings.
    BatchOptions built;
    std::string error;
    tools.batch.inputs = {(temp / "a.png").string()};
    BatchPanelLogic::setOutputFolder(tools.batch, (temp / "out").string());
    ASSERT_TRUE(BatchPanelLogic::buildOptions(
        tools.batch, {app.state.document, app.state.exportOptions, app.paletteLibrary, app.presetStore}, built, error))
        << error;
    const nlohmann::json recipe = nlohmann::json::parse(TestSupport::readBytes(built.recipe), nullptr, false);
    ASSERT_TRUE(recipe.is_array() && recipe.size() == 1) << recipe.dump();
    EXPECT_EQ(recipe[0]["settings"].value("pixelSize", -1), 3);
}
