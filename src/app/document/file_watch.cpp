/*
 * Detects that a file changed on disk from two signals, its last-write time and a fingerprint of
 * its bytes. decide compares each check's time with the times held in WatchState and reads the
 * fingerprint only once a new time has been seen twice in a row. resetBaseline sets the watched
 * time and fingerprint after a load. noteLoadFailed and noteCommitFailed mark versions that are
 * not to be reloaded again.
 */
#include "app/document/file_watch.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "io/safe_file.h"

namespace FileWatch {

uint64_t fileFingerprint(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = pathFromUtf8(path);
    const uintmax_t size = std::filesystem::file_size(file, error);
    // Files above 256 MiB or of unknown size get 0, which decide never treats as a match.
    if (error || size > 268435456u) return 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    // The size is mixed into the seed, and then each byte is hashed in turn, read in 1 MiB chunks.
    uint64_t h = static_cast<uint64_t>(size) ^ 14695981039346656037ull;
    std::vector<char> chunk(1 << 20);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // gcount gives the length of the short final chunk, so bytes past the end of the file are
        // never hashed.
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            h ^= static_cast<unsigned char>(chunk[static_cast<size_t>(i)]);
            h *= 1099511628211ull;
        }
    }
    // 0 is kept for "no fingerprint", so a hash that comes out as 0 is returned as 1.
    return h == 0 ? 1 : h;
}

bool lastWriteTime(const std::string& path, int64_t& time) {
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(pathFromUtf8(path), error);
    if (error) return false;
    time = static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(stamp.time_since_epoch()).count());
    return true;
}

WatchStep decide(WatchState& watch, int64_t time, const std::function<uint64_t()>& fingerprint) {
    // The watched version and a version whose reload failed are both ignored until the time moves
    // on.
    if (time == watch.watchedMtime || time == watch.failedReloadMtime) return WatchStep::Nothing;
    // A time seen for the first time is only noted: a watched 100 that reads 200 sets the
    // candidate to 200, and a second 200 then goes on to the fingerprint.
    if (time != watch.candidateMtime) {
        watch.candidateMtime = time;
        return WatchStep::Nothing;
    }
    const uint64_t print = fingerprint();
    if (print != 0 && print == watch.watchedFingerprint) {
        watch.watchedMtime = time;
        return WatchStep::AdoptTime;
    }
    // Reload leaves watchedMtime alone; the caller resets the baseline once the reload is done.
    return WatchStep::Reload;
}

void resetBaseline(WatchState& watch, const std::string& path, uint64_t fingerprint) {
    watch.watchedMtime = watch.candidateMtime = watch.failedReloadMtime = watch.commitFailedMtime = 0;
    watch.watchedFingerprint = 0;
    if (path.empty()) return;
    int64_t time = 0;
    // When the time cannot be read, watchedMtime stays 0.
    if (lastWriteTime(path, time)) watch.watchedMtime = time;
    watch.watchedFingerprint = fingerprint;
}

void noteLoadFailed(WatchState& watch, int64_t time) { watch.failedReloadMtime = time; }

void noteCommitFailed(WatchState& watch, int64_t time) {
    // A first failed commit of time T is noted; a second failure at the same T moves T into
    // failedReloadMtime, which decide then skips.
    if (watch.commitFailedMtime == time) watch.failedReloadMtime = time;
    else watch.commitFailedMtime = time;
}

}  // namespace FileWatch
