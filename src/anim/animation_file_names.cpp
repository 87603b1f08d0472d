/*
 * Builds numbered frame file names: the stem of a path, an underscore, a one-based index
 * zero-padded to the count's digit width (at least four), and ".png".
 */
#include "anim/animation_file_names.h"

#include <algorithm>
#include <filesystem>

#include "io/safe_file.h"

int decimalDigits(int n) {
    // Widened to long long before negating, so INT_MIN still gets a positive value to count.
    long long value = n < 0 ? -static_cast<long long>(n) : n;
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

std::string pathStemUtf8(const std::string& path) {
    try {
        return pathToUtf8(pathFromUtf8(path).stem());
    } catch (const std::exception&) {
        // A path the conversion rejects yields an empty stem, so the frame name then starts with
        // the underscore.
        return std::string();
    }
}

std::string frameFileName(const std::string& fileName, int index, int count) {
    const size_t width = size_t(std::max(4, decimalDigits(count)));
    std::string number = std::to_string(static_cast<long long>(index) + 1);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return pathStemUtf8(fileName) + "_" + number + ".png";
}
