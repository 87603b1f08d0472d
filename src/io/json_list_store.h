// One shared JSON list file (presets, batch rules, user palettes) that several
// running copies of the program read and write. A save takes the list's lock
// file, re-reads the file, merges this copy's changes with what the others
// saved since, element by element keyed by "id", and writes the result. When
// the merge brought in other copies' changes, the merged list waits in
// `pending` until the owner adopts it. Nothing watches the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/file_lock.h"
#include "io/safe_file.h"

namespace JsonListStoreTuning {
// Tries at the lock file before giving up, and the wait between two tries.
constexpr int lockTries = 201;
constexpr int lockRetryMs = 10;
// Entries a list may hold, far above any real library. The file size cap
// does not bound memory: 16 MiB hold 200,000 small entries, and each costs
// kilobytes once read. A longer file is read up to here and never saved
// over; a save whose list would grow past it writes nothing.
constexpr size_t maxEntries = 10000;
}  // namespace JsonListStoreTuning

// How far one list may grow: the entries it may hold and the bytes its file
// may take as the program writes it. One rule for reading and for writing, so
// that whatever the program saved it reads back at the next start. Each
// owner sets its list's limits from its entry cap and its largest entry.
struct ListLimits {
    size_t maxEntries = JsonListStoreTuning::maxEntries;
    uint64_t maxFileBytes = maxReadFileSize;
};

// Why the last save of a store wrote nothing: what belongs to lists, and a
// failed write, whose cause the store keeps beside it.
enum class ListSaveFailure {
    None,
    Refused,         // the file could be neither read nor moved aside at load
    LockBusy,        // another copy held the lock file
    TooManyEntries,  // the list would hold more than its maxEntries
    TooLarge,        // its file would be larger than its maxFileBytes
    WriteFailed,     // the lock file or the list could not be written: `writeCause` says why
};

// An element of this copy that a save moved out of the way of another
// copy's: both created the same id, or the same name. The later save's
// element takes the next free "id-k" and "name (k)", as its own save would
// have given it had it known the other one.
struct ListRename {
    std::string id, name;        // as this copy had them
    std::string newId, newName;  // as the file holds them now
};

struct JsonListStore {
    std::string path;                                 // UTF-8; empty while not bound to a file
    nlohmann::json base = nlohmann::json::array();    // the list as last read from or written to the file
    nlohmann::json current = nlohmann::json::array(); // this copy's records, serialised at that same moment
    nlohmann::json pending;                           // merged list the owner has not adopted; null when none
    ListLimits limits;                                // the owner's; kept when a load resets the store
    ListSaveFailure lastFailure = ListSaveFailure::None;
    WriteFailure writeCause = WriteFailure::None;     // with WriteFailed: the cause, from the lock file or the write
    WriteResult failedWrite;                          // with WriteFailed: that write whole, for the log
    // TooManyEntries or TooLarge when the file was past the limits at load:
    // saves to it are refused for that reason, not for damage.
    ListSaveFailure pastLimitsAtLoad = ListSaveFailure::None;
    std::vector<ListRename> renamedBySave;  // by the last save that worked
};

// The bytes of the file that holds `list` (under `key`) as the program
// writes it, and the bytes one more entry adds to it, its separator
// included: their sum is the size of the file with the entry. (An empty
// list counts its frame as it will be once it holds entries.)
uint64_t listFileBytes(const nlohmann::json& list, const std::string& key);
uint64_t listEntryBytes(const nlohmann::json& entry, const std::string& key);

// The byte limit in whole mebibytes (MiB), for messages.
int limitMebibytes(const ListLimits& limits);

// An unbound store that keeps `limits`, for owners that declare their store
// as a member.
JsonListStore listStoreWithLimits(const ListLimits& limits);

// True when the last save of `store` was refused for the list's limits.
bool listIsFull(const JsonListStore& store);

// True when sessionOnlyMessage can say why the last save of `store` failed:
// the list is full, its file was past the limits at load, or its lock file
// or the list could not be written for a cause the message states (a full
// disk, a read-only, missing or forbidden folder...).
bool saveFailureExplained(const JsonListStore& store);

