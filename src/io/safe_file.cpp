/*
 * Writes files so a reader sees either the old contents or the new. Bytes go to an exclusively
 * created temporary file beside the target and are fsynced. The file is then renamed over the
 * target, and the folder is synced. TempFile owns one temporary name, registered in
 * TempFileRegistry until it is renamed or discarded. PendingSet fills every temporary of a file
 * set before any rename. It keeps hard links to old targets so a failed rename can put earlier
 * files back. errno is mapped to WriteFailure for messages and log lines. SafeFileFaults lets
 * tests fail a chosen step.
 */
#include "io/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <new>
#include <system_error>

#include <atomic>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/stale_temp_files.h"
#include "io/temp_file_registry.h"
#include "platform/pixel_memory.h"
#include "platform/process_state.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace fs = std::filesystem;

namespace SafeFileFaults {
namespace {
// hookMutex guards hook and injectedError. hookSet mirrors whether a hook is installed, so
// injected can skip the lock when none is.
std::mutex hookMutex;
Hook hook;
std::atomic<bool> hookSet{false};
int injectedError = 0;
}  // namespace

// Returns the previous hook so a test can restore it.
Hook setHook(Hook newHook) {
    std::lock_guard lock(hookMutex);
    std::swap(hook, newHook);
    hookSet = bool(hook);
    return newHook;
}

// Returns the previous error. 0 means injected picks its per-step default.
int setError(int error) {
    std::lock_guard lock(hookMutex);
    return std::exchange(injectedError, error);
}

}  // namespace SafeFileFaults

namespace {

using SafeFileFaults::Step;

// True when the test hook asks this step to fail; errno is then set as the
// failing system call would have set it.
bool injected(Step step, const fs::path& path) {
    // With no hook, the common path costs one relaxed load and takes no lock. The hook itself is
    // then read under hookMutex.
    if (!SafeFileFaults::hookSet.load(std::memory_order_relaxed)) return false;
    std::lock_guard lock(SafeFileFaults::hookMutex);
    if (!SafeFileFaults::hook || !SafeFileFaults::hook(step, path)) return false;
    // Without a chosen error, a failed write reports ENOSPC and every other step EIO.
    errno = SafeFileFaults::injectedError != 0 ? SafeFileFaults::injectedError : step == Step::Write ? ENOSPC : EIO;
    return true;
}

// Shared by all threads. fetch_add gives each temporary name in this process its own number.
std::atomic<uint32_t> tempCounter{0};

// The cause of the system call that just failed, read before the clean-up
// calls change errno.
WriteResult failed() { return writeFailedWith(errno); }

// write may store fewer bytes than asked, so the loop advances by what was written and retries
// after EINTR. A count of 0 succeeds without any call.
WriteResult writeAll(int fd, const uint8_t* bytes, size_t count, const fs::path& path) {
    while (count > 0) {
        if (injected(Step::Write, path)) return failed();
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed();
        }
        bytes += n;
        count -= size_t(n);
    }
    return {};
}

// fsync on the folder makes a rename in it durable. A bare file name syncs the current folder, and
// a folder that cannot be opened is skipped.
void syncFolderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// An open, freshly created temporary file next to `target`.
struct TempFile {
    fs::path path;
    // -1 while no file is open.
    int fd = -1;
    int slot = -1;  // in TempFileRegistry, so an interrupt removes the file

    // Exclusive creation: an existing file or symlink of the same name is
    // never opened, truncated or followed; the next name is tried instead.
    WriteResult create(const fs::path& target) {
        const WriteResult result = claimName(target, nullptr);
        // A failed create leaves no name for discard to unlink.
        if (!result) path.clear();
        return result;
    }

    // A second name for the file at `target`, so that its contents stay
    // reachable after a rename replaced it. False where no hard link can be
    // made (some removable drives' file systems).
    bool linkTo(const fs::path& target) {
        const bool linked = bool(claimName(target, &target));
        if (!linked) path.clear();
        return linked;
    }

