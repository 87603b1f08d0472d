// The GIF Export window's Slice section on an 8192 x 8192 sheet: one frame of
// the whole window (CPU side, without a renderer) with the section open and
// the columns and rows at what typing 1024 passes through (1, 10, 102, 1024);
// and the slicer asked for those grids, skipping empty cells or not. Items
// are frames or slices.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "anim/sprite_sheet.h"
#include "app/state/app_state.h"
#include "app/state/gpu_texture_cache.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "platform/owned_image.h"
#include "tools/gif_export/gif_export_panel.h"

namespace {

constexpr int sheetSide = 8192;

// An opaque sheet, so no cell is empty and skipping finds the first pixel.
const OwnedImage& sheet() {
    static const OwnedImage image = ImageOps::generateColor(sheetSide, sheetSide, Color{90, 140, 200, 255});
    return image;
}

// A document of the sheet as a still image whose source has a GPU texture.
struct SliceDocument {
    AppState state;
    PaletteLibrary library;
    UndoHistory history;
    GifExportPanelState panel;

    SliceDocument() {
        auto texture = std::make_unique<TextureEntry>();
        texture->name = "sheet.png";
        OwnedImage copy = sheet().clone();
        Image pixels = copy.release();
        adoptImage(texture->source, pixels);
        texture->processed.image = texture->source;
        texture->needsProcessing = false;
        Texture2D& gpu = GpuTextures::pairOf(state.services.gpuTextures, texture->id).source;
        gpu.id = 1;  // never drawn: there is no renderer
        gpu.width = gpu.height = sheetSide;
        state.document.textures.push_back(std::move(texture));
        state.document.activeTexture = 0;
        state.document.isImage = true;
        state.windows.gifExportOpen = true;
    }
    ~SliceDocument() { GifExportPanel::shutdown(panel); }
};

struct HeadlessContext {
    HeadlessContext() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1920, 1080);
        io.DeltaTime = 1.0f / 60.0f;
        // As the OpenGL back end: draw lists past 64K vertices are drawn in parts.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        ImFontConfig font;
        font.SizePixels = 18.0f;
        io.Fonts->AddFontDefault(&font);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessContext() { ImGui::DestroyContext(); }
};

void drawWindow(SliceDocument& doc) {
    ImGui::NewFrame();
    GifExportPanel::draw(doc.panel, doc.state, doc.library, doc.history);
    ImGui::Render();
}

// Opens the Slice section, which is closed by default.
void openSliceSection(SliceDocument& doc) {
    drawWindow(doc);
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string(window->Name).find("/##gifinspector") != std::string::npos)
            window->StateStorage.SetBool(window->GetID("Slice sprite sheet###slicesheet"), true);
    drawWindow(doc);
}

void BM_SliceSectionFrame(benchmark::State& bench) {
    HeadlessContext context;
    SliceDocument doc;
    doc.panel.sliceRecipe.columns = int(bench.range(0));
    doc.panel.sliceRecipe.rows = int(bench.range(0));
    openSliceSection(doc);
    for (auto _ : bench) drawWindow(doc);
    bench.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_SliceSectionFrame)->Arg(1)->Arg(10)->Arg(102)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_SliceOverTheFrameLimit(benchmark::State& bench) {
    FrameRecipe recipe;
    recipe.kind = FrameRecipeKind::SpriteSheet;
    recipe.columns = int(bench.range(0));
    recipe.rows = int(bench.range(0));
    recipe.skipEmpty = bench.range(1) != 0;
    for (auto _ : bench) {
        const AnimationLoadResult result = sliceSpriteSheet(sheet().image, recipe, nullptr);
        benchmark::DoNotOptimize(result.error.data());
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_SliceOverTheFrameLimit)
    ->Args({102, 0})
    ->Args({102, 1})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
