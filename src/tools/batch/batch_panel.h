// The Batch window's state and the logic its drawing calls: the input list,
// the output folder and the settings every image gets, the options they make,
// the batch running on a task of its own with its progress and cancel flag,
// and the command text that repeats it. Everything here runs on the
// user-interface thread except the progress callback, which writes `Shared`
// under its mutex; tests call it without a window.
#pragma once

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/export/name_template_editor.h"
#include "app/state/status_prompts.h"
#include "batch/batch_options.h"
#include "batch/batch_runner.h"

struct Document;
struct ExportOptions;
struct PaletteLibrary;
struct PresetStore;
struct WindowRequests;

// Where a batch takes its settings from: the active texture, a preset, or the defaults.
enum class BatchSettingsSource : int32_t { Current = 0, Preset = 1, Defaults = 2 };

struct BatchPanel {
    // The running batch's latest progress; the task writes it, the window
    // reads it, both only under `mutex`.
    struct Shared {
        std::mutex mutex;
        BatchRunner::Progress progress;
    };

    std::vector<std::string> inputs;  // files and folders in the order added, no two equal
    int selectedInput = -1;
    std::array<char, 1024> outputFolder{};
    std::array<char, 64> suffix{"_pixel"};
    BatchSettingsSource settingsSource = BatchSettingsSource::Current;
    // The chosen preset and palette by id, so that presets and palettes added
    // or deleted before them in their lists leave the choice alone; the
    // names say what was chosen once it is gone.
    std::string presetId;
    std::string presetName;
    std::string lostPresetName;  // a chosen preset that was deleted, until a source is chosen; empty when none
    int pixelSize = 0;           // 0 automatic, else 1..32
    std::string paletteId;       // empty: the settings' palette
    std::string paletteName;
    ExportSize exportSize = ExportSize::Native;
    int scale = 1;
    ExportFormat format = ExportFormat::Png;
    PaletteFileKind paletteFile = PaletteFileKind::None;
    NameTemplateEditor::Editor nameTemplate;
    bool atlas = false;
    int atlasPadding = 1;
    int atlasExtrude = 0;

    std::future<BatchRunner::Result> job;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<Shared> shared;
    bool hasResult = false;
    BatchRunner::Result result;
    std::string lastOutputFolder;
};

