/*
 * Stores and resolves the paths a project file holds. writePathWithHex and readPathWithHex pair a
 * plain JSON string with a lower-case hex copy of its bytes, and the copy is used only while the
 * two agree. relativeStoredPath and absoluteStoredPath make the two stored forms with forward
 * slashes. resolveStoredPath picks whichever candidate exists on disk.
 */
#include "persist/stored_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "io/json_text.h"
#include "io/safe_file.h"
#include "persist/utf8_check.h"

namespace fs = std::filesystem;

namespace StoredPaths {

namespace {

std::string forwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Lower-case only, as writePathWithHex emits; an upper-case digit makes the whole twin ignored.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two digits per byte, high nibble first: "ff" gives one byte of 255. An odd length or any bad
// digit fails.
bool decodeHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Windows-written projects may hold "C:/..." or "\\server\..." paths.
bool isForeignAbsolute(const std::string& path) {
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        (path[2] == '/' || path[2] == '\\'))
        return true;
    // Two equal leading slashes of either kind, as in a network share.
    return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && path[1] == path[0];
}

bool pathExists(const fs::path& path) {
    std::error_code error;
    // Any error counts as not existing.
    return fs::exists(path, error);
}

}  // namespace

void writePathWithHex(nlohmann::json& object, const std::string& key, const std::string& path) {
    object[key] = path;
    // Always writes the plain string. The twin is written only for invalid UTF-8, and an old twin
    // is not erased, which readPathWithHex guards against.
    if (isValidUtf8(path)) return;
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(path.size() * 2);
    for (unsigned char c : path) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    object[key + "Hex"] = hex;
}

std::string readPathWithHex(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) throw nlohmann::json::type_error::create(302, "stored path holder is not an object", &object);
    std::string plain;
    if (auto it = object.find(key); it != object.end()) plain = it->get<std::string>();
    auto twin = object.find(key + "Hex");
    if (twin == object.end() || !twin->is_string()) return plain;
    std::string bytes;
    if (!decodeHex(twin->get<std::string>(), bytes)) return plain;
    // The writer replaces invalid bytes, so the plain value holds the replaced form. The twin wins
    // only when writing its bytes yields that same text, so a stale twin beside a newer path
    // loses.
    if (JsonText::write(nlohmann::json(bytes)) != JsonText::write(nlohmann::json(plain))) return plain;
    return bytes;
}

std::string relativeStoredPath(const std::string& path, const std::string& projectPath) {
    if (path.empty()) return {};
    std::error_code error;
    const fs::path target = fs::weakly_canonical(pathFromUtf8(path), error);
    if (error) return forwardSlashes(path);
    const fs::path folder = fs::weakly_canonical(pathFromUtf8(projectPath).parent_path(), error);
    if (error) return forwardSlashes(path);
    const fs::path relative = target.lexically_relative(folder);
    // lexically_relative gives an empty path when no relative form exists, such as across
    // different roots.
    if (relative.empty()) return forwardSlashes(path);
    return forwardSlashes(pathToUtf8(relative));
}

std::string absoluteStoredPath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code error;
    const fs::path absolute = fs::absolute(pathFromUtf8(path), error);
    if (error) return {};
    return forwardSlashes(pathToUtf8(absolute.lexically_normal()));
}

std::string resolveStoredPath(const std::string& relative, const std::string& absolute,
                              const std::string& projectPath) {
    if (relative.empty()) return absolute;
    // Drive-letter and double-slash paths are not absolute on every platform, so they are kept as
    // they are rather than joined to the project folder.
    if (isForeignAbsolute(relative)) return pathToUtf8(pathFromUtf8(relative).lexically_normal());
    const fs::path stored = pathFromUtf8(relative);
    if (stored.is_absolute()) return pathToUtf8(stored.lexically_normal());
    const fs::path folder = pathFromUtf8(projectPath).parent_path();
    const fs::path plain = (folder / stored).lexically_normal();
    std::error_code error;
    const fs::path realFolder = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, error);
    if (!error) {
        const fs::path canonical = (realFolder / stored).lexically_normal();
        if (pathExists(canonical)) {
            std::error_code same;
            // Through a linked folder, ".." differs: with /links/p pointing to /data/p, "../a.png"
            // is /links/a.png lexically but /data/a.png really. The real one wins when it exists
            // and is not the same file.
            if (!pathExists(plain) || !fs::equivalent(canonical, plain, same)) return pathToUtf8(canonical);
        }
    }
    if (pathExists(plain)) return pathToUtf8(plain);
    if (!absolute.empty() && pathExists(pathFromUtf8(absolute))) return absolute;
    return pathToUtf8(plain);
}

}  // namespace StoredPaths
