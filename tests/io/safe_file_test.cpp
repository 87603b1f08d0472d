/*
 * Exercises the atomic file layer, whose writers stage bytes in a temporary file beside the
 * target, then sync, close and rename it into place, so a failure at any step leaves the old
 * target and no stray file. FaultScope installs a process-wide hook that makes the chosen Step
 * fail, and a separate error setting picks the errno that step fails with. Each failed call
 * returns a WriteResult holding a WriteFailure cause and optionally the file it concerns, and the
 * text functions turn that result into user messages. Further tests cover sets of files that
 * change together, no-replace copies and renames, size-capped reads, moving unreadable files aside
 * under time-stamped names, and an exclusive lock file.
 */
#include "io/safe_file.h"
#include "io/file_lock.h"
#include "platform/process_state.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <regex>
#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using SafeFileFaults::Step;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// Installs a fault hook for the life of the object.
struct FaultScope : ProcessState::Scoped<SafeFileFaults::Hook> {
    // The hook is moved into the scope; lambdas that capture test locals by reference, as several
    // tests below do, rely on the scope ending before those locals do.
    explicit FaultScope(SafeFileFaults::Hook hook) : Scoped(SafeFileFaults::setHook, std::move(hook)) {}
};

// Returning true means fail, and the path is ignored, so every file the writer touches fails at
// that one step and all other steps run normally.
SafeFileFaults::Hook failAt(Step step) {
    return [step](Step s, const fs::path&) { return s == step; };
}

using Writer = std::function<WriteResult(const fs::path&, const std::string&)>;

// Both public writers share one signature, so each behavioural test runs once for the raw-buffer
// writer, which takes a string path, and once for the text writer, which takes a filesystem path.
const std::pair<const char*, Writer> writers[] = {
    {"binary", [](const fs::path& p, const std::string& t) { return writeFileAtomic(p.string(), t.data(), t.size()); }},
    {"text", [](const fs::path& p, const std::string& t) { return writeTextFileAtomic(p, t); }},
};

// Valid UTF-8 passes through unchanged, while ill-formed input is repaired rather than rejected,
// as the annotated cases show.
TEST(SafeFile, SanitizeUtf8) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"caf\xE9", "caf\xC3\xA9"},                            // cut-off lead byte read as Latin-1
        {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},        // emoji kept
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},          // surrogate: every byte re-encoded
        {"\x80", "\xC2\x80"},                                  // stray continuation byte
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                      // overlong form
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // beyond U+10FFFF
        {"\xE2\x82\xAC\xC3\xA9", "\xE2\x82\xAC\xC3\xA9"},      // valid three- and two-byte sequences
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitizeUtf8(c.in), c.out) << c.in;
    // An embedded NUL in the name yields an empty path rather than a path cut short at the NUL.
    EXPECT_TRUE(pathFromUtf8(std::string("a\0b", 3)).empty());
    EXPECT_EQ(pathFromUtf8("caf\xE9.png").string(), "caf\xE9.png");  // a real Latin-1 file name stays reachable
}

// For each writer, an empty payload still creates a zero-length file, a second write replaces the
// first, and NUL and CR LF bytes arrive unchanged, so the text writer does no newline conversion.
TEST(SafeFile, WritersReplaceTheTargetAndLeaveNothingElse) {
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path target = folder / "data.json";
        ASSERT_TRUE(write(target, ""));
        EXPECT_TRUE(fs::exists(target));
        EXPECT_EQ(fs::file_size(target), 0u);
        ASSERT_TRUE(write(target, "first"));
        ASSERT_TRUE(write(target, std::string("sec\0ond\r\n", 9)));
        EXPECT_EQ(readBytes(target), std::string("sec\0ond\r\n", 9));
        // Only the target remains, so every temporary file was either renamed into place or
        // removed.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"data.json"});
    }
    TempFolder folder;
    EXPECT_TRUE(writeTextFileAtomic(folder / "a" / "b" / "deep.txt", "x"));  // creates both folders
    EXPECT_EQ(readBytes(folder / "a" / "b" / "deep.txt"), "x");
    // Unlike the text writer, the binary writer does not create missing parent folders and fails
    // instead.
    EXPECT_FALSE(writeFileAtomic((folder / "missing" / "f.bin").string(), "x", 1));
    EXPECT_TRUE(saveTextFile((folder / "s.txt").string(), "saved"));
    // A name with an embedded NUL is refused and reported as a failure.
    EXPECT_FALSE(saveTextFile(std::string("bad\0name", 8), "x"));
}

