// "Asset not found" in the real program on a display of its own: a project
// saved on photo.png is opened after the image was renamed, and Locate...
// (answered by a stand-in for the dialog program) picks the renamed file.
// The project's one image record used to match nothing, so the image opened
// at the defaults without a word. And Locate... of a model project's missing
// texture in the Textures window, clicked with the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/texture_layouts.h"
#include "support/window_run.h"
#include "two_material_model.h"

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

// A model project whose roof.png was renamed opens with the roof's record
// kept; Locate... in the Textures window took the renamed file and the roof
// came back at the automatic pixel size (4 for its 512 pixels, where the
// project held 2), which the next Ctrl+S wrote over the kept record.
TEST(LocateAssetWindow, ALocatedModelTextureGetsItsKeptSettingsBack) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    TwoMaterialModel::write(temp.path(), 512);
    TestSupport::writeFullScreenSettings(temp / "data");
    TestSupport::writeDialogAnswers(temp.path(), {(temp / "house.quorvel").string(), (temp / "roof-old.png").string()});

    TestSupport::WindowScript script;
    // The roof's row in the Textures window, and its Locate... button.
    script.lines = R"sh(
        ROOF_X=112 ROOF_Y=194 LOCATE_X=45 LOCATE_Y=74
        said() { grep -qF "\"$1\"" "$2" 2>/dev/null; }
        PATH="$OUT/bin:$PATH" QUORVEL_I18N_LOG="$OUT/texts1.log" launch "$OUT/house.gltf"
        await_title '^house\.gltf - Quorvel Mosaicor' || fail "the model did not open"
        await_frames 5 || fail "no frames"
        shot model
        click $ROOF_X $ROOF_Y || fail "the roof not picked"
        press bracketleft && press bracketleft || fail "[ not seen"
        await_title '^\*house\.gltf - Quorvel Mosaicor' || fail "the pixel size did not change"
        press ctrl+s || fail "Ctrl+S not seen"
        await_title '^house\.quorvel - Quorvel Mosaicor' || fail "not saved as a project"
        shot saved
        cp "$OUT/house.quorvel" "$OUT/saved.quorvel"
        stop
        mv "$OUT/roof.png" "$OUT/roof-old.png"
        PATH="$OUT/bin:$PATH" QUORVEL_I18N_LOG="$OUT/texts2.log" launch "$OUT/house.quorvel"
        await said "No texture matches the saved settings of %s. They stay in the project file." "$OUT/texts2.log" ||
            fail "the roof's record was not said to stay"
        await_title '^house\.quorvel - Quorvel Mosaicor' || fail "the project did not open"
        await_frames 5 || fail "no frames"
        shot missing
        # A file put there since the model opened.
        echo junk >"$OUT/model/wiztex.png"
        click $LOCATE_X $LOCATE_Y || fail "Locate... not clicked"
        await said "Reimported %s. The texture list changed, so undo history was cleared." "$OUT/texts2.log" ||
            fail "the located image was not reloaded"
        click $ROOF_X $ROOF_Y || fail "the roof not picked"
        await_frames 5 || fail "no frames"
        shot located
        press ctrl+s || fail "Ctrl+S not seen"
        await said "Saved %s" "$OUT/texts2.log" || fail "not saved again"
        stop
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"model", "saved", "missing", "located"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("locate_texture_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    using Elements = std::map<std::string, nlohmann::json>;
    const auto roofPixelSize = [](const Elements& elements) {
        for (const auto& [key, element] : elements)
            if (element["name"] == "Roof - Diffuse") return element["settings"]["pixelSize"].get<int>();
        return 0;
    };
    const Elements saved = TwoMaterialModel::texturesByKey(temp / "saved.quorvel");
    const Elements written = TwoMaterialModel::texturesByKey(temp / "house.quorvel");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(roofPixelSize(saved), 2);
    EXPECT_EQ(roofPixelSize(written), 2);
    EXPECT_TRUE(written == saved) << "the record was not written back as it was";
}

