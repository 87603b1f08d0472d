// A model's missing companion file as the application meets it: named by a
// failed open, warned about after an open that worked, cached for the
// texture list, and located into place with a reload asked for.
#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/document/document_commit.h"
#include "app/document/missing_companion.h"
#include "app/document/open_files.h"
#include "fake_texture_gpu.h"
#include "models/model_fixtures.h"
#include "support/bmp_bytes.h"
#include "support/png_bytes.h"
#include "support/temp_folder.h"
#include "support/texture_layouts.h"
#include "support/tga_bytes.h"
#include "app/project/project_flows.h"

using nlohmann::json;
using TestSupport::TempFolder;

namespace {

// Members are built in declaration order, so state and the other fields exist before context takes
// references to them.
struct ModelRoad {
    AppState state;
    std::string lastLoadError;
    UndoHistory undo;
    RecentFiles recent;
    PaletteLibrary library;
    FakeTextureGpu gpu;
    OpenContext context{state, lastLoadError, undo, recent, library};
    TempFolder temp;

    ModelRoad() { state.services.gpu = gpu.gpu(); }
    // The body runs before any member is destroyed, so the asset is unloaded while the fake GPU
    // still exists.
    ~ModelRoad() { unloadCurrentAsset(state); }

    // A one-quad .gltf beside its m.bin, its material's image named `image`.
    std::string writeModel(bool withBin, const std::string& image = "tex.png") {
        // The glTF always names m.bin, but the buffer is written only when withBin is true, so
        // false leaves the buffer missing.
        const std::string bin = writeGltf("m.bin", image);
        if (withBin) ModelFixtures::writeFile(temp / "m.bin", bin);
        return (temp / "m.gltf").string();
    }
    // Only m.gltf, its buffer's uri `binUri`; gives the buffer's bytes.
    std::string writeGltf(const std::string& binUri, const std::string& image) {
        // One texture found by its uri, one material that uses it as base colour, and one node
        // whose mesh is a single quad using that material.
        ModelFixtures::GltfBuilder b;
        const int texture = b.addUriTexture(image);
        const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
        b.addNode({{"mesh", b.addMesh(json::array({ModelFixtures::quadPrimitive(b, 1, material)}))}});
        // The buffer's bytes are returned rather than written, so each caller decides where the
        // buffer lies, or that it lies nowhere.
        ModelFixtures::writeFile(temp / "m.gltf", b.gltf(binUri));
        return b.binBytes();
    }
};

TEST(MissingCompanion, OpenNamesTheMissingFile) {
    struct Case {
        const char* what;
        bool withBin;
        bool opens;
        const char* status;
        StatusKind kind;
    } cases[] = {
        {"missing buffer: the open fails and says which", false, false, "Missing file: m.bin", StatusKind::Error},
        {"missing image: the model opens with a warning", true, true, "Missing file: tex.png", StatusKind::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelRoad r;
        const std::string path = r.writeModel(c.withBin);
        // A failed buffer stops the open with an Error. A missing image only warns, and the model
        // still loads.
        openAssetFile(r.context, path, nullptr);
        EXPECT_EQ(r.state.document.modelLoaded, c.opens);
        EXPECT_EQ(r.state.status.text, c.status);
        EXPECT_EQ(r.state.status.kind, c.kind);
    }
}

TEST(MissingCompanion, TheAnswerIsCachedPerDocument) {
    ModelRoad r;
    openAssetFile(r.context, r.writeModel(true), nullptr);
    ASSERT_TRUE(r.state.document.modelLoaded);
    EXPECT_EQ(Companions::cachedMissingCompanionFile(r.state.document), "tex.png");
    ModelFixtures::writeFile(r.temp / "tex.png", ModelFixtures::solidPng(2, 2, Color{1, 2, 3, 255}));
    // The file now exists, yet the answer is the one cached earlier.
    EXPECT_EQ(Companions::cachedMissingCompanionFile(r.state.document), "tex.png") << "not read again within a document";
    // A new generation drops the cache, so the next call reads the disk and finds tex.png present.
    ++r.state.document.generation;
    EXPECT_EQ(Companions::cachedMissingCompanionFile(r.state.document), "");
    AppState nothingOpen;
    EXPECT_EQ(Companions::cachedMissingCompanionFile(nothingOpen.document), "");
}

TEST(MissingCompanion, LocateCopiesAndAsksForAReload) {
    struct Case {
        const char* what;
        std::string reference;
        bool copied;
    } cases[] = {
        {"beside the model, in a new sub-folder", "maps/tex.png", true},
        {"out of the model's folder: refused", "../tex.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelRoad r;
        openAssetFile(r.context, r.writeModel(true), nullptr);
        ModelFixtures::writeFile(r.temp / "found.png", ModelFixtures::solidPng(2, 2, Color{1, 2, 3, 255}));
        // Cleared so that the open's warning cannot be mistaken for the locate's status.
        r.state.status = StatusLine{};
        EXPECT_EQ(Companions::copyTextureBesideModel(r.state.document, r.state.requests, r.state.status, c.reference,
                                                     (r.temp / "found.png").string()), c.copied);
        EXPECT_EQ(r.state.requests.reloadRequested, c.copied);
        // The refused case checks the folder above temp, where nothing may appear.
        EXPECT_EQ(std::filesystem::exists(r.temp / c.reference), c.copied);
        if (!c.copied) EXPECT_EQ(r.state.status.kind, StatusKind::Error);
    }
}

// The notice names a file exactly when the loader did not read it: a
// buffer's uri is read percent-decoded, an image's as written, and a name
// the loader finds but cannot read (a folder) is missing. Locate then puts
// the file where the reload reads it.
TEST(MissingCompanion, TheNoticeFollowsTheLoader) {
    // What to place under a name: the glTF buffer bytes, PNG bytes, or a folder of that name.
    enum class Put : uint8_t { Buffer, Image, Folder };
    const struct {
        const char* what;
        std::string model;      // m.gltf, or m.obj with its library m.mtl
        std::string bufferUri;  // glTF only
        std::string imageUri;   // for an OBJ the map_Kd name
        std::vector<std::pair<std::string, Put>> files;
        bool opens;
        std::string missing;
        std::string locateRefusal;  // "" when Locate brings the texture in
    } cases[] = {
        {"encoded buffer under its decoded name", "m.gltf", "m%20x.bin", "tex.png",
         {{"m x.bin", Put::Buffer}, {"tex.png", Put::Image}}, true, "", ""},
        {"encoded buffer only under its written name", "m.gltf", "m%20x.bin", "tex.png",
         {{"m%20x.bin", Put::Buffer}, {"tex.png", Put::Image}}, false, "m%20x.bin", ""},
        {"encoded image under its written name", "m.gltf", "m.bin", "b%20c.png",
         {{"m.bin", Put::Buffer}, {"b%20c.png", Put::Image}}, true, "", ""},
        {"encoded image only under its decoded name", "m.gltf", "m.bin", "b%20c.png",
         {{"m.bin", Put::Buffer}, {"b c.png", Put::Image}}, true, "b%20c.png", ""},
        {"encoded image absent", "m.gltf", "m%20x.bin", "b%20c.png", {{"m x.bin", Put::Buffer}}, true, "b%20c.png",
         ""},
        {"glTF buffer that is a folder", "m.gltf", "m.bin", "tex.png", {{"m.bin", Put::Folder}, {"tex.png", Put::Image}},
         false, "m.bin", ""},
        {"glTF image that is a folder", "m.gltf", "m.bin", "tex.png", {{"m.bin", Put::Buffer}, {"tex.png", Put::Folder}},
         true, "tex.png", "tex.png is in the way next to the model. Move or rename it, then locate the file again."},
        {"OBJ texture that is a folder", "m.obj", "", "wood.png", {{"wood.png", Put::Folder}}, true, "wood.png",
         "wood.png is in the way next to the model. Move or rename it, then locate the file again."},
        {"OBJ texture present", "m.obj", "", "wood.png", {{"wood.png", Put::Image}}, true, "", ""},
    };
    // The PNG bytes as a string, ready for writeFile.
    const std::string png = [] {
        const std::vector<uint8_t> bytes = ModelFixtures::solidPng(2, 2, Color{1, 2, 3, 255});
        return std::string(bytes.begin(), bytes.end());
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelRoad r;
        std::string bin;
        // The glTF path keeps the buffer bytes for the Buffer entries. The OBJ path writes one
        // textured triangle and a library whose map_Kd is the image name.
        if (c.model == "m.gltf") {
            bin = r.writeGltf(c.bufferUri, c.imageUri);
        } else {
            ModelFixtures::writeFile(r.temp / "m.obj",
                                     "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                     "usemtl A\nf 1/1 2/2 3/3\n");
            ModelFixtures::writeFile(r.temp / "m.mtl", "newmtl A\nmap_Kd " + c.imageUri + "\n");
        }
        for (const auto& [name, put] : c.files) {
            // A folder stands in the name's place, so the loader finds the name but cannot read
            // it.
            if (put == Put::Folder) std::filesystem::create_directories(r.temp / name);
            else ModelFixtures::writeFile(r.temp / name, put == Put::Buffer ? bin : png);
        }
        const std::string path = (r.temp / c.model).string();
        openAssetFile(r.context, path, nullptr);
        // ASSERT ends the test here, since a wrong open result makes the later checks meaningless.
        ASSERT_EQ(r.state.document.modelLoaded, c.opens);
        const std::string warning = c.missing.empty() ? "" : "Missing file: " + c.missing;
        EXPECT_EQ(r.state.status.text, warning);
        // A failed open leaves no document, so there is nothing cached to check.
        if (!c.opens) continue;
        EXPECT_EQ(Companions::cachedMissingCompanionFile(r.state.document), c.missing);
        // The model's own list of missing textures must agree with the cached name.
        EXPECT_EQ(r.state.document.modelInfo.missingTextures.empty(), c.missing.empty());
        if (c.missing.empty()) continue;

        // The chosen file lies in its own sub-folder, so it never already sits at the missing
        // name.
        ModelFixtures::writeFile(r.temp / "chosen" / "rose.png", png);
        r.state.status = StatusLine{};
        const bool copied = Companions::copyTextureBesideModel(r.state.document, r.state.requests, r.state.status,
                                                               c.missing, (r.temp / "chosen" / "rose.png").string());
        EXPECT_EQ(copied, c.locateRefusal.empty());
        EXPECT_EQ(r.state.status.text, c.locateRefusal);
        if (!copied) continue;
        // Reopening reads the copied file, so nothing is reported missing and the cached answer is
        // empty.
        openAssetFile(r.context, path, nullptr);
        EXPECT_TRUE(r.state.document.modelInfo.missingTextures.empty());
        EXPECT_EQ(Companions::cachedMissingCompanionFile(r.state.document), "");
    }
}

// The file chosen for a missing image must read as an image, as an open
// reads it and as the reload will under the name the model gives it;
// otherwise it is refused with the open's words and nothing is copied. The
// files users have pass, and the reload then finds the texture.
TEST(MissingCompanion, LocateTakesOnlyAnImageTheModelCanRead) {
    using TextureLayouts::Layout;
    // An 8x8 picture encoded in the given layout, returned as a string for writeFile.
    const auto layout = [](Layout l) {
        const std::vector<uint8_t> bytes = TextureLayouts::encode(l, TextureLayouts::picture(l, 8, 8));
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string tga = [] {
        // A 4x4 picture whose top byte is all ones and whose low bits vary with position; for
        // example x = 1, y = 2 gives 42.
        const std::vector<uint8_t> bytes = TestTga::file({}, 4, 4, [](int x, int y) { return 0xFF000000u | uint32_t(x * 40 + y); });
        return std::string(bytes.begin(), bytes.end());
    }();
    // Full RGBA PNG bytes; the damaged case keeps only their first half.
    const std::string png = layout(Layout::RgbaPng);
    const struct {
        const char* what;
        std::string chosen;  // the file name picked
        std::string bytes;
        std::string image;   // as the model names it
        std::string refusal; // "" when it is copied
    } cases[] = {
        {"RGB PNG", "rose.png", layout(Layout::RgbPng), "tex.png", ""},
        {"grey PNG", "rose.png", layout(Layout::GreyPng), "tex.png", ""},
        {"palette PNG", "rose.png", layout(Layout::PalettePng), "tex.png", ""},
        {"16-bit PNG", "rose.png", layout(Layout::Rgb16Png), "tex.png", ""},
        {"JPEG under a PNG name", "rose.jpg", layout(Layout::ProgressiveJpeg), "tex.png", ""},
        {"BMP", "rose.bmp", TestBmp::asText(TestBmp::plain()), "tex.bmp", ""},
        {"TGA under a TGA name", "rose.tga", tga, "maps/tex.tga", ""},
        {"the model's text", "cube.mtl", "newmtl A\nmap_Kd tex.png\n", "tex.png",
         "cube.mtl is damaged or not a supported image."},
        {"an empty file", "rose.png", "", "tex.png", "That file is empty: rose.png"},
        {"a damaged PNG", "rose.png", png.substr(0, png.size() / 2), "tex.png",
         "rose.png is damaged or not a supported image."},
        {"too large", "rose.png", TestPng::headerOnly(20000, 100), "tex.png",
         "That image is 20000x100. The limit is 16384 pixels per side."},
        {"an RLE BMP", "rose.bmp", TestBmp::asText(TestBmp::rle8()), "tex.png",
         "That BMP is RLE-compressed, which is not supported. Save it uncompressed."},
        {"a TGA the model would read as PNG", "rose.tga", tga, "maps/tex.png",
         "rose.tga cannot be read under the name the model gives it: maps/tex.png."},
    };
    // The JPEG under tex.png is copied, but the TGA under maps/tex.png is refused. Whether a name
    // works therefore depends on the format, checked against the name the model gives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelRoad r;
        // The buffer is present, so the image is the only missing companion.
        openAssetFile(r.context, r.writeModel(true, c.image), nullptr);
        ASSERT_TRUE(r.state.document.modelLoaded);
        EXPECT_EQ(Companions::cachedMissingCompanionFile(r.state.document), c.image);
        const std::filesystem::path chosen = r.temp / "chosen" / c.chosen;
        ModelFixtures::writeFile(chosen, c.bytes);
        r.state.status = StatusLine{};

        const bool copied = Companions::copyTextureBesideModel(r.state.document, r.state.requests, r.state.status,
                                                               c.image, chosen.string());
        EXPECT_EQ(copied, c.refusal.empty());
        EXPECT_EQ(r.state.requests.reloadRequested, copied);
        // For maps/tex.tga the copy also creates maps inside the model's folder.
        EXPECT_EQ(std::filesystem::exists(r.temp / c.image), copied);
        if (!copied) {
            // Only the case naming maps/tex.png could create this folder. A refusal must happen
            // before any folder is made.
            EXPECT_FALSE(std::filesystem::exists(r.temp / "maps")) << "a folder was made for a refused file";
            EXPECT_EQ(r.state.status.text, c.refusal);
            EXPECT_EQ(r.state.status.kind, StatusKind::Error);
            continue;
        }
        // Read from disk again though the document is the same.
        EXPECT_EQ(Companions::cachedMissingCompanionFile(r.state.document), "");
        // The reopen loads the copied image as the model's single texture.
        openAssetFile(r.context, (r.temp / "m.gltf").string(), nullptr);
        EXPECT_TRUE(r.state.document.modelInfo.missingTextures.empty());
        EXPECT_EQ(r.state.document.textures.size(), 1u);
    }
}

}  // namespace