// Every step of the staged write is failed in turn for both writers. Each failure must keep the
// old bytes and leave no temporary file, and the next write without a fault must succeed, so a
// failed attempt leaves nothing in the way of the next one.
TEST(SafeFile, FailedWritesKeepTheOldTargetAndNoTemporaryFile) {
    const Step steps[] = {Step::CreateTemp, Step::Write, Step::Sync, Step::Close, Step::Replace};
    for (const auto& [name, write] : writers) {
        for (Step step : steps) {
            // The trace shows the Step by its numeric value.
            SCOPED_TRACE(std::string(name) + " step " + std::to_string(int(step)));
            TempFolder folder;
            const fs::path target = folder / "keep.bin";
            writeBytes(target, "old contents");
            WriteResult failed;
            {
                // The hook lives only inside this block, so the follow-up write below runs without
                // a fault.
                FaultScope fault(failAt(step));
                failed = write(target, "new contents that never arrive");
            }
            // The hook fails a write as a full disk does (ENOSPC), the
            // other steps (the rename too) as an input/output error.
            EXPECT_FALSE(failed);
            EXPECT_EQ(failed.failure, step == Step::Write ? WriteFailure::DiskFull : WriteFailure::Other);
            // writeFailureText has its own sentence only for a cause it can state, here the full
            // disk; for Other it returns the caller's fallback text unchanged.
            EXPECT_EQ(writeFailureText(failed, "Check the folder."),
                      step == Step::Write ? "The file could not be written: the disk is full." : "Check the folder.");
            EXPECT_EQ(readBytes(target), "old contents");
            EXPECT_EQ(folder.entries(), std::vector<std::string>{"keep.bin"});
            const WriteResult worked = write(target, "new");
            ASSERT_TRUE(worked);
            EXPECT_EQ(worked.failure, WriteFailure::None);
        }
    }
}

TEST(SafeFile, ACauseBelongsToItsOwnWrite) {
    // A write that failed for space, then one refused before writing, on the
    // same thread: the second never reads as a full disk.
    TempFolder folder;
    {
        FaultScope fault(failAt(Step::Write));
        // The hook fails the write step, so saveTextFile reports DiskFull just like the other
        // writers.
        EXPECT_EQ(saveTextFile((folder / "settings.json").string(), "{}").failure, WriteFailure::DiskFull);
    }
    // This call is refused before any file is touched, so its cause is Other, not the DiskFull
    // left by the previous call.
    const WriteResult refused = saveTextFile(std::string("bad\0name", 8), "x");
    EXPECT_EQ(refused.failure, WriteFailure::Other);
    EXPECT_EQ(writeFailureText(refused, "Check the folder."), "Check the folder.");
    // writeNotTried is a ready-made result whose cause has no text of its own, so the fallback
    // comes back.
    EXPECT_EQ(writeFailureText(writeNotTried, "Check the folder."), "Check the folder.");
    // The errors a system call reports for lack of space, and one that is not.
    EXPECT_EQ(writeFailedWith(ENOSPC).failure, WriteFailure::DiskFull);
    // A used-up quota counts as a full disk, just as ENOSPC does.
    EXPECT_EQ(writeFailedWith(EDQUOT).failure, WriteFailure::DiskFull);
    EXPECT_EQ(writeFailedWith(EIO).failure, WriteFailure::Other);
    // A write on another thread meets the full disk; its result says so here.
    std::future<WriteResult> other = std::async(std::launch::async, [&folder] {
        // The fault is installed inside the worker, and the write there still removes its
        // temporary file, as the empty folder checked below confirms.
        FaultScope fault(failAt(Step::Write));
        return writeFileAtomic((folder / "autosave.quorvel").string(), "x", 1);
    });
    EXPECT_EQ(other.get().failure, WriteFailure::DiskFull);
    EXPECT_TRUE(folder.entries().empty());
}