    // Takes the first free temporary name beside `target`: a new file there,
    // or a hard link to `linkFrom` when given.
    WriteResult claimName(const fs::path& target, const fs::path* linkFrom) {
        // Names are the target plus .tmp-<pid>-<counter>. The pid keeps processes apart, and the
        // counter keeps threads and retries apart.
        const std::string pid = std::to_string(::getpid());
        bool shortNames = false;
        // Up to 100 names are tried. EEXIST moves on to the next counter value, any other error
        // stops at once, and 100 taken names give writeNotTried.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string suffix = ".tmp-" + pid + "-" + std::to_string(tempCounter.fetch_add(1));
            if (shortNames) {
                // The short form keeps the folder but replaces the file name with a fixed prefix
                // plus the suffix.
                path = target.parent_path() / (".quorvel" + suffix);
            } else {
                path = target;
                path += suffix;
            }
            if (injected(Step::CreateTemp, path)) return failed();
            // Registered before the file exists, so an interrupt at any point before rename or
            // discard still finds the name to remove.
            slot = TempFileRegistry::remember(path.c_str());
            if (linkFrom) {
                if (::link(linkFrom->c_str(), path.c_str()) == 0) return {};
            } else {
                fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
                if (fd >= 0) return {};
            }
            // Read before forget runs, so the cause reported is open's or link's.
            const int error = errno;
            TempFileRegistry::forget(slot);
            slot = -1;
            if (error == ENAMETOOLONG && !shortNames) {
                shortNames = true;  // the target's name leaves no room for a suffix
                continue;
            }
            if (error != EEXIST) return writeFailedWith(error);
        }
        return writeNotTried;
    }

    // Writes, flushes to disk and closes; on failure the file is removed.
    WriteResult fill(const uint8_t* bytes, size_t count) {
        // Order is write, fsync, close. close runs even after a failure so the descriptor never
        // leaks, and only the first failure's errno is kept.
        WriteResult result = writeAll(fd, bytes, count, path);
        if (result && (injected(Step::Sync, path) || ::fsync(fd) != 0)) result = failed();
        const bool closed = ::close(fd) == 0 && !injected(Step::Close, path);
        if (result && !closed) result = failed();
        fd = -1;
        // discard unlinks the temporary name and releases its registry slot.
        if (!result) discard();
        return result;
    }

    // The same with the bytes of the open file `in`, read through `buffer`
    // (made beforehand, so no allocation fails with the file open), and its
    // permission bits `mode`. A source that cannot be read is no cause of
    // the copy's own.
    WriteResult fillFrom(int in, mode_t mode, std::vector<uint8_t>& buffer) {
        // The permission bits are set on the open file before any data arrives.
        WriteResult copied = ::fchmod(fd, mode) == 0 ? WriteResult{} : failed();
        while (copied) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            // A read error becomes writeNotTried, which has no errno. n == 0 is end of file and
            // ends the loop with success.
            if (n < 0) copied = writeNotTried;
            if (n <= 0) break;
            copied = writeAll(fd, buffer.data(), size_t(n), path);
        }
        if (!copied) {
            discard();
            return copied;
        }
        // fill with no bytes runs the fsync and close with their failure handling.
        return fill(nullptr, 0);
    }

    // fd -1 and an empty path skip the close and unlink. That lets it run again on a used or
    // never-used TempFile, as the PendingSet destructor does.
    void discard() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!path.empty()) ::unlink(path.c_str());
        path.clear();
        renamed();
    }

    // The file is gone from its temporary name.
    void renamed() {
        // After a successful rename only the registry slot is released. The file, now at its
        // target name, is not unlinked.
        TempFileRegistry::forget(slot);
        slot = -1;
        path.clear();
    }
};

// What may happen to a file already at the target.
enum class Existing {
    Replace,               // one rename over it
    MoveAsideWhenRefused,  // as Replace; when that is refused, moved aside for the swap
    Keep,                  // never replaced: the write fails instead
};

// Keep goes through renameNoReplace, which fails with EEXIST when the target exists. The other two
// may replace it.
WriteResult renameStep(Step step, const fs::path& from, const fs::path& to, Existing existing) {
    if (injected(step, to)) return failed();
    const bool renamed =
        existing == Existing::Keep ? renameNoReplace(from, to) : ::rename(from.c_str(), to.c_str()) == 0;
    return renamed ? WriteResult{} : failed();
}

