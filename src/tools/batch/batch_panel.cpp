/*
 * Manages the Batch window's state: its input list and output folder, the choice of settings
 * source, preset and palette, and running one batch at a time on a background task. buildOptions
 * is the point both Process and Copy Command go through. It settles the source, resolves the
 * folder, checks the palette and writes a recipe file, and a copied command gets its own
 * content-named recipe that is pruned to the newest few. startBatch hands the options to a task
 * that shares a cancel flag and a mutex-guarded progress record with the window. pollJob, called
 * each frame, takes the finished result exactly once and reports it on the status line.
 */
#include "tools/batch/batch_panel.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "io/app_paths.h"
#include "io/export_options.h"
#include "io/safe_file.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "platform/text.h"
#include "tools/batch/batch_command_text.h"

namespace BatchPanelLogic {
namespace {

// Zero-fills the whole buffer first, so the copy is always terminated; with the 1024-byte output
// folder, at most 1023 bytes of the text are kept.
template <size_t N>
void copyToBuffer(std::array<char, N>& buffer, const std::string& text) {
    buffer.fill('\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), N - 1));
}

// FNV-1a: names a copied command's recipe by what it holds.
uint64_t contentHash(const std::string& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// "batch-settings-" + 16 hex digits + ".json": a copied command's recipe.
bool isCommandRecipeName(const std::string& name) {
    const std::string prefix = "batch-settings-", suffix = ".json";
    if (name.size() != prefix.size() + 16 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    // Only the 16 characters between prefix and suffix are tested; the length check above has
    // already fixed them at 15 + 16 + 5 = 36 characters in all.
    return std::all_of(name.begin() + ptrdiff_t(prefix.size()), name.end() - ptrdiff_t(suffix.size()),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Keeps the newest copied-command recipes of `folder` and removes the rest;
// `current`, just copied, always stays.
void pruneCommandRecipes(const std::filesystem::path& folder, const std::filesystem::path& current) {
    // Holds recipes other than `current`, each with its write time; entries whose time cannot be
    // read are left out and so are never removed here.
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> recipes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!isCommandRecipeName(entry.path().filename().string()) || entry.path() == current) continue;
        std::error_code timeError;
        const auto time = entry.last_write_time(timeError);
        if (!timeError) recipes.emplace_back(time, entry.path());
    }
    // Sorts newest first, so the ones to drop are the tail.
    std::sort(recipes.begin(), recipes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Starts at keptCommandRecipes - 1 because `current` was excluded and also stays: with 10
    // kept, the 9 newest others plus `current` remain. Failed removals are ignored.
    for (size_t i = size_t(keptCommandRecipes - 1); i < recipes.size(); ++i) {
        std::error_code removeError;
        std::filesystem::remove(recipes[i].second, removeError);
    }
}

// The recipe just written to `written`, under a name of its own:
// "batch-settings-<hash>.json" beside it. The same settings give the same
// file, so copying the same batch again does not pile files up; it only
// makes the file the newest, and the oldest beyond keptCommandRecipes go.
bool keepRecipeForCommand(const std::string& written, std::string& recipe) {
    std::string bytes;
    if (!readTextFile(written, bytes)) return false;
    char name[64];
    // The name needs 15 + 16 + 5 + 1 = 37 bytes, which fits the 64-byte buffer.
    std::snprintf(name, sizeof name, "batch-settings-%016" PRIx64 ".json", contentHash(bytes));
    const std::filesystem::path folder = pathFromUtf8(written).parent_path();
    const std::string path = pathToUtf8(folder / name);
    std::string existing;
    // An identical file is only touched to now, so pruning treats it as the newest rather than
    // writing it again; a file with that name but other content is overwritten.
    if (readTextFile(path, existing) && existing == bytes) {
        std::error_code ec;
        std::filesystem::last_write_time(pathFromUtf8(path), std::filesystem::file_time_type::clock::now(), ec);
    } else if (!saveTextFile(path, bytes)) {
        return false;
    }
    pruneCommandRecipes(folder, pathFromUtf8(path));
    // `recipe` is changed only on success, so on failure the caller still holds the shared path.
    recipe = path;
    return true;
}

}  // namespace

int addInputs(BatchPanel& panel, const std::vector<std::string>& paths) {
    int added = 0;
    for (const std::string& named : paths) {
        const std::string path = AppPaths::resolveUserPath(named);
        // Skips paths that resolve to empty and any already listed, including a repeat within the
        // same call, because each added path is pushed before the next is checked.
        if (path.empty() || std::find(panel.inputs.begin(), panel.inputs.end(), path) != panel.inputs.end()) continue;
        panel.inputs.push_back(path);
        ++added;
    }
    return added;
}

void takeInbox(BatchPanel& panel, WindowRequests& requests) {
    std::vector<std::string>& inbox = requests.batchInputsRequest;
    // Returns early when the hand-over is empty; clearing it after adding keeps the next frame
    // from adding the same paths again.
    if (inbox.empty()) return;
    addInputs(panel, inbox);
    inbox.clear();
}

void removeSelected(BatchPanel& panel) {
    // An out-of-range or -1 selection makes this a no-op; after an erase the selection is cleared
    // instead of moving to the next row.
    if (panel.selectedInput < 0 || panel.selectedInput >= int(panel.inputs.size())) return;
    panel.inputs.erase(panel.inputs.begin() + panel.selectedInput);
    panel.selectedInput = -1;
}

void clearInputs(BatchPanel& panel) {
    panel.inputs.clear();
    panel.selectedInput = -1;
}

void setOutputFolder(BatchPanel& panel, const std::string& folder) { copyToBuffer(panel.outputFolder, folder); }

void resolveOutputFolder(BatchPanel& panel) {
    const std::string typed = panel.outputFolder.data();
    const std::string resolved = AppPaths::resolveUserPath(typed);
    // Writes the buffer only when resolving changed the text, so a field that is already absolute
    // is left as typed.
    if (resolved != typed) setOutputFolder(panel, resolved);
}

const char* blockReason(const BatchPanel& panel) {
    // Missing inputs are reported before a missing folder, so only one reason shows at a time.
    if (panel.inputs.empty()) return "Add images first.";
    if (panel.outputFolder[0] == '\0') return "Choose an output folder first.";
    return nullptr;
}

namespace {

void settlePreset(BatchPanel& panel, const PresetStore& presets) {
    // The lost preset back under its id (its deletion undone) is the choice
    // again, until the user chose another source.
    if (!panel.lostPresetName.empty() && findPresetById(presets.presets, panel.presetId)) {
        chooseSource(panel, BatchSettingsSource::Preset);
        return;
    }
    // Reached only when no lost preset came back. A Preset source whose id is no longer in the
    // store falls back to Defaults and keeps the name for sourceNotice. Example: choose preset
    // "Retro" and delete it, and the next call sets Defaults and lostPresetName "Retro". Undo
    // restores the id, and the branch above makes it the source again.
    if (panel.settingsSource != BatchSettingsSource::Preset || chosenPresetIndex(panel, presets) >= 0) return;
    panel.settingsSource = BatchSettingsSource::Defaults;
    panel.lostPresetName = panel.presetName;
}

}  // namespace

void settleSettingsSource(BatchPanel& panel, const Document& document, const PresetStore& presets) {
    // A Current source with no active texture quietly becomes Defaults, with no notice, unlike a
    // lost preset.
    if (panel.settingsSource == BatchSettingsSource::Current && !activeTextureEntry(document))
        panel.settingsSource = BatchSettingsSource::Defaults;
    settlePreset(panel, presets);
}

void chooseSource(BatchPanel& panel, BatchSettingsSource source) {
    panel.settingsSource = source;
    panel.lostPresetName.clear();
}

void choosePreset(BatchPanel& panel, const PresetStore& presets, int index) {
    // An index outside the store leaves the previous choice untouched.
    if (index < 0 || index >= int(presets.presets.size())) return;
    // chooseSource comes first because it also clears any lost-preset notice.
    chooseSource(panel, BatchSettingsSource::Preset);
    panel.presetId = presets.presets[size_t(index)].id;
    panel.presetName = presets.presets[size_t(index)].name;
}

int chosenPresetIndex(const BatchPanel& panel, const PresetStore& presets) {
    if (panel.settingsSource != BatchSettingsSource::Preset) return -1;
    const Preset* preset = findPresetById(presets.presets, panel.presetId);
    // Derives the index by subtracting the vector's start from the pointer that was found.
    return preset ? int(preset - presets.presets.data()) : -1;
}

std::string sourceNotice(const BatchPanel& panel) {
    if (panel.lostPresetName.empty()) return {};
    return formatText("The preset %s was deleted. Defaults apply.", panel.lostPresetName.c_str());
}

void choosePalette(BatchPanel& panel, const PaletteLibrary& library, int index) {
    // Any index outside the library, -1 included, clears the choice, meaning the settings' own
    // palette.
    if (index < 0 || index >= int(library.palettes.size())) {
        panel.paletteId.clear();
        panel.paletteName.clear();
        return;
    }
    panel.paletteId = library.palettes[size_t(index)].id;
    panel.paletteName = library.palettes[size_t(index)].name;
}

int chosenPaletteIndex(const BatchPanel& panel, const PaletteLibrary& library) {
    return library.indexOfId(panel.paletteId);
}

void followRenames(BatchPanel& panel, const PresetStore& presets, const PaletteLibrary& library) {
    // Names are refreshed only while the item is still found, so after deletion the last known
    // name stays for the notices.
    if (const Preset* preset = findPresetById(presets.presets, panel.presetId)) panel.presetName = preset->name;
    if (const int palette = chosenPaletteIndex(panel, library); palette >= 0)
        panel.paletteName = library.palettes[size_t(palette)].name;
}

std::string paletteNotice(const BatchPanel& panel, const PaletteLibrary& library) {
    // An empty id means the settings' own palette, which can never be gone.
    if (panel.paletteId.empty() || chosenPaletteIndex(panel, library) >= 0) return {};
    return formatText("The palette %s was deleted. Choose another.", panel.paletteName.c_str());
}

std::string batchSettingsPath() { return pathToUtf8(AppPaths::userDataDir() / "batch-settings.json"); }

bool buildOptions(BatchPanel& panel, BatchSourceRefs sources, BatchOptions& out, std::string& error, bool forCommand) {
    const ExportOptions& currentExport = sources.exportOptions;
    const PaletteLibrary& library = sources.library;
    const PresetStore& presets = sources.presets;
    // A preset deleted since the window was last drawn counts as deleted here.
    settlePreset(panel, presets);
    resolveOutputFolder(panel);
    BatchOptions options;
    options.inputs = panel.inputs;
    options.out = panel.outputFolder.data();
    options.pixelSize = panel.pixelSize;
    options.suffix = panel.suffix.data();
    ExportOptions& exportOptions = options.exportOptions;
    exportOptions.size = panel.exportSize;
    exportOptions.scale = panel.scale;
    exportOptions.format = panel.format;
    exportOptions.paletteFile = panel.paletteFile;
    exportOptions.nameTemplate = currentExport.nameTemplate;
    exportOptions.profile = currentExport.profile;
    if (panel.atlas) {
        options.atlas = "atlas";
        exportOptions.atlasPadding = panel.atlasPadding;
        exportOptions.atlasExtrude = panel.atlasExtrude;
    }
    // The palette is checked before any recipe is written, so a failed build leaves no new recipe
    // file.
    if (const std::string gone = paletteNotice(panel, library); !gone.empty()) {
        error = gone;
        return false;
    }
    if (const int paletteIndex = chosenPaletteIndex(panel, library); paletteIndex >= 0) {
        const Palette& palette = library.palettes[size_t(paletteIndex)];
        // An empty id falls back to the palette's name.
        options.palette = palette.id.empty() ? palette.name : palette.id;
    }

    const std::string recipePath = batchSettingsPath();
    // Defaults writes no recipe, and options.recipe stays empty; the forCommand step below is then
    // skipped.
    if (panel.settingsSource == BatchSettingsSource::Preset) {
        if (const WriteResult written = presets.exportPreset(chosenPresetIndex(panel, presets), recipePath);
            !written) {
            // The caller translates `error`; a cause of the write comes translated.
            error = writeFailureOr(written, "Could not prepare the preset.");
            return false;
        }
        options.recipe = recipePath;
    } else if (panel.settingsSource == BatchSettingsSource::Current) {
        const TextureEntry* texture = activeTextureEntry(sources.document);
        if (!texture) {
            error = "Open an image first, or choose Defaults.";
            return false;
        }
        // A throwaway store holding the active texture's settings as its only preset, index 0, so
        // the same export path as for presets writes the recipe. The palette pointer is passed
        // only when the texture's palette index lies inside the library.
        PresetStore store;
        const bool paletteValid =
            texture->edit.paletteIndex >= 0 && texture->edit.paletteIndex < int(library.palettes.size());
        const Palette* palette = paletteValid ? &library.palettes[size_t(texture->edit.paletteIndex)] : nullptr;
        store.addPreset("Batch", texture->edit.settings, palette, texture->edit.paletteIndex);
        if (const WriteResult written = store.exportPreset(0, recipePath); !written) {
            error = writeFailureOr(written, "Could not prepare the settings.");
            return false;
        }
        options.recipe = recipePath;
    }
    // For a command, the shared recipe that the next Process would rewrite is copied to a
    // content-named file, and options.recipe then points there.
    if (forCommand && !options.recipe.empty() && !keepRecipeForCommand(recipePath, options.recipe)) {
        error = panel.settingsSource == BatchSettingsSource::Preset ? "Could not prepare the preset."
                                                                    : "Could not prepare the settings.";
        return false;
    }
    // `out` is replaced only on success; every failure leaves it as the caller passed it.
    out = std::move(options);
    return true;
}

void startBatch(BatchPanel& panel, BatchOptions options) {
    panel.hasResult = false;
    panel.lastOutputFolder = options.out;
    // A fresh flag and progress record for each run, so a task still finishing from an earlier run
    // writes only to its own objects.
    panel.cancel = std::make_shared<std::atomic<bool>>(false);
    panel.shared = std::make_shared<BatchPanel::Shared>();
    std::shared_ptr<BatchPanel::Shared> shared = panel.shared;
    // The callback holds its own shared_ptr, so the progress record stays alive as long as the
    // task keeps the callback, even after the window replaces panel.shared.
    auto callback = [shared](const BatchRunner::Progress& progress) {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->progress = progress;
    };
    panel.job = startBatchJob(std::move(options), std::move(callback), panel.cancel);
}

void process(BatchPanel& panel, BatchSourceRefs sources, StatusLine& status, PromptQueue& prompts) {
    BatchOptions options;
    std::string error;
    if (!buildOptions(panel, sources, options, error)) {
        setStatus(status, tr(error.c_str()), StatusKind::Error);
        return;
    }
    int existing = 0;
    for (const std::string& path : plannedBatchOutputs(options)) {
        std::error_code ec;
        // symlink_status is used, so a link whose target is missing still counts as an existing
        // name; a failed status check is not counted.
        if (std::filesystem::exists(std::filesystem::symlink_status(pathFromUtf8(path), ec))) ++existing;
    }
    if (existing == 0) {
        startBatch(panel, std::move(options));
        return;
    }
    Prompt prompt;
    prompt.title = "Replace files?";
    // For example, 3 existing files give "Files with these names already in that folder: 3".
    prompt.message = formatText("Files with these names already in that folder: %d", existing);
    // One batch at a time: a second question answered after the first
    // started its batch does nothing.
    prompt.buttons.push_back({"Replace", [&panel, options]() {
                                  if (!hasJob(panel)) startBatch(panel, options);
                              }});
    prompt.buttons.push_back({"Cancel", {}});
    // Index 1 is Cancel, so Enter, like Escape, does not replace anything.
    prompt.defaultButton = 1;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
}

std::string commandText(BatchPanel& panel, BatchSourceRefs sources, StatusLine& status, const std::string& program) {
    BatchOptions options;
    std::string error;
    // `true` asks buildOptions for a content-named recipe that later runs leave alone.
    if (!buildOptions(panel, sources, options, error, true)) {
        setStatus(status, tr(error.c_str()), StatusKind::Error);
        return {};
    }
    return BatchCommandText::buildBatchCommandLine(options, program, commandDataFolder());
}

std::string programPath() {
    std::error_code ec;
    // Reads the running executable's link, a Linux path; if that fails, a bare program name is
    // used instead, to be found by the shell.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("quorvel-mosaicor") : pathToUtf8(program);
}

std::string commandDataFolder() {
    // Empty unless the data-folder environment variable is set, so the copied command does not pin
    // the usual folder.
    if (AppPaths::envPath("QUORVEL_MOSAICOR_DATA_DIR").empty()) return {};
    return pathToUtf8(AppPaths::userDataDir());
}

std::string resultMessage(const BatchRunner::Result& result) {
    // For example, saved 5 and failed 2 without cancel gives "Batch: saved 5, failed 2".
    if (result.failed == 0)
        return result.canceled ? formatText("Batch: saved %d, canceled", result.saved)
                               : formatText("Batch: saved %d", result.saved);
    return result.canceled ? formatText("Batch: saved %d, failed %d, canceled", result.saved, result.failed)
                           : formatText("Batch: saved %d, failed %d", result.saved, result.failed);
}

void pollJob(BatchPanel& panel, StatusLine& status) {
    // A zero-second wait checks without blocking; a job that is still running or absent is left
    // alone.
    if (!panel.job.valid() || panel.job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    try {
        // get() may be called only once and leaves the future invalid, so hasJob turns false and
        // the result is taken once.
        panel.result = panel.job.get();
    } catch (const std::exception& failure) {
        // The runner reports its failures in its result; anything else still
        // ends the run with a message and leaves the window usable.
        panel.result = BatchRunner::Result{};
        panel.result.error = formatText("The batch stopped: %s", failure.what());
    }
    panel.hasResult = true;
    const BatchRunner::Result& result = panel.result;
    // A run-level error takes precedence over the counts.
    if (!result.error.empty()) {
        setStatus(status, result.error, StatusKind::Error);
        return;
    }
    const std::string message = resultMessage(result);
    // Only a clean run that produced output gets a status linked to the first output's folder;
    // failures give a warning, and no outputs with no failures give plain info.
    if (result.failed == 0 && !result.outputs.empty())
        setStatusWithFolder(status, message, result.outputs.front());
    else
        setStatus(status, message,
 result.failed > 0 ? StatusKind::Warning : StatusKind::Info);
}

bool hasJob(const BatchPanel& panel) { return panel.job.valid(); }

bool isRunning(const BatchPanel& panel) {
    if (!panel.job.valid() || panel.job.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return false;
    // A batch that was told to cancel counts as not running while its task winds down, so the
    // window can show it stopping.
    return !panel.cancel || !panel.cancel->load();
}

void requestCancel(BatchPanel& panel) {
    // Before the first batch there is no flag and this does nothing.
    if (panel.cancel) panel.cancel->exchange(true);
}

bool cancelRequested(const BatchPanel& panel) { return panel.cancel && panel.cancel->load(); }

BatchRunner::Progress progress(const BatchPanel& panel) {
    if (!panel.shared) return {};
    const std::lock_guard<std::mutex> lock(panel.shared->mutex);
    return panel.shared->progress;
}

float progressFraction(const BatchRunner::Progress& progress) {
    if (progress.count < 1) return 0.0f;
    // For example, index 2 of count 4 gives 0.75. The clamp keeps an index past count from going
    // over 1.
    return std::clamp(float(progress.index + 1) / float(progress.count), 0.0f, 1.0f);
}

bool beginShutdown(BatchPanel& panel) {
    requestCancel(panel);
    // The cancel request goes first, so a true result means the task is still running but has
    // already been asked to stop.
    return panel.job.valid() && panel.job.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void waitForJob(BatchPanel& panel) {
    if (!panel.job.valid()) return;
    // Blocks until the task ends, then get() consumes its result so any exception it stored
    // surfaces here and is dropped.
    panel.job.wait();
    try {
        panel.job.get();
    } catch (const std::exception&) {
        // Dropped at shutdown like its result.
    }
}

}  // namespace BatchPanelLogic
