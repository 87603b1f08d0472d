/*
 * Works on the autosave folder, where each "recovery…" autosave has a ".quorvel" file, a ".json"
 * of metadata and a ".lock" file sharing one base name. A lock that a running copy holds cannot be
 * acquired, so acquiring it is the test for an orphan. scanRecoveryCandidates lists autosaves
 * whose lock it can take, removeAutosaveLeftovers deletes locks with no autosave beside them, and
 * keepDeclinedAutosave renames an autosave to a "declined" name that no longer starts with
 * "recovery", so later scans skip it. recoveryPromptMessage builds the question from the metadata.
 */
#include "persist/recovery_files.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "io/file_lock.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "io/stale_temp_files.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace Recovery {

namespace {

// One scanned autosave, with the time that readAutosaveMeta left in its metadata; it is kept only
// for sorting.
struct Candidate {
    std::string path;
    int64_t savedAtUnix = 0;
};

// A name is free only when neither it nor its ".json" sibling exists. Any lookup error other than
// not-found counts as taken, so a doubtful name is passed over rather than overwritten.
bool nameFree(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && status.type() != fs::file_type::not_found) return false;
    if (fs::exists(status)) return false;
    const fs::file_status json = fs::symlink_status(fs::path(path).replace_extension(".json"), error);
    if (error && json.type() != fs::file_type::not_found) return false;
    return !fs::exists(json);
}

bool existsAtAll(const fs::path& path) {
    std::error_code error;
    // symlink_status is used, so a dangling link still counts as present.
    const fs::file_status status = fs::symlink_status(path, error);
    // Any other failure counts as there: the files stay.
    return status.type() != fs::file_type::not_found;
}

// The PID of "recovery-PID-TIME"; 0 when the name has another form.
long pidOfBase(const std::string& base) {
    const std::string prefix = "recovery-";
    if (base.rfind(prefix, 0) != 0) return 0;
    const size_t dash = base.find('-', prefix.size());
    // For example, "recovery-4711-123" gives 4711, while "recovery-x-1" gives 0. Capping the
    // digits at nine keeps std::stol within the range of long.
    if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9) return 0;
    for (size_t i = prefix.size(); i < dash; ++i)
        if (base[i] < '0' || base[i] > '9') return 0;
    return std::stol(base.substr(prefix.size(), dash - prefix.size()));
}

}  // namespace

void removeAutosaveLeftovers(const std::string& autosaveDir) {
    const fs::path folder = pathFromUtf8(autosaveDir);
    if (folder.empty()) return;
    StaleTempFiles::removeAllIn(folder);
    std::vector<fs::path> locks;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // Locks are collected first and removed afterwards, so nothing is deleted while the directory
    // is still being iterated.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() == ".lock" && pathToUtf8(path.filename()).rfind("recovery", 0) == 0)
            locks.push_back(path);
    }
    for (const fs::path& lockPath : locks) {
        const fs::path autosave = fs::path(lockPath).replace_extension(".quorvel");
        if (existsAtAll(autosave)) continue;  // an orphan to offer, or a live autosave
        const long pid = pidOfBase(pathToUtf8(lockPath.stem()));
        // A PID that is still running keeps its lock without any attempt to take it. A name whose
        // PID cannot be read (0) relies on the lock test alone.
        if (pid > 0 && !StaleTempFiles::processIsGone(pid)) continue;
        AppPaths::FileLock lock;
        // Acquiring fails while another copy holds the lock, so an autosave being written is left
        // alone.
        if (!lock.acquire(lockPath)) continue;
        // Checked again after locking, because a copy may have written its autosave between the
        // first check and the acquire.
        if (existsAtAll(autosave)) continue;
        fs::remove(fs::path(lockPath).replace_extension(".json"), error);
        // Removed while held, so no other copy can take this lock file meanwhile.
        fs::remove(lockPath, error);
    }
}

std::vector<std::string> scanRecoveryCandidates(const std::string& autosaveDir) {
    std::vector<Candidate> found;
    std::error_code error;
    fs::directory_iterator it(pathFromUtf8(autosaveDir), error);
    if (error) return {};
    // A listing that breaks off keeps what it found so far.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::path& path = it->path();
        if (path.extension() != ".quorvel") continue;
        const std::string name = pathToUtf8(path.filename());
        if (name.rfind("recovery", 0) != 0) continue;
        AppPaths::FileLock lock;
        // The lock is held only for this iteration. An autosave whose lock cannot be taken belongs
        // to a running copy and is not offered.
        if (!lock.acquire(fs::path(path).replace_extension(".lock"))) continue;
        AutosaveMeta meta;
        Autosave::readAutosaveMeta(pathToUtf8(fs::path(path).replace_extension(".json")), meta);
        found.push_back({pathToUtf8(path), meta.savedAtUnix});
    }
    // Newest first. Equal times, including the 0 of unreadable metadata, fall back to path order,
    // so the order is the same on every run.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.savedAtUnix != b.savedAtUnix) return a.savedAtUnix > b.savedAtUnix;
        return a.path < b.path;
    });
    std::vector<std::string> paths;
    for (Candidate& candidate : found) paths.push_back(std::move(candidate.path));
    return paths;
}

std::string recoveryPromptMessage(const AutosaveMeta& meta) {
    std::string message = tr("Recover unsaved work?");
    // A time of zero or less keeps the plain question, as does a failing localtime_r or strftime.
    if (meta.savedAtUnix > 0) {
        const std::time_t time = static_cast<std::time_t>(meta.savedAtUnix);
        std::tm local{};
        char text[64];
        if (localtime_r(&time, &local) && std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) > 0)
            message = formatText("Recover unsaved work from %s?", text);
    }
    if (!meta.projectPath.empty()) {
        message += '\n';
        message += formatText("Project: %s", displayName(meta.projectPath).c_str());
    }
    if (!meta.assetPath.empty()) {
        message += '\n';
        message += formatText("Asset: %s", displayName(meta.assetPath).c_str());
    }
    return message;
}

std::string keepDeclinedAutosave(const std::string& quorvelPath) {
    const fs::path from = pathFromUtf8(quorvelPath);
    const fs::path folder = from.parent_path();
    fs::path target;
    // The first free name wins. The cap of 1000 bounds the search in a folder full of declined
    // files.
    for (int n = 1; n <= 1000 && target.empty(); ++n) {
        const fs::path candidate = folder / (n == 1 ? std::string("declined.quorvel")
                                                    : "declined-" + std::to_string(n) + ".quorvel");
        if (nameFree(candidate)) target = candidate;
    }
    if (target.empty()) return {};
    // The ".quorvel" moves first; if that fails, nothing has moved and the caller gets an empty
    // string.
    if (!renameNoReplace(from, target)) return {};
    // The result of moving the metadata is ignored: a missing ".json" leaves the declined file
    // without metadata, and the move still counts.
    renameNoReplace(fs::path(from).replace_extension(".json"), fs::path(target).replace_extension(".json"));
    std::error_code error;
    // The lock is deleted rather than moved, because the new name no longer matches the "recovery"
    // scans that use locks.
    fs::remove(fs::path(from).replace_extension(".lock"), error);
    return pathToUtf8(target);
}

}  // namespace Recovery
