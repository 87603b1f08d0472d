// "Asset not found" in the real program on a display of its own: a project
// saved on photo.png is opened after the image was renamed, and Locate...
// (answered by a stand-in for the dialog program) picks the renamed file.
// The project's one image record used to match nothing, so the image opened
// at the defaults without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// The saved settings of the project's one texture, without the fields that
// name its file.
nlohmann::json savedSettings(const fs::path& project) {
    nlohmann::json texture = nlohmann::json::parse(TestSupport::readBytes(project)).at("textures").at(0);
    texture.erase("key");
    texture.erase("name");
    return texture;
}

TEST(LocateAssetWindow, ARenamedImageKeepsTheProjectsSettings) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    TestSupport::writeDialogAnswers(temp.path(), {(temp / "photo").string(), (temp / "holiday.png").string()});

    TestSupport::WindowScript script;
    script.environment = {{"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        convert -size 48x32 gradient:red-blue "png24:$OUT/photo.png" || fail "no image"
        PATH="$OUT/bin:$PATH" launch "$OUT/photo.png"
        await_title '^photo\.png - Quorvel Mosaicor' || fail "the image never opened"
        await_frames 5 || fail "no frames"
        press bracketright || fail "] not seen"
        await_title '^\*photo\.png - Quorvel Mosaicor' || fail "the pixel size did not change"
        press ctrl+s || fail "Ctrl+S not seen"
        await_title '^photo\.quorvel - Quorvel Mosaicor' || fail "not saved as a project"
        cp "$OUT/photo.quorvel" "$OUT/saved.quorvel"
        stop
        mv "$OUT/photo.png" "$OUT/holiday.png"
        PATH="$OUT/bin:$PATH" launch "$OUT/photo.quorvel"
        await said "Asset not found" || fail "the missing image was not asked about"
        await_title 'Quorvel Mosaicor' || fail "no window"
        # The question is drawn from the frame that logs its text on.
        await_frames 3 && press Return || fail "Locate... not chosen"
        await_title '^\*photo\.quorvel - Quorvel Mosaicor' || fail "the located image did not open"
        await_frames 5 || fail "no frames"
        shot located
        press ctrl+s || fail "Ctrl+S not seen"
        await_title '^photo\.quorvel - Quorvel Mosaicor' || fail "not saved again"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    TestSupport::keepShot(temp / "located.png", "locate_asset_located");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const nlohmann::json before = savedSettings(temp / "saved.quorvel");
    EXPECT_EQ(savedSettings(temp / "photo.quorvel"), before);
    const nlohmann::json written = nlohmann::json::parse(TestSupport::readBytes(temp / "photo.quorvel"));
    ASSERT_EQ(written["textures"].size(), 1u) << written.dump(2);
    EXPECT_EQ(written["textures"][0]["key"], "standalone:holiday.png");
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    EXPECT_EQ(texts.find("No texture matches the saved settings"), std::string::npos) << texts;
}

}  // namespace
