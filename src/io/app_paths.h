// Where the program keeps its per-user state, and where its assets are.
#pragma once

#include <filesystem>
#include <string>

namespace AppPaths {

// The user-data folder, computed on the first call and the same object for
// the rest of the run. Any thread.
const std::filesystem::path& userDataDir();

// The rule behind userDataDir, read afresh from the environment:
// QUORVEL_MOSAICOR_DATA_DIR when not empty (a relative value made absolute
// against the start folder); else $APPDATA/Ferroquay/Quorvel Mosaicor; else
// $XDG_DATA_HOME (absolute) or ~/.local/share, then Ferroquay/Quorvel Mosaicor;
// else "quorvel-mosaicor-user-data" in the working folder.
std::filesystem::path computeUserDataDir();

// The variable's value, or empty when it is unset or empty.
std::filesystem::path envPath(const char* name);

// Files and folders inside the user-data folder, as UTF-8.
std::string recentFilesPath();
std::string autosaveDir();
std::string presetsPath();       // "presets.json"
std::string batchRulesPath();    // "batch_rules.json"
std::string userPalettesPath();  // "user_palettes.json"

// The working folder the program was started from. The windowed program
// records it before it makes its own folder the working folder, so that what
// the user names relative (a typed output folder, a file on the command
// line) still means a place under it; nothing recorded (the console batch,
// tests) means the working folder now. setStartFolder returns the folder it
// replaced; it is set before any other thread asks.
std::filesystem::path setStartFolder(std::filesystem::path folder);
std::filesystem::path startFolder();

// A path the user named, made absolute against the start folder and
// normalised (".", ".." and doubled slashes resolved by their text); an
// absolute path only normalised; an empty one stays empty.
std::string resolveUserPath(const std::string& path);

// The folder "assets" beside the program (found through /proc/self/exe), or
// ProcessState's assetsDir test hook when that is set.
std::filesystem::path assetsDir();

// Creates `dataDir` with its missing ancestors and copies each of the four
// seed lists ("presets.json", "batch_rules.json", "user_palettes.json",
// "recent_files.json") from `assetsDir` when the user has no file of that
// name. A seed the assets folder lacks is skipped. True when the folder exists
// and every offered seed is in place. Never replaces a user's file; reports
// only through its result.
bool ensureUserData(const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir);

}  // namespace AppPaths
