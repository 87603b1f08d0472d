#include "io/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "io/app_paths.h"
#include "io/safe_file.h"
#include "platform/trace_log.h"
#include "platform/text.h"

extern char** environ;

namespace ShellOpen {

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // Reap the launcher when it ends so it does not linger as a zombie.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the launcher is still running; it stays unreaped.
    }
    return true;
}

std::string folderToOpen(const std::string& path) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_directory(pathFromUtf8(path), ec)) return path;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return trimmed.substr(0, slash);
}

}  // namespace ShellOpen

std::string ShellOpen::absoluteFolder(const std::string& path) { return AppPaths::resolveUserPath(path); }

std::string ShellOpen::openFolder(const std::string& path, const Spawner& spawner) {
    // A relative path is taken from the folder the program was started from;
    // made absolute, it can no longer begin with "-" and read as an option to
    // the launcher. The launcher gets it as one argument, never through a
    // shell, so any byte but NUL (which no argument can carry) passes.
    if (path.find('\0') != std::string::npos) return formatText("Could not open the folder: %s", path.c_str());
    std::string folder = folderToOpen(absoluteFolder(path));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || folder.front() != '/') return formatText("Could not open the folder: %s", folder.c_str());
    if (!spawner || !spawner({"xdg-open", folder})) {
        TraceLog::warning("OpenURL() child process could not be created");
        return formatText("Could not open the folder: %s", folder.c_str());
    }
    return "";
}
