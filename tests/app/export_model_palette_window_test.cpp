// File > Export Model in the real program on a display of its own, with
// Indexed PNG and a GIMP palette file: a folder that holds the palette
// file's name fails the export, and the status line names that file; a
// texture of too many colours for a palette is still written in full colour,
// without a palette file, the bundle is saved and the status line says so.
// A texture too large at the export scale, or one that memory runs out for,
// says that, not that the folder is at fault. The menu is opened with the
// pointer; the folder comes from a stand-in for the dialog program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/png_encoder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// A textured quad named after `objPath`, its texture `texture`.
void writeTexturedObj(const fs::path& objPath, const TestImage& texture) {
    const fs::path folder = objPath.parent_path();
    const std::string stem = objPath.stem().string();
    const std::vector<uint8_t> png = encodePngRgba(texture.image);
    TestSupport::writeBytes(folder / (stem + ".png"), std::string(png.begin(), png.end()));
    TestSupport::writeBytes(folder / (stem + ".mtl"), "newmtl Wood\nKd 1 1 1\nmap_Kd " + stem + ".png\n");
    TestSupport::writeBytes(objPath, "mtllib " + stem +
                                         ".mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                         "usemtl Wood\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
}

// The colour type byte of a PNG file's header (3 palette, 6 RGBA).
int pngColorType(const fs::path& path) {
    const std::string bytes = TestSupport::readBytes(path);
    return bytes.size() > 25 ? int(uint8_t(bytes[25])) : -1;
}

TEST(ExportModelPaletteWindow, APaletteFileThatCannotBeWrittenFailsTheExportAndIsNamed) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    TestSupport::writeFullScreenSettings(data);
    TestSupport::writeBytes(data / "settings.json",
                            "{\"window\": {\"width\": 1920, \"height\": 1080},"
                            " \"export\": {\"format\": \"indexed-png\", \"paletteFile\": \"gpl\"}}");
    writeTexturedObj(temp / "crate.obj", TestImages::pattern(16, 16));
    writeTexturedObj(temp / "noisy.obj", TestImages::noise(32, 32, 7));
    // The palette file's name is a folder's.
    fs::create_directories(temp / "blocked" / "crate_tex0.gpl");
    // The folder dialog answers the folder named in $EXPORT_FOLDER; with
    // $STARVE set it first leaves the program no memory for a pixel buffer.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\n"
                                                 "[ -n \"$STARVE\" ] && echo 1 >\"$OUT/limit\"\n"
                                                 "echo \"$EXPORT_FOLDER\"\n");

    TestSupport::WindowScript script;
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$OUT/texts-$2.log" 2>/dev/null; }
        # File, then Export Model... in its menu.
        export_model() {
            click 22 10 && await_frames 3 && click 80 "$MODEL_ITEM_Y"
        }
        # export_to NAME MODEL MESSAGE: opens OUT/MODEL, exports it to the
        # folder OUT/NAME, waits for MESSAGE in OUT/texts-NAME.log, and
        # takes the shot NAME.
        export_to() {
            EXPORT_FOLDER="$OUT/$1" PATH="$OUT/bin:$PATH" QUORVEL_I18N_LOG="$OUT/texts-$1.log" launch "$OUT/$2"
            await_title "^${2%.obj}\.obj - Quorvel Mosaicor" || fail "$2 never opened"
            await_frames 5 || fail "no frames"
            export_model || fail "the menu was not seen"
            await said "$3" "$1" || { shot "$1"; fail "$1: no message \"$3\""; }
            await_frames 3 || fail "no frames"
            shot "$1"
            stop
        }
        export_to blocked crate.obj "%s could not be written. Check the folder."
        export_to full-colour noisy.obj \
            "Saved noisy.obj, but noisy_tex0.png had over 256 colors and went out as RGBA PNG without a palette file."
        # Memory runs out once the folder is chosen, after the model was read.
        STARVE=1 export_to starved crate.obj \
            "crate_tex0.png: Not enough memory to export that image. Close other programs and try again."
        rm -f "$OUT/limit"
        # A texture of 1100 x 1000 at 8x is beyond 64 Mi pixels.
        convert -size 1100x1000 gradient:red-blue "$OUT/quad.jpg" || fail "no texture"
        printf 'newmtl Wood\nKd 1 1 1\nmap_Kd quad.jpg\n' >"$OUT/quad.mtl"
        sed 's/crate\.mtl/quad.mtl/' "$OUT/crate.obj" >"$OUT/quad.obj"
        printf '%s' "$LARGE_SETTINGS" >"$OUT/data/settings.json"
        export_to large quad.obj "quad_tex0.png: The export is too large. Lower Export Scale.")sh";
    script.environment = {{"MODEL_ITEM_Y", "195"},
                          {"QUORVEL_PIXEL_BUFFER_LIMIT_FILE", (temp / "limit").string()},
                          {"LARGE_SETTINGS", "{\"window\": {\"width\": 1920, \"height\": 1080},"
                                             " \"export\": {\"scale\": 8, \"size\": \"source\"}}"}};
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"blocked", "full-colour", "starved", "large"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("export_model_palette_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The failed export wrote its texture, indexed, and stopped there.
    EXPECT_EQ(pngColorType(temp / "blocked" / "crate_tex0.png"), 3);
    EXPECT_TRUE(fs::is_directory(temp / "blocked" / "crate_tex0.gpl"));
    EXPECT_FALSE(fs::exists(temp / "blocked" / "crate.obj"));
    const std::string blockedTexts = TestSupport::readBytes(temp / "texts-blocked.log");
    EXPECT_EQ(blockedTexts.find("\"Saved %s\""), std::string::npos) << blockedTexts;
    // Too many colours: full colour, no palette file, and the bundle saved.
    EXPECT_EQ(pngColorType(temp / "full-colour" / "noisy_tex0.png"), 6);
    EXPECT_FALSE(fs::exists(temp / "full-colour" / "noisy_tex0.gpl"));
    EXPECT_TRUE(fs::exists(temp / "full-colour" / "noisy.obj"));
    // Neither a texture too large nor memory that ran out blames the folder,
    // and neither writes the texture or the model.
    for (const char* name : {"starved", "large"}) {
        SCOPED_TRACE(name);
        const std::string texts = TestSupport::readBytes(temp / ("texts-" + std::string(name) + ".log"));
        EXPECT_EQ(texts.find("\"%s could not be written. Check the folder.\""), std::string::npos) << texts;
        EXPECT_EQ(texts.find("\"Saved %s"), std::string::npos) << texts;
        EXPECT_TRUE(fs::is_directory(temp / name));
        EXPECT_FALSE(fs::exists(temp / name / (std::string(name) == "large" ? "quad.obj" : "crate.obj")));
        EXPECT_FALSE(fs::exists(temp / name / (std::string(name) == "large" ? "quad_tex0.png" : "crate_tex0.png")));
    }
}

}  // namespace
