// settings.json shared by several copies of the program on one user-data
// folder. A copy writes only the members it changed since it last read or
// wrote the file, merged into the file as it is on disk at that moment, under
// the lock file "settings.json.lock"; so one copy's change does not wipe out
// another's. A file that cannot be read is kept aside under its ".corrupt-"
// name before anything replaces it. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/safe_file.h"

namespace SettingsMerge {

enum class ChangeKind {
    Set,       // the member takes `value`
    Remove,    // the member goes
    EditList,  // the list member loses `dropped` and gains `added`
};

// What happened to the member at `path` (member names from the top).
struct Change {
    std::vector<std::string> path;
    ChangeKind kind = ChangeKind::Set;
    nlohmann::json value;    // Set: the new value; EditList: the whole list as this copy has it
    nlohmann::json added;    // EditList: elements this copy added, in its order
    nlohmann::json dropped;  // EditList: elements this copy removed
};

// What turns `before` into `after`: objects are compared member by member,
// lists element by element (so two copies that each add a favourite keep
// both), every other value as a whole. Two values that are not both objects
// give one change for the whole of `after` at the empty path.
std::vector<Change> changedMembers(const nlohmann::json& before, const nlohmann::json& after);

// Applies `changes` to `document`; a section on the way that is missing or
// not an object becomes an empty object first. A list edit on a member that
// is no list there sets the whole list; on a list it removes what this copy
// removed, keeps what other copies added, and follows this copy's order
// where it reordered.
void applyChanges(nlohmann::json& document, const std::vector<Change>& changes);

// Writes settings text `newText` to `path`. `lastText` is the text this copy
// last wrote or started from: only what differs between the two is written
// into the file on disk. Without a file, or with one that holds JSON but no
// object, `newText` is written as it stands. A file that cannot be read or
// parsed is moved aside first (logged as a warning); when it cannot be moved,
// nothing is written, then or later in this run. A failure that wrote
// nothing when the lock stays busy (about 2 s, logged) or the file must not be
// replaced; the failure of a lock file that cannot be made, naming it (not
// logged: the caller retries and logs once); else the write's.
WriteResult writeMerged(const std::string& path, const std::string& lastText, const std::string& newText);

// At start-up, before the file is read: a settings file that is there but
// cannot be read or parsed as JSON is moved aside under its ".corrupt-" name.
// The message for the status line ("settings.json could not be read. Saved a
// copy as NAME."); empty when the file is fine or missing.
std::string setAsideUnreadable(const std::string& path);

}  // namespace SettingsMerge
