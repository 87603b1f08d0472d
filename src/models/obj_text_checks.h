// The checks an OBJ text and its material files pass before the OBJ parser
// sees them: numbers the parser handles badly (over-long, extreme exponents),
// face references with too many parts, very long lines, faces with many
// corners (turned into fans of triangles here), and material libraries that
// are vetted one by one.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace ObjChecks {

// Most material libraries one OBJ may name.
constexpr int maxMaterialLibraries = 8;

// False when `range` holds a number-like token (starting with a digit, '+',
// '-' or '.') longer than 128 characters, or whose first 'e'/'E' is followed
// by an exponent above 400 (either sign).
bool checkNumberTokens(std::string_view range);

// False when a material file must not be parsed: a line of 4096 or more
// characters holding "newmtl", or a line whose one- or two-letter keyword is
// followed by a failing number. A file that cannot be opened passes.
bool checkMtlFile(const std::string& path);
bool checkMtlLines(std::istream& lines);

// False when the text must be refused. Otherwise rewrites it: faces of six
// or more corners become one line per fan triangle, other lines of 4095 or
// more characters are cut to 4094, and long comments go.
bool checkObjText(std::string& text);

// The prepared text and the material libraries it may read.
struct ObjText {
    std::string text;
    // Vetted library paths; an accepted "mtllib" statement is rewritten to
    // name its position in this list, so the parser reads no other file.
    std::vector<std::string> materialFiles;
};

// Reads the OBJ whole and prepares it: up to eight "mtllib" statements (the
// keyword first on its line) are vetted: a name inside the model folder
// whose file passes checkMtlFile is kept, any other statement line is
// removed. Then checkObjText. False when the file cannot be read or the text
// is refused.
bool readObjText(const std::string& path, const std::string& modelFolder, ObjText& out);

}  // namespace ObjChecks
