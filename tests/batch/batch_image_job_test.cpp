/*
 * Runs processBatchImage and loadBatchImage on small generated files in a temporary folder. Each
 * test checks the message an input returns, the size of what is written and which files appear
 * beside it. An empty returned string means success, and any other string is the message for the
 * user. JobFixture holds the options and run context that the tests change between calls, so a
 * setting stays in force for later cases in the same test. Passing an Image pointer asks for the
 * pixels to be handed over in place of a written file.
 */
#include "batch/batch_image_job.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "batch/batch_run_context.h"
#include "core/cell_grid.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "platform/image_decode.h"
#include "support/batch_fixtures.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::TempFolder;

// Four opaque colours, few enough for palette and indexed outputs; the stripe images and the
// library palette both use them.
const std::vector<Color> fourColors = {{200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {240, 240, 240, 255}};

// Each fixture owns a fresh temporary folder, and its constructor points options.out at it, so
// every output lands beside the inputs.
struct JobFixture {
    TempFolder folder;
    BatchOptions options;
    BatchRunContext context;
    JobFixture() { options.out = folder.path().string(); }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Both names are resolved inside the fixture folder, and no atlas image or stop flag is
    // passed, so this runs the plain write path with the given load threads.
    std::string run(const std::string& input, const std::string& output, BatchLoadThreads threads = {}) {
        return processBatchImage(path(input), path(output), options, context, nullptr, nullptr, threads);
    }
};

// The loaded bytes go to the test PNG decoder; callers check ok before trusting width and height.
TestSupport::DecodedPng readPng(const std::string& path) {
    std::vector<uint8_t> bytes;
    FileData::load(path, bytes);
    return TestSupport::decodePng(bytes);
}

// One input name, the glb flag and atlas choice it runs under, and the exact message it must
// return.
struct MessageCase {
    const char* input;
    bool glb;
    bool atlas;
    const char* message;
};

TEST(BatchImageJobTest, InputsThatAreNotStillImagesFailWithTheirMessage) {
    JobFixture f;
    TestSupport::writeBytes(f.folder / "broken.png", "not a png at all");
    TestSupport::writeBytes(f.folder / "anim.gif", "GIF89a");
    fs::create_directory(f.folder / "dir.png");
    // model.glb and notes.txt are never written, yet they get format messages, so the extension is
    // judged before the file's existence. The same anim.gif is refused for the atlas before its
    // contents are read, and otherwise fails on its bare signature as damaged.
    const MessageCase cases[] = {
        {"model.glb", false, false, "3D models need --glb on the command line, or open it in the app."},
        {"notes.txt", false, false, "Not a supported image. Use PNG, JPG, BMP, TGA or GIF."},
        {"anim.gif", false, true, "A GIF cannot go in an atlas. Run it without --atlas."},
        {"anim.gif", false, false, "That file is damaged or not a GIF."},
        {"notes.txt", true, false, "With --glb, inputs are models: GLB, GLTF, OBJ, FBX, IQM, VOX."},
        {"missing.png", false, false, "File not found."},
        {"dir.png", false, false, "File not found."},
        {"broken.png", false, false, "Could not read the image."},
    };
    for (const MessageCase& c : cases) {
        f.options.glb = c.glb;
        Image atlasImage{};
        // Atlas cases pass an image to fill, and every failing case must leave its data null.
        EXPECT_EQ(processBatchImage(f.path(c.input), f.path("out.png"), f.options, f.context,
                                    c.atlas ? &atlasImage : nullptr),
                  c.message)
            << c.input;
        EXPECT_EQ(atlasImage.data, nullptr);
    }
    // Not one of the failing cases creates the shared output file.
    EXPECT_FALSE(fs::exists(f.folder / "out.png"));
}

TEST(BatchImageJobTest, ImagesBeyondTheSizeLimitsAreRefused) {
    JobFixture f;
    // 16385 is one past the per-side limit quoted in the message, while edge.png at 16384 by 2
    // sits exactly on it and succeeds.
    TestSupport::writeStripesPng(f.folder / "wide.png", 16385, 1, fourColors);
    // Refused from its header, before its pixels are decoded.
    TestSupport::writeBlackGreyPng(f.folder / "huge.png", 8193, 8193);
    TestSupport::writeStripesPng(f.folder / "edge.png", 16384, 2, fourColors);
    // The words the window has for the same file: the size and the limit.
    EXPECT_EQ(f.run("wide.png", "wide_out.png"), "That image is 16385x1. The limit is 16384 pixels per side.");
    // 8193 by 8193 is 67,125,249 pixels: each side is within the per-side limit, so only the total
    // pixel count refuses it.
    EXPECT_EQ(f.run("huge.png", "huge_out.png"), "That image is 68 MP. The limit is 67 MP.");
    EXPECT_EQ(f.run("edge.png", "edge_out.png"), "");
    // A refused input leaves no output file behind.
    EXPECT_FALSE(fs::exists(f.folder / "wide_out.png"));
    EXPECT_TRUE(fs::exists(f.folder / "edge_out.png"));
}

// An export size given by its enum number, a scale, and the output width and height expected.
struct SizeCase {
    int exportSize;
    int scale;
    uint32_t width, height;
};

TEST(BatchImageJobTest, NativeWritesOnePixelPerCellAndSourceTheFullSizeTimesTheScale) {
    JobFixture f;
    TestSupport::writeSamplePng(f.folder / "in.png", 64, 32);
    f.options.pixelSize = 4;
    // At pixel size 4 a 64x32 image has 16x8 cells. Export size 1 writes one pixel per cell,
    // giving 16x8, or 32x16 at scale 2. Export size 0 writes the source size times the scale,
    // giving 64x32, or 512x256 at scale 8.
    const SizeCase cases[] = {{1, 1, 16, 8}, {0, 1, 64, 32}, {1, 2, 32, 16}, {0, 8, 512, 256}};
    for (const SizeCase& c : cases) {
        f.options.exportOptions.size = ExportSize(c.exportSize);
        f.options.exportOptions.scale = c.scale;
        // The same output name is rewritten on every case, so each read sees only that case's
        // result.
        ASSERT_EQ(f.run("in.png", "out.png"), "");
        const TestSupport::DecodedPng png = readPng(f.path("out.png"));
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
    }
}

TEST(BatchImageJobTest, TheScaleMayNotTakeTheExportPastTheLimits) {
    JobFixture f;
    TestSupport::writeStripesPng(f.folder / "wide.png", 10000, 2, fourColors);
    f.options.exportOptions.scale = 2;
    f.options.exportOptions.size = ExportSize::Source;
    // At source size and scale 2 the 10000-pixel width becomes 20000, past the 16384 limit, so the
    // export is refused and nothing is written.
    EXPECT_EQ(f.run("wide.png", "source.png"), "The export is too large. Lower --scale.");
    EXPECT_FALSE(fs::exists(f.folder / "source.png"));
    f.options.exportOptions.size = ExportSize::Native;
    // Native writes one pixel per cell, so the same scale of 2 stays well inside the limits.
    EXPECT_EQ(f.run("wide.png", "native.png"), "");
    const TestSupport::DecodedPng png = readPng(f.path("native.png"));
    ProcessingSettings settings;
    settings.pixelSize = 32;  // the automatic pixel size for 10000 pixels
    // The expected width is rebuilt from the cell grid that the same pixel size gives, multiplied
    // by the scale of 2.
    EXPECT_EQ(png.width, uint32_t(buildCellGrid(10000, 2, settings).columns() * 2));
}

TEST(BatchImageJobTest, IndexedPngOfAPhotoWithoutAPaletteWritesNothing) {
    JobFixture f;
    TestSupport::writeSamplePng(f.folder / "photo.png", 96, 96);
    f.options.exportOptions.format = ExportFormat::IndexedPng;
    f.options.pixelSize = 1;
    f.options.exportOptions.paletteFile = PaletteFileKind::Gpl;
    // At pixel size 1 every photo pixel is its own cell, so with no palette or colour limit the
    // colours exceed what an indexed PNG can hold.
    EXPECT_EQ(f.run("photo.png", "photo_out.png"), "More than 256 colors. Turn on a palette or a color limit.");
    // Only the input remains: neither the image nor the palette file was made.
    EXPECT_EQ(f.folder.entries(), (std::vector<std::string>{"photo.png"}));
}

// The image is written first and stays when its palette file cannot be made;
// the input still fails with the reason.
TEST(BatchImageJobTest, AnOutputWhosePaletteFileCannotBeMadeKeepsItsImage) {
    JobFixture f;
    TestSupport::writeSamplePng(f.folder / "photo.png", 96, 96);
    f.options.pixelSize = 1;
    f.options.exportOptions.paletteFile = PaletteFileKind::Gpl;
    f.options.exportOptions.format = ExportFormat::Tim;
    // The TIM is written although its palette file fails, and the returned message still marks the
    // input as failed.
    EXPECT_EQ(f.run("photo.png", "photo_out.tim"), "No palette file: the image has over 256 colors.");
    EXPECT_EQ(f.folder.entries(), (std::vector<std::string>{"photo.png", "photo_out.tim"}));
    // A full-colour Aseprite file needs no palette file and is written.
    f.options.exportOptions.format = ExportFormat::Aseprite;
    EXPECT_EQ(f.run("photo.png", "photo_out.aseprite"), "");
    // The earlier TIM stays, the Aseprite file is added, and no palette file appears for either.
    EXPECT_EQ(f.folder.entries(), (std::vector<std::string>{"photo.png", "photo_out.aseprite", "photo_out.tim"}));
}

TEST(BatchImageJobTest, SideFilesFollowTheFormat) {
    JobFixture f;
    // The four-colour stripes keep the colour count low enough for a palette file, and the
    // upper-case extension is still taken as a PNG.
    TestSupport::writeStripesPng(f.folder / "Flat.PNG", 32, 32, fourColors);
    f.options.exportOptions.paletteFile = PaletteFileKind::Gpl;
    f.options.exportOptions.profile = EngineLayoutId::Unity;
    // A palette file goes only with a format that stores a palette.
    ASSERT_EQ(f.run("Flat.PNG", "a.png"), "");
    EXPECT_TRUE(fs::exists(f.folder / "a.png.meta"));
    EXPECT_FALSE(fs::exists(f.folder / "a.gpl"));

    f.options.exportOptions.format = ExportFormat::IndexedPng;
    f.options.exportOptions.profile = EngineLayoutId::Godot;
    ASSERT_EQ(f.run("Flat.PNG", "b.png"), "");
    // The palette file takes the output's stem, while the engine file is the full output name plus
    // its own extension.
    EXPECT_TRUE(fs::exists(f.folder / "b.gpl"));
    EXPECT_TRUE(fs::exists(f.folder / "b.png.import"));

    // No engine file beside a TIM.
    f.options.exportOptions.format = ExportFormat::Tim;
    f.options.exportOptions.profile = EngineLayoutId::Unity;
    f.options.exportOptions.paletteFile = PaletteFileKind::Hex;
    ASSERT_EQ(f.run("Flat.PNG", "c.tim"), "");
    // The hex palette file is written beside the TIM because this format stores a palette.
    EXPECT_TRUE(fs::exists(f.folder / "c.hex"));
    EXPECT_FALSE(fs::exists(f.folder / "c.tim.meta"));
}

TEST(BatchImageJobTest, AtlasModeHandsTheImageOverAndWritesNothing) {
    JobFixture f;
    TestSupport::writeSamplePng(f.folder / "in.png", 40, 20);
    f.options.pixelSize = 2;
    f.options.exportOptions.scale = 2;
    Image atlasImage{};
    // A 40x20 input at pixel size 2 has 20x10 cells, and scale 2 brings that back to 40x20, the
    // size the handed-over image must have.
    ASSERT_EQ(processBatchImage(f.path("in.png"), f.path("out.png"), f.options, f.context, &atlasImage), "");
    EXPECT_EQ(atlasImage.width, 40);
    EXPECT_EQ(atlasImage.height, 20);
    EXPECT_EQ(atlasImage.format, PixelFormat::Rgba8);
    // The caller owns the handed-over pixels and must free them.
    ImageOps::unload(atlasImage);
    EXPECT_FALSE(fs::exists(f.folder / "out.png"));
}

// An uncompressed 32-bit TGA, top row first.
std::string tgaBytes(const TestImage& image) {
    const int w = image.image.width, h = image.image.height;
    // Width and height are each stored as a low byte then a high byte, so the 75-wide image writes
    // 75 then 0.
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(w & 0xFF), char(w >> 8), char(h & 0xFF), char(h >> 8),
                         32, 0x28};
    // Each pixel is appended in blue, green, red, alpha order.
    for (const Color& c : image.colors()) bytes += {char(c.b), char(c.g), char(c.r), char(c.a)};
    return bytes;
}

