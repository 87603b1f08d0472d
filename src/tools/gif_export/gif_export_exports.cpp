// The four exports: the file is asked for at once (unless the cache can
// never serve the export), the export waits for a complete cache and for
// processing to end, then the very frames of the cache go to the background
// export runner.
#include <algorithm>
#include <filesystem>
#include <utility>

#include "anim/animated_export.h"
#include "platform/choice_table.h"
#include "anim/animation_file_names.h"
#include "app/jobs/background_export.h"
#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "tools/gif_export/gif_export_panel.h"

namespace GifExportPanel {

namespace {

// One row per export kind: the name suffix, extension and save dialog texts.
struct GifExportDialogKind {
    AnimationExportKind value;
    const char* suffix;
    const char* extension;
    const char* title;
    const char* pattern;
    const char* description;
};

// The static_assert keeps the rows in the enum's number order for ChoiceTable::find; a kind with
// no row falls back to the GIF row.
const GifExportDialogKind& dialogKind(AnimationExportKind kind) {
    static constexpr GifExportDialogKind kinds[] = {
        {AnimationExportKind::Gif, "_animation", ".gif", "Export GIF", "*.gif", "GIF Files (*.gif)"},
        {AnimationExportKind::Apng, "_animation", ".apng", "Export APNG", "*.apng *.png", "Animated PNG"},
        {AnimationExportKind::SpriteSheet, "_sheet", ".png", "Export Sheet", "*.png", "PNG Image"},
        {AnimationExportKind::PngSequence, "_frames", ".png", "Export PNGs", "*.png", "PNG Image"},
    };
    static_assert(ChoiceTable::inNumberOrder(kinds), "export dialogs out of number order");
    const GifExportDialogKind* row = ChoiceTable::find(kinds, kind);
    return row ? *row : kinds[0];
}

// Both separators count, so "a/b\\c.gif" gives "c.gif"; a path without one is returned whole.
std::string fileNameOfPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "dir/x.png" gives "dir"; without a separator the folder is empty and joinFolder returns bare
// names.
std::string folderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder + "/" + name;
}

// Lives as long as the job: the frames it writes stay with the frame set.
struct GifExportLaunch {
    std::shared_ptr<const FrameSet> frames;
    AnimationExportJob job;
    std::string path;
    EngineLayoutId engine = EngineLayoutId::Custom;
};

// An error is shown alone; for a PNG sequence the folder link names its first numbered file, since
// the chosen name itself is never written.
void reportAnimationExport(StatusLine& status, const BackgroundExport::Outcome& outcome, const GifExportLaunch& launch,
                           int width, int height) {
    if (!outcome.error.empty()) {
        setStatus(status, outcome.error, StatusKind::Error);
        return;
    }
    const int count = int(launch.job.frames.size());
    const std::string text = exportReportText(launch.job.kind, launch.job.fileName, count, width, height);
    const std::string shown = launch.job.kind == AnimationExportKind::PngSequence
                                  ? joinFolder(folderOfPath(launch.path), frameFileName(launch.job.fileName, 0, count))
                                  : launch.path;
    setStatusWithFolder(status, text, shown);
}

// Reads the first frame, so the job must have at least one; startExport returns on an empty set
// before calling this.
void launchExportJob(ExportRefs exports, const GifExportLaunch& launch) {
    const int count = int(launch.job.frames.size());
    const int width = launch.job.frames.front().width * launch.job.scale;
    const int height = launch.job.frames.front().height * launch.job.scale;
    BackgroundExport::start(
        exports, formatText("Exporting %s", launch.job.fileName.c_str()), count,
        [launch](BackgroundExport::Progress& progress) {
            const std::string folder = folderOfPath(launch.path);
            // The exporter names files relative to the chosen folder; each path is joined to it
            // here before writing.
            const AnimationFileWriter writer = [&](const std::vector<FileBytes>& files) {
                std::vector<FileBytes> placed = files;
                for (FileBytes& file : placed) file.path = joinFolder(folder, file.path);
                return writeFileWithSideFiles(placed);
            };
            // A false return tells the exporter the user canceled.
            const AnimationExportProgress onProgress = [&](int done) {
                progress.done.store(done);
                return !progress.cancel.load();
            };
            const AnimationExportResult result = exportAnimation(launch.job, writer, onProgress);
            BackgroundExport::Outcome outcome;
            outcome.written = result.filesWritten;
            outcome.error = result.error;
            // The engine sidecar is written only after a finished, uncanceled sheet; its failure
            // is reported as an error although the sheet stays on disk.
            if (launch.job.kind == AnimationExportKind::SpriteSheet && result.error.empty() && !result.canceled &&
                !EngineImport::writeEngineSidecar(launch.path, launch.engine, EngineImport::TextureKind::SpriteSheet))
                outcome.error = tr("The sheet was written. Its engine file could not be.");
            return outcome;
        },
        [launch, width, height](StatusLine& statusLine, WindowRequests&, const BackgroundExport::Outcome& outcome) {
            reportAnimationExport(statusLine, outcome, launch, width, height);
        });
}

}  // namespace

// "brick" and Gif give "brick_animation.gif"; SpriteSheet gives "brick_sheet.png".
std::string defaultExportName(const std::string& stem, AnimationExportKind kind) {
    const GifExportDialogKind& dialog = dialogKind(kind);
    return stem + dialog.suffix + dialog.extension;
}

// The extension is compared in lower case: "out" as a sheet becomes "out.png", "out.JSON" as a
// sheet becomes "out.png", and any other extension is kept as typed.
std::string exportPathFor(const std::string& chosen, AnimationExportKind kind) {
    const std::string extension = lowerExtension(chosen);
    if (extension.empty()) return chosen + dialogKind(kind).extension;
    // The sheet's JSON takes the stem with ".json"; an image of that very
    // name would be overwritten by it.
    if (kind == AnimationExportKind::SpriteSheet && extension == ".json")
        return chosen.substr(0, chosen.size() - extension.size()) + ".png";
    return chosen;
}

