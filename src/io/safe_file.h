// Safe writing and reading of the files the program keeps for the user.
// Writers go through a temporary file of their own in the target's folder,
// flushed to disk and then renamed over the target, so a reader sees the old
// file or the new one and never half of one. Paths arrive as UTF-8 strings
// and become file-system paths here, at the point of use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Files above this size are refused by the readers below.
constexpr uint64_t maxReadFileSize = 16u * 1024u * 1024u;

// Valid UTF-8 sequences kept; every other byte re-encoded as the Latin-1
// character of that value.
std::string sanitizeUtf8(std::string_view bytes);

// The path for a UTF-8 string. On this system file names are bytes, so the
// bytes are kept as they are (a file whose name is not UTF-8 stays reachable);
// empty when the string cannot name a file (it holds a NUL byte).
std::filesystem::path pathFromUtf8(const std::string& utf8);

// The path's bytes as a string (UTF-8 for every name the program makes).
std::string pathToUtf8(const std::filesystem::path& path);

// Why a write failed: the one vocabulary of causes, from the system call to
// the message. The first ones come from errno (writeFailedWith); the last
// ones are the writers' own, so that a caller can tell an image that cannot
// fit its palette, a cancel, or an image that could not be made at all from
// a file that could not be written.
enum class WriteFailure {
    None,
    DiskFull,       // ENOSPC or EDQUOT
    ReadOnly,       // EROFS: the folder is on a read-only file system
    FolderMissing,  // ENOENT or ENOTDIR: the folder is gone, or a file stands in its path
    Denied,         // EACCES or EPERM: this user may not write in the folder
    FolderInTheWay, // EISDIR: a folder holds the file's name
    Other,          // any other cause, a write never tried included
    TooManyColors,  // the image has more colours than its palette may hold
    Canceled,       // the user stopped the export before it wrote
    TooLarge,       // the image is beyond the size limits at its export scale
    OutOfMemory,    // memory for the image or its encoding ran out
};

// What a writer returns: true when written, else the cause. The cause comes
// back with the write it belongs to, so a message never reads another
// write's (another thread's, an earlier one's) state. A writer of several
// files names in `file` the side file that failed, so that the message can
// name it; it stays empty for the file the caller's own message is about.
struct [[nodiscard]] WriteResult {
    WriteResult() = default;
    WriteResult(WriteFailure cause, std::string failedFile = {}, int systemError = 0)
        : failure(cause), file(std::move(failedFile)), error(systemError) {}

    WriteFailure failure = WriteFailure::None;
    std::string file;  // UTF-8 path; empty when the caller's message covers the file
    int error = 0;     // errno of the call that failed, for the system's words in the log; 0 when none
    explicit operator bool() const { return failure == WriteFailure::None; }
};

// For a writer that failed before writing anything (nothing to encode, a
// bad name): never a full disk.
inline const WriteResult writeNotTried{WriteFailure::Other};

// The result of a system call that failed with `error` (an errno value).
WriteResult writeFailedWith(int error);

// `result` naming `file` when it failed (and names no file yet): for a
// writer of several files, about the one that failed.
WriteResult withFile(WriteResult result, const std::string& file);

// True for the causes that the message for a failed file states itself: a
// full disk, a read-only folder, a folder this user may not write in, an
// image too large at its export scale, memory that ran out. The callers' own
// messages ("Check the folder.") cover the others.
bool writeCauseStated(WriteFailure cause);

// The same for a change to the user's data, whose message has no advice of
// its own: a missing folder and a folder in the way are stated too.
bool userDataCauseStated(WriteFailure cause);

// Writes the bytes through a fresh temporary file next to the target, then
// renames it over the target. True when the target now holds exactly those
// bytes. On failure the old target is untouched and no temporary file is left.
// Does not create missing folders.
WriteResult writeFileAtomic(const std::string& path, const void* bytes, size_t count);
WriteResult writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

// One file of a set written together: where it goes and its bytes.
struct FileBytes {
    std::string path;  // UTF-8
    const void* bytes = nullptr;
    size_t count = 0;
};

// Writes files that belong together (an image and its description) so that
// they change as one: each goes to a temporary file of its own first, and
// only when all of them are complete are they renamed over their targets, in
// the order given. A failure names the file it met and leaves every target
// as it was: one replaced already gets its old file back (kept meanwhile
// under a second name, where the file system allows one), or goes again
// where there was none. Only a process killed between two of the renames
// leaves earlier targets new and later ones old: put a file that describes
// the others last. Does not create missing folders.
WriteResult writeFileSetAtomic(const std::vector<FileBytes>& files);

// writeFileSetAtomic for a file and the side files that describe it, the
// file first: a side file's failure names it, the first file's own names no
// file, since the caller's message is about that one.
WriteResult writeFileWithSideFiles(const std::vector<FileBytes>& files);