// The bytes in a fresh temporary file beside `target`, on disk; on failure
// nothing is left.
WriteResult fillTemp(TempFile& temp, const fs::path& target, const uint8_t* bytes, size_t count) {
    // Leftover temporary files of this target are cleared before a new one is made.
    StaleTempFiles::removeFor(target);
    if (const WriteResult created = temp.create(target); !created) return created;
    return temp.fill(bytes, count);
}

// Renames the filled temporary file over `target`. On failure the temporary
// file is removed and the target is as it was. The folder is not synced.
WriteResult replaceWithTemp(TempFile& temp, const fs::path& target, Existing existing) {
    const WriteResult replaced = renameStep(Step::Replace, temp.path, target, existing);
    if (replaced) {
        temp.renamed();
        return replaced;
    }
    struct stat st {};
    // The move-aside fallback runs only for MoveAsideWhenRefused with an existing target that is
    // not a folder. Otherwise the temporary file is removed and the first rename's failure is
    // returned.
    if (existing != Existing::MoveAsideWhenRefused || ::lstat(target.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        temp.discard();
        return replaced;
    }
    // The target could not be replaced directly: move it aside for the swap.
    // The backup name never replaces a file the user may keep there.
    fs::path backup = target;
    // Backup names are tried as .bak, then .bak-2 up to .bak-99, each only while the last was
    // refused with EEXIST.
    backup += ".bak";
    bool movedAside = !injected(Step::MoveAside, target) && renameNoReplace(target, backup);
    for (int k = 2; !movedAside && errno == EEXIST && k <= 99; ++k) {
        backup = target;
        backup += ".bak-" + std::to_string(k);
        movedAside = renameNoReplace(target, backup);
    }
    if (!movedAside) {
        // errno still holds the last rename's cause here.
        const WriteResult result = failed();
        temp.discard();
        return result;
    }
    const WriteResult swapped = renameStep(Step::Replace, temp.path, target, existing);
    if (swapped) {
        temp.renamed();
        ::unlink(backup.c_str());
        return swapped;
    }
    // The swap failed, so the old file goes back to the target name unless the test hook fails
    // this step.
    if (!injected(Step::Restore, backup)) renameNoReplace(backup, target);
    temp.discard();
    return swapped;
}

WriteResult writeThroughTemp(const fs::path& target, const uint8_t* bytes, size_t count, Existing existing) {
    TempFile temp;
    if (const WriteResult filled = fillTemp(temp, target, bytes, count); !filled) return filled;
    const WriteResult replaced = replaceWithTemp(temp, target, existing);
    // The folder is synced only after a successful rename.
    if (replaced) syncFolderOf(target);
    return replaced;
}

// The temporary files of a set write, and a second name for each old target
// replaced before the last rename; what is still held at the end is removed.
struct PendingSet {
    std::vector<TempFile> temps;     // one per file, all filled before the first rename
    std::vector<TempFile> oldFiles;  // empty where there was no target, or no link could be made
    // Whether each target existed just before its rename. putBack uses it to remove a new file
    // where there was none.
    std::vector<bool> hadTarget;

    explicit PendingSet(size_t count) : temps(count), oldFiles(count), hadTarget(count, false) {}
    PendingSet(const PendingSet&) = delete;
    PendingSet& operator=(const PendingSet&) = delete;
    // Removes whatever is still held: temporaries never renamed and second names of old files.
    // After a full success these are all the second names.
    ~PendingSet() {
        for (TempFile& temp : temps) temp.discard();
        for (TempFile& old : oldFiles) old.discard();
    }

    // The targets before `failed` as they were: the old file back from its
    // second name, or no file where there was none.
    void putBack(const std::vector<fs::path>& targets, size_t failed) {
        for (size_t i = 0; i < failed; ++i) {
            if (!oldFiles[i].path.empty()) {
                // The rename puts the old file back over the new one. If it fails, the second name
                // stays held and the destructor removes it.
                if (::rename(oldFiles[i].path.c_str(), targets[i].c_str()) == 0) oldFiles[i].renamed();
            } else if (!hadTarget[i]) {
                ::unlink(targets[i].c_str());
            }
            syncFolderOf(targets[i]);
        }
    }
};

WriteResult writeSetThroughTemps(const std::vector<FileBytes>& files) {
    std::vector<fs::path> targets;
    targets.reserve(files.size());
    for (const FileBytes& file : files) {
        targets.push_back(pathFromUtf8(file.path));
        // Every entry is checked before anything is written, so a bad entry leaves all targets
        // untouched.
        if (targets.back().empty() || (file.count > 0 && !file.bytes)) return withFile(writeNotTried, file.path);
    }
    PendingSet pending(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // All temporaries are filled before any rename. A failure here changes no target, and the
        // destructor removes the temporaries filled so far.
        const WriteResult filled =
            fillTemp(pending.temps[i], targets[i], static_cast<const uint8_t*>(files[i].bytes), files[i].count);
        if (!filled) return withFile(filled, files[i].path);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        pending.hadTarget[i] = ::lstat(targets[i].c_str(), &st) == 0;
        // Nothing is renamed after the last file, so it needs no way back.
        if (pending.hadTarget[i] && i + 1 < files.size()) pending.oldFiles[i].linkTo(targets[i]);
        // A failed rename at file i puts back files 0..i-1. File i is as it was, because
        // replaceWithTemp leaves the target unchanged on failure.
        if (const WriteResult replaced = replaceWithTemp(pending.temps[i], targets[i], Existing::Replace); !replaced) {
            pending.putBack(targets, i);
            return withFile(replaced, files[i].path);
        }
    }
    // Folders are synced only after every rename succeeded.
    for (const fs::path& target : targets) syncFolderOf(target);
    return {};
}

// A test hook can fix the stamp. Otherwise it is local time as YYYYMMDD-HHMMSS, or empty when the
// clock or conversion fails.
std::string localTimeStamp() {
    if (!ProcessState::testHooks().timeStamp.empty()) return ProcessState::testHooks().timeStamp;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == std::time_t(-1) || !::localtime_r(&now, &local)) return {};
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(text, n);
}

