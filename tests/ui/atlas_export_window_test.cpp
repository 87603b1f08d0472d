// File > Export > Export More > Sprite Atlas... in the real program's frame,
// on a display of its own: a generated OBJ whose six materials carry large
// textures opens, the menu item is clicked with the mouse, the dialog is
// answered through its wrapper's hook, and while the atlas is built and
// written the window goes on drawing: the program's own frame log shows no
// frame that stalls, and the status line shows the work with its Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/png_encoder.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "program_frame.h"
#include "support/test_images.h"

namespace fs = std::filesystem;

namespace {

constexpr int textureCount = 6;
constexpr int textureSide = 2048;

// One quad per material, each material with its own colour texture: busy
// pictures (gradients crossed with a hashed grain) that compress poorly.
void writeModel(const fs::path& objPath) {
    const fs::path folder = objPath.parent_path();
    std::string mtl;
    std::string obj = "mtllib big.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    for (int i = 0; i < textureCount; ++i) {
        const std::string name = "part" + std::to_string(i) + ".png";
        TestImage image = TestImages::fromFunction(textureSide, textureSide, [i](int x, int y) {
            uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(i) * 83492791u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            const uint8_t grain = uint8_t(h >> 24);
            return Color{uint8_t((x / 8 + grain / 4) & 255), uint8_t((y / 8 + grain / 3) & 255),
                         uint8_t((i * 40 + grain) & 255), 255};
        });
        const std::vector<uint8_t> png = encodePngRgba(image.image);
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                             std::streamsize(png.size()));
        mtl += "newmtl M" + std::to_string(i) + "\nKd 1 1 1\nmap_Kd " + name + "\n";
        obj += "usemtl M" + std::to_string(i) + "\nf 1/1 2/2 3/3\n";
    }
    TestSupport::writeBytes(folder / "big.mtl", mtl);
    TestSupport::writeBytes(objPath, obj);
}

// The frame lengths in milliseconds of the frame log's lines from `first` on.
std::vector<double> frameLengths(const fs::path& log, size_t first) {
    std::ifstream in(log);
    std::vector<double> lengths;
    std::string line;
    for (size_t index = 0; std::getline(in, line); ++index) {
        double start = 0.0, ms = 0.0;
        if (index >= first && std::sscanf(line.c_str(), "%lf %lf", &start, &ms) == 2) lengths.push_back(ms);
    }
    return lengths;
}

class AtlasExportWindowProgram : public ProgramFrameTest {
protected:
    void SetUp() override {
        if (inPrivateDisplayChild()) {
            // Export Size Source: the atlas takes the processed textures at full size.
            fs::create_directories(dataFolder());
            TestSupport::writeBytes(dataFolder() / "settings.json", "{\"export\": {\"size\": \"source\"}}");
            setenv("QUORVEL_FRAME_LOG", frameLog().c_str(), 1);
            // Frames as fast as they come: no idle wait between them.
            setenv("QUORVEL_EXIT_AFTER_FRAMES", "1000000", 1);
        }
        ProgramFrameTest::SetUp();
        // The program's own frames, which write the frame log.
        drawFrame = [this] { app.frame(); };
        lookFrame = nullptr;
    }

    fs::path frameLog() const { return temp / "frames.log"; }

    bool texturesSettled() {
        if (int(app.state.document.textures.size()) != textureCount) return false;
        for (const auto& texture : app.state.document.textures)
            if (texture->needsProcessing || texture->processing ||
                GpuTextures::resultId(app.state.services.gpuTextures, texture->id) == 0)
                return false;
        return true;
    }
};

TEST_F(AtlasExportWindowProgram, TheAtlasOfLargeTexturesNeverStallsTheWindow) {
    if (!onPrivateDisplay()) return;
    writeModel(temp / "big.obj");
    app.openFile((temp / "big.obj").string());
    ASSERT_TRUE(frameUntil([&] { return texturesSettled(); }, 200.0)) << app.state.status.text;

    const fs::path atlas = temp / "big_atlas.png";
    int dialogs = 0;
    app.state.services.fileDialogs.run = [&](const FileDialogRequest&) -> std::optional<std::string> {
        ++dialogs;
        return atlas.string();
    };
    ASSERT_TRUE(hoverItem("##MainMenuBar", trLabel("File")));
    click();
    ASSERT_TRUE(hoverItem("##Menu_00", trLabel("Export More")));
    ASSERT_TRUE(hoverItem("##Menu_01", trLabel("Sprite Atlas...")));
    // The frames from here on are the export's: the click, the build and the write.
    const std::vector<double> before = frameLengths(frameLog(), 0);
    ASSERT_GE(before.size(), 20u);
    click();
    EXPECT_EQ(dialogs, 1);

    bool progressShown = false;
    const double exportDeadline = Clock::now() + 200.0;
    do {
        app.frame();
        if (app.state.status.text == "Exporting big_atlas.png" && app.state.status.actionLabel == "Cancel")
            progressShown = true;
    } while ((app.state.exportJob || !app.state.afterProcessingActions.empty()) && Clock::now() < exportDeadline);
    ASSERT_FALSE(app.state.exportJob);
    EXPECT_EQ(app.state.status.text, "Saved big_atlas.png");
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(fs::is_regular_file(temp / "big_atlas.json"));
    const std::string bytes = TestSupport::readBytes(atlas);
    const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(png.ok) << png.error;

    // The work runs beside the frames, so no frame stalls on it. Generous for
    // a sanitizer build on a loaded machine, whose ordinary frames already
    // reach a few hundred milliseconds; building and writing this atlas
    // inside one frame takes seconds.
    std::vector<double> usual(before.end() - 20, before.end());
    std::sort(usual.begin(), usual.end());
    const double median = usual[usual.size() / 2];
    const double limit = std::max(1000.0, 10.0 * median);
    const std::vector<double> during = frameLengths(frameLog(), before.size());
    ASSERT_GE(during.size(), 4u);
    const double longest = *std::max_element(during.begin(), during.end());
    EXPECT_LE(longest, limit) << during.size() << " frames, usually " << median << " ms each";
}

}  // namespace
