#include "app/project/autosave.h"

#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <system_error>
#include <utility>

#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "persist/open_project_file.h"
#include "app/project/project_capture.h"
#include "io/app_paths.h"
#include "persist/autosave_files.h"
#include "persist/project_file.h"
#include "platform/text.h"

namespace {

// The write handed to the worker, and what the user-interface thread keeps
// of it. User-interface thread only; the worker sees only its own copies.
struct PendingWrite {
    std::future<WriteResult> done;       // with its cause: the worker's thread is not this one
    std::string signature;               // remembered as the last written once it succeeded
    std::optional<WriteResult> outcome;  // settled, not yet taken
};

PendingWrite& pendingWrite() {
    static PendingWrite write;
    return write;
}

// Takes the finished write's result; only a write that succeeded counts as
// the autosave last written, so a failed one is written again next time.
WriteResult settle(PendingWrite& write) {
    const WriteResult written = write.done.get();
    if (written) Autosave::autosaveLock().lastSignature = std::move(write.signature);
    write.signature.clear();
    return written;
}

void reportFailureOnce(AutosaveSchedule& schedule, StatusLine& status, WriteResult written) {
    if (schedule.failureReported) return;
    schedule.failureReported = true;
    const std::string folder = AppPaths::autosaveDir();
    setStatus(status,
              written.failure == WriteFailure::DiskFull
                  ? formatText("Could not write the autosave in %s: the disk is full. Save your work on another "
                               "disk to keep it.",
                               folder.c_str())
                  : formatText("Could not write the autosave in %s. Save your work to keep it.", folder.c_str()),
              StatusKind::Warning);
}

}  // namespace

AutosaveStart startAutosaveWrite(const Document& document, DocumentSettingsRefs settings,
                                 const ProjectSerializer::OpenProjectFile& projectFile) {
    waitForAutosaveWrite();
    if (document.filePath.empty() || !document.dirty) return AutosaveStart::Nothing;
    AutosaveState& autosave = Autosave::autosaveLock();
    std::string signature =
        document.projectPath + "\n" +
        ProjectSerializer::changeSignature(document, settings);
    if (signature == autosave.lastSignature) return AutosaveStart::UpToDate;
    Autosave::ensureAutosaveDir();
    const std::string base = Autosave::autosaveBasePath();
    if (!autosave.lock.held() && !autosave.lock.acquire(base + ".lock")) return AutosaveStart::Failed;

    // Everything the worker reads is its own copy or shared and never
    // changed in place (the project document as read).
    AutosaveMeta meta;
    meta.projectPath = document.projectPath;
    meta.assetPath = document.filePath;
    meta.savedAtUnix = static_cast<int64_t>(std::time(nullptr));
    auto write = [record = ProjectSerializer::capture(document, settings),
                  document = std::shared_ptr<const nlohmann::json>(projectFile.document),
                  kept = projectFile.keptTextureRecords, meta = std::move(meta), base] {
        const nlohmann::json* keptTextures = kept.is_array() ? &kept : nullptr;
        const WriteResult written =
            ProjectSerializer::writeFile(record, base + ".quorvel", document.get(), keptTextures);
        if (!written) return written;
        return Autosave::writeAutosaveMeta(meta, base + ".json");
    };
    PendingWrite& pending = pendingWrite();
    pending.signature = std::move(signature);
    try {
        // A copy: the fallback below still needs the write when this throws.
        pending.done = std::async(std::launch::async, write);
    } catch (const std::system_error&) {
        // No thread to be had: the write is made here rather than not at all.
        std::promise<WriteResult> written;
        written.set_value(write());
        pending.done = written.get_future();
    }
    return AutosaveStart::Started;
}

std::optional<WriteResult> takeAutosaveOutcome() {
    PendingWrite& pending = pendingWrite();
    if (pending.done.valid() && pending.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        pending.outcome = settle(pending);
    return std::exchange(pending.outcome, std::nullopt);
}

bool autosaveWriting() { return pendingWrite().done.valid(); }

void waitForAutosaveWrite() {
    PendingWrite& pending = pendingWrite();
    if (pending.done.valid()) pending.outcome = settle(pending);
}

bool autosaveTick(const Document& document, DocumentSettingsRefs settings,
                  const ProjectSerializer::OpenProjectFile& projectFile) {
    switch (startAutosaveWrite(document, settings, projectFile)) {
        case AutosaveStart::UpToDate: return true;
        case AutosaveStart::Started: return bool(settle(pendingWrite()));
        case AutosaveStart::Nothing:
        case AutosaveStart::Failed: break;
    }
    return false;
}

void removeAutosave() {
    waitForAutosaveWrite();
    AutosaveState& autosave = Autosave::autosaveLock();
    autosave.lastSignature.clear();
    autosave.lock.release();
    Autosave::removeAutosaveFiles(Autosave::autosaveBasePath() + ".quorvel");
}

void updateAutosave(AutosaveSchedule& schedule, const Document& document, DocumentSettingsRefs settings,
                    const ProjectSerializer::OpenProjectFile& projectFile,
                    StatusLine& status, double now) {
    if (const std::optional<WriteResult> outcome = takeAutosaveOutcome()) {
        if (*outcome) schedule.lastWrite = schedule.writeStartedAt;
        else reportFailureOnce(schedule, status, *outcome);
    }
    if (autosaveWriting()) return;  // one write at a time
    if (document.dirty && !document.filePath.empty()) {
        if (now - schedule.lastWrite < autosaveIntervalSeconds) return;
        switch (startAutosaveWrite(document, settings, projectFile)) {
            case AutosaveStart::UpToDate:
                schedule.lastWrite = now;
                schedule.mayExist = true;
                break;
            case AutosaveStart::Started:
                schedule.writeStartedAt = now;
                schedule.mayExist = true;
                break;
            case AutosaveStart::Failed: reportFailureOnce(schedule, status, writeNotTried); break;
            case AutosaveStart::Nothing: break;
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
