/*
 * Runs the program's command-line batch mode. runBatchCommandLine answers --help or --version
 * before any parsing, then parses the remaining arguments into BatchOptions. For --glb it opens a
 * hidden window so models can load, and lets BatchRunner::run process the inputs, calling
 * printBatchProgress for each one. Every message is collapsed to one line by TerminalText, and
 * control characters in paths are escaped. Warnings and errors go to stderr only after the run,
 * quoting the run's own paths, and the exit code reports whether every file worked.
 */
#include "batch/batch_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/terminal_text.h"
#include "gpu/window.h"
#include "io/temp_file_registry.h"
#include "platform/trace_log.h"

namespace BatchCommand {

// This text is printed to stdout when --help or -h is given, and the program then exits with 0.
const char* usageText() {
    return "usage: quorvel-mosaicor [FILE]\n"
           "       quorvel-mosaicor --batch IN... --out DIR [options]\n"
           "\n"
           "IN is an image or a folder of images: PNG, JPG, BMP, TGA, GIF.\n"
           "With --glb, IN is a model or a folder of models: GLB, GLTF, OBJ, FBX, IQM, VOX.\n"
           "Output goes to DIR as NAME_processed.png, .tim or .aseprite. Existing files are replaced.\n"
           "A GIF stays a GIF, with the same delays and loop count. --format does not apply to it.\n"
           "\n"
           "  --recipe FILE            recipe JSON, its first recipe is used\n"
           "  --pixel-size N           pixel size, default: long side / 128, or the recipe's\n"
           "  --size N|WxH|fit:WxH     output size instead of a pixel size. N and fit:WxH keep the aspect\n"
           "  --filter NAME            box, nearest, mode, k-centroid or detail\n"
           "  --dither NAME            none, floyd-steinberg, bayer-2, bayer-4, bayer-8, blue-noise,\n"
           "                           atkinson, sierra-lite, stucki, ps1, clustered-dot,\n"
           "                           checker, lines, burkes, jarvis or knoll. Needs a palette\n"
           "  --palette NAME|FILE      palette name, id or file\n"
           "  --export-size SIZE       native (default) or source\n"
           "  --scale N                1 (default), 2, 4 or 8\n"
           "  --format FORMAT          png (default), indexed-png, tim or aseprite\n"
           "  --palette-file KIND      with indexed-png, tim or aseprite, also write gpl, hex or pal\n"
           "  --name TEMPLATE          output names, with {name} for the input's name\n"
           "  --suffix TEXT            added to output names, default _processed\n"
           "  --glb                    write each model as GLB with processed textures. Needs a display\n"
           "  --layout NAME            unity, godot, unreal, blender or custom: folders and names for\n"
           "                           that tool. unity and godot also write the engine's import file\n"
           "  --atlas NAME             pack all images into NAME.png and NAME.json\n"
           "  --atlas-padding N        pixels between atlas images, 0 to 16, default 1\n"
           "  --atlas-extrude N        edge pixels repeated around each image, 0 to 8, default 0\n"
           "  --help                   show this\n"
           "  --version                show the version\n"
           "\n"
           "Exit code 0 if every file worked, otherwise 1.\n";
}

// This joins the build's QUORVEL_VERSION by literal concatenation, so that macro must expand to a
// string literal.
const char* versionText() { return "quorvel-mosaicor " QUORVEL_VERSION "\n"; }

}  // namespace BatchCommand

namespace {

// Messages quote paths and names from the command line and the folders.
void printError(const std::string& message, const std::vector<std::string>& names = {}) {
    // The names are the strings oneLine may quote from the message. Flushing after each line makes
    // it appear at once.
    std::fprintf(stderr, "quorvel-mosaicor: %s\n", TerminalText::oneLine(message, names).c_str());
    std::fflush(stderr);
}

// The paths a run's own messages may quote.
std::vector<std::string> quotedPaths(const BatchOptions& options) {
    // The list holds every input plus the output folder, recipe and palette when they are given.
    std::vector<std::string> names = options.inputs;
    for (const std::string* path : {&options.out, &options.recipe, &options.palette})
        if (!path->empty()) names.push_back(*path);
    return names;
}

}  // namespace

void printBatchProgress(const BatchRunner::Progress& progress) {
    // An input placed in an atlas not yet written has no line yet.
    if (progress.error.empty() && progress.output.empty()) return;
    // A success goes to stdout as "input -> output" and a failure goes to stderr with its error.
    // Both escape control characters in the input path.
    if (progress.error.empty()) {
        std::fprintf(stdout, "%s -> %s\n", TerminalText::escapeControls(progress.input).c_str(),
                     TerminalText::escapeControls(progress.output).c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "%s: %s\n", TerminalText::escapeControls(progress.input).c_str(),
                     TerminalText::oneLine(progress.error, {progress.input, progress.output}).c_str());
        std::fflush(stderr);
    }
}

int runBatchCommandLine(int argc, char** argv) {
    // Library chatter would mix with the one line per input.
    TraceLog::setLevel(TraceLog::Level::None);
    // An interrupted run leaves no temporary files behind.
    TempFileRegistry::removeOnInterrupt();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // A null argv entry becomes an empty string. Because --help and --version are checked
        // while copying, either one wins wherever it appears, even after invalid options.
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            std::fputs(BatchCommand::usageText(), stdout);
            std::fflush(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs(BatchCommand::versionText(), stdout);
            std::fflush(stdout);
            return 0;
        }
        // The copy starts at argv[1], so the program name is never parsed as an option.
        args.push_back(arg);
    }

    BatchOptions options;
    std::vector<std::string> unusedOptions;
    // A parse error is printed with all arguments as quotable names, and the program exits with 1
    // without running. Notes about unused options are kept for after the run.
    const std::string parseError = parseBatchOptions(args, options, &unusedOptions);
    if (!parseError.empty()) {
        printError(parseError, args);
        return 1;
    }

    // Models load as the window loads them, through a GL context; a hidden
    // window gives one for the whole run.
    if (options.glb && !Window::openHidden(64, 64, "Quorvel Mosaicor")) {
        printError("--glb needs a display, because models load through OpenGL.");
        return 1;
    }
    const BatchRunner::Result result = BatchRunner::run(options, printBatchProgress, nullptr);
    // The hidden window is closed only when --glb opened it.
    if (options.glb) Window::close();
    const std::vector<std::string> names = quotedPaths(options);
    // Unused-option and run warnings follow all progress lines. A run error is printed last and
    // makes the exit code 1.
    for (const std::string& warning : unusedOptions) printError(warning, names);
    for (const std::string& warning : result.warnings) printError(warning, names);
    if (!result.error.empty()) {
        printError(result.error, names);
        return 1;
    }
    // The exit code is 1 when any file failed or none was saved. Three saved and none failed gives
    // 0; an empty run with none saved gives 1.
    return result.failed > 0 || result.saved < 1 ? 1 : 0;
}