// One vocabulary from the system call to the message: the errno a write
// fails with, the cause it stands for, and what the user reads of it, for
// the file a message is about, for a side file the result names, and for a
// change to the user's data kept for the session only. A missing folder or
// a folder in the way is left to the caller's advice to check the folder,
// which a message about the user's data does not have.
TEST(SafeFile, EachErrorOfAWriteHasOneCauseAndOneMessage) {
    // Each row pairs an errno with the cause it maps to and with the three message forms expected
    // for it.
    struct Case {
        int error;
        WriteFailure cause;
        const char* unnamed;  // writeFailureText with "Check the folder."
        const char* named;    // namedWriteFailureText, the result naming out/t.gpl
        const char* userData;
    };
    const Case cases[] = {
        {ENOSPC, WriteFailure::DiskFull, "The file could not be written: the disk is full.",
         "t.gpl could not be written: the disk is full.",
         "Saved Retro for this session. Could not save it to user data: the disk is full."},
        {EDQUOT, WriteFailure::DiskFull, "The file could not be written: the disk is full.",
         "t.gpl could not be written: the disk is full.",
         "Saved Retro for this session. Could not save it to user data: the disk is full."},
        {EROFS, WriteFailure::ReadOnly, "The file could not be written: its folder is read-only.",
         "t.gpl could not be written: its folder is read-only.",
         "Saved Retro for this session. Could not save it to user data: its folder is read-only."},
        {ENOENT, WriteFailure::FolderMissing, "Check the folder.", "t.gpl could not be written. Check the folder.",
         "Saved Retro for this session. Could not save it to user data: its folder is missing."},
        {ENOTDIR, WriteFailure::FolderMissing, "Check the folder.", "t.gpl could not be written. Check the folder.",
         "Saved Retro for this session. Could not save it to user data: its folder is missing."},
        {EACCES, WriteFailure::Denied, "The file could not be written: writing to its folder is not allowed.",
         "t.gpl could not be written: writing to its folder is not allowed.",
         "Saved Retro for this session. Could not save it to user data: writing to its folder is not allowed."},
        {EPERM, WriteFailure::Denied, "The file could not be written: writing to its folder is not allowed.",
         "t.gpl could not be written: writing to its folder is not allowed.",
         "Saved Retro for this session. Could not save it to user data: writing to its folder is not allowed."},
        {EISDIR, WriteFailure::FolderInTheWay, "Check the folder.", "t.gpl could not be written. Check the folder.",
         "Saved Retro for this session. Could not save it to user data: a folder has its name."},
        {EIO, WriteFailure::Other, "Check the folder.", "t.gpl could not be written. Check the folder.",
         "Saved Retro for this session. Could not save it to user data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // writeFailedWith builds a result from an errno alone, so the result names no file until
        // withFile adds one.
        const WriteResult result = writeFailedWith(c.error);
        EXPECT_EQ(result.failure, c.cause);
        EXPECT_TRUE(result.file.empty());
        EXPECT_EQ(writeFailureText(result, "Check the folder."), c.unnamed);
        // With no file name attached, namedWriteFailureText falls back to the unnamed wording.
        EXPECT_EQ(namedWriteFailureText(result, "Check the folder."), c.unnamed);
        // Only the final component of the attached path appears in the message: with out/t.gpl
        // attached, ENOSPC reads "t.gpl could not be written: the disk is full.", while unstated
        // causes append the caller's advice after a full stop.
        const WriteResult named = withFile(result, "out/t.gpl");
        EXPECT_EQ(named.file, "out/t.gpl");
        EXPECT_EQ(namedWriteFailureText(named, "Check the folder."), c.named);
        // userDataFailureText takes the cause rather than a result and has its own wording for
        // FolderMissing and FolderInTheWay, where the other two texts fall back to the caller's
        // advice.
        EXPECT_EQ(userDataFailureText("Saved Retro", c.cause), c.userData);
    }
    // The writers' own causes are no system's: the caller's message stands.
    for (const WriteFailure cause : {WriteFailure::TooManyColors, WriteFailure::Canceled}) {
        // TooManyColors and Canceled come from the writers' own checks, so writeCauseStated is
        // false and no reason is put into words.
        EXPECT_FALSE(writeCauseStated(cause));
        EXPECT_EQ(writeFailureText(WriteResult{cause}, "Check the folder."), "Check the folder.");
    }
    // A writer that could not make the image says why, naming the file it
    // would have written: a folder that is fine is never blamed.
    struct Refusal {
        WriteFailure cause;
        const char* unnamed;
        const char* named;
    };
    const Refusal refusals[] = {
        {WriteFailure::TooLarge, "The export is too large. Lower Export Scale.",
         "t.png: The export is too large. Lower Export Scale."},
        {WriteFailure::OutOfMemory, "Not enough memory to export that image. Close other programs and try again.",
         "t.png: Not enough memory to export that image. Close other programs and try again."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.unnamed);
        // TooLarge and OutOfMemory are stated causes; with a file attached, the name is prefixed
        // with a colon rather than built into a could-not-be-written sentence.
        EXPECT_TRUE(writeCauseStated(r.cause));
        EXPECT_EQ(writeFailureText(WriteResult{r.cause}, "Check the folder."), r.unnamed);
        EXPECT_EQ(namedWriteFailureText(WriteResult{r.cause}, "Check the folder."), r.unnamed);
        EXPECT_EQ(namedWriteFailureText(withFile(WriteResult{r.cause}, "out/t.png"), "Check the folder."), r.named);
    }
    // A result that worked names nothing, and a side file keeps its name.
    EXPECT_TRUE(withFile(WriteResult{}, "out/t.gpl").file.empty());
    // A result that already names a side file keeps that name, so the failure is not reported
    // under the main file's name.
    EXPECT_EQ(withFile(WriteResult{WriteFailure::DiskFull, "t.meta"}, "t.png").file, "t.meta");
}

// The writers carry the cause of the call that failed, whichever step it was.
TEST(SafeFile, TheWritersReportTheCauseOfTheirFailedStep) {
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        TempFolder folder;
        // Each row pairs a faulted step with an errno, showing that the cause comes from the error
        // of the failing call whatever step it was.
        for (const auto& [step, error, cause] : {std::tuple{Step::CreateTemp, EROFS, WriteFailure::ReadOnly},
                                                 std::tuple{Step::Replace, EACCES, WriteFailure::Denied},
                                                 std::tuple{Step::Sync, EDQUOT, WriteFailure::DiskFull}}) {
            // Set alongside the hook, this picks the errno the faulted step fails with, instead of
            // the defaults noted in the earlier test.
            ProcessState::Scoped<int> errorScope(&SafeFileFaults::setError, error);
            FaultScope fault(failAt(step));
            EXPECT_EQ(write(folder / "t.bin", "x").failure, cause);
        }
        // A folder that holds the target's name, without any fault.
        fs::create_directory(folder / "t.gpl");
        // A real folder at the target name makes the final rename fail with no fault injected, and
        // the folder stays as the only entry, with no temporary file beside it.
        EXPECT_EQ(write(folder / "t.gpl", "x").failure, WriteFailure::FolderInTheWay);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"t.gpl"});
    }
}

