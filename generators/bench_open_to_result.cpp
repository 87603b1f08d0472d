// The windowed program as a user starts it with a file, timed: from the
// open request to the end of the first frame that shows the processed
// result (the worker's output taken over, uploaded and drawn), with the
// moments the image was committed (decoded and uploaded) and the worker
// started. Prints
//   open_to_result_seconds S committed C processing P window_seconds W frames N
// and exits. Run it on a display (xvfb-run for a virtual one); from the
// build folder, so the assets are found beside it.
//
// usage: bench_open_to_result FILE [--drawn]
//
// Without --drawn the file is opened as one given on the command line: the
// open overlaps the program's first frame, which builds the UI's fonts,
// shaders and windows. With it the window draws that frame first, and the
// open is timed as one made from a running window (File > Open, a drop).
#include <chrono>
#include <cstdio>
#include <string>

#include "app/application.h"
#include "app/document/gpu_texture_cache.h"
#include "app/main_loop.h"
#include "ui/main_ui.h"

namespace {

using Steady = std::chrono::steady_clock;

double seconds(Steady::time_point from, Steady::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// The open image's result is current: processed with its settings and
// nothing queued.
bool resultShown(const AppState& state) {
    if (state.document.textures.empty() || !state.document.textures.front()) return false;
    const TextureEntry& entry = *state.document.textures.front();
    return GpuTextures::resultId(state.services.gpuTextures, entry.id) != 0 && !entry.needsProcessing && !entry.processing && entry.textureGeneration >= 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool drawn = argc == 3 && std::string(argv[2]) == "--drawn";
    if (argc != 2 && !drawn) {
        std::fprintf(stderr, "usage: bench_open_to_result FILE [--drawn]\n");
        return 2;
    }
    const std::string file = MainLoop::fileArgument(2, argv);
    MainLoop::switchToProgramFolder();
    const Steady::time_point started = Steady::now();
    Application app;
    app.ui = MainUi::hooks();
    if (!app.init()) return 1;
    if (drawn) app.frame();
    const Steady::time_point opened = Steady::now();
    app.openFile(file);
    int frames = 0;
    bool shown = false;
    double committed = -1.0, processing = -1.0;
    // A frame takes the finished result over before it draws, so the frame
    // after which the result is current has shown it.
    while (!app.state.requests.quitRequested && frames < 100000 && !shown) {
        app.frame();
        ++frames;
        const AppState& state = app.state;
        if (committed < 0 && !state.document.textures.empty()) committed = seconds(opened, Steady::now());
        if (processing < 0 && !state.document.textures.empty() && state.document.textures.front() && state.document.textures.front()->processing)
            processing = seconds(opened, Steady::now());
        shown = resultShown(state);
    }
    const Steady::time_point done = Steady::now();
    std::printf("open_to_result_seconds %.3f committed %.3f processing %.3f window_seconds %.3f frames %d\n",
                seconds(opened, done), committed, processing, seconds(started, opened), frames);
    app.shutdown();
    return shown ? 0 : 1;
}