bool existsAtAll(const fs::path& path) {
    struct stat st {};
    // A name counts as taken when lstat fails for any reason but ENOENT, so a name that cannot be
    // checked is never chosen.
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

// Copies valid UTF-8 sequences unchanged. Each byte of an invalid sequence is re-encoded as its
// own two-byte character U+0080..U+00FF, so the output is valid UTF-8 and keeps every byte's
// value.
std::string sanitizeUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = uint8_t(in[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        size_t length = 0;
        uint8_t lo = 0x80, hi = 0xBF;
        // Lead bytes 0x80-0xC1 and 0xF5 and above leave length at 0, so they are re-encoded.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            // The second-byte limits shut out overlong forms (after E0 and F0), surrogates (after
            // ED) and code points above U+10FFFF (after F4).
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        }
        // A sequence cut off by the end of the input is invalid. Only its lead byte is re-encoded,
        // and the bytes after it are examined again from i + 1.
        bool valid = length > 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            const uint8_t c = uint8_t(in[i + k]);
            valid = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        }
        if (valid) {
            out.append(in.data() + i, length);
            i += length;
        } else {
            // Example: a lone 0xE9 becomes 0xC3 0xA9.
            out += char(0xC0 | (b >> 6));
            out += char(0x80 | (b & 0x3F));
            ++i;
        }
    }
    return out;
}

fs::path pathFromUtf8(const std::string& utf8) {
    // An embedded NUL would cut the name short in every C call, so such a string gives an empty
    // path. Callers then return writeNotTried or false.
    if (utf8.find('\0') != std::string::npos) return {};
    return fs::path(utf8);
}

std::string pathToUtf8(const fs::path& path) { return path.string(); }

namespace {

WriteFailure causeOfError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT: return WriteFailure::DiskFull;
        case EROFS: return WriteFailure::ReadOnly;
        case ENOENT:
        case ENOTDIR: return WriteFailure::FolderMissing;
        case EACCES:
        case EPERM: return WriteFailure::Denied;
        case EISDIR: return WriteFailure::FolderInTheWay;
        default: return WriteFailure::Other;
    }
}

}  // namespace