// A sheet and the JSON that describes it change as one: whichever step of
// either file fails, both targets hold what they held before (an earlier
// pair, or nothing), and no temporary file or second name stays behind.
TEST(SafeFile, ASetOfFilesChangesAsOne) {
    const Step steps[] = {Step::CreateTemp, Step::Write, Step::Sync, Step::Close, Step::Replace};
    const char* const names[] = {"s.png", "s.json"};
    // Both starting states are covered: an earlier pair that must survive, or an empty folder that
    // must stay empty.
    for (const bool earlier : {true, false}) {
        for (const char* failing : names) {
            for (const Step step : steps) {
                SCOPED_TRACE(std::string(failing) + " step " + std::to_string(int(step)) +
                             (earlier ? " over an earlier pair" : " in an empty folder"));
                TempFolder folder;
                if (earlier) {
                    writeBytes(folder / "s.png", "old sheet");
                    writeBytes(folder / "s.json", "old json");
                }
                const std::vector<std::string> before = folder.entries();
                const std::string sheet = "new sheet, longer";
                const std::string json = "new json";
                const std::vector<FileBytes> files = {{(folder / "s.png").string(), sheet.data(), sheet.size()},
                                                      {(folder / "s.json").string(), json.data(), json.size()}};
                WriteResult written;
                {
                    // The hook fails only the chosen step, and only for paths whose file name
                    // begins with the failing target's name, which also matches temporary names
                    // built from it.
                    FaultScope fault([&](Step tried, const fs::path& file) {
                        return tried == step && file.filename().string().starts_with(failing);
                    });
                    written = writeFileSetAtomic(files);
                }
                EXPECT_FALSE(written);
                // The result names the target whose step failed, not the set as a whole.
                EXPECT_EQ(written.file, (folder / failing).string());
                // Comparing the whole listing shows that no temporary file, backup or half-placed
                // file stays behind.
                EXPECT_EQ(folder.entries(), before);
                if (earlier) {
                    EXPECT_EQ(readBytes(folder / "s.png"), "old sheet");
                    EXPECT_EQ(readBytes(folder / "s.json"), "old json");
                }
                // Writing the same set again without a fault succeeds, so the failed attempt left
                // nothing that blocks it.
                ASSERT_TRUE(writeFileSetAtomic(files));
                EXPECT_EQ(readBytes(folder / "s.png"), sheet);
                EXPECT_EQ(readBytes(folder / "s.json"), json);
                EXPECT_EQ(folder.entries(), (std::vector<std::string>{"s.json", "s.png"}));
            }
        }
    }
    // A real refusal of the last rename, a folder in its place, puts the
    // sheet that was already renamed back.
    TempFolder folder;
    writeBytes(folder / "s.png", "old sheet");
    fs::create_directory(folder / "s.json");
    const WriteResult refused = writeFileSetAtomic(
        {{(folder / "s.png").string(), "new", 3}, {(folder / "s.json").string(), "{}", 2}});
    // The cause comes from the real rename error, and the result names the file that could not be
    // placed.
    EXPECT_EQ(refused.failure, WriteFailure::FolderInTheWay);
    EXPECT_EQ(refused.file, (folder / "s.json").string());
    EXPECT_EQ(readBytes(folder / "s.png"), "old sheet");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"s.json", "s.png"}));
}

