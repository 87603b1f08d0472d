// Label shortening and text drawing on arbitrary bytes: the result fits (or
// is "..."), is a prefix of the label plus "...", never ends inside a
// character of a valid UTF-8 label, and drawing stays inside the image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "doc/look_sheet.h"
#include "platform/bitmap_font.h"

namespace {

bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int maxWidth = int(data[0]) - 8;
    const std::string label(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string cut = fitLabelToWidth(label, maxWidth);
    if (label.empty() || maxWidth <= 0) {
        if (!cut.empty()) __builtin_trap();
        return 0;
    }
    if (cut != label) {
        if (cut.size() < 3 || cut.compare(cut.size() - 3, 3, "...") != 0) __builtin_trap();
        if (label.compare(0, cut.size() - 3, cut, 0, cut.size() - 3) != 0) __builtin_trap();
        if (cut != "..." && BitmapFont::measureText(cut, 10, 1) > maxWidth) __builtin_trap();
        if (validUtf8(label) && !validUtf8(cut)) __builtin_trap();
    }
    OwnedImage canvasOwned = ImageOps::generateColor(40, 12, Color{0, 0, 0, 255});
    Image& canvas = canvasOwned.image;
    BitmapFont::drawText(canvas, label, maxWidth - 100, int(data[0] % 24) - 12, 10 + (data[0] & 16), 1,
                         Color{255, 255, 255, 200});
    return 0;
}
