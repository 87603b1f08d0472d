#include "batch/created_folders.h"

#include <filesystem>
#include <system_error>

#include "io/safe_file.h"

namespace fs = std::filesystem;

namespace {

// A link counts as there, even a dangling one: it is the user's, not ours.
bool isThere(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // A path that cannot be checked is treated as the user's too.
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(status);
}

}  // namespace

bool CreatedFolders::create(const std::string& path) {
    const fs::path folder = pathFromUtf8(path).lexically_normal();
    if (folder.empty()) return false;
    std::vector<fs::path> missing;
    for (fs::path p = folder; p.has_relative_path() && !isThere(p); p = p.parent_path()) {
        // "a/b/" stays "a/b/" when normalised, and its parent is "a/b" itself.
        if (!p.filename().empty()) missing.push_back(p);
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code made;
        if (fs::is_directory(fs::symlink_status(*it, made))) made_.push_back(pathToUtf8(*it));
    }
    std::error_code isFolder;
    return fs::is_directory(folder, isFolder);
}

CreatedFolders::~CreatedFolders() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        const fs::path folder = pathFromUtf8(*it);
        std::error_code ec;
        if (!fs::is_empty(folder, ec) || ec) return;  // something was written: this and its parents stay
        fs::remove(folder, ec);
        if (ec) return;
    }
}