TEST(SafeFile, ANewFileNeverReplacesOne) {
    TempFolder folder;
    const fs::path target = folder / "shot.png";
    // writeNewFileAtomic writes only under a name that is free.
    ASSERT_TRUE(writeNewFileAtomic(target, {1, 2, 3}));
    EXPECT_EQ(readBytes(target), std::string("\1\2\3", 3));
    const WriteResult taken = writeNewFileAtomic(target, {4});
    // An existing name makes it fail with Other, and the existing content is kept.
    EXPECT_EQ(taken.failure, WriteFailure::Other);
    EXPECT_EQ(readBytes(target), std::string("\1\2\3", 3));
    {
        FaultScope fault(failAt(Step::Write));
        // A full disk under a fresh name leaves no partial file, as the listing below confirms.
        EXPECT_EQ(writeNewFileAtomic(folder / "full.png", {5}).failure, WriteFailure::DiskFull);
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"shot.png"});
}

// A copy that fails at any step, a full disk half-way included, leaves
// nothing under the new name nor beside it; one that works keeps the
// source's permission bits.
TEST(SafeFile, ACopyIsWholeOrNothing) {
    const struct {
        const char* what;
        Step step;
        WriteFailure failure;
    } cases[] = {
        {"no temporary file", Step::CreateTemp, WriteFailure::Other},
        {"the disk full half-way", Step::Write, WriteFailure::DiskFull},
        {"not flushed", Step::Sync, WriteFailure::Other},
        {"not renamed into place", Step::Replace, WriteFailure::Other},
    };
    const std::string bytes(200000, 'x');  // several reads and writes
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        writeBytes(folder / "from", bytes);
        {
            FaultScope fault(failAt(c.step));
            // Each failed step of the copy leaves only the source behind, with no partial
            // destination and no temporary file.
            EXPECT_EQ(copyFileNoReplace(folder / "from", folder / "to").failure, c.failure);
        }
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"from"});
    }
    TempFolder folder;
    writeBytes(folder / "from", bytes);
    // The source gets narrow permissions, so a copy made with default permissions would show up as
    // a mismatch.
    fs::permissions(folder / "from", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(copyFileNoReplace(folder / "from", folder / "to"));
    EXPECT_EQ(readBytes(folder / "to"), bytes);
    // Masking with perms::all compares only the read, write and execute bits, not the set-id or
    // sticky bits.
    EXPECT_EQ(fs::status(folder / "to").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"from", "to"}));
}

