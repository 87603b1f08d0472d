// The autosave's cost for a large document: ten 4096x4096 textures with
// edits and slots. A project holds no pixels, so a tick is the change
// signature plus two small file writes; the user-interface thread pays the
// signature and the capture, the worker the writes; an unchanged document
// costs the signature alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/state/app_state.h"
#include "app/project/autosave.h"
#include "platform/owned_image.h"
#include "platform/trace_log.h"

namespace {

struct BigDocument {
    AppState state;
    BigDocument() {
        static const std::string folder = [] {
            std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-autosave-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data())) ::setenv("QUORVEL_MOSAICOR_DATA_DIR", pattern.c_str(), 1);
            return pattern;
        }();
        state.document.filePath = folder + "/ship.glb";
        state.document.name = "ship";
        state.document.dirty = true;
        for (int i = 0; i < 10; ++i) {
            auto texture = std::make_unique<TextureEntry>();
            texture->name = "Material " + std::to_string(i);
            texture->materialIndex = i;
            texture->source.image = Image{nullptr, 4096, 4096, 1, PixelFormat::Rgba8};  // size only: a project stores no pixels
            SourceEdit turn;
            turn.op = SourceEditOp::Rotate;
            turn.quarterTurns = 1;
            texture->sourceEdits.assign(8, turn);
            texture->settingsSlots[0] = std::make_shared<const SettingsSlot>();
            texture->maskPath = folder + "/mask" + std::to_string(i) + ".png";
            state.document.textures.push_back(std::move(texture));
        }
    }
    ~BigDocument() { removeAutosave(); }
};

// Every tick writes: the document changed since the last one.
void BM_AutosaveTickChanged(benchmark::State& bench) {
    BigDocument document;
    int pixelSize = 1;
    for (auto _ : bench) {
        document.state.document.textures[0]->settings.pixelSize = 1 + (pixelSize++ % 60);
        benchmark::DoNotOptimize(autosaveTick(document.state));
    }
}
BENCHMARK(BM_AutosaveTickChanged)->Unit(benchmark::kMillisecond);

// The user-interface thread's share of a changed tick: the write itself is
// the worker's and is waited for outside the timing.
void BM_AutosaveStartOnUiThread(benchmark::State& bench) {
    BigDocument document;
    int pixelSize = 1;
    for (auto _ : bench) {
        document.state.document.textures[0]->settings.pixelSize = 1 + (pixelSize++ % 60);
        benchmark::DoNotOptimize(startAutosaveWrite(document.state));
        bench.PauseTiming();
        waitForAutosaveWrite();
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_AutosaveStartOnUiThread)->Unit(benchmark::kMillisecond);

// An idle dirty document: the signature only.
void BM_AutosaveTickUnchanged(benchmark::State& bench) {
    BigDocument document;
    autosaveTick(document.state);
    for (auto _ : bench) benchmark::DoNotOptimize(autosaveTick(document.state));
}
BENCHMARK(BM_AutosaveTickUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
