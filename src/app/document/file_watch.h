// Noticing that the open file changed on disk: a fingerprint of a file's
// size and bytes, and the watch's decision for one check. The watch adopts a
// new last-write time only after seeing it at two checks in a row, reloads
// only when the bytes differ, and gives a version whose reload failed no
// more than one retry, until the file changes again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace FileWatch {

// 0 when there is no fingerprint (unreadable, or above 256 MiB); otherwise
// FNV-1a over the bytes, seeded with the size, never 0.
uint64_t fileFingerprint(const std::string& path);

// The file's last-write time in nanoseconds; false when it cannot be read.
bool lastWriteTime(const std::string& path, int64_t& time);

// Stands for a time that could not be read; no file carries it.
constexpr int64_t unreadableTime = INT64_MIN;

struct WatchState {
    std::string watchedPath;
    int64_t watchedMtime = 0;
    int64_t candidateMtime = 0;
    int64_t failedReloadMtime = 0;  // skipped until the file changes again
    int64_t commitFailedMtime = 0;  // a version whose commit failed once
    uint64_t watchedFingerprint = 0;
    double lastWatchCheck = 0.0;
};

enum class WatchStep { Nothing, AdoptTime, Reload };

// One check with the time read now; `fingerprint` is taken only when a
// changed time has been seen twice.
WatchStep decide(WatchState& watch, int64_t time, const std::function<uint64_t()>& fingerprint);

// All remembered times and the fingerprint cleared, then the current
// file's time and `fingerprint` as the baseline (nothing for an empty path).
void resetBaseline(WatchState& watch, const std::string& path, uint64_t fingerprint);

// A reload's load failed or was cancelled: that version is not tried again.
void noteLoadFailed(WatchState& watch, int64_t time);
// A reimport's commit failed: the version gets one more try, then is skipped.
void noteCommitFailed(WatchState& watch, int64_t time);

}  // namespace FileWatch