TEST(SafeFile, ReadOnlyFolderRefusesTheWrite) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the fault hook covers this";
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path target = folder / "keep.bin";
        writeBytes(target, "old");
        // With read and execute but no write on the folder, no temporary file can be created in
        // it.
        fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(write(target, "new"));
        // Write access is given back before the checks, so the folder can be cleaned up when the
        // test ends.
        fs::permissions(folder.path(), fs::perms::owner_all);
        EXPECT_EQ(readBytes(target), "old");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"keep.bin"});
    }
}

TEST(SafeFile, TemporaryNamesAreNeverOpenedWhenTaken) {
    // Whatever already sits under a temporary name (a user's file, a symlink
    // to a victim) is left alone; the writer takes the next name.
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path target = folder / "out.png";
        const fs::path victim = folder / "victim";
        writeBytes(victim, "victim");
        // Fixtures already sit at names shaped like temporary names: a regular file and a symlink.
        writeBytes(folder / "out.png.tmp", "user file");
        fs::create_symlink(victim, folder / "out.png.tmp-link");
        int planted = 0;
        // The hook never fails a step. On the first two temporary creations it plants a symlink
        // and then a regular file under the very name about to be created, so the write only
        // succeeds if the writer refuses to open an existing name and tries another.
        FaultScope fault([&](Step s, const fs::path& p) {
            if (s == Step::CreateTemp && planted < 2) {
                ++planted == 1 ? fs::create_symlink(victim, p) : writeBytes(p, "someone else's");
            }
            return false;
        });
        ASSERT_TRUE(write(target, "payload"));
        EXPECT_EQ(planted, 2);
        EXPECT_EQ(readBytes(target), "payload");
        EXPECT_EQ(readBytes(victim), "victim");
        EXPECT_EQ(readBytes(folder / "out.png.tmp"), "user file");
        EXPECT_EQ(folder.entries().size(), 6u);  // target, victim, the two fixtures, the two planted names
    }
}

