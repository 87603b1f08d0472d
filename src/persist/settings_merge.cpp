/*
 * Merges this copy's settings edits into the settings file as it is on disk. writeMerged takes the
 * lock and reads the file through readDisk. For a readable object, it diffs the last and new texts
 * with changedMembers and replays the result onto the disk document with applyChanges. moveAside
 * records a file it could not move in one shared static path, which blocks writes to that file for
 * the rest of the run. withoutEach and countOf treat lists as multisets, so repeated equal
 * elements are matched one for one.
 */
#include "persist/settings_merge.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "io/file_lock.h"
#include "io/json_list_store.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "platform/trace_log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace SettingsMerge {

namespace {

// A settings file that could be neither read nor moved aside in this run:
// it is never replaced, and asking again every second would fill the log.
std::string& unmovablePath() {
    // Empty until moveAside reports lost changes; a function-local static, so every call shares
    // one value.
    static std::string path;
    return path;
}

enum class DiskFile { Missing, Unreadable, Read };

// Only a not_found status counts as missing; any other status, including one whose query failed,
// goes on to the read, where a read or parse failure gives Unreadable.
DiskFile readDisk(const std::string& path, std::string& text, json& document) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(pathFromUtf8(path), error);
    if (status.type() == fs::file_type::not_found) return DiskFile::Missing;
    if (!readTextFile(path, text) || !JsonParse::parse(text, document)) return DiskFile::Unreadable;
    return DiskFile::Read;
}

std::string moveAside(const std::string& path) {
    bool changesLost = false;
    std::string message = reportUnreadableFile(pathFromUtf8(path), changesLost);
    TraceLog::warning("%s", message.c_str());
    // Recorded only when the report says changes were lost; from then on, writeMerged refuses this
    // path.
    if (changesLost) unmovablePath() = path;
    return message;
}

// The elements of `from` left over once each element of `minus` has taken
// away one equal element, in `from`'s order.
json withoutEach(const json& from, const json& minus) {
    // Multiset difference using from × minus comparisons. Example: [a,b,a,c] without [a,c]: a
    // takes index 0 and c takes index 3, leaving [b,a].
    std::vector<bool> taken(from.size(), false);
    for (const json& element : minus) {
        for (size_t i = 0; i < from.size(); ++i) {
            if (!taken[i] && from[i] == element) {
                taken[i] = true;
                break;
            }
        }
    }
    json rest = json::array();
    for (size_t i = 0; i < from.size(); ++i)
        if (!taken[i]) rest.push_back(from[i]);
    return rest;
}

size_t countOf(const json& list, const json& element) {
    return size_t(std::count(list.begin(), list.end(), element));
}

void collect(const json& before, const json& after, std::vector<std::string>& path, std::vector<Change>& out) {
    if (before == after) return;
    // Files are read no deeper than this; deeper sections change as a whole.
    const bool descend = path.size() < size_t(JsonParse::maxDepth);
    // A list inside an object becomes an edit. For example, ["a","b"] to ["b","c"] gives added
    // ["c"] and dropped ["a"]. Top-level lists have an empty path, so they fall through to a whole
    // Set.
    if (descend && !path.empty() && before.is_array() && after.is_array()) {
        out.push_back({path, ChangeKind::EditList, after, withoutEach(after, before), withoutEach(before, after)});
        return;
    }
    if (!before.is_object() || !after.is_object() || !descend) {
        out.push_back({path, ChangeKind::Set, after, {}, {}});
        return;
    }
    // New members are Set whole and shared members recurse; each name is popped again, so the
    // shared path vector returns to its state before the loop.
    for (auto it = after.begin(); it != after.end(); ++it) {
        path.push_back(it.key());
        const auto old = before.find(it.key());
        if (old == before.end()) out.push_back({path, ChangeKind::Set, it.value(), {}, {}});
        else collect(*old, it.value(), path, out);
        path.pop_back();
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.contains(it.key())) continue;
        path.push_back(it.key());
        out.push_back({path, ChangeKind::Remove, {}, {}, {}});
        path.pop_back();
    }
}

void removeMember(json& document, const std::vector<std::string>& path) {
    json* node = &document;
    // Returns quietly when a section on the way is missing or not an object. Needs a non-empty
    // path; applyChanges handles the empty one itself.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (!node->is_object()) return;
        const auto it = node->find(path[i]);
        if (it == node->end()) return;
        node = &*it;
    }
    if (node->is_object()) node->erase(path.back());
}

