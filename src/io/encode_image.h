// A still image encoded in one of the export formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/export_format.h"
#include "platform/image.h"

namespace ExportEncoding {

// The file's bytes in that format (any number outside the table is PNG), or
// an empty vector with a translated message stored through `message` when
// given.
std::vector<uint8_t> encodeImage(const Image& image, ExportFormat format, std::string* message = nullptr);

}  // namespace ExportEncoding