// A PNG or JPEG is reduced while it is decoded when the settings allow (and
// mapped to the palette as the cell rows come, when the settings allow
// that too), with the decoder on the same thread or on its own; a TGA of
// the same pixels is decoded whole. All must write the same bytes.
TEST(BatchImageJobTest, ReducingWhileDecodingWritesWhatTheWholeImageWrites) {
    JobFixture f;
    const TestImage picture = TestImages::noise(75, 53, 9, false, 11);
    // The same noise pixels are saved as a TGA and as a PNG, so the PNG's row-by-row load can be
    // compared with a whole decode.
    TestSupport::writeBytes(f.folder / "same.tga", tgaBytes(picture));
    ASSERT_TRUE(writeFileAtomic(f.path("same.png"), encodePngRgba(picture.image)));
    // The JPEG's pixels as the whole decode gives them.
    TestSupport::writeSampleJpg(f.folder / "photo.jpg", 75, 53);
    // The JPEG is decoded whole here, converted to RGBA and saved as a TGA; that TGA is the
    // reference for the JPEG's own load.
    DecodedImage jpeg = decodeImageFile(f.path("photo.jpg"));
    ASSERT_FALSE(jpeg.image.empty());
    ImageOps::convert(jpeg.image.image, PixelFormat::Rgba8);
    TestSupport::writeBytes(f.folder / "photo.tga", tgaBytes(TestImage(std::move(jpeg.image))));
    // A four-colour palette is put in the library as index 0; only the cases with palette set give
    // options.palette a non-empty value.
    f.context.library.palettes.push_back(Palette{});
    f.context.library.palettes.back().colors = fourColors;
    f.context.paletteIndex = 0;

    struct Case {
        const char* name;
        DownscaleMethod filter;
        DitherMode dither;
        int exportSize;
        bool palette;
        bool reduced;    // whether the PNG takes the row-by-row road
        bool processed;  // and runs the cell stages while it loads
    };
    const Case cases[] = {
        {"box", DownscaleMethod::Box, DitherMode::None, 1, false, true, false},
        {"box at source size", DownscaleMethod::Box, DitherMode::None, 0, false, true, false},
        {"nearest with a dithered palette", DownscaleMethod::Nearest, DitherMode::FloydSteinberg, 1, true, true, true},
        {"box with a palette at source size", DownscaleMethod::Box, DitherMode::Bayer4, 0, true, true, true},
        {"most common reads the whole image", DownscaleMethod::Mode, DitherMode::None, 1, true, false, false},
    };
    for (const Case& c : cases) {
        f.options.filter = c.filter;
        f.options.dither = c.dither;
        f.options.exportOptions.size = ExportSize(c.exportSize);
        f.options.pixelSize = 3;
        f.options.palette = c.palette ? "four" : "";
        // Each case runs twice, with the decoder on the calling thread and on its own thread.
        for (const bool split : {false, true}) {
            const std::string label = std::string(c.name) + (split ? ", decoder on its own thread" : "");
            const BatchLoadThreads threads{split};
            const BatchImageLoad png = loadBatchImage(f.path("same.png"), f.options, f.context, nullptr, threads);
            EXPECT_EQ(png.reduced, c.reduced) << label;
            EXPECT_EQ(png.processed, c.processed) << label;
            // A reduced load returns cells without a full image, so the image is empty exactly
            // when the load is reduced.
            EXPECT_EQ(png.image.empty(), c.reduced) << label;
            // The TGA is always decoded whole, whatever the settings, which makes it the
            // reference.
            EXPECT_FALSE(loadBatchImage(f.path("same.tga"), f.options, f.context, nullptr, threads).reduced) << label;

            // Only the PNG run uses the split setting; the TGA reference always runs with the
            // default threads.
            ASSERT_EQ(f.run("same.png", "from_png.png", threads), "") << label;
            ASSERT_EQ(f.run("same.tga", "from_tga.png"), "") << label;
            EXPECT_EQ(TestSupport::readBytes(f.folder / "from_png.png"),
                      TestSupport::readBytes(f.folder / "from_tga.png"))
                << label;

            // The JPEG takes the same road as the PNG under each case's settings.
            EXPECT_EQ(loadBatchImage(f.path("photo.jpg"), f.options, f.context, nullptr, threads).reduced, c.reduced)
                << label;
            ASSERT_EQ(f.run("photo.jpg", "from_jpg.png", threads), "") << label;
            ASSERT_EQ(f.run("photo.tga", "from_jpg_pixels.png"), "") << label;
            EXPECT_EQ(TestSupport::readBytes(f.folder / "from_jpg.png"),
                      TestSupport::readBytes(f.folder / "from_jpg_pixels.png"))
                << label << " (JPEG)";
        }
    }
}

TEST(BatchImageJobTest, AStoppedLoadGivesUpWithTheUsualMessage) {
    JobFixture f;
    TestSupport::writeSamplePng(f.folder / "in.png", 64, 64);
    f.options.pixelSize = 4;
    // The stop flag is already set, so the load is abandoned as soon as it checks the flag.
    const std::atomic<bool> stop{true};
    for (const bool split : {false, true}) {
        const BatchImageLoad load = loadBatchImage(f.path("in.png"), f.options, f.context, &stop, BatchLoadThreads{split});
        // A stopped load reports the same message as an unreadable image and returns no image, no
        // cells and no processing.
        EXPECT_EQ(load.error, "Could not read the image.") << split;
        EXPECT_TRUE(load.image.empty()) << split;
        EXPECT_TRUE(load.cells.empty()) << split;
        EXPECT_FALSE(load.processed) << split;
    }
}

}  // namespace
