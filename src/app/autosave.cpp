/*
 * Writes and removes the autosave of the open document. autosaveTick writes the project and a
 * metadata file only when the change signature differs from the last one written, and keeps the
 * autosave lock between ticks. updateAutosave paces those ticks and removes the files once the
 * document is clean or closed. removeAutosave and restartAutosave reset the shared signature, lock
 * and schedule state that the ticks rely on.
 */
#include "app/autosave.h"

#include <ctime>

#include "app/project_capture.h"
#include "io/app_paths.h"
#include "persist/autosave_files.h"
#include "persist/project_file.h"
#include "platform/text.h"

bool autosaveTick(AppState& state) {
    if (state.currentFilePath.empty() || !state.dirty) return false;
    AutosaveState& autosave = Autosave::autosaveLock();
    // Putting projectPath into the signature makes a change of project path count as a change even
    // when the content is the same.
    std::string signature = state.projectPath + "\n" + ProjectSerializer::changeSignature(state);
    if (signature == autosave.lastSignature) return true;
    Autosave::ensureAutosaveDir();
    const std::string base = Autosave::autosaveBasePath();
    // The lock is acquired once and then kept across ticks until removeAutosave releases it.
    if (!autosave.lock.held() && !autosave.lock.acquire(base + ".lock")) return false;
    if (!ProjectSerializer::writeFile(state, base + ".quorvel")) return false;
    AutosaveMeta meta;
    meta.projectPath = state.projectPath;
    meta.assetPath = state.currentFilePath;
    meta.savedAtUnix = static_cast<int64_t>(std::time(nullptr));
    if (!Autosave::writeAutosaveMeta(meta, base + ".json")) return false;
    // The signature is stored only after both files are written, so any earlier failure makes the
    // next tick write everything again.
    autosave.lastSignature = std::move(signature);
    return true;
}

void removeAutosave() {
    AutosaveState& autosave = Autosave::autosaveLock();
    autosave.lastSignature.clear();
    autosave.lock.release();
    Autosave::removeAutosaveFiles(Autosave::autosaveBasePath() + ".quorvel");
}

void updateAutosave(AutosaveSchedule& schedule, AppState& state, double now) {
    if (state.dirty && !state.currentFilePath.empty()) {
        // For example, with lastWrite 3.0 and now 12.5, only 9.5 s have passed, which is under the
        // interval, so no tick runs.
        if (now - schedule.lastWrite < autosaveIntervalSeconds) return;
        if (autosaveTick(state)) {
            schedule.lastWrite = now;
            schedule.mayExist = true;
        } else if (!schedule.failureReported) {
            // failureReported is never cleared here, so a schedule shows this warning at most
            // once.
            schedule.failureReported = true;
            setStatus(state,
                      formatText("Could not write the autosave in %s. Save your work to keep it.",
                                 AppPaths::autosaveDir().c_str()),
                      StatusKind::Warning);
        }
        return;
    }
    if (!schedule.mayExist) return;
    removeAutosave();
    schedule.mayExist = false;
}

void restartAutosave(AutosaveSchedule& schedule, double now) {
    schedule.lastWrite = now;
    schedule.mayExist = true;
}
