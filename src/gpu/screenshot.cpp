/*
 * Names the next free numbered screenshot in a folder and reads the current framebuffer into an
 * opaque, top-down RGBA image. nextPath scans the folder's file names with screenshotNumber; read
 * copies GL's bottom-up rows into a malloc'd buffer owned by the returned image.
 */
#include "gpu/screenshot.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

namespace {

// The number in "screenshot<digits>.png", or -1 for any other name.
long screenshotNumber(const std::string& name) {
    // At least one digit is required, so "screenshot.png" gives -1; "screenshot007.png" gives 7.
    // Nine digits at most keep the value below 10^9.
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

}  // namespace

namespace Screenshot {

std::filesystem::path nextPath(const std::filesystem::path& folder) {
    long highest = -1;
    std::error_code error;
    // A folder that cannot be read stops the scan early and leaves highest at -1, so numbering
    // starts at 0.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        highest = std::max(highest, screenshotNumber(it->path().filename().string()));
    char name[48];  // room for any long, so the name is never cut
    // %03ld pads to three digits but never truncates: 7 + 1 gives "screenshot008.png", 999 + 1
    // gives "screenshot1000.png".
    std::snprintf(name, sizeof name, "screenshot%03ld.png", highest + 1);
    return folder / name;
}

OwnedImage read(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    // Alignment 1 packs rows with no padding, matching the width * 4 stride used for the flip.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    OwnedImage image(Image{std::malloc(pixels.size()), width, height, 1, PixelFormat::Rgba8});
    // A failed allocation leaves the image empty, which returns an empty result.
    if (image.empty()) return {};
    // GL rows run bottom-up; the image's top-down. The window has no alpha to keep.
    const size_t stride = static_cast<size_t>(width) * 4;
    auto* flipped = static_cast<unsigned char*>(image.image.data);
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * stride], &pixels[static_cast<size_t>(height - 1 - y) * stride], stride);
    for (size_t i = 3; i < pixels.size(); i += 4) flipped[i] = 255;
    return image;
}

}  // namespace Screenshot
