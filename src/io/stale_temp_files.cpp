/*
 * Finds temporary files named "NAME.tmp-PID-N" whose writing process no longer runs, and unlinks
 * them. scanFolder reads one folder into a map from target name to stale paths. removeFor keeps
 * these maps per folder under a mutex, so a folder is read once per process. Its short-form files
 * go at that first read, and each target's files go when that target is first written; entries are
 * erased as they are taken, so each file is handed out once. removeAllIn and removeAllBelow read
 * afresh at each call and keep nothing.
 */
#include "io/stale_temp_files.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace StaleTempFiles {

// Signal 0 sends nothing and only checks that the process exists. Only ESRCH counts as gone, so a
// process owned by another user (EPERM) still counts as running.
bool processIsGone(long pid) {
    if (pid <= 0) return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// An empty range fails, so names such as "a.tmp--3" and "a.tmp-12-" are rejected.
bool allDigits(const std::string& text, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The short form's target: the writers name a temporary file after no target
// when the target's own name is too long.
const std::string shortFormTarget = ".quorvel";

// The target name of "NAME.tmp-PID-N" and its PID; empty for other names.
std::string targetOf(const std::string& name, long& pid) {
    // The last ".tmp-" is the mark, and a mark at 0 would leave no target name. "a.png.tmp-1234-7"
    // gives mark 5, dash 14, PID 1234 and target "a.png".
    const size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || mark == 0) return {};
    const size_t dash = name.find('-', mark + 5);
    if (dash == std::string::npos || !allDigits(name, mark + 5, dash) || !allDigits(name, dash + 1, name.size()))
        return {};
    // At most nine digits keeps the number within long and pid_t.
    if (dash - (mark + 5) > 9) return {};  // no PID is that long
    pid = std::strtol(name.c_str() + mark + 5, nullptr, 10);
    return name.substr(0, mark);
}

// Per folder read: target name -> stale files found for it.
using StaleByTarget = std::unordered_map<std::string, std::vector<fs::path>>;

std::mutex foldersMutex;
std::unordered_map<std::string, StaleByTarget> folders;

StaleByTarget scanFolder(const fs::path& folder) {
    StaleByTarget stale;
    const long self = long(::getpid());
    std::error_code error;
    // A target with no parent folder is relative, so the current folder is read.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        long pid = 0;
        const std::string target = targetOf(name, pid);
        // This process's own files may still be being written, so they are never taken.
        if (target.empty() || pid == self || !processIsGone(pid)) continue;
        stale[target].push_back(it->path());
    }
    return stale;
}

}  // namespace

void removeFor(const fs::path& target) {
    std::vector<fs::path> toRemove;
    try {
        const std::string folder = target.parent_path().string();
        std::lock_guard lock(foldersMutex);
        auto found = folders.find(folder);
        if (found == folders.end()) {
            // Short-form files name no target that could claim them later, so they are taken at
            // the folder's first read.
            found = folders.emplace(folder, scanFolder(target.parent_path())).first;
            const auto shortForm = found->second.find(shortFormTarget);
            if (shortForm != found->second.end()) {
                toRemove = std::move(shortForm->second);
                found->second.erase(shortForm);
            }
        }
        const auto entry = found->second.find(target.filename().string());
        if (entry != found->second.end()) {
            toRemove.insert(toRemove.end(), entry->second.begin(), entry->second.end());
            found->second.erase(entry);
        }
    } catch (const std::exception&) {
        return;  // out of memory: the files stay for another time
    }
    // Unlinking runs after the lock is released, and a failure leaves the file in place.
    for (const fs::path& path : toRemove) ::unlink(path.c_str());
}

void removeAllIn(const fs::path& folder) {
    StaleByTarget stale;
    try {
        stale = scanFolder(folder);
    } catch (const std::exception&) {
        return;
    }
    for (const auto& [target, paths] : stale)
        for (const fs::path& path : paths) ::unlink(path.c_str());
}

void removeAllBelow(const fs::path& folder) {
    removeAllIn(folder);
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        // Only one level down is swept. Symlinked folders are skipped, and an entry whose type
        // cannot be read counts as no folder.
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) removeAllIn(it->path());
    }
}

}  // namespace StaleTempFiles