WriteResult writeFailedWith(int error) { return {causeOfError(error), {}, error}; }

// Keeps the first file named. A success, or a failure that already names a file, comes back
// unchanged.
WriteResult withFile(WriteResult result, const std::string& file) {
    if (!result && result.file.empty()) result.file = file;
    return result;
}

// The causes writeFailureOr has its own sentence for.
bool writeCauseStated(WriteFailure cause) {
    return cause == WriteFailure::DiskFull || cause == WriteFailure::ReadOnly || cause == WriteFailure::Denied ||
           cause == WriteFailure::TooLarge || cause == WriteFailure::OutOfMemory;
}

bool userDataCauseStated(WriteFailure cause) {
    return writeCauseStated(cause) || cause == WriteFailure::FolderMissing || cause == WriteFailure::FolderInTheWay;
}

WriteResult writeFileAtomic(const std::string& path, const void* bytes, size_t count) {
    // A null buffer with bytes to write is refused. A count of 0 writes an empty file.
    if (count > 0 && !bytes) return writeNotTried;
    try {
        const fs::path target = pathFromUtf8(path);
        if (target.empty()) return writeNotTried;
        return writeThroughTemp(target, static_cast<const uint8_t*>(bytes), count, Existing::Replace);
    } catch (const std::exception&) {
        return writeNotTried;
    }
}

WriteResult writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeFileAtomic(path, bytes.data(), bytes.size());
}

WriteResult writeFileSetAtomic(const std::vector<FileBytes>& files) {
    try {
        return writeSetThroughTemps(files);
    } catch (const std::exception&) {
        return writeNotTried;
    }
}

WriteResult writeFileWithSideFiles(const std::vector<FileBytes>& files) {
    WriteResult written = writeFileSetAtomic(files);
    // A failure on the first file comes back without a file name, while a side file's failure
    // keeps its name.
    if (!files.empty() && written.file == files.front().path) written.file.clear();
    return written;
}

WriteResult writeNewFileAtomic(const fs::path& target, const std::vector<uint8_t>& bytes) {
    if (target.empty()) return writeNotTried;
    try {
        // Keep makes the final rename refuse an existing target, so an existing file is never
        // replaced.
        return writeThroughTemp(target, bytes.data(), bytes.size(), Existing::Keep);
    } catch (const std::exception&) {
        return writeNotTried;
    }
}

WriteResult writeTextFileAtomic(const fs::path& target, const std::string& text) {
    if (target.empty()) return writeNotTried;
    const fs::path parent = target.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        // Missing parent folders are created first. An error outside the system categories has no
        // errno to map and gives writeNotTried.
        fs::create_directories(parent, ec);
        if (ec) {
            const bool systemError =
                ec.category() == std::generic_category() || ec.category() == std::system_category();
            return systemError ? writeFailedWith(ec.value()) : writeNotTried;
        }
    }
    // A target that the plain rename refuses is moved aside so the text file can take its place.
    return writeThroughTemp(target, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                            Existing::MoveAsideWhenRefused);
}

WriteResult saveTextFile(const std::string& path, const std::string& text) {
    try {
        return writeTextFileAtomic(pathFromUtf8(path), text);
    } catch (const std::exception&) {
        return writeNotTried;
    }
}

std::string writeFailureText(const WriteResult& result, const char* otherwise) {
    return writeFailureOr(result, tr(otherwise));
}

std::string writeFailureOr(const WriteResult& result, std::string translatedOtherwise) {
    // Causes without a sentence of their own fall back to the caller's already translated text.
    if (!writeCauseStated(result.failure)) return translatedOtherwise;
    const bool named = !result.file.empty();
    // Only the file's name goes into the message, not its folder.
    const std::string name = named ? pathToUtf8(pathFromUtf8(result.file).filename()) : std::string();
    const char* file = name.c_str();
    switch (result.failure) {
        case WriteFailure::DiskFull:
            return named ? formatText("%s could not be written: the disk is full.", file)
                         : tr("The file could not be written: the disk is full.");
        case WriteFailure::ReadOnly:
            return named ? formatText("%s could not be written: its folder is read-only.", file)
                         : tr("The file could not be written: its folder is read-only.");
        case WriteFailure::Denied:
            return named ? formatText("%s could not be written: writing to its folder is not allowed.", file)
                         : tr("The file could not be written: writing to its folder is not allowed.");
        case WriteFailure::TooLarge:
            return (named ? name + ": " : std::string()) + tr("The export is too large. Lower Export Scale.");
        case WriteFailure::OutOfMemory:
            return (named ? name + ": " : std::string()) +
                   PixelMemory::outOfMemoryText(PixelMemory::Stage::Exporting);
        default: break;
    }
    return translatedOtherwise;
}

