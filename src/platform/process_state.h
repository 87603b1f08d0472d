// Everything the process holds for the whole run, in one list, and the test
// hooks as one record. New process-wide state is added here, to the list or
// to TestHooks, or not at all.
//
// Set by the program (each kept where it is used):
// - Log level (TraceLog::setLevel, platform/trace_log.cpp): an atomic. The
//   batch command sets None before it starts; tests set it through Scoped.
//   The log's own mutex keeps lines whole and calls the sink one at a time.
// - Translation hooks (Text::setTextHook, Text::setLabelHook,
//   platform/text.cpp): two function pointers, atomics, replaced by the
//   user-interface thread between frames while other threads translate.
//   Tests set them through Scoped.
// - Languages (Translation::installTranslationTable, platform/translator.cpp):
//   the current language, an atomic pointer; the table of each language built
//   in this run, behind a lock, never freed, so a thread still holding an
//   older pointer or a text it returned keeps valid data. Tests install a
//   table under a code of their own and clear it again (clearTranslation).
// - Text log (Translation::openI18nLog): the open file and the texts already
//   written, behind their own lock.
// - The window, its input state, the frame pacing and the UI layer
//   (gpu/window.cpp, input.cpp, frame.cpp, ui_backend.cpp): one window
//   per process, touched only by the user-interface thread.
// - User-data folder (AppPaths::userDataDir, io/app_paths.cpp): computed from
//   the environment (QUORVEL_MOSAICOR_DATA_DIR, APPDATA, XDG_DATA_HOME, HOME)
//   on the first call, then fixed for the run. Tests point the variable at a
//   temporary folder before anything asks (tests/support/user_data_sandbox.cpp).
// - Start folder (AppPaths::setStartFolder, io/app_paths.cpp): the working
//   folder the windowed program was started from, recorded by main before it
//   moves to the program's folder and before any other thread starts; user
//   paths named relative are resolved against it. Tests set it through Scoped.
// - Assets folder (AppPaths::assetsDir): the folder beside /proc/self/exe,
//   looked up on each call, unless TestHooks::assetsDir is set.
// - Temporary-name counter (io/safe_file.cpp): an atomic that keeps the
//   temporary files of writers on several threads apart.
// - Open temporary files (TempFileRegistry, io/temp_file_registry.cpp): a
//   fixed table of slots with atomic states, read by the console batch's
//   SIGINT/SIGTERM handler (installed by runBatchCommandLine).
// - Folders already searched for stale temporary files
//   (StaleTempFiles::removeFor, io/stale_temp_files.cpp), behind a lock.
// - GIF quantiser lock (io/gif_quantised_encoder.cpp): one quantising encode
//   at a time, so its frame-sized buffers exist once however many exports run.
// - Clock epoch (Clock::now, platform/clock.cpp): the moment the program was
//   loaded, moved once to the window's opening (Clock::resetEpoch); an atomic.
// - Constant tables built on first use (the sRGB tables in core/srgb.cpp, the
//   glyph table in platform/bitmap_font.cpp): built once under the language's
//   guarded static initialisation, read-only after.
// - Child processes (ShellOpen::spawnDetached, io/shell_open.cpp) get the
//   process's environment, and a detached thread of each reaps it. The FBX
//   reader processes (ChildProcess::run, platform/child_process.cpp) are
//   reaped by the load task that started them before it goes on.
// - The image decoder library's globals are never changed from their defaults.
// - Pixel buffer limit (PixelMemory::allocatePixels, platform/pixel_memory.cpp):
//   QUORVEL_PIXEL_BUFFER_LIMIT read from the environment on the first
//   allocation, then fixed for the run; unset, no limit. Tests of low memory
//   set it for the programs they run.
// - Autosave (Autosave::autosaveLock, persist/autosave_files.cpp): this copy's
//   autosave base name, made on first use, its held lock file and the last
//   signature written; user-interface thread only. The write in flight
//   (app/project/autosave.cpp): its future and signature, user-interface thread
//   only; the worker writes from its own copy of the project record.
// - The busy modal's hidden dimming (ui/modals.cpp): the UI style's modal-dim
//   alpha it zeroes for the frames before its content shows, put back on its
//   next call; user-interface thread only.
//
// Test hooks: production code reads them and never writes them. Tests set
// them through Scoped on their own thread, before starting the work that
// reads them and until that work has finished, so readers take no lock.
// The one hook kept outside TestHooks is the safe-file fault hook
// (SafeFileFaults::setHook, io/safe_file.h): its steps are io's enum, and
// holding it here would mean an int step and casts at both ends; it has its
// own lock there, and tests set it through Scoped as well.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/trace_log.h"

