// The still-image export formats by the number that export settings, the
// command line ("--format") and batch settings share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace ExportFormat {

constexpr int Png = 0;
constexpr int IndexedPng = 1;
constexpr int Tim = 2;
constexpr int Aseprite = 3;

// The file's bytes in that format (any unknown number is PNG), or an empty
// vector with a translated message stored through `message` when given.
std::vector<uint8_t> encodeImage(const Image& image, int format, std::string* message = nullptr);

}  // namespace ExportFormat