// The error_code overload makes an entry that cannot be checked count as missing instead of
// throwing.
int countExistingFrameFiles(const std::string& folder, const std::string& fileName, int count) {
    int existing = 0;
    std::error_code error;
    for (int i = 0; i < count; ++i)
        if (std::filesystem::exists(pathFromUtf8(joinFolder(folder, frameFileName(fileName, i, count))), error))
            ++existing;
    return existing;
}

std::string exportReportText(AnimationExportKind kind, const std::string& fileName, int frameCount, int width, int height) {
    if (kind == AnimationExportKind::SpriteSheet) return formatText("Saved %s", fileName.c_str());
    if (kind == AnimationExportKind::PngSequence) return formatText("Saved %d files, %d x %d", frameCount, width, height);
    return formatText("Saved %s, %d x %d", fileName.c_str(), width, height);
}

// One export at a time: none may run in the background, none may wait for the cache.
bool exportButtonsEnabled(const GifExportPanelState& panel, const Document& document,
                          const std::shared_ptr<BackgroundExport::Job>& exportJob) {
    return !exportJob && !panel.exportWaiting && activeTextureEntry(document) != nullptr;
}

// The order matters: processing is finished first, so following the texture sees its newest
// result; the refusal check comes before the dialog; the options are copied at the time of asking.
// update later starts the export once the cache is complete.
void requestExport(GifExportPanelState& panel, Document& document, const ExportOptions& exportOptions,
                   AppServices& services, StatusLine& status, const PaletteLibrary& library,
                   AnimationExportKind kind) {
    if (services.finishProcessing) services.finishProcessing();
    const TextureEntry* entry = activeTextureEntry(document);
    if (!entry || !isValidRgba8(entry->source.image)) return;
    // Processing may have just given the texture a new result; seen first,
    // it starts a new generation instead of counting as stopped. A texture
    // whose processing failed has no result: said again, as the failure's
    // own message may be long gone from the status line.
    if (!followActiveTexture(panel, document, exportOptions, status, library)) {
        setStatus(status, formatText("Nothing to export. %s could not be processed.", entry->name.c_str()),
                  StatusKind::Warning);
        return;
    }
    // Asking for a file that can never be written would look like a lost save.
    if (const std::string refusal = unservableExportReason(panel, document, kind); !refusal.empty()) {
        setErrorText(panel, refusal);
        setStatus(status, refusal, StatusKind::Warning);
        return;
    }
    const std::string stem =
        ExportNames::sanitizeFileName(ExportNames::stripImageExtension(entry->name), "texture");
    // Without a save dialog service nothing is recorded and no export waits.
    if (!services.exportSaveDialog) return;
    const GifExportDialogKind& dialog = dialogKind(kind);
    const std::string chosen =
        services.exportSaveDialog(dialog.title, defaultExportName(stem, kind), dialog.pattern, dialog.description);
    // A canceled dialog leaves the panel untouched.
    if (chosen.empty()) return;
    panel.exportPath = exportPathFor(chosen, kind);
    panel.exportScale = exportOptions.scale;
    panel.exportKind = kind;
    panel.exportStem = stem;
    panel.exportEngine = exportOptions.profile;
    panel.exportWaiting = true;
    setErrorText(panel, tr("Processing, then export"));
}

// Called with the complete cache; the shared pointer is what the launch keeps, so the window may
// drop its own cache meanwhile.
void startExport(GifExportPanelState& panel, ExportRefs exports, PromptQueue& prompts,
                 std::shared_ptr<const FrameSet> frames) {
    setErrorText(panel, {});
    if (!frames || frames->frames.empty()) return;
    GifExportLaunch launch;
    launch.frames = frames;
    launch.path = panel.exportPath;
    launch.engine = panel.exportEngine;
    AnimationExportJob& job = launch.job;
    job.kind = panel.exportKind;
    job.frames = imageViews(frames->frames);
    {
        // Playback is read under the lock because the poll replaces it; per-frame delays are used
        // only when there is one per frame, otherwise the job falls back to the fps setting.
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        if (panel.playback.size() == frames->frames.size())
            for (const PlaybackFrame& entry : panel.playback) job.delaysMs.push_back(entry.delayMs);
    }
    job.fps = job.delaysMs.empty() ? panel.effects.fps : 0;
    job.loopCount = panel.effects.loopCount;
    // A scale below 1 is raised to 1.
    job.scale = std::max(1, panel.exportScale);
    job.sheetColumns = panel.sheetColumns;
    job.fileName = fileNameOfPath(panel.exportPath);
    job.stem = panel.exportStem;

    if (job.kind == AnimationExportKind::PngSequence) {
        const int existing =
            countExistingFrameFiles(folderOfPath(launch.path), job.fileName, int(job.frames.size()));
        if (existing > 0) {
            Prompt prompt;
            prompt.title = "Replace files?";
            prompt.message = formatText("Files with these names already in that folder: %d.", existing);
            // The Replace action holds copies of the refs and the launch, so the frames stay alive
            // until the prompt is answered; Cancel has no action, and Escape picks it as the last
            // button.
            prompt.buttons.push_back({"Replace", [exports, launch] { launchExportJob(exports, launch); }});
            prompt.buttons.push_back({"Cancel", {}});
            prompt.defaultButton = 0;
            prompt.escapeAnswer = EscapeAnswer::LastButton;
            enqueuePrompt(prompts, std::move(prompt));
            return;
        }
    }
    launchExportJob(exports, launch);
}

}  // namespace GifExportPanel
