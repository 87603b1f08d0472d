/*
 * Decides where per-user state and bundled assets live, and seeds the user folder. userDataDir
 * caches computeUserDataDir's answer in a function-local static, so environment changes after the
 * first call do not move it, and the file-path helpers all build on that folder. A start folder
 * recorded with setStartFolder, or else the current working folder, anchors relative user paths in
 * resolveUserPath; a relative data-folder override goes through the same rule. ensureUserData
 * creates the data folder and copies missing seed files from the assets folder without overwriting
 * any.
 */
#include "io/app_paths.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "io/safe_file.h"
#include "platform/process_state.h"

namespace fs = std::filesystem;

namespace AppPaths {
namespace {

const fs::path productFolder = fs::path("Ferroquay") / "Quorvel Mosaicor";

// The status of a name without following a final symlink: a dangling link
// still counts as something the user has there.
enum class Presence { Missing, Present, Unknown };

// stat follows links while lstat does not, so a dangling link at the user's name is Present and is
// never copied over. Any error other than ENOENT, such as denied permission, gives Unknown rather
// than a guess.
Presence presenceOf(const fs::path& path, bool followLinks) {
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc == 0) return Presence::Present;
    return errno == ENOENT ? Presence::Missing : Presence::Unknown;
}

}  // namespace

fs::path envPath(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    // Unset and empty are treated alike.
    if (!value || !*value) return {};
    return fs::path(value);
}

fs::path computeUserDataDir() {
    // Like every path the user names, a relative one means the folder the
    // program was started from, not the program's own that the window works in.
    if (fs::path custom = envPath("QUORVEL_MOSAICOR_DATA_DIR"); !custom.empty())
        return pathFromUtf8(resolveUserPath(pathToUtf8(custom)));
    if (fs::path appData = envPath("APPDATA"); !appData.empty()) return appData / productFolder;
    fs::path dataHome = envPath("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored for HOME/.local/share; an unset one is empty, hence not
    // absolute, and takes the same path.
    if (!dataHome.is_absolute()) {
        const fs::path home = envPath("HOME");
        dataHome = home.empty() ? fs::path() : home / ".local" / "share";
    }
    if (!dataHome.empty()) return dataHome / productFolder;
    std::error_code ec;
    const fs::path working = fs::current_path(ec);
    // If the working folder cannot be read the bare relative name is returned, which later file
    // calls resolve against whatever working folder then applies.
    return ec ? fs::path("quorvel-mosaicor-user-data") : working / "quorvel-mosaicor-user-data";
}

const fs::path& userDataDir() {
    // C++ initialises a function-local static once, even when several threads make the first call
    // together.
    static const fs::path folder = computeUserDataDir();
    return folder;
}

std::string recentFilesPath() { return pathToUtf8(userDataDir() / "recent_files.json"); }

std::string autosaveDir() { return pathToUtf8(userDataDir() / "autosave"); }

std::string presetsPath() { return pathToUtf8(userDataDir() / "presets.json"); }

std::string batchRulesPath() { return pathToUtf8(userDataDir() / "batch_rules.json"); }

std::string userPalettesPath() { return pathToUtf8(userDataDir() / "user_palettes.json"); }

namespace {
fs::path& recordedStartFolder() {
    static fs::path folder;
    return folder;
}
}  // namespace

// The replaced folder is returned, so a caller can put it back.
fs::path setStartFolder(fs::path folder) { return std::exchange(recordedStartFolder(), std::move(folder)); }

fs::path startFolder() {
    if (const fs::path& recorded = recordedStartFolder(); !recorded.empty()) return recorded;
    std::error_code ec;
    fs::path working = fs::current_path(ec);
    // An empty result leaves relative names relative in resolveUserPath, since an empty path
    // joined with "a.png" is just "a.png".
    return ec ? fs::path() : working;
}

std::string resolveUserPath(const std::string& path) {
    if (path.empty()) return path;
    const fs::path named = pathFromUtf8(path);
    // Purely textual: "out/../img/./a.png" with start folder /home/u becomes /home/u/img/a.png;
    // symlinks are not followed and the disk is not consulted.
    return pathToUtf8((named.is_absolute() ? named : startFolder() / named).lexically_normal());
}

fs::path assetsDir() {
    if (const fs::path& hook = ProcessState::testHooks().assetsDir; !hook.empty()) return hook;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // When the program's path cannot be read, "assets" relative to the working folder is used.
    if (ec || program.empty()) return fs::path("assets");
    return program.parent_path() / "assets";
}

bool ensureUserData(const fs::path& assets, const fs::path& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    // An existing file that is not a folder at dataDir fails here.
    if (ec || !fs::is_directory(dataDir, ec)) return false;
    bool allPlaced = true;
    for (const char* name : {"presets.json", "batch_rules.json", "user_palettes.json", "recent_files.json"}) {
        const fs::path seed = assets / name;
        const Presence offered = presenceOf(seed, true);
        // A seed whose state cannot be told makes the result false, yet the other seeds are still
        // tried.
        if (offered == Presence::Unknown) {
            allPlaced = false;
            continue;
        }
        if (offered == Presence::Missing) continue;
        const fs::path mine = dataDir / name;
        const Presence existing = presenceOf(mine, false);
        if (existing == Presence::Present) continue;
        // When the user's entry cannot be checked no copy is tried, so nothing is overwritten.
        if (existing == Presence::Unknown || !copyFileNoReplace(seed, mine)) allPlaced = false;
    }
    return allPlaced;
}

}  // namespace AppPaths
