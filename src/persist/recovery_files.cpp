#include "persist/recovery_files.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "io/file_lock.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace Recovery {

namespace {

struct Candidate {
    std::string path;
    int64_t savedAtUnix = 0;
};

bool nameFree(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && status.type() != fs::file_type::not_found) return false;
    if (fs::exists(status)) return false;
    const fs::file_status json = fs::symlink_status(fs::path(path).replace_extension(".json"), error);
    if (error && json.type() != fs::file_type::not_found) return false;
    return !fs::exists(json);
}

}  // namespace

std::vector<std::string> scanRecoveryCandidates(const std::string& autosaveDir) {
    std::vector<Candidate> found;
    std::error_code error;
    fs::directory_iterator it(pathFromUtf8(autosaveDir), error);
    if (error) return {};
    // A listing that breaks off keeps what it found so far.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::path& path = it->path();
        if (path.extension() != ".quorvel") continue;
        const std::string name = pathToUtf8(path.filename());
        if (name.rfind("recovery", 0) != 0) continue;
        AppPaths::FileLock lock;
        if (!lock.acquire(fs::path(path).replace_extension(".lock"))) continue;
        AutosaveMeta meta;
        Autosave::readAutosaveMeta(pathToUtf8(fs::path(path).replace_extension(".json")), meta);
        found.push_back({pathToUtf8(path), meta.savedAtUnix});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.savedAtUnix != b.savedAtUnix) return a.savedAtUnix > b.savedAtUnix;
        return a.path < b.path;
    });
    std::vector<std::string> paths;
    for (Candidate& candidate : found) paths.push_back(std::move(candidate.path));
    return paths;
}

std::string recoveryPromptMessage(const AutosaveMeta& meta) {
    std::string message = tr("Recover unsaved work?");
    if (meta.savedAtUnix > 0) {
        const std::time_t time = static_cast<std::time_t>(meta.savedAtUnix);
        std::tm local{};
        char text[64];
        if (localtime_r(&time, &local) && std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) > 0)
            message = formatText("Recover unsaved work from %s?", text);
    }
    if (!meta.projectPath.empty()) {
        message += '\n';
        message += formatText("Project: %s", displayName(meta.projectPath).c_str());
    }
    if (!meta.assetPath.empty()) {
        message += '\n';
        message += formatText("Asset: %s", displayName(meta.assetPath).c_str());
    }
    return message;
}

std::string keepDeclinedAutosave(const std::string& quorvelPath) {
    const fs::path from = pathFromUtf8(quorvelPath);
    const fs::path folder = from.parent_path();
    fs::path target;
    for (int n = 1; n <= 1000 && target.empty(); ++n) {
        const fs::path candidate = folder / (n == 1 ? std::string("declined.quorvel")
                                                    : "declined-" + std::to_string(n) + ".quorvel");
        if (nameFree(candidate)) target = candidate;
    }
    if (target.empty()) return {};
    if (!renameNoReplace(from, target)) return {};
    renameNoReplace(fs::path(from).replace_extension(".json"), fs::path(target).replace_extension(".json"));
    std::error_code error;
    fs::remove(fs::path(from).replace_extension(".lock"), error);
    return pathToUtf8(target);
}

}  // namespace Recovery
