// Several files chosen in File > Open, in the program's whole frame on a
// display of its own: two models alone (Ctrl+O) open nothing and the status
// line says that models open one at a time and how many were left out;
// images with a model among them (File > Open... with the pointer) go to the
// Batch window and the model left out is counted.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/batch_fixtures.h"
#include "tools/tool_windows.h"
#include "tools/tool_windows_program.h"

namespace fs = std::filesystem;

namespace {

class OpenDialogSeveralFiles : public ToolWindowsProgram {
protected:
    void SetUp() override {
        ToolWindowsProgram::SetUp();
        if (!inPrivateDisplayChild()) return;
        app.state.services.fileDialogs.run = [this](const FileDialogRequest& request) -> std::optional<std::string> {
            dialogTitles.push_back(request.title);
            return answer;
        };
    }

    static bool batchInputsShown() {
        for (const ImGuiWindow* window : GImGui->Windows)
            if (window->Active && std::string(window->Name).find("/##batchinputs") != std::string::npos) return true;
        return false;
    }

    std::string answer;
    std::vector<std::string> dialogTitles;
};

TEST_F(OpenDialogSeveralFiles, ModelsLeftOutAreCountedOnTheStatusLine) {
    if (!onPrivateDisplay()) return;
    const fs::path ship = temp / "ship.obj";
    const fs::path crate = temp / "crate model.obj";
    for (const fs::path& model : {ship, crate})
        TestSupport::writeBytes(model, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const fs::path harbour = temp / "harbour view.png";
    const fs::path market = temp / "market.jpg";
    TestSupport::writeSamplePng(harbour, 64, 48, 3);
    TestSupport::writeSampleJpg(market, 48, 64, 3);

    // Only models, with Ctrl+O: nothing opens, the status line says why.
    answer = ship.string() + "|" + crate.string();
    press("ctrl+o");
    ASSERT_TRUE(frameUntil([&] { return !dialogTitles.empty(); }, 10.0));
    const std::string twoLeft = "Models open one at a time. Models left out: 2.";
    EXPECT_TRUE(frameUntil([&] { return app.state.status.text == twoLeft; }, 5.0)) << app.state.status.text;
    EXPECT_EQ(app.state.status.kind, StatusKind::Warning);
    EXPECT_TRUE(app.state.document.filePath.empty());
    EXPECT_FALSE(app.state.windows.batchOpen);
    picture("models-left-out");

    // Images and a model, with File > Open... and the pointer: the images
    // go to the Batch window, the model is counted.
    answer = harbour.string() + "|" + ship.string() + "|" + market.string();
    ASSERT_TRUE(hoverItem("##MainMenuBar", "File"));
    click();
    ASSERT_TRUE(hoverItem("##Menu_00", "Open..."));
    click();
    ASSERT_TRUE(frameUntil([&] { return batchInputsShown(); }));
    EXPECT_EQ(dialogTitles, (std::vector<std::string>{"Open Model or Image", "Open Model or Image"}));
    EXPECT_EQ(tools.batch.inputs, (std::vector<std::string>{harbour.string(), market.string()}));
    EXPECT_EQ(app.state.status.text, "Models open one at a time. Models left out: 1.");
    EXPECT_TRUE(app.state.document.filePath.empty());
    picture("images-to-batch");
}

}  // namespace