// As writeFileAtomic, for a file that must not exist yet: the rename never
// replaces anything, and fails when something took the name meanwhile.
WriteResult writeNewFileAtomic(const std::filesystem::path& target, const std::vector<uint8_t>& bytes);

// As writeFileAtomic for text, creating missing parent folders first. When the
// rename cannot replace the target directly, the target is moved to a ".bak"
// name (never over an existing file) for the moment of the swap and restored
// when the swap fails.
WriteResult writeTextFileAtomic(const std::filesystem::path& target, const std::string& text);

// pathFromUtf8, then writeTextFileAtomic; a failure on any exception.
WriteResult saveTextFile(const std::string& path, const std::string& text);

// The message for a write that just failed. For a cause writeCauseStated
// says, the cause: "The file could not be written: the disk is full.", or
// with the file that `result` names, "NAME could not be written: the disk is
// full."; for an image that could not be made, "The export is too large.
// Lower Export Scale." or the text for memory that ran out while exporting,
// after "NAME: " when `result` names the file; for any other cause
// `otherwise`, translated.
std::string writeFailureText(const WriteResult& result, const char* otherwise);

// The same, for a caller whose own message is translated already.
std::string writeFailureOr(const WriteResult& result, std::string translatedOtherwise);

// The message for a write of several files: writeFailureOr's for a cause it
// states; else, when `result` names the file that failed, "NAME could not be
// written. Check the folder."; else `otherwise`, translated.
std::string namedWriteFailureText(const WriteResult& result, const char* otherwise);

// Logs the warning "WHAT: PATH", with the cause in brackets when it has
// words ("Failed to save settings: /x/settings.json (the disk is full)");
// else with the system's words, after the file that failed when `result`
// names another ("... (/x/settings.json.lock: Too many levels of symbolic
// links)").
void logWriteFailure(const char* what, const std::string& path, const WriteResult& result);

// The message for a change to the user's data kept only in memory because
// its file could not be written: `done` ("Saved Retro") "for this session.
// Could not save it to user data", with the cause when userDataCauseStated.
std::string userDataFailureText(const std::string& done, WriteFailure cause);

// The whole regular file into `out`. False with an empty `out` when the file
// cannot be read or is larger than `maxBytes`.
bool readFileToString(const std::filesystem::path& path, std::string& out, uint64_t maxBytes = maxReadFileSize);

// pathFromUtf8, then readFileToString; false on any exception.
bool readTextFile(const std::string& path, std::string& out, uint64_t maxBytes = maxReadFileSize);

// True when `path` is a regular file larger than `maxBytes`: what the
// readers refuse, for a message that says so.
bool fileLargerThan(const std::string& path, uint64_t maxBytes);

// The name to move or copy an unreadable file to: the path, ".corrupt-" and
// the local time as "%Y%m%d-%H%M%S", then "-2".."-999" while that name exists.
// When all of them exist the last is returned; the moves below then refuse it.
std::filesystem::path corruptBackupPath(const std::filesystem::path& path);

// Moves the unreadable file aside and returns the message for the user.
// `changesLost` is true when it could not be moved: saves to it must then be
// refused for the rest of the run.
std::string reportUnreadableFile(const std::filesystem::path& path, bool& changesLost);

// Copies a file of which `badEntries` entries were skipped aside, and returns
// the message for the user; `changesLost` as above.
std::string reportSkippedEntries(const std::filesystem::path& path, int badEntries, bool& changesLost);

// Renames unless something exists under the new name; never replaces.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a regular file to a name that must not exist yet, keeping its
// permission bits: through a temporary file beside it, flushed to disk and
// renamed into place without replacing anything. A copy that fails (the
// disk full half-way, the name taken meanwhile) leaves nothing under either
// name.
WriteResult copyFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Test seam: a hook that makes a chosen step of the writers fail as a full
// disk or a refused rename would (root ignores read-only folders).
namespace SafeFileFaults {

enum class Step {
    CreateTemp,  // opening the temporary file
    Write,       // writing its bytes
    Sync,        // flushing it to disk
    Close,
    Replace,     // renaming the temporary file over the target
    MoveAside,   // moving the target to its ".bak" name
    Restore,     // moving the ".bak" back
};

// Called before each step with the file it is about to touch (for CreateTemp
// the name about to be created, once per name tried), one call at a time.
// Returns true to make the step fail. An empty function removes the hook.
// setHook returns the hook it replaced; tests set it through
// ProcessState::Scoped.
using Hook = std::function<bool(Step, const std::filesystem::path&)>;
Hook setHook(Hook hook);

// The errno a failed step sets: 0 (the default) for ENOSPC on Write and EIO
// on the other steps. Returns the value it replaced.
int setError(int error);

}  // namespace SafeFileFaults