namespace BatchPanelLogic {

// Appends the paths not listed yet, in order, a relative one made absolute
// against the folder the program was started from; how many were added.
int addInputs(BatchPanel& panel, const std::vector<std::string>& paths);

// Takes the images the application handed over (several dropped or opened at
// once) into the list and empties the hand-over.
void takeInbox(BatchPanel& panel, WindowRequests& requests);

// Removes the selected row, or empties the list.
void removeSelected(BatchPanel& panel);
void clearInputs(BatchPanel& panel);

// Sets the output folder text, cut to the buffer.
void setOutputFolder(BatchPanel& panel, const std::string& folder);
// A relative output folder becomes the absolute one it means, against the
// folder the program was started from (the program itself works in its own
// folder); the field then shows it. Runs when the field is left and before
// the options are built, so the run and the copied command agree.
void resolveOutputFolder(BatchPanel& panel);

// Why Process and Copy Command are disabled (English), or null.
const char* blockReason(const BatchPanel& panel);

// Before drawing the settings: a source that cannot be used becomes Defaults.
// A chosen preset that was deleted leaves the notice below; when it comes
// back with its id (Undo) before another source is chosen, it is the chosen
// source again and the notice goes.
void settleSettingsSource(BatchPanel& panel, const Document& document, const PresetStore& presets);

// The source combo's choices: Current settings or Defaults, or preset `index`.
void chooseSource(BatchPanel& panel, BatchSettingsSource source);
void choosePreset(BatchPanel& panel, const PresetStore& presets, int index);
// The chosen preset's index now; -1 when the source is not a preset or it is gone.
int chosenPresetIndex(const BatchPanel& panel, const PresetStore& presets);
// "The preset %s was deleted. Defaults apply." (translated) after a chosen
// preset went, until a source is chosen again; else empty.
std::string sourceNotice(const BatchPanel& panel);

// The palette combo's choice: library palette `index`, or -1 for the
// settings' palette.
void choosePalette(BatchPanel& panel, const PaletteLibrary& library, int index);
// The chosen palette's index now; -1 for the settings' palette or one that is gone.
int chosenPaletteIndex(const BatchPanel& panel, const PaletteLibrary& library);
// "The palette %s was deleted. Choose another." (translated) while the
// chosen palette is gone; else empty.
std::string paletteNotice(const BatchPanel& panel, const PaletteLibrary& library);
// Each frame: the chosen preset and palette keep their current names, so a
// notice names what was renamed before it went.
void followRenames(BatchPanel& panel, const PresetStore& presets, const PaletteLibrary& library);

// Where the recipe of each Process goes: "batch-settings.json" in the
// user-data folder, rewritten by every run.
std::string batchSettingsPath();

// A copied command's recipe is "batch-settings-<hash>.json" beside it; only
// this many of them stay, the most recently copied (copying the same
// settings again counts as new); older ones are removed.
constexpr int keptCommandRecipes = 10;

// What the options are made from besides the window: the document gives
// the active texture (Current settings), the export options the name
// template and profile, the library and store the palette and preset.
struct BatchSourceRefs {
    const Document& document;
    const ExportOptions& exportOptions;
    const PaletteLibrary& library;
    const PresetStore& presets;
};

// Turns the window into batch options; false with the message in `error`
// (English, or translated when it names a palette that is gone). For a copied command (`forCommand`) the recipe goes to a file of
// its own named by its content, which later runs leave alone, so a command
// pasted later still repeats the batch it was copied for.
bool buildOptions(BatchPanel& panel, BatchSourceRefs sources, BatchOptions& out, std::string& error,
                  bool forCommand = false);

// Starts a batch with these options on a task of its own, with a fresh cancel
// flag and progress record; the previous result goes.
void startBatch(BatchPanel& panel, BatchOptions options);

// "Process": builds the options; with every planned file new the batch
// starts, otherwise the question "Replace files?" waits (Cancel by default).
void process(BatchPanel& panel, BatchSourceRefs sources, StatusLine& status, PromptQueue& prompts);

// "Copy Command": the command text for `program`, with the user-data folder
// of commandDataFolder in front, or empty after posting the failure on the
// status line. The caller puts it on the clipboard and reports "Command
// copied.".
std::string commandText(BatchPanel& panel, BatchSourceRefs sources, StatusLine& status, const std::string& program);

// The program's own file, for the copied command.
std::string programPath();

// The user-data folder a copied command names: the one in use when
// QUORVEL_MOSAICOR_DATA_DIR chose it, else empty (every shell of the user
// finds the usual one by itself).
std::string commandDataFolder();

// First thing each frame: takes a finished batch's result and reports it.
void pollJob(BatchPanel& panel, StatusLine& status);

// The status line's message for a finished batch (English format filled).
std::string resultMessage(const BatchRunner::Result& result);

// A batch runs and has not been told to stop.
bool isRunning(const BatchPanel& panel);
// A batch exists whose result has not been taken.
bool hasJob(const BatchPanel& panel);
void requestCancel(BatchPanel& panel);
bool cancelRequested(const BatchPanel& panel);

// A copy of the running batch's latest progress.
BatchRunner::Progress progress(const BatchPanel& panel);
// The bar's fraction: 0 before the first report, else (index + 1) / count.
float progressFraction(const BatchRunner::Progress& progress);

// At the windows' shutdown: asks the batch to stop; true when it still runs
// (the caller hides the main window, then calls waitForJob).
bool beginShutdown(BatchPanel& panel);
void waitForJob(BatchPanel& panel);

}  // namespace BatchPanelLogic