// The status text for a change kept only in memory because the save of
// `store` failed: `done` ("Saved Retro") with the reason when
// saveFailureExplained, else with "Could not save it to user data."
std::string sessionOnlyMessage(const std::string& done, const JsonListStore& store);

// True when the file, as this copy last read or wrote it, holds an element
// with this id: after a save, whether a deletion took place (another copy's
// change to the element keeps it).
bool listFileHolds(const JsonListStore& store, const std::string& id);

// The status text of a save that worked when the merge renamed this copy's
// element: `done` ("Saved Both") and "Another copy of Quorvel saved Both
// too: this one is now Both (2)." Empty when it renamed nothing.
std::string renameNote(const std::string& done, const JsonListStore& store);

// The status text for a change refused because `store`'s list is full:
// `refused` ("Could not add Retro.") with the limit that it would pass.
std::string listFullRefusal(const std::string& refused, const JsonListStore& store);

// Takes the lock file of the list or settings file `target` (its path +
// ".lock"), trying while another copy holds it. Logs nothing: a caller that
// retries logs once (logLockFailure).
AppPaths::LockAttempt lockForSave(AppPaths::FileLock& lock, const std::filesystem::path& target);

// The warning for a lock lockForSave could not have: it names the lock file
// and why, and says that nothing was saved.
void logLockFailure(const AppPaths::LockAttempt& attempt, const std::filesystem::path& target);

// A lock file lockForSave could not make, as the failed write of `target`:
// its cause, the lock file and the system's error, for logWriteFailure.
WriteResult lockWriteFailure(const AppPaths::LockAttempt& attempt, const std::filesystem::path& target);

// Saves `newList` (the owner's records serialised now) to `store.path` under
// the lock file `store.path` + ".lock", merged with the file's current list.
// `key` names the member holding the list in an object document; empty for a
// top-level array. When the file proves unreadable it is moved aside; when it
// cannot be moved, `loadErrorPath` becomes the path and false is returned.
// True when the file now holds the merged list. A file or a merged list past
// the store's limits is refused with a warning; nothing is written. On false
// `store.lastFailure` says why.
bool saveJsonListLocked(JsonListStore& store, const nlohmann::json& newList, const std::string& key,
                        std::string& loadErrorPath);

// The three-way merge of one list: this copy's elements in `newList` order,
// then the elements only the file on `disk` has, in disk order. One of this
// copy's that the disk lacks and this copy did not change was deleted by
// another copy, unless `base` and `disk` both hold elements without ids and
// `base` not its id: the reader made that id (see currentAfterRebuild) and
// no copy has written the made ids yet. Every copy makes the same ids from
// one file, so for a made id the element this copy read is its record in
// `current`: the disk's equal to it is unchanged there. Names (the elements'
// "name" strings) stay unique: an element this copy created or changed gives
// way to another copy's of the same id or name, as ListRename says;
// `renamed` (may be null) lists those.
nlohmann::json mergeIdArrays(const nlohmann::json& base, const nlohmann::json& current, const nlohmann::json& newList,
                             const nlohmann::json& disk, std::vector<ListRename>* renamed = nullptr);

// Adds to `target` what `source` has and `target` lacks, recursively; the
// target's values always win. Arrays merge elements matched by their "key"
// member. Stops descending below JsonParse::maxDepth.
void mergeJson(nlohmann::json& target, const nlohmann::json& source);

// The element's "id" when it is an object whose "id" is a non-empty string;
// empty otherwise.
std::string jsonListElementId(const nlohmann::json& element);