json& memberAt(json& document, const std::vector<std::string>& path) {
    json* node = &document;
    for (const std::string& name : path) {
        // Unlike removeMember, this overwrites a non-object section with an empty object and
        // creates missing members through operator[].
        if (!node->is_object()) *node = json::object();
        node = &(*node)[name];
    }
    return *node;
}

void setMember(json& document, const std::vector<std::string>& path, const json& value) {
    memberAt(document, path) = value;
}

// The other copies' list with this copy's change made to it.
void editList(json& list, const Change& change) {
    if (!list.is_array()) {
        list = change.value;
        return;
    }
    list = withoutEach(list, change.dropped);
    if (change.added.empty() && change.dropped.empty()) {
        // Only reordered here: this copy's order, then what others added.
        json ordered = withoutEach(change.value, withoutEach(change.value, list));
        for (json& rest : withoutEach(list, ordered)) ordered.push_back(std::move(rest));
        list = std::move(ordered);
    }
    // Adds an element only while the list holds fewer of it than this copy's list does, so an
    // element that both copies added appears once.
    for (const json& element : change.added) {
        // Another copy may have added the same element meanwhile.
        if (countOf(list, element) < countOf(change.value, element)) list.push_back(element);
    }
}

}  // namespace

std::vector<Change> changedMembers(const json& before, const json& after) {
    std::vector<Change> changes;
    std::vector<std::string> path;
    collect(before, after, path, changes);
    return changes;
}

void applyChanges(json& document, const std::vector<Change>& changes) {
    for (const Change& change : changes) {
        if (change.path.empty()) {
            // A change at the empty path replaces the whole document; Remove leaves JSON null.
            document = change.kind == ChangeKind::Remove ? json() : change.value;
            continue;
        }
        switch (change.kind) {
            case ChangeKind::Set: setMember(document, change.path, change.value); break;
            case ChangeKind::Remove: removeMember(document, change.path); break;
            case ChangeKind::EditList: editList(memberAt(document, change.path), change); break;
        }
    }
}

WriteResult writeMerged(const std::string& path, const std::string& lastText, const std::string& newText) {
    if (!unmovablePath().empty() && unmovablePath() == path) return writeNotTried;
    const fs::path target = pathFromUtf8(path);
    if (target.empty()) return writeNotTried;
    std::error_code error;
    // Errors from making the folder are ignored here and do not stop the attempt.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    AppPaths::FileLock lock;
    const AppPaths::LockAttempt attempt = lockForSave(lock, target);
    // A busy lock passes; a lock that cannot be made stays so, and the caller,
    // which retries every second, names its cause once.
    if (attempt.outcome == AppPaths::LockOutcome::Busy) {
        logLockFailure(attempt, target);
        return writeNotTried;
    }
    if (attempt.outcome == AppPaths::LockOutcome::Failed) return lockWriteFailure(attempt, target);
    std::string diskText;
    json document;
    switch (readDisk(path, diskText, document)) {
        case DiskFile::Missing: return saveTextFile(path, newText);
        case DiskFile::Unreadable:
            moveAside(path);
            // Writes only when moveAside did not mark this path as unmovable.
            return unmovablePath() != path ? saveTextFile(path, newText) : writeNotTried;
        case DiskFile::Read: break;
    }
    if (!document.is_object()) return saveTextFile(path, newText);
    // Our own texts; a last text that does not parse changes the whole file.
    json before, after;
    // A failed parse leaves before null, so changedMembers sets the whole new object at the empty
    // path, replacing the disk document.
    JsonParse::parse(lastText, before);
    if (!JsonParse::parse(newText, after)) return writeNotTried;
    applyChanges(document, changedMembers(before, after));
    const std::string merged = JsonText::write(document);
    // When the merge changes nothing on disk, returns a default result without saving.
    return merged == diskText ? WriteResult{} : saveTextFile(path, merged);
}

std::string setAsideUnreadable(const std::string& path) {
    std::string text;
    json document;
    // A missing or readable file is left alone and gives an empty message.
    if (readDisk(path, text, document) != DiskFile::Unreadable) return {};
    return moveAside(path);
}

}  // namespace SettingsMerge
