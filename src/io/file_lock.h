// An exclusively held lock file. Holding the lock means holding the open
// handle; the file itself stays on disk. A second acquire of the same file
// fails while the first is held, in another program copy and in this one.
#pragma once

#include <filesystem>
#include <string>

#include "io/safe_file.h"

namespace AppPaths {

// How one try at a lock file went.
enum class LockOutcome {
    Held,    // this copy holds it now
    Busy,    // someone else holds it: worth another try
    Failed,  // the file could not be opened or created: `error` says why
};

struct LockAttempt {
    LockOutcome outcome = LockOutcome::Failed;
    WriteFailure cause = WriteFailure::None;  // Failed: why, as a write that fails there would say
    int error = 0;  // errno of the failed open, for the system's words in the log; 0 otherwise
    int tries = 1;  // made before this outcome
};

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // Releases what is held, then opens (creating when missing) and locks the
    // file. False when anyone holds it or it cannot be opened.
    bool acquire(const std::filesystem::path& path);
    // The same, saying which of the two stood in the way.
    LockAttempt tryAcquire(const std::filesystem::path& path);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// `lock.tryAcquire(path)` tried up to `tries` times, `waitMs` apart on a
// steady clock (a change of the wall clock does not stretch the wait), while
// another holder keeps it busy. A file that cannot be opened fails at once:
// waiting does not make a read-only or missing folder writable.
LockAttempt acquireWhileBusy(FileLock& lock, const std::filesystem::path& path, int tries, int waitMs);

// Why a lock file could not be made, for the log: the system's words.
std::string lockFailureText(const LockAttempt& attempt);

}  // namespace AppPaths