std::string namedWriteFailureText(const WriteResult& result, const char* otherwise) {
    // With no stated cause but a file name, the message names the file and points to its folder.
    if (writeCauseStated(result.failure) || result.file.empty()) return writeFailureText(result, otherwise);
    return formatText("%s could not be written. Check the folder.",
                      pathToUtf8(pathFromUtf8(result.file).filename()).c_str());
}

namespace {

// The cause as a few English words for a log line; empty when it has none.
const char* writeCauseLogText(WriteFailure cause) {
    switch (cause) {
        case WriteFailure::DiskFull: return "the disk is full";
        case WriteFailure::ReadOnly: return "its folder is read-only";
        case WriteFailure::FolderMissing: return "its folder is missing";
        case WriteFailure::Denied: return "writing to its folder is not allowed";
        case WriteFailure::FolderInTheWay: return "a folder has its name";
        case WriteFailure::TooManyColors: return "too many colours for its palette";
        case WriteFailure::Canceled: return "canceled";
        case WriteFailure::TooLarge: return "too large at its export scale";
        case WriteFailure::OutOfMemory: return "not enough memory";
        // None and Other have no words, so logWriteFailure falls back to the errno text.
        case WriteFailure::None:
        case WriteFailure::Other: break;
    }
    return "";
}

}  // namespace

void logWriteFailure(const char* what, const std::string& path, const WriteResult& result) {
    const char* cause = writeCauseLogText(result.failure);
    if (*cause) {
        TraceLog::warning("%s: %s (%s)", what, path.c_str(), cause);
        return;
    }
    if (result.error == 0) {
        TraceLog::warning("%s: %s", what, path.c_str());
        return;
    }
    // No words of our own: the system's, and which file it refused.
    const std::string system = std::error_code(result.error, std::generic_category()).message();
    // The refused file is named only when it differs from the logged path, as with a side file of
    // a set.
    if (result.file.empty() || result.file == path)
        TraceLog::warning("%s: %s (%s)", what, path.c_str(), system.c_str());
    else
        TraceLog::warning("%s: %s (%s: %s)", what, path.c_str(), result.file.c_str(), system.c_str());
}

std::string userDataFailureText(const std::string& done, WriteFailure cause) {
    const char* what = done.c_str();
    // Only the five causes below get their own words. TooLarge, OutOfMemory and the rest use the
    // plain sentence.
    switch (cause) {
        case WriteFailure::DiskFull:
            return formatText("%s for this session. Could not save it to user data: the disk is full.", what);
        case WriteFailure::ReadOnly:
            return formatText("%s for this session. Could not save it to user data: its folder is read-only.", what);
        case WriteFailure::FolderMissing:
            return formatText("%s for this session. Could not save it to user data: its folder is missing.", what);
        case WriteFailure::Denied:
            return formatText("%s for this session. Could not save it to user data: writing to its folder is not "
                              "allowed.", what);
        case WriteFailure::FolderInTheWay:
            return formatText("%s for this session. Could not save it to user data: a folder has its name.", what);
        default: break;
    }
    return formatText("%s for this session. Could not save it to user data.", what);
}

