/*
 * Holds an exclusive flock on an open descriptor, the only state: fd_ is -1 when nothing is held.
 * Each try releases first, so a busy or failed try leaves nothing held, and moves hand the
 * descriptor over and leave -1 behind so only one object closes it.
 */
#include "io/file_lock.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/process_state.h"

namespace AppPaths {

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// The self check keeps self-assignment from releasing the lock it would keep.
FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileLock::acquire(const std::filesystem::path& path) { return tryAcquire(path).outcome == LockOutcome::Held; }

namespace {

LockAttempt failedWith(int error) { return {LockOutcome::Failed, writeFailedWith(error).failure, error, 1}; }

}  // namespace

LockAttempt FileLock::tryAcquire(const std::filesystem::path& path) {
    release();
    // Root writes in read-only folders: tests stand in for one here.
    if (const int error = ProcessState::testHooks().lockOpenError; error != 0) return failedWith(error);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return failedWith(errno);
    // flock belongs to the open file description, so a second open in this
    // process is refused too (fcntl locks would let it through).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // The descriptor is already closed, so a busy try holds nothing.
        if (error == EWOULDBLOCK) return {LockOutcome::Busy, WriteFailure::None, 0, 1};
        return failedWith(error);
    }
    fd_ = fd;
    return {LockOutcome::Held, WriteFailure::None, 0, 1};
}

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

LockAttempt acquireWhileBusy(FileLock& lock, const std::filesystem::path& path, int tries, int waitMs) {
    // Starting as Busy with 0 tries lets the loop run; with tries <= 0 it comes back untried.
    // Sleeps only between tries: tries 3 and waitMs 100 wait 200 ms at most.
    LockAttempt last{LockOutcome::Busy, WriteFailure::None, 0, 0};
    for (int attempt = 0; attempt < tries && last.outcome == LockOutcome::Busy; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs));
        last = lock.tryAcquire(path);
        last.tries = attempt + 1;
    }
    return last;
}

std::string lockFailureText(const LockAttempt& attempt) {
    switch (attempt.outcome) {
        case LockOutcome::Held: return {};
        case LockOutcome::Busy: return "another copy holds it";
        case LockOutcome::Failed: break;
    }
    // Only Failed asks the system for the errno's message.
    return std::error_code(attempt.error, std::generic_category()).message();
}

}  // namespace AppPaths
