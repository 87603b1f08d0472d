/*
 * Keeps the recent-file list as UTF-8 strings in a vector and moves it to and from a JSON array
 * file. addRecentFile and loadRecentFiles both put entries into lexically normal form and drop
 * repeats, so the list stays unique, newest first and within maxRecentFiles. removeRecentFile
 * compares bytes only. The remember and forget wrappers pair each change with a save of the whole
 * list, and recentFileLabels builds menu text from the list without changing it.
 */
#include "persist/recent_files.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "io/json_parse.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "persist/utf8_check.h"
#include "platform/trace_log.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

void addRecentFile(RecentFiles& list, const std::string& path) {
    const fs::path native = pathFromUtf8(path);
    // An empty path would name the working folder; it opened no file.
    if (native.empty()) return;
    std::error_code ec;
    const fs::path absolute = fs::absolute(native, ec);
    // When fs::absolute fails, the entry is `path` exactly as given, neither absolute nor
    // normalized.
    const std::string entry = ec ? path : pathToUtf8(absolute.lexically_normal());

    // Entries are compared after normalizing, so "a/./b.quorvel" and "a/b.quorvel" opened from the
    // same folder meet here. The older entry moves to the front instead of appearing twice.
    const auto same = std::find(list.begin(), list.end(), entry);
    if (same != list.end()) list.erase(same);
    list.insert(list.begin(), entry);
    // At most one entry was added, so trimming only drops the oldest entry, at the end.
    if (list.size() > maxRecentFiles) list.resize(maxRecentFiles);
}

void removeRecentFile(RecentFiles& list, const std::string& path) {
    // The path is not normalized here, unlike in addRecentFile, so the caller must pass the stored
    // form, such as an entry taken from the list itself.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

void loadRecentFiles(RecentFiles& list, const std::string& filePath) {
    std::string text;
    if (!readTextFile(filePath, text)) return;
    try {
        json document;
        std::string error;
        if (!JsonParse::parse(text, document, &error)) {
            TraceLog::warning("Failed to load recent files '%s': %s", filePath.c_str(), error.c_str());
            return;
        }
        if (!document.is_array()) {
            TraceLog::warning("Recent files data is not a JSON array: %s", filePath.c_str());
            return;
        }
        // Entries collect in a separate vector, so an exception partway through leaves `list` as
        // it was; only a completed pass replaces it.
        RecentFiles read;
        for (const json& element : document) {
            if (!element.is_string()) continue;
            const std::string& raw = element.get_ref<const std::string&>();
            if (raw.empty() || raw.size() > maxRecentEntryBytes) continue;
            const fs::path native = pathFromUtf8(raw);
            // A NUL byte names no file; kept, it would become an empty entry.
            if (native.empty()) continue;
            // Loaded entries are normalized but not made absolute, so a relative entry in the file
            // stays relative.
            std::string entry = pathToUtf8(native.lexically_normal());
            if (std::find(read.begin(), read.end(), entry) != read.end()) continue;
            read.push_back(std::move(entry));
            // Stops at the tenth unique entry; later elements are not examined.
            if (read.size() == maxRecentFiles) break;
        }
        list = std::move(read);
    } catch (const std::exception& e) {
        TraceLog::warning("Failed to load recent files '%s': %s", filePath.c_str(), e.what());
    }
}

WriteResult saveRecentFiles(const RecentFiles& list, const std::string& filePath) {
    json entries = json::array();
    for (const std::string& entry : list)
        if (isValidUtf8(entry)) entries.push_back(entry);
    const WriteResult written = saveTextFile(filePath, JsonText::write(entries));
    if (!written) logWriteFailure("Failed to save recent files", filePath, written);
    return written;
}

void rememberRecentFile(RecentFiles& list, const std::string& path, const std::string& filePath) {
    addRecentFile(list, path);
    // The result is discarded; saveRecentFiles has already logged any failure, and the in-memory
    // list stays usable.
    static_cast<void>(saveRecentFiles(list, filePath));
}

void forgetRecentFile(RecentFiles& list, const std::string& path, const std::string& filePath) {
    removeRecentFile(list, path);
    static_cast<void>(saveRecentFiles(list, filePath));
}

std::vector<std::string> recentFileLabels(const RecentFiles& list) {
    std::vector<std::string> labels;
    labels.reserve(list.size());
    for (const std::string& entry : list) labels.push_back(pathToUtf8(fs::path(entry).filename()));

    std::vector<std::string> result = labels;
    for (size_t i = 0; i < list.size(); ++i) {
        // For example, "/a/x.quorvel" and "/b/x.quorvel" both give "x.quorvel", so they become
        // "x.quorvel  (a)" and "x.quorvel  (b)". Counting over all labels costs little because the
        // list is small.
        if (std::count(labels.begin(), labels.end(), labels[i]) < 2) continue;
        const std::string folder = pathToUtf8(fs::path(list[i]).parent_path().filename());
        // A file at the root has an empty folder name and keeps its bare label. Two entries in
        // folders of the same name still get equal labels.
        if (!folder.empty()) result[i] = labels[i] + "  (" + folder + ")";
    }
    return result;
}
