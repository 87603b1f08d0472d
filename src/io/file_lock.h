// An exclusively held lock file. Holding the lock means holding the open
// handle; the file itself stays on disk. A second acquire of the same file
// fails while the first is held, in another program copy and in this one.
#pragma once

#include <filesystem>

namespace AppPaths {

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
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// `lock.acquire(path)` tried up to `tries` times, `waitMs` apart on a steady
// clock (a change of the wall clock does not stretch the wait).
bool acquireWithRetry(FileLock& lock, const std::filesystem::path& path, int tries, int waitMs);

}  // namespace AppPaths
