#include "gpu/screenshot.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#include <stb/stb_image_write.h>

#include "platform/trace_log.h"

namespace {

// The number in "screenshot<digits>.png", or -1 for any other name.
long screenshotNumber(const std::string& name) {
    const std::string prefix = "screenshot", suffix = ".png";
    if (name.size() <= prefix.size() + suffix.size()) return -1;
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return -1;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 9) return -1;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

void appendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(context);
    bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

}  // namespace

namespace Screenshot {

std::filesystem::path nextPath(const std::filesystem::path& folder) {
    long highest = -1;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        highest = std::max(highest, screenshotNumber(it->path().filename().string()));
    char name[48];  // room for any long, so the name is never cut
    std::snprintf(name, sizeof name, "screenshot%03ld.png", highest + 1);
    return folder / name;
}

std::filesystem::path capture(const std::filesystem::path& folder, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; the file's top-down. The window has no alpha to keep.
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * stride], &pixels[static_cast<size_t>(height - 1 - y) * stride], stride);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(appendBytes, &png, width, height, 4, flipped.data(), static_cast<int>(stride))) {
        TraceLog::warning("SYSTEM: Could not encode the screenshot");
        return {};
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // O_EXCL: a file that appeared since nextPath is never replaced; try the next number.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path path = nextPath(folder);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        size_t written = 0;
        while (written < png.size()) {
            ssize_t n = ::write(fd, png.data() + written, png.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        ::close(fd);
        if (written == png.size()) {
            TraceLog::info("SYSTEM: [%s] Screenshot taken successfully", path.c_str());
            return path;
        }
        std::filesystem::remove(path, error);
        break;
    }
    TraceLog::warning("SYSTEM: Could not save a screenshot in %s", folder.c_str());
    return {};
}

}  // namespace Screenshot
