// The order in which chosen frame files are sorted: runs of digits compare
// as numbers (f2 before f10, f007 equal to f7), everything else byte by byte.
#pragma once

#include <string>

// Case-sensitive; bytes compare as signed 8-bit values, so the bytes of
// non-ASCII UTF-8 characters sort before ASCII. Names equal as numbers are
// neither less than the other.
bool naturalLess(const std::string& a, const std::string& b);