TEST(SafeFile, TextWriterMovesTheTargetAsideOnlyForTheSwap) {
    struct Case {
        const char* name;
        int failReplaces;  // how many renames of the temporary file fail
        bool failRestore;
        bool ok;
        const char* target;
        std::vector<std::string> entries;
    };
    // In the first row the direct rename fails once and the swap through a backup name works. In
    // the second it fails twice and the old file is put back. In the third, putting it back fails
    // too, leaving the old content under a new backup name and no target.
    const Case cases[] = {
        {"direct replace refused", 1, false, true, "new", {"f.json", "f.json.bak"}},
        {"swap refused too", 2, false, false, "old", {"f.json", "f.json.bak"}},
        {"restore refused", 2, true, false, nullptr, {"f.json.bak", "f.json.bak-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path target = folder / "f.json";
        writeBytes(target, "old");
        // A user's file already holds the first backup name and must survive, so the writer moves
        // the target aside under f.json.bak-2 instead.
        writeBytes(folder / "f.json.bak", "the user's own backup");
        int replaces = 0;
        bool ok = false;
        {
            FaultScope fault([&](Step s, const fs::path&) {
                // The hook counts renames of the temporary file and fails the first failReplaces
                // of them.
                if (s == Step::Replace) return ++replaces <= c.failReplaces;
                // Restore is the rename that puts the moved-aside target back.
                return s == Step::Restore && c.failRestore;
            });
            ok = bool(writeTextFileAtomic(target, "new"));
        }
        EXPECT_EQ(ok, c.ok);
        if (c.target) {
            EXPECT_EQ(readBytes(target), c.target);
        }
        EXPECT_EQ(folder.entries(), c.entries);
        EXPECT_EQ(readBytes(folder / "f.json.bak"), "the user's own backup");
        if (!c.target) {
            EXPECT_EQ(readBytes(folder / "f.json.bak-2"), "old");  // the old content survives
        }
    }
    // The binary writer has no backup step.
    TempFolder folder;
    writeBytes(folder / "b.bin", "old");
    FaultScope fault(failAt(Step::Replace));
    // A failed rename here keeps the old file, with no backup name ever appearing.
    EXPECT_FALSE(writeFileAtomic((folder / "b.bin").string(), "new", 3));
    EXPECT_EQ(readBytes(folder / "b.bin"), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"b.bin"});
}

TEST(SafeFile, ReadingRefusesWhatItCannotTrust) {
    TempFolder folder;
    std::string out = "stale";
    // A failed read clears the output string rather than leaving stale bytes in it.
    EXPECT_FALSE(readFileToString(folder / "missing", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(readFileToString(folder.path(), out));  // a folder
    writeBytes(folder / "empty", "");
    out = "stale";
    EXPECT_TRUE(readFileToString(folder / "empty", out));
    EXPECT_TRUE(out.empty());

    // The cap is inclusive: a file of exactly maxReadFileSize bytes is read whole, while one byte
    // more is refused and leaves the output empty.
    for (const uint64_t size : {maxReadFileSize, maxReadFileSize + 1}) {
        const fs::path big = folder / ("big-" + std::to_string(size));
        writeBytes(big, "");
        // The empty file is extended to the tested size without writing its bytes one by one.
        fs::resize_file(big, size);
        out = "stale";
        const bool ok = readTextFile(big.string(), out);
        EXPECT_EQ(ok, size == maxReadFileSize);
        EXPECT_EQ(out.size(), ok ? size : 0u);
    }
    // This is a named pipe with no writer, which a plain open for reading would wait on.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(readTextFile((folder / "fifo").string(), out));  // returns instead of blocking
}

// Builds the regex for an expected backup name: every regex metacharacter in the base path is
// escaped, then .corrupt- and an eight-digit and six-digit stamp are appended. For example,
// /tmp/x/presets.json becomes /tmp/x/presets\.json\.corrupt-\d{8}-\d{6}.
std::string stampPattern(const fs::path& base) {
    return std::regex_replace(base.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
           R"(\.corrupt-\d{8}-\d{6})";
}

TEST(SafeFile, CorruptBackupNamesCountUpAndNeverReplace) {
    TempFolder folder;
    const fs::path file = folder / "presets.json";
    const fs::path first = corruptBackupPath(file);
    EXPECT_TRUE(std::regex_match(first.string(), std::regex(stampPattern(file))));
    // Retried across a clock second boundary.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const fs::path plain = corruptBackupPath(file);
        writeBytes(plain, "");
        fs::path second = corruptBackupPath(file);
        // If the second call fell into a new second, its name does not extend the first, so the
        // attempt is retried.
        if (second.string().rfind(plain.string(), 0) != 0) continue;
        // Within the same second, the taken name gets -2 appended instead of being reused.
        EXPECT_EQ(second.string(), plain.string() + "-2");
        break;
    }

    writeBytes(folder / "a", "a");
    writeBytes(folder / "b", "b");
    // renameNoReplace fails rather than overwrite an existing destination, and copyFileNoReplace
    // below does the same.
    EXPECT_FALSE(renameNoReplace(folder / "a", folder / "b"));
    EXPECT_EQ(readBytes(folder / "b"), "b");
    EXPECT_FALSE(copyFileNoReplace(folder / "a", folder / "b"));
    EXPECT_EQ(readBytes(folder / "b"), "b");
    // With a free destination the rename works and the source name is gone.
    EXPECT_TRUE(renameNoReplace(folder / "a", folder / "c"));
    EXPECT_FALSE(fs::exists(folder / "a"));
}

TEST(SafeFile, UnreadableFilesAreMovedAside) {
    TempFolder folder;
    const fs::path file = folder / "presets.json";
    writeBytes(file, "{broken");
    bool lost = true;
    // The file is renamed to a free backup name that the message reports, and lost stays false
    // because the content was kept.
    const std::string message = reportUnreadableFile(file, lost);
    EXPECT_FALSE(lost);
    EXPECT_FALSE(fs::exists(file));
    const std::vector<std::string> entries = folder.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(readBytes(folder / entries[0]), "{broken");
    EXPECT_EQ(message, "presets.json could not be read. It was renamed to " + entries[0] + ".");

    lost = false;
    // A file that cannot be moved, here one that does not exist, sets lost, and the message says
    // changes to it will not be saved.
    EXPECT_EQ(reportUnreadableFile(folder / "gone.json", lost),
              "gone.json could not be read or moved. Changes to it will not be saved.");
    EXPECT_TRUE(lost);
}

TEST(SafeFile, MovingAsideNeverReplacesAnEarlierBackup) {
    // Every backup name of the (frozen) time stamp is taken: the file stays
    // where it is and saves must be refused.
    const ProcessState::Scoped frozen(&ProcessState::TestHooks::timeStamp, std::string("20261214-231500"));
    TempFolder folder;
    const fs::path file = folder / "user_palettes.json";
    writeBytes(file, "unreadable");
    const fs::path first = corruptBackupPath(file);
    ASSERT_EQ(first.filename().string(), "user_palettes.json.corrupt-20261214-231500");
    writeBytes(first, "backup 1");
    // Fills suffixes -2 through -999 as well, so together with the plain name all 999 candidates
    // are taken; with the original file this gives the 1000 entries counted below.
    for (int k = 2; k <= 999; ++k) writeBytes(first.string() + "-" + std::to_string(k), "backup " + std::to_string(k));
    bool lost = false;
    const std::string message = reportUnreadableFile(file, lost);
    // With no free name left, the file stays in place, no backup is overwritten, and lost is set.
    EXPECT_EQ(message, "user_palettes.json could not be read or moved. Changes to it will not be saved.");
    EXPECT_TRUE(lost);
    EXPECT_EQ(readBytes(file), "unreadable");
    EXPECT_EQ(readBytes(first.string() + "-999"), "backup 999");
    EXPECT_EQ(folder.entries().size(), 1000u);
}

TEST(SafeFile, FilesWithBadEntriesAreCopiedAside) {
    TempFolder folder;
    const fs::path file = folder / "batch_rules.json";
    writeBytes(file, "[1, 2]");
    bool lost = true;
    // The file stays in place and a copy is made under a backup name; that name extends the
    // original's, so it sorts second as entries[1].
    const std::string message = reportSkippedEntries(file, 2, lost);
    EXPECT_FALSE(lost);
    EXPECT_EQ(readBytes(file), "[1, 2]");
    const std::vector<std::string> entries = folder.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(readBytes(folder / entries[1]), "[1, 2]");
    EXPECT_EQ(message, "Bad entries skipped in batch_rules.json: 2. Saved a copy as " + entries[1] + ".");

    // A copy that fails half-way leaves no partial backup.
    lost = false;
    {
        // The copy fails at its write step and is removed, so only the original and the earlier
        // copy remain.
        FaultScope fault(failAt(Step::Write));
        EXPECT_EQ(reportSkippedEntries(file, 1, lost),
                  "Bad entries skipped in batch_rules.json: 1. Changes to it will not be saved.");
    }
    EXPECT_TRUE(lost);
    EXPECT_EQ(folder.entries().size(), 2u);
}

TEST(FileLock, OneHolderAtATimeEvenInOneProcess) {
    TempFolder folder;
    const fs::path path = folder / "presets.json.lock";
    AppPaths::FileLock first;
    AppPaths::FileLock second;
    ASSERT_TRUE(first.acquire(path));
    // The second object is refused even though the holder lives in this same process.
    EXPECT_FALSE(second.acquire(path));

    // The child reports through its exit status: 1 if it wrongly took the lock, 0 if it was
    // refused. _exit skips the atexit handlers inherited from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        AppPaths::FileLock other;
        ::_exit(other.acquire(path) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took a held lock";

    // Moving transfers the hold: the moved-from object reports not held, and the lock stays taken.
    AppPaths::FileLock moved = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(second.acquire(path));
    moved.release();
    // Once moved releases it, the other object can take the lock.
    EXPECT_TRUE(second.acquire(path));
    second.release();
    // Releasing the lock leaves the lock file on disk.
    EXPECT_TRUE(fs::exists(path));
    // acquire does not create missing folders and fails instead.
    EXPECT_FALSE(AppPaths::FileLock().acquire(folder / "no" / "such" / "folder.lock"));
}

}  // namespace
