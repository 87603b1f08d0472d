// The names animated exports give their files: numbered frame files and
// the stem a sheet's JSON is named after.
#pragma once

#include <string>

// Decimal digits of n (1 for 0..9).
int decimalDigits(int n);

// The file name without folder and without its last extension, by the
// file-system library's stem rule.
std::string pathStemUtf8(const std::string& path);

// Frame `index` (from 0) of `count` in a numbered sequence: the stem of
// fileName, "_", index + 1 padded with zeros to at least
// max(4, decimalDigits(count)) digits, ".png". Frame 0 of 12 of "anim.png"
// is "anim_0001.png".
std::string frameFileName(const std::string& fileName, int index, int count);
