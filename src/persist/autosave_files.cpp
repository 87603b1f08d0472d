/*
 * Writes and reads the small JSON description kept beside an autosave, removes an autosave's three
 * files, and gives this process's autosave base path and lock state. The base name and the lock
 * state are function-local statics made on first use, so every call within one process sees the
 * same ones.
 */
#include "persist/autosave_files.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "io/app_paths.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "persist/stored_paths.h"

namespace Autosave {

WriteResult writeAutosaveMeta(const AutosaveMeta& meta, const std::string& path) {
    // The folder is created first so the save does not fail for a missing folder.
    ensureAutosaveDir();
    nlohmann::json object = {{"savedAtUnix", meta.savedAtUnix}};
    StoredPaths::writePathWithHex(object, "projectPath", meta.projectPath);
    StoredPaths::writePathWithHex(object, "assetPath", meta.assetPath);
    return saveTextFile(path, JsonText::write(object));
}

bool readAutosaveMeta(const std::string& path, AutosaveMeta& out) {
    try {
        std::string text;
        if (!readTextFile(path, text)) return false;
        nlohmann::json object;
        if (!JsonParse::parse(text, object) || !object.is_object()) return false;
        out.projectPath = StoredPaths::readPathWithHex(object, "projectPath");
        out.assetPath = StoredPaths::readPathWithHex(object, "assetPath");
        auto time = object.find("savedAtUnix");
        // A description without a time still counts as read, with time 0.
        if (time == object.end()) {
            out.savedAtUnix = 0;
            return true;
        }
        if (!time->is_number()) return false;
        // A fractional time is truncated toward zero, e.g. 1700000000.9 gives 1700000000; an
        // integer is taken as int64.
        if (time->is_number_float()) out.savedAtUnix = static_cast<int64_t>(time->get<double>());
        else out.savedAtUnix = time->get<int64_t>();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void removeAutosaveFiles(const std::string& quorvelPath) {
    std::filesystem::path path = pathFromUtf8(quorvelPath);
    std::error_code error;
    // One error_code serves all three removals; each one runs whether or not an earlier one
    // failed.
    std::filesystem::remove(path, error);
    std::filesystem::remove(std::filesystem::path(path).replace_extension(".json"), error);
    std::filesystem::remove(std::filesystem::path(path).replace_extension(".lock"), error);
}

void ensureAutosaveDir() {
    std::error_code error;
    std::filesystem::create_directories(pathFromUtf8(AppPaths::autosaveDir()), error);
}

std::string autosaveBasePath() {
    // Made once per process from the process id and the time of first use; later calls return the
    // same base.
    static const std::string base = "recovery-" + std::to_string(static_cast<long long>(getpid())) + "-" +
                                    std::to_string(static_cast<long long>(std::time(nullptr)));
    return pathToUtf8(pathFromUtf8(AppPaths::autosaveDir()) / base);
}

AutosaveState& autosaveLock() {
    static AutosaveState state;
    return state;
}

}  // namespace Autosave
