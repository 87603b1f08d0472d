/*
 * Keeps a JSON list file that several running copies of the program share. loadJsonList reads the
 * file whole, or entry by entry up to the byte and entry limits, and records two things: base, the
 * list as read, and current, the records rebuilt from it. A save to the store's path takes a lock
 * file beside the target and rereads the file. When the file parses, mergeIdArrays three-way
 * merges this copy's new list against base, current and the disk list, moving clashing ids and
 * names aside. After a write, base holds what was written and current the new list; a merged
 * result that differs waits in pending until adoptPendingJsonList rebuilds current from it. Every
 * outcome is kept in lastFailure, and the message helpers at the end turn it into user text.
 */
#include "io/json_list_store.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "io/file_lock.h"
#include "io/json_list_stream.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// First element for each id, so that a repeated id finds its first element.
using IdIndex = std::unordered_map<std::string, const json*>;

// Non-arrays and elements without a string id add no entries, and emplace keeps the first pointer
// for a repeated id. The pointers point into `list`, so the index is valid only while that json
// lives unchanged.
IdIndex indexById(const json& list) {
    IdIndex index;
    if (!list.is_array()) return index;
    index.reserve(list.size());
    for (const json& element : list) {
        std::string id = jsonListElementId(element);
        if (!id.empty()) index.emplace(std::move(id), &element);
    }
    return index;
}