bool readFileToString(const fs::path& path, std::string& out, uint64_t maxBytes) {
    out.clear();
    struct stat st {};
    // Only regular files have a size to trust; this also keeps a FIFO from
    // blocking the open below.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Refused before opening when the file is over maxBytes. A maxBytes of 0 allows only empty
    // files.
    if (uint64_t(st.st_size) > maxBytes) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Checked again on the open descriptor, as the file at path may have been replaced between
    // stat and open.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= maxBytes;
    if (ok) {
        try {
            out.resize(size_t(st.st_size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    size_t done = 0;
    while (ok && done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A file that ends before the fstat size fails too (n == 0).
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    ::close(fd);
    // On failure out is left empty, never partly filled.
    if (!ok) out.clear();
    return ok;
}

bool readTextFile(const std::string& path, std::string& out, uint64_t maxBytes) {
    out.clear();
    try {
        return readFileToString(pathFromUtf8(path), out, maxBytes);
    } catch (const std::exception&) {
        out.clear();
        return false;
    }
}

bool fileLargerThan(const std::string& path, uint64_t maxBytes) {
    struct stat st {};
    const fs::path file = pathFromUtf8(path);
    // False for anything that is not a regular file, a missing one included.
    return !file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) > maxBytes;
}

fs::path corruptBackupPath(const fs::path& path) {
    // The first candidate is the path plus .corrupt-<stamp>. When that name exists, -2 up to -999
    // are appended until one is free.
    fs::path first = path;
    first += ".corrupt-" + localTimeStamp();
    if (!existsAtAll(first)) return first;
    fs::path candidate;
    for (int k = 2; k <= 999; ++k) {
        candidate = first;
        candidate += '-';
        candidate += std::to_string(k);
        if (!existsAtAll(candidate)) break;
    }
    return candidate;
}

bool renameNoReplace(const fs::path& from, const fs::path& to) {
    // With RENAME_NOREPLACE, renameat2 fails with EEXIST when to exists. EINVAL or ENOSYS mean the
    // file system or kernel lacks the flag.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link also refuses an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    // If the old name cannot be removed, the new link is undone and unlink's errno is restored for
    // the caller.
    if (::unlink(from.c_str()) != 0) {
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return false;
    }
    return true;
}

// Copies through a temporary file and a no-replace rename, so to is never overwritten and never
// seen half written.
WriteResult copyFileNoReplace(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return writeNotTried;
    struct stat st {};
    WriteResult result = writeNotTried;
    try {
        // The 64 KiB buffer is made before the temporary file exists, so its allocation cannot
        // fail with the file open.
        std::vector<uint8_t> buffer(size_t(1) << 16);
        TempFile temp;
        // Only regular files are copied. Anything else leaves result at writeNotTried.
        if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
            StaleTempFiles::removeFor(to);
            result = temp.create(to);
        }
        // Keep the permission bits: a private file stays private in its copy.
        if (result) result = temp.fillFrom(in, st.st_mode & 0777, buffer);
        if (result) {
            result = renameStep(Step::Replace, temp.path, to, Existing::Keep);
            if (result) {
                temp.renamed();
                syncFolderOf(to);
            } else {
                temp.discard();
            }
        }
    } catch (const std::exception&) {
        result = writeNotTried;
    }
    ::close(in);
    return result;
}

// Moves the unreadable file to a fresh backup name. changesLost is set when the file stayed in
// place.
std::string reportUnreadableFile(const fs::path& path, bool& changesLost) {
    const fs::path backup = corruptBackupPath(path);
    const std::string name = pathToUtf8(path.filename());
    if (!renameNoReplace(path, backup)) {
        changesLost = true;
        return formatText("%s could not be read or moved. Changes to it will not be saved.", name.c_str());
    }
    changesLost = false;
    return formatText("%s could not be read. It was renamed to %s.", name.c_str(),
                      pathToUtf8(backup.filename()).c_str());
}

// Leaves the file in place and saves a copy beside it. changesLost is set when even the copy could
// not be made.
std::string reportSkippedEntries(const fs::path& path, int badEntries, bool& changesLost) {
    const std::string name = pathToUtf8(path.filename());
    std::string message = formatText("Bad entries skipped in %s: %d.", name.c_str(), badEntries);
    const fs::path backup = corruptBackupPath(path);
    if (copyFileNoReplace(path, backup)) {
        changesLost = false;
        message += ' ';
        message += formatText("Saved a copy as %s.", pathToUtf8(backup.filename()).c_str());
    } else {
        changesLost = true;
        message += ' ';
        message += tr("Changes to it will not be saved.");
    }
    return message;
}