namespace ProcessState {

// Each default leaves the program as a user runs it.
struct TestHooks {
    // ParallelRows::threadCountFor: above 0, used instead of the count of
    // usable CPUs (still clamped to 1..8 and to the rows).
    int threadCount = 0;
    // The k-means of generatePaletteFromImages: false evaluates every distance
    // instead of passing over points whose answer is known (seeding blocks far
    // from a candidate, Lloyd points whose centre must stay). Same palette.
    bool kmeansShortcuts = true;
    // AppPaths::assetsDir: when not empty, returned as it is.
    std::filesystem::path assetsDir;
    // TraceLog: when set, receives the lines that pass the level instead of
    // standard error, one call at a time.
    TraceLog::Sink logSink;
    // Clock::now: when set, the value it points to (Clock::ScopedFake).
    const std::atomic<double>* fakeClock = nullptr;
    // FbxChild: when not empty, the program run as the FBX reader instead
    // of this one (a test program is not the reader; the built one is).
    std::string fbxReaderProgram;
    // FbxChild: above 0, the reader's CPU seconds instead of those its
    // file's size gives (a fuzzer's runs must end before its own timeout).
    unsigned fbxReaderCpuSeconds = 0;
    // PixelMemory::allocatePixels: above 0, a larger buffer is refused as if
    // memory had run out (the environment's QUORVEL_PIXEL_BUFFER_LIMIT does
    // the same for a whole program).
    size_t pixelBufferLimit = 0;
    // The local time stamp in the names of moved-aside copies
    // (".corrupt-20261214-231500"): when not empty, used as it is, so a test
    // can take every name a move could choose without racing the clock.
    std::string timeStamp;
    // AppPaths::FileLock: when not 0, the errno that opening a lock file fails
    // with (EROFS for a read-only folder, which root would write to anyway).
    int lockOpenError = 0;
};

// The hooks in force. Any thread.
const TestHooks& testHooks();

namespace Detail {
// For Scoped only.
TestHooks& writableTestHooks();
}  // namespace Detail

// Sets one item of process-wide state for the life of the object and puts
// back the value it replaced, so scopes nest. Either a field of TestHooks,
// or state with a setter that returns the value it replaced
// (Text::setTextHook, TraceLog::setLevel, SafeFileFaults::setHook).
template <typename T>
class Scoped {
public:
    using Exchange = T (*)(T);

    Scoped(T TestHooks::*field, T value)
        : field_(field), saved_(std::exchange(Detail::writableTestHooks().*field, std::move(value))) {}
    Scoped(Exchange exchange, T value) : exchange_(exchange), saved_(exchange(std::move(value))) {}
    ~Scoped() {
        if (exchange_)
            exchange_(std::move(saved_));
        else
            Detail::writableTestHooks().*field_ = std::move(saved_);
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    T TestHooks::*field_ = nullptr;
    Exchange exchange_ = nullptr;
    T saved_;
};

// The value may be anything the state's type is made from (a path from a
// string, a hook from a lambda).
template <typename T, typename U>
Scoped(T TestHooks::*, U&&) -> Scoped<T>;
template <typename T, typename U>
Scoped(T (*)(T), U&&) -> Scoped<T>;

}  // namespace ProcessState