const json* find(const IdIndex& index, const std::string& id) {
    const auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

// Fills target with what source has and target lacks. Keys missing in target are copied, and keys
// present in both recurse; where both values are leaves, target's value stays. Arrays merge only
// object elements whose "key" members are equal, each with the first match in source, and
// unmatched source elements are not added. Recursion stops at JsonParse::maxDepth.
void mergeAtDepth(json& target, const json& source, int depth) {
    if (depth >= JsonParse::maxDepth) return;
    if (target.is_object() && source.is_object()) {
        for (auto it = source.begin(); it != source.end(); ++it) {
            const auto mine = target.find(it.key());
            if (mine == target.end()) {
                target[it.key()] = it.value();
            } else {
                mergeAtDepth(*mine, it.value(), depth + 1);
            }
        }
    } else if (target.is_array() && source.is_array()) {
        for (json& element : target) {
            if (!element.is_object()) continue;
            const auto key = element.find("key");
            if (key == element.end()) continue;
            for (const json& candidate : source) {
                if (!candidate.is_object()) continue;
                const auto other = candidate.find("key");
                if (other != candidate.end() && *other == *key) {
                    mergeAtDepth(element, candidate, depth + 1);
                    break;
                }
            }
        }
    }
}

// The element's "name" when it is a string; empty otherwise.
std::string elementName(const json& element) {
    if (!element.is_object()) return {};
    const auto it = element.find("name");
    if (it == element.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// symlink_status is used so that a dangling link still counts as present. Any error counts as
// absent.
bool existsAtAll(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && status.type() != fs::file_type::not_found;
}

// The file's document for a list: the list itself, or an object holding it
// under `key`.
json listDocument(const json& list, const std::string& key) {
    // An empty key means the file's top level is the array itself.
    if (key.empty()) return list;
    json document = json::object();
    document[key] = list;
    return document;
}

}  // namespace

// Empty for a non-object, a missing id or a non-string id, so callers use the empty string to mean
// no id.
std::string jsonListElementId(const json& element) {
    if (!element.is_object()) return {};
    const auto it = element.find("id");
    if (it == element.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

void mergeJson(json& target, const json& source) { mergeAtDepth(target, source, 0); }

// Three-way merge by id. `base` is the list as this copy last read or wrote the file, `current`
// the records this copy built from it, `newList` what this copy wants saved, and `disk` what the
// file holds now. Pass one walks newList in order, and pass two appends disk elements that newList
// lacks. Names are then made distinct, and `renamed`, when not null, receives each own element
// whose id or name changed.
json mergeIdArrays(const json& base, const json& current, const json& newList, const json& disk,
                   std::vector<ListRename>* renamed) {
    const IdIndex baseIds = indexById(base);
    const IdIndex currentIds = indexById(current);
    const IdIndex newIds = indexById(newList);
    const IdIndex diskIds = indexById(disk);
    const auto lacksIds = [](const json& list) {
        return list.is_array() && std::any_of(list.begin(), list.end(), [](const json& element) {
                   return jsonListElementId(element).empty();
               });
    };
    // A file read with elements that had no id: the reader made ids for
    // them. Every copy makes the same ids from the same file, and a save
    // writes them all; while the file still has elements without ids, no
    // copy has saved since, and it cannot hold the made ones yet.
    const bool baseLackedIds = lacksIds(base);
    const bool diskLacksIds = lacksIds(disk);
    // The element as this copy last knew the file to hold it: base's, or
    // for an id the reader made, the record made from the element, as any
    // copy that saved since wrote it unless it changed it.
    const auto lastKnown = [&](const std::string& id) -> const json* {
        if (const json* known = find(baseIds, id)) return known;
        return baseLackedIds ? find(currentIds, id) : nullptr;
    };

    json result = json::array();
    // Ids already placed in the result, so that a numbered id never collides with one of them.
    std::unordered_set<std::string> used;
    // Per result element: its id in this copy's list when this copy created
    // or changed it; empty for the other copies' elements.
    std::vector<std::string> ownIds;
    // Tries id-2, id-3 and so on until the candidate is not placed, not in newList and not on
    // disk. With "a" taken, the result is "a-2", or "a-3" when "a-2" is on disk.
    const auto freeId = [&](const std::string& id) {
        for (unsigned k = 2;; ++k) {
            std::string candidate = id + "-" + std::to_string(k);
            if (!used.count(candidate) && !find(newIds, candidate) && !find(diskIds, candidate)) return candidate;
        }
    };
    // Pushes element and own id together, so ownIds[i] always describes result[i].
    const auto add = [&](json element, std::string ownId) {
        result.push_back(std::move(element));
        ownIds.push_back(std::move(ownId));
    };

    if (newList.is_array()) {
        for (const json& element : newList) {
            const std::string id = jsonListElementId(element);
            // An element without an id cannot be matched. It passes through unchanged and counts
            // as another copy's for naming.
            if (id.empty()) {
                add(element, {});
                continue;
            }
            const json* mine = find(currentIds, id);
            const json* theirs = find(diskIds, id);
            if (!theirs) {
                // Gone from the file: another copy deleted it. Keep it only
                // when this copy changed or created it, or when the file
                // cannot hold its id yet: one made for an element without.
                const bool notWrittenYet = diskLacksIds && baseLackedIds && !find(baseIds, id);
                if (mine && *mine == element && !notWrittenYet) continue;
                // A kept element carries its id in ownIds, so it counts as this copy's and gives
                // way on a shared name.
                add(element, id);
            } else if (!mine && *theirs != element) {
                // Both copies created an element with this id: the other one
                // saved first and keeps it; this one takes a numbered id.
                std::string moved = freeId(id);
                json copy = element;
                copy["id"] = moved;
                used.insert(std::move(moved));
                // The original id goes in ownIds, so the move from id to the numbered id is
                // reported through `renamed`.
                add(std::move(copy), id);
                continue;
            } else if (mine && *mine != element) {
                // Changed here and still on disk: this copy's values win, and mergeJson only adds
                // fields that the disk version has and this one lacks.
                json merged = element;
                mergeJson(merged, *theirs);
                add(std::move(merged), id);
            } else {
                // Unchanged here, or new here but equal to the disk version: the disk version is
                // taken, so it carries any edits from the other copies.
                add(*theirs, {});
            }
            // The numbered-id case skips this, leaving the original id free for the other copy's
            // element that pass two adds.
            used.insert(id);
        }
    }

    if (disk.is_array()) {
        for (const json& element : disk) {
            const std::string id = jsonListElementId(element);
            if (id.empty()) continue;
            const json* ours = find(newIds, id);
            // On disk but not in newList: this copy either deleted it, or another copy added it.
            if (!ours) {
                const json* known = lastKnown(id);
                if (find(currentIds, id) && known && *known == element) continue;  // deleted here, unchanged there
                // Added elsewhere, or changed there after this copy deleted it: the disk version
                // stays in the file.
                used.insert(id);
                add(element, {});
                continue;
            }
            if (find(currentIds, id) || *ours == element) continue;  // pass 1 dealt with it
            // Both copies created this id: this copy's took a numbered one in
            // pass 1, the other's keeps it unless it repeats in the file.
            if (used.count(id)) {
                std::string moved = freeId(id);
                json copy = element;
                copy["id"] = moved;
                used.insert(std::move(moved));
                add(std::move(copy), {});
            } else {
                used.insert(id);
                add(element, {});
            }
        }
    }

    // Names: an element made here gives way to another copy's of that name.
    std::unordered_set<std::string> names, theirNames;
    // Collects every name in the result and, separately, the names of elements that are not this
    // copy's (empty ownIds).
    for (size_t i = 0; i < result.size(); ++i) {
        const std::string name = elementName(result[i]);
        if (name.empty()) continue;
        names.insert(name);
        if (ownIds[i].empty()) theirNames.insert(name);
    }
    for (size_t i = 0; i < result.size(); ++i) {
        if (ownIds[i].empty()) continue;
        json& element = result[i];
        const std::string name = elementName(element);
        std::string newName = name;
        // An own element whose name another copy's element also has takes the first free "Name
        // (2)", "Name (3)" and so on. "Red" here and "Red" from elsewhere give "Red (2)". Two own
        // elements with one name are left as they are.
        if (!name.empty() && theirNames.count(name)) {
            for (unsigned k = 2;; ++k) {
                newName = name + " (" + std::to_string(k) + ")";
                if (!names.count(newName)) break;
            }
            element["name"] = newName;
            names.insert(newName);
        }
        std::string newId = jsonListElementId(element);
        // Reported when the name or the id changed. newId differs from ownIds[i] only for elements
        // moved to a numbered id in pass one.
        if (renamed && (newName != name || newId != ownIds[i]))
            renamed->push_back(ListRename{ownIds[i], name, std::move(newId), std::move(newName)});
    }
    return result;
}

namespace {

// The lock sits beside the target: "lists.json" locks through "lists.json.lock".
fs::path lockPathOf(const fs::path& target) {
    fs::path lockPath = target;
    lockPath += ".lock";
    return lockPath;
}

// Records how a write of the store went: done, or failed with its cause.
void recordWrite(JsonListStore& store, const WriteResult& written) {
    // The failure cause is kept both alone and in the whole result, so that logWriteFailure can
    // report it later.
    store.lastFailure = written ? ListSaveFailure::None : ListSaveFailure::WriteFailed;
    store.writeCause = written.failure;
    store.failedWrite = written;
}

}  // namespace

AppPaths::LockAttempt lockForSave(AppPaths::FileLock& lock, const fs::path& target) {
    using JsonListStoreTuning::lockRetryMs, JsonListStoreTuning::lockTries;
    // While the lock is held elsewhere, acquisition is retried up to lockTries times, lockRetryMs
    // apart.
    return AppPaths::acquireWhileBusy(lock, lockPathOf(target), lockTries, lockRetryMs);
}

void logLockFailure(const AppPaths::LockAttempt& attempt, const fs::path& target) {
    const std::string lockPath = pathToUtf8(lockPathOf(target));
    // A taken lock logs nothing.
    if (attempt.outcome == AppPaths::LockOutcome::Busy) {
        TraceLog::warning("Another copy of Quorvel holds %s", lockPath.c_str());
    } else if (attempt.outcome == AppPaths::LockOutcome::Failed) {
        TraceLog::warning("Could not create %s: %s. Nothing was saved.", lockPath.c_str(),
                          AppPaths::lockFailureText(attempt).c_str());
    }
}

// Turns a failed lock attempt into a WriteResult that names the lock file, so it is recorded and
// reported like a failed write.
WriteResult lockWriteFailure(const AppPaths::LockAttempt& attempt, const fs::path& target) {
    return {attempt.cause, pathToUtf8(lockPathOf(target)), attempt.error};
}

// Steps in order: clear the outcome, lock, reread and check the file, merge, check the limits on
// the result, write, then update the store. Each early return leaves base, current and pending as
// they were, and lastFailure says why. loadErrorPath is set only when the disk file is unreadable
// and changes would be lost.
bool saveJsonListLocked(JsonListStore& store, const json& newList, const std::string& key,
                        std::string& loadErrorPath) {
    // Clears any earlier outcome, so that a refusal setting only lastFailure does not keep an
    // earlier write's cause.
    recordWrite(store, writeNotTried);
    if (store.path.empty()) return false;
    const fs::path target = pathFromUtf8(store.path);
    if (target.empty()) return false;

    AppPaths::FileLock lock;
    const AppPaths::LockAttempt attempt = lockForSave(lock, target);
    logLockFailure(attempt, target);
    if (attempt.outcome == AppPaths::LockOutcome::Busy) {
        store.lastFailure = ListSaveFailure::LockBusy;
        return false;
    }
    if (attempt.outcome == AppPaths::LockOutcome::Failed) {
        recordWrite(store, lockWriteFailure(attempt, target));
        return false;
    }

    const ListLimits& limits = store.limits;
    json written = newList;
    std::vector<ListRename> renamed;
    // When no file exists yet, newList is written as it is, with no merge.
    if (existsAtAll(target)) {
        // Grown past the limit elsewhere: not unreadable, and not to be
        // replaced by a list that knows only part of it.
        if (fileLargerThan(store.path, limits.maxFileBytes)) {
            TraceLog::warning("%s is larger than %d MiB. Nothing was saved.", store.path.c_str(),
                              limitMebibytes(limits));
            store.lastFailure = ListSaveFailure::TooLarge;
            return false;
        }
        std::string text;
        json document;
        const json* diskList = nullptr;
        // diskList stays null when the file cannot be read, does not parse, or has no array at its
        // top or under `key`.
        if (readTextFile(store.path, text, limits.maxFileBytes) && JsonParse::parse(text, document)) {
            if (key.empty()) {
                if (document.is_array()) diskList = &document;
            } else if (document.is_object()) {
                const auto it = document.find(key);
                if (it != document.end() && it->is_array()) diskList = &*it;
            }
        }
        // Frees the text before merging; only the parsed document is needed from here on.
        text = std::string();
        // Checked before merging, because the merge keeps the other copies' entries.
        if (diskList && diskList->size() > limits.maxEntries) {
            TraceLog::warning("%s holds more than %zu entries. Nothing was saved.", store.path.c_str(),
                              limits.maxEntries);
            store.lastFailure = ListSaveFailure::TooManyEntries;
            return false;
        }
        if (diskList) {
            written = mergeIdArrays(store.base, store.current, newList, *diskList, &renamed);
        } else {
            // The file exists but is unreadable. The save stops only when reportUnreadableFile
            // says changes would be lost; otherwise newList replaces the file.
            bool changesLost = false;
            const std::string message = reportUnreadableFile(target, changesLost);
            TraceLog::warning("%s", message.c_str());
            if (changesLost) {
                loadErrorPath = store.path;
                store.lastFailure = ListSaveFailure::Refused;
                return false;
            }
        }
    }

    // Checked again after the merge, which can add entries from disk.
    if (written.size() > limits.maxEntries) {
        TraceLog::warning("%s would hold more than %zu entries. Nothing was saved.", store.path.c_str(),
                          limits.maxEntries);
        store.lastFailure = ListSaveFailure::TooManyEntries;
        return false;
    }
    const std::string text = JsonText::write(listDocument(written, key));
    if (text.size() > limits.maxFileBytes) {
        TraceLog::warning("%s would be larger than %d MiB. Nothing was saved.", store.path.c_str(),
                          limitMebibytes(limits));
        store.lastFailure = ListSaveFailure::TooLarge;
        return false;
    }
    // The size check above runs on this exact text, so what passes is what gets written.
    if (const WriteResult saved = saveTextFile(store.path, text); !saved) {
        recordWrite(store, saved);
        return false;
    }

    recordWrite(store, {});
    store.renamedBySave = std::move(renamed);
    // base becomes what the file now holds and current this copy's own list, the two references
    // the next merge compares against.
    store.base = written;
    store.current = newList;
    // The merge added or changed something, so pending keeps the file's list until
    // adoptPendingJsonList rebuilds current from it.
    if (written != newList) {
        store.pending = std::move(written);
    } else {
        store.pending = nullptr;
    }
    return true;
}

// Builds current in the order of asRead, taking for each element either its rebuilt record, moved
// out of records, or the element as read. idOfElement[j] is the id the rebuild gave element j, and
// a record is used only for the first element with that id. For [{id:a}, {} made a, {id:a}], the
// first gets record a, the second is dropped because "a" is an own id, and the third stays as
// read.
json currentAfterRebuild(const json& asRead, json records, const std::vector<std::string>& idOfElement) {
    json current = json::array();
    if (!asRead.is_array() || !records.is_array()) return current;
    // Position of the first record of each id; records are moved out, once.
    std::unordered_map<std::string, size_t> recordAt;
    recordAt.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        std::string id = jsonListElementId(records[i]);
        if (!id.empty()) recordAt.emplace(std::move(id), i);
    }
    // Ids the elements have of their own: an id made for an element without
    // one counts only when no element has it, so that each id stands for one
    // element of the file.
    std::unordered_set<std::string> ownIds;
    for (const json& element : asRead) {
        std::string id = jsonListElementId(element);
        if (!id.empty()) ownIds.insert(std::move(id));
    }
    std::unordered_set<std::string> seen;
    for (size_t j = 0; j < asRead.size(); ++j) {
        const json& element = asRead[j];
        const std::string id = jsonListElementId(element);
        if (id.empty()) {
            // An element without an id appears only through its made record. When no usable record
            // exists, it is left out of current.
            const std::string made = j < idOfElement.size() ? idOfElement[j] : std::string();
            const auto record = made.empty() || ownIds.count(made) ? recordAt.end() : recordAt.find(made);
            if (record != recordAt.end() && seen.insert(made).second)
                current.push_back(std::move(records[record->second]));
            continue;
        }
        const bool first = seen.insert(id).second;
        const auto record = recordAt.find(id);
        if (first && record != recordAt.end() && j < idOfElement.size() && idOfElement[j] == id) {
            current.push_back(std::move(records[record->second]));
        } else {
            current.push_back(element);
        }
    }
    return current;
}

// Missing covers an empty path, an absent file and an error while checking. TooLarge is judged
// from the size before reading. `document` stays null unless the text parses, and on a syntax
// error `error` holds the parser's message.
ListFileRead readListFile(const std::string& path, json& document, std::string& error, uint64_t maxBytes) {
    document = nullptr;
    error.clear();
    std::error_code ec;
    const fs::path file = pathFromUtf8(path);
    // fs::exists follows links, so a dangling link reads as Missing here, although existsAtAll
    // counts it as present.
    if (file.empty() || !fs::exists(file, ec) || ec) return ListFileRead::Missing;
    if (fileLargerThan(path, maxBytes)) return ListFileRead::TooLarge;
    std::string text;
    if (!readTextFile(path, text, maxBytes)) return ListFileRead::Unreadable;
    return JsonParse::parse(text, document, &error) ? ListFileRead::Read : ListFileRead::SyntaxError;
}

std::string noteUnreadableListFile(const std::string& path, std::string& loadErrorPath) {
    bool changesLost = false;
    std::string message = reportUnreadableFile(pathFromUtf8(path), changesLost);
    // loadErrorPath gets the path only when changes would be lost, and is cleared otherwise;
    // saveJsonList refuses any path equal to it.
    loadErrorPath = changesLost ? path : std::string();
    TraceLog::warning("%s", message.c_str());
    return message;
}

std::string noteSkippedListEntries(const std::string& path, int badEntries, std::string& loadErrorPath) {
    bool changesLost = false;
    std::string message = reportSkippedEntries(pathFromUtf8(path), badEntries, changesLost);
    loadErrorPath = changesLost ? path : std::string();
    TraceLog::warning("%s", message.c_str());
    return message;
}

// Resets the store, keeping its limits, and returns a message for the user that is empty on a
// clean load or a missing file. store.path is set only for a missing file, so the first save
// creates it, and for a full read within the limits. With LeaveAlone, every unreadable or partly
// read file sets loadErrorPath, so saves to it are refused.
std::string loadJsonList(JsonListStore& store, const std::string& path, const std::string& key,
                         std::string& loadErrorPath, const JsonListRebuild& rebuild,
                         const std::function<void(const std::string& why)>& logFailure, ListRepair repair) {
    loadErrorPath.clear();
    const ListLimits limits = store.limits;
    store = JsonListStore{};
    store.limits = limits;
    const bool leaveAlone = repair == ListRepair::LeaveAlone;
    const std::string fileName = pathToUtf8(pathFromUtf8(path).filename());
    // Left as it is, the file must not be overwritten by a save either.
    const auto unreadable = [&] {
        if (!leaveAlone) return noteUnreadableListFile(path, loadErrorPath);
        loadErrorPath = path;
        return formatText("%s could not be read.", fileName.c_str());
    };
    json document;
    std::string error;
    json* list = nullptr;
    size_t pastBound = 0;  // entries past the limits, never read
    bool cutByBytes = false;  // else by the entry cap
    switch (readListFile(path, document, error, limits.maxFileBytes)) {
        case ListFileRead::Missing: store.path = path; return {};
        case ListFileRead::Unreadable: return unreadable();
        case ListFileRead::SyntaxError:
            logFailure(error);
            return unreadable();
        case ListFileRead::TooLarge: {
            // Read entry by entry, as far as a list within the limits goes.
            document = json::array();
            // bytes starts at the size of the empty document and grows by each entry's estimated
            // share. An entry is turned down once the list holds maxEntries entries or its share
            // would pass maxFileBytes, and each refusal adds to pastBound.
            uint64_t bytes = listFileBytes(document, key);
            const JsonListStream::Result read = JsonListStream::readEntries(path, key, [&](json&& entry) {
                const uint64_t more = listEntryBytes(entry, key);
                const bool full = document.size() >= limits.maxEntries;
                if (full || bytes + more > limits.maxFileBytes) {
                    // Set at each refusal, so the last refused entry decides which limit the
                    // message names.
                    cutByBytes = !full;
                    ++pastBound;
                    return false;
                }
                bytes += more;
                document.push_back(std::move(entry));
                return true;
            });
            if (read.outcome == JsonListStream::Outcome::SyntaxError) logFailure(read.error);
            if (read.outcome != JsonListStream::Outcome::Read) return unreadable();
            pastBound += read.skipped;
            list = &document;
            break;
        }
        case ListFileRead::Read:
            list = key.empty() ? &document : nullptr;
            if (!key.empty() && document.is_object()) {
                const auto it = document.find(key);
                if (it != document.end()) list = &*it;
            }
            if (!list || !list->is_array()) return unreadable();
            // A list read whole but longer than maxEntries keeps its first maxEntries entries; the
            // rest count as past the bound.
            if (list->size() > limits.maxEntries) {
                pastBound = list->size() - limits.maxEntries;
                list->erase(list->begin() + std::ptrdiff_t(limits.maxEntries), list->end());
            }
            break;
    }
    try {
        // rebuild may throw; the catch below then treats the file as unreadable.
        JsonListRebuilt rebuilt = rebuild(*list, path);
        if (pastBound > 0) {
            // A save would drop what was not read: the file stays as it is.
            // What was read stays known, so that the owner can tell its own
            // changes from the file's entries.
            loadErrorPath = path;
            // store.path and base stay empty here, and loadErrorPath blocks saving to this path.
            store.pastLimitsAtLoad = cutByBytes ? ListSaveFailure::TooLarge : ListSaveFailure::TooManyEntries;
            store.current = currentAfterRebuild(*list, std::move(rebuilt.records), rebuilt.idOfElement);
            // Sums the entries past the limits and the ones the rebuild could not use.
            const int skipped = int(pastBound) + rebuilt.skipped;
            const std::string message =
                cutByBytes ? formatText("%s is too large: its limit is %d MiB. Entries skipped: %d. Changes to it "
                                      "will not be saved.", fileName.c_str(), limitMebibytes(limits), skipped)
                           : formatText("%s holds more entries than its limit of %d. Entries left out: %d. Changes to "
                                      "it will not be saved.", fileName.c_str(), int(limits.maxEntries), skipped);
            TraceLog::warning("%s", message.c_str());
            return message;
        }
        store.path = path;
        store.current = currentAfterRebuild(*list, std::move(rebuilt.records), rebuilt.idOfElement);
        // Moved only after currentAfterRebuild has read *list, which it needs intact.
        store.base = std::move(*list);
        if (rebuilt.skipped > 0 && !leaveAlone) return noteSkippedListEntries(path, rebuilt.skipped, loadErrorPath);
        if (rebuilt.skipped > 0) {
            loadErrorPath = path;
            return formatText("%s could not be read in full. Entries skipped: %d.", fileName.c_str(),
                              rebuilt.skipped);
        }
        return {};
    } catch (const std::exception& e) {
        logFailure(e.what());
        return unreadable();
    }
}

// Called after a save whose merge changed the list, so that current matches the written list,
// which base already holds. Returns false when nothing is pending.
bool adoptPendingJsonList(JsonListStore& store, const JsonListRebuild& rebuild) {
    if (store.pending.is_null()) return false;
    JsonListRebuilt rebuilt = rebuild(store.pending, store.path);
    store.current = currentAfterRebuild(store.pending, std::move(rebuilt.records), rebuilt.idOfElement);
    store.pending = nullptr;
    return true;
}

// A path that failed to load is refused outright. The store's own path goes through the locked
// merge. Any other path is an export, checked against the same limits and written as it is, with
// no lock or merge.
bool saveJsonList(JsonListStore& store, const std::string& path, const json& list, const std::string& key,
                  std::string& loadErrorPath, const char* what) {
    if (path == loadErrorPath) {
        store.lastFailure = ListSaveFailure::Refused;
        return false;
    }
    bool saved = false;
    if (path == store.path) {
        saved = saveJsonListLocked(store, list, key, loadErrorPath);
    } else if (list.size() > store.limits.maxEntries) {
        store.lastFailure = ListSaveFailure::TooManyEntries;
    } else {
        // An export too is a list file, to be read back by an import.
        const std::string text = JsonText::write(listDocument(list, key));
        if (text.size() > store.limits.maxFileBytes) {
            store.lastFailure = ListSaveFailure::TooLarge;
        } else {
            const WriteResult written = saveTextFile(path, text);
            saved = bool(written);
            recordWrite(store, written);
        }
    }
    if (saved) return true;
    const std::string failed = std::string("Failed to save ") + what;
    // Write failures are logged with their cause, and every other refusal as a plain warning.
    if (store.lastFailure == ListSaveFailure::WriteFailed) logWriteFailure(failed.c_str(), path, store.failedWrite);
    else TraceLog::warning("%s: %s", failed.c_str(), path.c_str());
    return false;
}

uint64_t listFileBytes(const json& list, const std::string& key) {
    // Under a key, "[]" becomes "[\n" and "\n  ]" once entries join: two
    // bytes of indent more than listEntryBytes counts.
    const bool empty = list.is_array() && list.empty();
    return JsonText::write(listDocument(list, key)).size() + (empty && !key.empty() ? 2 : 0);
}

uint64_t listEntryBytes(const json& entry, const std::string& key) {
    // Each line of the entry sits one level deeper in the file, two levels
    // in a keyed document; ",\n" parts it from its neighbour.
    const std::string text = JsonText::write(entry);
    const uint64_t lines = uint64_t(std::count(text.begin(), text.end(), '\n')) + 1;
    // A two-line entry of 20 bytes in a keyed file counts 20 + 2 x 4 + 2 = 30 bytes.
    return text.size() + lines * (key.empty() ? 2 : 4) + 2;
}

// Whole mebibytes, rounded down.
int limitMebibytes(const ListLimits& limits) { return int(limits.maxFileBytes / (1024 * 1024)); }

JsonListStore listStoreWithLimits(const ListLimits& limits) {
    JsonListStore store;
    store.limits = limits;
    return store;
}

bool listIsFull(const JsonListStore& store) {
    return store.lastFailure == ListSaveFailure::TooManyEntries || store.lastFailure == ListSaveFailure::TooLarge;
}

// True when a message can name the cause: a write failure with a stated cause, a full list, or a
// refusal that came from limits passed at load.
bool saveFailureExplained(const JsonListStore& store) {
    if (store.lastFailure == ListSaveFailure::WriteFailed && userDataCauseStated(store.writeCause)) return true;
    return listIsFull(store) ||
           (store.lastFailure == ListSaveFailure::Refused && store.pastLimitsAtLoad != ListSaveFailure::None);
}

std::string sessionOnlyMessage(const std::string& done, const JsonListStore& store) {
    const bool refusedAtLoad = store.lastFailure == ListSaveFailure::Refused;
    // A refusal after a load past the limits reports those limits rather than the refusal itself.
    switch (refusedAtLoad && store.pastLimitsAtLoad != ListSaveFailure::None ? store.pastLimitsAtLoad
                                                                               : store.lastFailure) {
        case ListSaveFailure::TooManyEntries:
            return formatText("%s for this session. The list is full: it holds at most %d entries.", done.c_str(),
                              int(store.limits.maxEntries));
        case ListSaveFailure::TooLarge:
            return formatText("%s for this session. The list is full: its file may take at most %d MiB.",
                              done.c_str(), limitMebibytes(store.limits));
        case ListSaveFailure::WriteFailed: return userDataFailureText(done, store.writeCause);
        default: return userDataFailureText(done, WriteFailure::Other);
    }
}

bool listFileHolds(const JsonListStore& store, const std::string& id) {
    // Checks base, that is, the file as this copy last read or wrote it.
    if (!store.base.is_array()) return false;
    return std::any_of(store.base.begin(), store.base.end(),
                       [&](const json& element) { return jsonListElementId(element) == id; });
}

std::string renameNote(const std::string& done, const JsonListStore& store) {
    // Only the first name change is reported; a change of id alone gives no note.
    for (const ListRename& rename : store.renamedBySave)
        if (rename.newName != rename.name)
            return formatText("%s. Another copy of Quorvel saved %s too: this one is now %s.", done.c_str(),
                              rename.name.c_str(), rename.newName.c_str());
    return {};
}

std::string listFullRefusal(const std::string& refused, const JsonListStore& store) {
    if (store.lastFailure == ListSaveFailure::TooLarge)
        return formatText("%s The list is full: its file may take at most %d MiB.", refused.c_str(),
                          limitMebibytes(store.limits));
    // Any failure other than TooLarge is reported as the entry limit.
    return formatText("%s The list is full: it holds at most %d entries.", refused.c_str(),
                      int(store.limits.maxEntries));
}
