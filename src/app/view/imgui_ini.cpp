/*
 * Turns old window section headers in the layout text into "###" identifiers and decides whether
 * start-up loads the saved layout file, moving unusable files aside.
 */
#include "app/view/imgui_ini.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/safe_file.h"
#include "persist/utf8_check.h"
#include "platform/trace_log.h"

namespace {

// In this order; "Batch" before "Batch Rules" is harmless because the
// closing "]" is part of every header searched for.
constexpr std::array<std::string_view, 10> renamedWindows{
    "Settings", "Image", "3D", "Textures", "Batch", "Batch Rules", "Histogram", "GIF Export", "Budget Estimate",
    "Turntable"};

}  // namespace

// Skipping names whose new header is already present avoids a second section for the same window;
// only the first old header is replaced.
std::string migrateImGuiIni(std::string text) {
    for (std::string_view name : renamedWindows) {
        const std::string current = "[Window][###" + std::string(name) + "]";
        if (text.find(current) != std::string::npos) continue;
        const std::string old = "[Window][" + std::string(name) + "]";
        const size_t at = text.find(old);
        if (at != std::string::npos) text.replace(at, old.size(), current);
    }
    return text;
}

SavedLayout readSavedLayout(const std::string& path, bool otherVersion) {
    SavedLayout saved;
    const std::filesystem::path file = pathFromUtf8(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    // symlink_status inspects a link itself rather than its target; a missing file or empty path
    // gives the default with no message.
    if (file.empty() || status.type() == std::filesystem::file_type::not_found) return saved;
    if (otherVersion) {
        const std::filesystem::path backup = corruptBackupPath(file);
        // The log line is written only when the rename succeeds; the default layout is used either
        // way.
        if (renameNoReplace(file, backup))
            TraceLog::info("Kept the window layout of another version as %s", pathToUtf8(backup).c_str());
        return saved;
    }
    // Usable only when read, free of NUL bytes and valid UTF-8.
    const bool text = readTextFile(path, saved.text) && saved.text.find('\0') == std::string::npos &&
                      isValidUtf8(saved.text);
    if (text) {
        saved.use = true;
        return saved;
    }
    saved.text.clear();
    bool changesLost = false;
    saved.message = reportUnreadableFile(file, changesLost);
    // When the file could not be kept aside, replacing it would lose its contents, so saving over
    // it is barred.
    saved.mayReplace = !changesLost;
    TraceLog::warning("%s", saved.message.c_str());
    return saved;
}
