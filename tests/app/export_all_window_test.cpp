// File > Export All in the real program on a display of its own: a
// generated model of three textures opens, Ctrl+Shift+E asks for a folder
// (answered by a stand-in for the dialog program), and the Unity layout's
// tree is written with an import file beside each texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/model_samples.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Every file under `root`, relative, sorted.
std::vector<std::string> treeOf(const fs::path& root) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ExportAllWindow, AThreeTextureModelWritesTheLayoutsTree) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data);
    ModelSamples::writeTexturedGltf(temp / "panel.gltf", true);
    TestSupport::writeBytes(data / "settings.json", "{\"export\": {\"profile\": \"unity\"}}");
    // The folder dialog: whatever it is asked, it answers the export folder.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$EXPORT_FOLDER\"\n");

    TestSupport::WindowScript script;
    script.environment = {{"MODEL", (temp / "panel.gltf").string()},
                          {"EXPORT_FOLDER", (temp / "export").string()}};
    script.lines = R"sh(
        count_exported() {
            [ "$(find "$EXPORT_FOLDER" -type f 2>/dev/null | grep -v '\.tmp$' | wc -l)" -ge "$1" ]
        }
        PATH="$OUT/bin:$PATH" launch "$MODEL"
        await_title '^panel\.gltf - Quorvel Mosaicor' || fail "the model never opened"
        await_frames 3 || fail "no frames"
        press ctrl+shift+e || fail "the key press was not seen"
        # Three textures and their three import files, none half written.
        await count_exported 6 || fail "the export never finished"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const std::vector<std::string> tree = treeOf(temp / "export");
    // The model's name, without its extension, leads each texture's name; each
    // map keeps its role.
    EXPECT_EQ(tree, (std::vector<std::string>{
                        "Assets/Textures/panel_Panel_-_Diffuse_pixel.png",
                        "Assets/Textures/panel_Panel_-_Diffuse_pixel.png.meta",
                        "Assets/Textures/panel_Panel_-_Emission_pixel.png",
                        "Assets/Textures/panel_Panel_-_Emission_pixel.png.meta",
                        "Assets/Textures/panel_Panel_-_Normal_pixel.png",
                        "Assets/Textures/panel_Panel_-_Normal_pixel.png.meta",
                    }));
    for (const std::string& file : tree) {
        if (!file.ends_with(".png")) continue;
        const TestSupport::DecodedPng png = TestSupport::readPngFile(temp / "export" / file);
        EXPECT_TRUE(png.ok) << file << ": " << png.error;
    }
}

}  // namespace
