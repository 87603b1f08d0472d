/*
 * Drives the question offered for autosaves that other copies left behind. offerNext queues one
 * prompt for the first candidate that is not refused and whose lock this copy can take; both of
 * its buttons share one RecoveryContext. Recover reads the autosave, checks that its asset exists,
 * and loads it, ending in finishRecovery. Declining, or a failed load, moves the autosave aside
 * through keepAutosave. The lock stays held until one of these paths releases it.
 */
#include "app/project/crash_recovery.h"

#include <filesystem>
#include <system_error>

#include "app/state/app_state.h"
#include "app/project/autosave.h"
#include "app/project/project_flows.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "persist/project_file.h"
#include "persist/recovery_files.h"
#include "platform/text.h"

namespace {

// The lock file sits beside the autosave with its extension swapped: "a/x.quorvel" gives
// "a/x.lock".
std::filesystem::path lockPathOf(const std::string& quorvelPath) {
    return std::filesystem::path(pathFromUtf8(quorvelPath)).replace_extension(".lock");
}

std::string jsonPathOf(const std::string& quorvelPath) {
    return pathToUtf8(std::filesystem::path(pathFromUtf8(quorvelPath)).replace_extension(".json"));
}

// Returns whether a question was queued; `refused` is shared with every later question in the
// chain.
bool offerNext(OpenContext& context, std::shared_ptr<std::set<std::string>> refused) {
    for (const std::string& path : Recovery::scanRecoveryCandidates(AppPaths::autosaveDir())) {
        if (refused->count(path)) continue;
        auto lock = std::make_shared<AppPaths::FileLock>();
        // A lock held elsewhere means another running copy owns or is already offering this
        // autosave.
        if (!lock->acquire(lockPathOf(path))) continue;
        AutosaveMeta meta;
        // The read's result is not checked, so without metadata the question uses a default
        // AutosaveMeta.
        Autosave::readAutosaveMeta(jsonPathOf(path), meta);
        RecoveryContext recovery{context, lock, path, refused};
        Prompt prompt;
        prompt.id = "recover";
        prompt.title = "Unsaved work found";
        prompt.message = Recovery::recoveryPromptMessage(meta);
        // Each lambda copies the context, so the shared lock stays held while the prompt waits.
        prompt.buttons.push_back({"Recover", [recovery, meta] { recoverAutosave(recovery, meta); }});
        prompt.buttons.push_back({"Don't recover", [recovery] { declineRecovery(recovery); }});
        prompt.defaultButton = 0;
        prompt.escapeAnswer = EscapeAnswer::LastButton;
        enqueuePrompt(context.state.prompts, std::move(prompt));
        return true;
    }
    return false;
}

void finishRecovery(RecoveryContext& recovery, const AutosaveMeta& meta, bool ok) {
    AppState& state = recovery.open.state;
    if (!ok) {
        // keepAutosave overwrites the status, so the load error is put back unless the path went
        // into `refused`, whose warning stays.
        const StatusLine loadError = state.status;
        keepAutosave(recovery, "");
        if (recovery.refused->count(recovery.path) == 0) state.status = loadError;
        return;
    }
    state.document.projectPath = meta.projectPath;
    state.document.dirty = true;
    // With no clean signature the recovered state counts as unsaved, and the tick writes it at
    // once as this copy's autosave.
    state.document.cleanSignature.clear();
    const bool written = autosaveTick(state.document, documentSettingsRefs(state), state.projectFile);
    if (recovery.lock) recovery.lock->release();
    // The orphan's files go only after that write succeeded, so a failed write leaves the
    // recovered work on disk.
    if (written) Autosave::removeAutosaveFiles(recovery.path);
    state.requests.restartAutosaveRequested = true;
    setStatus(state.status, formatText("Recovered %s. Undo history starts here.", state.document.name.c_str()),
              StatusKind::Info);
}

}  // namespace

bool recoveryPromptAtStart(OpenContext& context) {
    Recovery::removeAutosaveLeftovers(AppPaths::autosaveDir());
    offerNext(context, std::make_shared<std::set<std::string>>());
    return false;
}

void keepAutosave(RecoveryContext& recovery, const std::string& prefix) {
    AppState& state = recovery.open.state;
    if (recovery.lock) recovery.lock->release();
    const std::string kept = Recovery::keepDeclinedAutosave(recovery.path);
    if (kept.empty()) {
        // Offering it again would ask the same question forever.
        recovery.refused->insert(recovery.path);
        setStatus(state.status, prefix + formatText("Could not move the autosave aside: %s", recovery.path.c_str()),
                  StatusKind::Warning);
        return;
    }
    setStatus(state.status, prefix + formatText("Autosave kept at %s. Open it with File > Open Project.", kept.c_str()),
              prefix.empty() ? StatusKind::Info : StatusKind::Warning);
}

void recoverAutosave(RecoveryContext recovery, const AutosaveMeta& meta) {
    ProjectSerializer::ProjectData record;
    std::string error;
    if (!ProjectSerializer::fromJson(recovery.path, record, &error)) {
        keepAutosave(recovery, error + " ");
        return;
    }
    std::error_code missing;
    // The error_code overload does not throw; an error checking the path counts as a missing
    // asset.
    if (!std::filesystem::exists(pathFromUtf8(record.assetPath), missing)) {
        keepAutosave(recovery, formatText("Asset not found: %s.", displayName(record.assetPath).c_str()) + " ");
        return;
    }
    startProjectAssetLoad(recovery.open, recovery.path, record, false, false,
                          [recovery, meta](bool ok) mutable { finishRecovery(recovery, meta, ok); });
}

void declineRecovery(RecoveryContext recovery) {
    keepAutosave(recovery, "");
    offerNext(recovery.open, recovery.refused);
}
