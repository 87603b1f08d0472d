// Program entry: the FBX reader process, the console batch command, or the
// windowed program.
#include <csignal>
#include <filesystem>

#include "app/application.h"
#include "app/entry_routing.h"
#include "app/main_loop.h"
#include "batch/batch_command.h"
#include "io/app_paths.h"
#include "models/fbx_reader_mode.h"
#include "tools/tool_windows.h"

int main(int argc, char** argv) {
    // The FBX reader process this program starts for itself: before
    // anything else, so it touches no window, settings or user data.
    if (FbxReaderMode::isReaderCommandLine(argc, argv)) FbxReaderMode::runReader();
    // Past a file-size limit (ulimit -f) a write fails with its error and is
    // reported, instead of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (EntryRouting::isBatchCommandLine(argc, argv)) return runBatchCommandLine(argc, argv);
    // Resolved before the working folder moves to the program's own, and the
    // start folder kept for every other relative path the user names.
    const std::string file = MainLoop::fileArgument(argc, argv);
    AppPaths::setStartFolder(std::filesystem::current_path());
    MainLoop::switchToProgramFolder();
    Application app;
    app.ui = ToolWindowsUi::hooks();
    return MainLoop::run(app, file);
}
