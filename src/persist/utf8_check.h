// Well-formed UTF-8 as the Unicode standard defines it: every scalar value
// U+0000..U+10FFFF, no surrogates, no overlong forms, no cut-short sequence.
// Paths that fail it are kept in memory but never written into the program's
// JSON files, whose writer would replace their bytes.
#pragma once

#include <string_view>

bool isValidUtf8(std::string_view bytes);
