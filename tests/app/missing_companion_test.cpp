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
#include "support/temp_folder.h"
#include "app/project/project_flows.h"

using nlohmann::json;
using TestSupport::TempFolder;

namespace {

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
    ~ModelRoad() { unloadCurrentAsset(state); }

    // A one-quad .gltf beside its m.bin, its material's image named "tex.png".
    std::string writeModel(bool withBin) {
        ModelFixtures::GltfBuilder b;
        const int texture = b.addUriTexture("tex.png");
        const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
        b.addNode({{"mesh", b.addMesh(json::array({ModelFixtures::quadPrimitive(b, 1, material)}))}});
        ModelFixtures::writeFile(temp / "m.gltf", b.gltf("m.bin"));
        if (withBin) ModelFixtures::writeFile(temp / "m.bin", b.binBytes());
        return (temp / "m.gltf").string();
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
    EXPECT_EQ(Companions::cachedMissingCompanionFile(r.state.document), "tex.png") << "not read again within a document";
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
        r.state.status = StatusLine{};
        EXPECT_EQ(Companions::copyTextureBesideModel(r.state.document, r.state.requests, r.state.status, c.reference,
                                                     (r.temp / "found.png").string()), c.copied);
        EXPECT_EQ(r.state.requests.reloadRequested, c.copied);
        EXPECT_EQ(std::filesystem::exists(r.temp / c.reference), c.copied);
        if (!c.copied) EXPECT_EQ(r.state.status.kind, StatusKind::Error);
    }
}

}  // namespace
