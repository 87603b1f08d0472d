// What a background export job and the user-interface thread share. A job is
// a callable run on a worker thread: it reads only what it captured (copies
// of settings and paths, shared pixel buffers nobody changes), raises `done`
// after each file and looks at `cancel` between files and before writing.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace BackgroundExport {

struct Outcome {
    int written = 0;     // files written
    std::string error;   // empty on success; a multi-file job keeps its first failure
    std::string detail;  // extra text for the completion handler, e.g. "W x H"
};

// Held by shared ownership so it outlives whichever side finishes last.
struct Progress {
    std::atomic<int> done{0};         // files finished, written or not; only the job raises it
    std::atomic<bool> cancel{false};  // set by Cancel, Quit and shutdown
};

using JobFunction = std::function<Outcome(Progress&)>;

}  // namespace BackgroundExport
