// One frame's share of a direction sheet's measuring: posing and skinning a
// 50,000-vertex mesh on a 64-joint chain until the frame's 8 ms are used up
// (at least one pose). The counter says how many poses fit in a frame; the
// cells' rendering is the GL driver's and is timed by the job's trace line.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/state/app_state.h"
#include "tools/turntable/direction_sheet_job.h"
#include "ui/model_view.h"
#include "bending_chain_document.h"

namespace {

void BM_DirectionSheetMeasuringFrame(benchmark::State& bench) {
    AppState state;
    BendingChain::openAsDocument(state, 1);

    ModelViewPanel view;
    DirectionSheetJob job;
    job.phase = DirectionSheetPhase::Measuring;
    // Far more poses than a frame holds, so the GL step at the end is never reached.
    job.clips.assign(1000, SheetClip{0, "Bend", 2.0f});
    job.settings.framesPerClip = 64;
    job.measureTotal = 64000;
    int64_t frames = 0, poses = 0;
    for (auto _ : bench) {
        job.measureIndex = 0;
        DirectionSheet::poll(view, state, job, true);
        poses += job.measureIndex;
        ++frames;
    }
    bench.counters["poses_per_frame"] = double(poses) / double(std::max<int64_t>(1, frames));
}
BENCHMARK(BM_DirectionSheetMeasuringFrame)->Unit(benchmark::kMillisecond);

}  // namespace
