// The fonts compiled into the program (generated at build time from Debian's
// Noto fonts, see generators/fonts/): Noto Sans Regular and Medium cut to Latin,
// Latin-1, Latin Extended-A, Cyrillic and common punctuation, and a tiny font
// with the characters of the language names those two lack. The bytes live
// for the whole run; the font atlas refers to them without owning them.
#pragma once

#include <cstddef>

namespace UiFontData {

struct FontBytes {
    const unsigned char* data;
    size_t size;
};

FontBytes regular();
FontBytes medium();
FontBytes languageNames();

}  // namespace UiFontData