// The store's `current` after the owner rebuilt its records from `asRead` (a
// file's list at load, or an adopted merged list). `records` is the rebuilt
// list serialised; `idOfElement[j]` the id of the record made from element
// j ("" when it was skipped). A record made from an element without an id
// counts as read, under the id the reader made (unless another element has
// that id), so that it is no change of this copy; the save that writes
// those ids keeps such records. Records whose id the reader changed are
// left out, so that the next save takes them as new here rather than as
// deleted by another copy; the elements they came from, and skipped ones,
// stand in under their own ids, so that the save drops them from the file
// instead of bringing them back.
// `records` is taken apart: its elements move into the result, so a long
// list is not held twice.
nlohmann::json currentAfterRebuild(const nlohmann::json& asRead, nlohmann::json records,
                                   const std::vector<std::string>& idOfElement);

// How reading a list file went.
enum class ListFileRead {
    Missing,      // nothing at the path (or its status cannot be read)
    Unreadable,   // could not be read as text
    SyntaxError,  // not JSON, or nested too deeply; `error` says why
    TooLarge,     // larger than `maxBytes`; nothing was read
    Read,         // `document` holds the parsed file
};
ListFileRead readListFile(const std::string& path, nlohmann::json& document, std::string& error,
                          uint64_t maxBytes = maxReadFileSize);

// The load-time reports of a list file, logged as warnings and returned for
// the user: the file moved aside (or, when it cannot be, `loadErrorPath` :=
// path so that saves to it are refused), or copied aside after `badEntries`
// entries were skipped. `loadErrorPath` is cleared when the backup worked.
std::string noteUnreadableListFile(const std::string& path, std::string& loadErrorPath);
std::string noteSkippedListEntries(const std::string& path, int badEntries, std::string& loadErrorPath);

// The owner's part in loading a list and in adopting a merged one: replace
// its records with those read from `list` (`path` names the file in log
// lines) and say what became of them.
struct JsonListRebuilt {
    nlohmann::json records;                // the owner's records serialised after the rebuild
    std::vector<std::string> idOfElement;  // as currentAfterRebuild takes it
    int skipped = 0;                       // elements that made no record
};
using JsonListRebuild = std::function<JsonListRebuilt(const nlohmann::json& list, const std::string& path)>;

// What loading does with a list file it cannot read in full.
enum class ListRepair {
    SetAside,   // move it (or copy it, after skipped entries) aside, as above
    LeaveAlone, // touch nothing and refuse saves to it: for runs that write none of the user's files
};

// Loads the list file at `path` through `rebuild` and binds `store` to it. A
// missing file binds the store and leaves the records alone. A file that
// cannot be read, is not JSON or holds no list (under `key` in an object
// document; empty `key`: the document is the list) is set aside and the
// records stay as they are. `logFailure(why)` logs a syntax error or a failed
// rebuild. Returns the message for the user; empty when all went well.
// With ListRepair::LeaveAlone the file stays as it is, `loadErrorPath`
// becomes `path` when the file could not be read in full, and the message
// says so: "NAME could not be read." or, after skipped entries, "NAME could
// not be read in full. Entries skipped: N." A list past the store's limits
// is handled that way whatever `repair` says: its entries up to the limits
// are read, the rest count as skipped, the store stays unbound (with
// `pastLimitsAtLoad` set, and `current` holding what was read, so that the
// owner can tell its own changes from the file) and the message, logged as
// a warning, names the limit that cut the list: its entries or its bytes.
std::string loadJsonList(JsonListStore& store, const std::string& path, const std::string& key,
                         std::string& loadErrorPath, const JsonListRebuild& rebuild,
                         const std::function<void(const std::string& why)>& logFailure,
                         ListRepair repair = ListRepair::SetAside);

// Once per frame: takes over the merged list that a save left pending. False
// when none was waiting.
bool adoptPendingJsonList(JsonListStore& store, const JsonListRebuild& rebuild);

// Writes `list`: locked and merged when `path` is the store's file, plain (as
// for `key` above) to any other path; either way within the store's limits.
// Refused without a word for `loadErrorPath`; any other failure logs "Failed
// to save <what>: <path>". On false `store.lastFailure` says why.
bool saveJsonList(JsonListStore& store, const std::string& path, const nlohmann::json& list, const std::string& key,
                  std::string& loadErrorPath, const char* what);
