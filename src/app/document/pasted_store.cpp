/*
 * Stores pasted images under user data with timestamped names. savePastedImage tries the names
 * candidateName gives for counters 0 to 999, creating each one exclusively so that no existing
 * file is overwritten, and after a successful write calls prunePastedImages. Pruning deletes the
 * oldest store-named files past keepCount, skipping any file equivalent to a protected path.
 * isStoreName accepts only names shaped like candidateName's, so other files in the folder are
 * left out of pruning. keepPastedImageWithProject copies a stored image beside a project under a
 * free name.
 */
#include "app/document/pasted_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "io/app_paths.h"
#include "io/safe_file.h"

namespace fs = std::filesystem;

namespace PastedStore {
namespace {

// False when the range runs past the end: from 2 with count 8 in a 4-character text fails before
// any character is checked.
bool allDigits(const std::string& text, size_t from, size_t count) {
    if (from + count > text.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Creates the file only when nothing is at the name; false when taken or
// when writing fails (the partial file is removed).
enum class Create { Written, Taken, Failed };
Create writeExclusive(const fs::path& target, const std::vector<uint8_t>& bytes) {
    // O_EXCL makes creation fail with EEXIST when the name already exists (Taken); any other open
    // error is Failed.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? Create::Taken : Create::Failed;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write that returns zero or an error ends the loop, leaving `done` short, which counts
        // as failure.
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
    // Success needs every byte written and fsync to succeed; otherwise the file is removed.
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (ok) return Create::Written;
    std::error_code ignored;
    fs::remove(target, ignored);
    return Create::Failed;
}

}  // namespace

fs::path storeFolder() {
    const fs::path& data = AppPaths::userDataDir();
    return data.empty() ? fs::path() : data / "pasted";
}

// Gives "prefix-YYYYmmdd-HHMMSS" plus the extension for n 0, and appends "-n" for n above 0, e.g.
// "-2".
std::string candidateName(const std::string& prefix, const std::tm& when, int n, const std::string& extension) {
    char time[32];
    std::strftime(time, sizeof time, "%Y%m%d-%H%M%S", &when);
    std::string name = prefix + "-" + time;
    if (n > 0) {
        name += '-';
        name += std::to_string(n);
    }
    return name + extension;
}

bool isStoreName(const std::string& name) {
    const size_t dot = name.rfind('.');
    // A dot at position 0 leaves no stem.
    if (dot == std::string::npos || dot == 0) return false;
    const std::string stem = name.substr(0, dot);
    // prefix-YYYYmmdd-HHMMSS with an optional -n.
    for (size_t timeAt = 1; timeAt + 15 <= stem.size(); ++timeAt) {
        if (stem[timeAt - 1] != '-' || !allDigits(stem, timeAt, 8) || stem[timeAt + 8] != '-' ||
            !allDigits(stem, timeAt + 9, 6))
            continue;
        const std::string prefix = stem.substr(0, timeAt - 1);
        const bool prefixOk = !prefix.empty() && std::all_of(prefix.begin(), prefix.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        });
        if (!prefixOk) continue;
        const std::string rest = stem.substr(timeAt + 15);
        if (rest.empty()) return true;
        // The suffix must be '-' and one to three digits without a leading zero, matching
        // candidateName's n of 1 to 999: "-12" passes, "-0" and "-1000" do not.
        if (rest.size() >= 2 && rest.size() <= 4 && rest[0] == '-' && rest[1] != '0' &&
            allDigits(rest, 1, rest.size() - 1))
            return true;
    }
    return false;
}

std::string savePastedImage(const fs::path& folder, const std::vector<uint8_t>& bytes, const std::string& prefix,
                            const std::string& extension, const std::tm& when,
                            const std::set<fs::path>& protectedPaths) {
    // Empty bytes or no folder returns an empty path without writing.
    if (bytes.empty() || folder.empty()) return {};
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return {};
    for (int n = 0; n <= 999; ++n) {
        const fs::path target = folder / candidateName(prefix, when, n, extension);
        const Create made = writeExclusive(target, bytes);
        // A taken name moves on to the next counter; any other failure ends the attempt with an
        // empty path.
        if (made == Create::Taken) continue;
        if (made == Create::Failed) return {};
        // Pruning runs only after a successful write.
        prunePastedImages(folder, protectedPaths);
        return pathToUtf8(target);
    }
    // Every name of this second is taken: no file rather than someone else's.
    return {};
}

void prunePastedImages(const fs::path& folder, const std::set<fs::path>& protectedPaths) {
    struct Entry {
        fs::file_time_type time;
        fs::path path;
    };
    std::vector<Entry> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || entryError) continue;
        const auto time = fs::last_write_time(it->path(), entryError);
        if (entryError) continue;
        files.push_back({time, it->path()});
    }
    const auto isProtected = [&](const fs::path& path) {
        for (const fs::path& kept : protectedPaths) {
            std::error_code same;
            if (fs::equivalent(path, kept, same) && !same) return true;
        }
        return false;
    };
    // Files whose names the store would not produce are dropped from consideration and never
    // removed.
    std::erase_if(files, [&](const Entry& e) { return !isStoreName(e.path.filename().string()); });
    if (files.size() <= static_cast<size_t>(keepCount)) return;
    // Oldest first; equal times are ordered by path so the order is repeatable.
    std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });
    // With keepCount + 3 store files, three removals are made, walking from the oldest; a
    // protected file is skipped without lowering the count, so a newer unprotected file goes in
    // its place.
    size_t excess = files.size() - static_cast<size_t>(keepCount);
    for (const Entry& e : files) {
        if (excess == 0) break;
        if (isProtected(e.path)) continue;
        std::error_code ignored;
        fs::remove(e.path, ignored);
        --excess;
    }
}

std::string keepPastedImageWithProject(const fs::path& folder, const std::string& imagePath,
                                       const std::string& projectPath) {
    const fs::path image = pathFromUtf8(imagePath);
    std::error_code error;
    // Only an image inside the store folder is copied; any other path, or a comparison error,
    // returns it unchanged.
    if (folder.empty() || !fs::equivalent(image.parent_path(), folder, error) || error) return imagePath;
    const fs::path folderOfProject = pathFromUtf8(projectPath).parent_path();
    const fs::path first = folderOfProject / image.filename();
    std::error_code same;
    // An image already at the first target, the same file, needs no copy.
    if (fs::equivalent(first, image, same) && !same) return imagePath;
    // A file already at a name is someone else's, whatever it holds: the copy
    // takes the next free name, created exclusively.
    const std::string stem = pathToUtf8(image.stem()), extension = pathToUtf8(image.extension());
    for (int n = 1; n <= 999; ++n) {
        // Counter 1 uses the image's own file name; later counters append "-2", "-3" and so on to
        // the stem.
        const fs::path target = n == 1 ? first : folderOfProject / pathFromUtf8(stem + "-" + std::to_string(n) + extension);
        if (copyFileNoReplace(image, target)) return pathToUtf8(target);
        // A failed copy removes its partial file: what is left there was taken.
        std::error_code unknown;
        // When nothing is at the target after a failed copy, the failure was not a taken name, so
        // the original path is returned.
        if (!fs::exists(fs::symlink_status(target, unknown))) return imagePath;
    }
    // All 999 names taken: the image stays where it is.
    return imagePath;
}

}  // namespace PastedStore