// A model whose texture is missing, Locate... in the Textures window,
// clicked with the pointer. First a file put at the texture's place since
// the model opened stands in the way: it is named and left alone. Then the model's own .mtl is chosen:
// it used to be copied as the texture, the texture stayed missing, and the
// right image chosen next could not be copied over it; now it is refused
// with its cause and nothing is copied. The right image then takes.
TEST(LocateAssetWindow, ATextFileIsRefusedAndWhatIsInTheWayIsNamed) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path model = temp / "model";
    fs::create_directories(model);
    TestSupport::writeBytes(model / "cube.mtl", "newmtl Wood\nKd 1 1 1\nmap_Kd wiztex.png\n");
    TestSupport::writeBytes(model / "cube.obj", "mtllib cube.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                                "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                                "usemtl Wood\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
    const TextureLayouts::Layout rgb = TextureLayouts::Layout::RgbPng;
    const std::vector<uint8_t> rose = TextureLayouts::encode(rgb, TextureLayouts::picture(rgb, 64, 64));
    TestSupport::writeBytes(temp / "rose.png", std::string(rose.begin(), rose.end()));
    TestSupport::writeFullScreenSettings(temp / "data");
    TestSupport::writeDialogAnswers(temp.path(), {(temp / "rose.png").string(), (model / "cube.mtl").string(),
                                                  (temp / "rose.png").string(), (model / "cube.quorvel").string()});

    TestSupport::WindowScript script;
    script.environment = {{"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    // The Locate... button of the Textures window.
    script.lines = R"sh(
        LOCATE_X=45 LOCATE_Y=74
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        PATH="$OUT/bin:$PATH" launch "$OUT/model/cube.obj"
        await_title '^cube\.obj - Quorvel Mosaicor' || fail "the model did not open"
        await said "Missing: %s" || fail "the missing texture was not shown"
        await_frames 5 || fail "no frames"
        shot missing
        # A file put there since the model opened.
        echo junk >"$OUT/model/wiztex.png"
        click $LOCATE_X $LOCATE_Y || fail "Locate... not clicked"
        await said "%s is in the way next to the model. Move or rename it, then locate the file again." ||
            fail "what is in the way was not named"
        await_frames 3 || fail "no frames"
        shot in_the_way
        [ "$(cat "$OUT/model/wiztex.png")" = junk ] || fail "what was in the way was touched"
        rm "$OUT/model/wiztex.png"
        click $LOCATE_X $LOCATE_Y || fail "Locate... not clicked again"
        await said "%s is damaged or not a supported image." || fail "the text file was not refused"
        await_frames 3 || fail "no frames"
        shot refused
        [ ! -e "$OUT/model/wiztex.png" ] || fail "the text file was copied"
        click $LOCATE_X $LOCATE_Y || fail "Locate... not clicked a third time"
        await said "Reimported %s. The texture list changed, so undo history was cleared." ||
            fail "the image was not reloaded"
        await_frames 5 || fail "no frames"
        shot located
        # Saved as a project, which records the texture the model now has.
        press bracketright || fail "] not seen"
        await_title '^\*cube\.obj - Quorvel Mosaicor' || fail "the pixel size did not change"
        press ctrl+s || fail "Ctrl+S not seen"
        await_title '^cube\.quorvel - Quorvel Mosaicor' || fail "not saved as a project"
        stop
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"missing", "in_the_way", "refused", "located"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("locate_refused_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    EXPECT_EQ(TestSupport::readBytes(model / "wiztex.png"), std::string(rose.begin(), rose.end()));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(model)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cube.mtl", "cube.obj", "cube.quorvel", "wiztex.png"}));
    const nlohmann::json project = nlohmann::json::parse(TestSupport::readBytes(model / "cube.quorvel"));
    ASSERT_EQ(project.at("textures").size(), 1u) << project.dump(2);
    EXPECT_EQ(project["textures"][0]["name"], "Wood - Diffuse");
}

}  // namespace
