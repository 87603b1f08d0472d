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
#include "support/png_decode.h"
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
    fs::create_directories(temp / "bin");
    ModelSamples::writeTexturedGltf(temp / "panel.gltf", true);
    TestSupport::writeBytes(data / "settings.json", "{\"export\": {\"profile\": \"unity\"}}");
    // The folder dialog: whatever it is asked, it answers the export folder.
    TestSupport::writeBytes(temp / "bin" / "zenity", "#!/bin/sh\necho \"$EXPORT_FOLDER\"\n");
    fs::permissions(temp / "bin" / "zenity", fs::perms::owner_all);

    TestSupport::Environment env = TestSupport::windowEnvironment(data);
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("MODEL", (temp / "panel.gltf").string());
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("EXPORT_FOLDER", (temp / "export").string());
    const char* script = R"(
        PATH="$OUT/bin:$PATH" LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$MODEL" 2>"$OUT/err.txt" & pid=$!
        for i in $(seq 300); do xdotool search --name "^panel\.gltf - Quorvel Mosaicor" >/dev/null 2>&1 && break; sleep 0.1; done
        window=$(xdotool search --name "^panel\.gltf - Quorvel Mosaicor" | head -n 1)
        sleep 1.5
        # Held across a few frames: a press and release inside one frame is
        # lost on a slow machine.
        xdotool windowfocus --sync "$window" keydown ctrl+shift+e
        sleep 0.3
        xdotool keyup ctrl+shift+e
        # Three textures and their three import files, none half written.
        for i in $(seq 600); do
          n=$(find "$EXPORT_FOLDER" -type f 2>/dev/null | grep -v '\.tmp$' | wc -l)
          [ "$n" -ge 6 ] && break
          sleep 0.1
        done
        sleep 0.5
        kill $pid; wait $pid
        exit 0)";
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x800x24", "bash", "-c", script}, {}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "err.txt");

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
        const std::string bytes = TestSupport::readBytes(temp / "export" / file);
        const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_TRUE(png.ok) << file << ": " << png.error;
    }
}

}  // namespace
