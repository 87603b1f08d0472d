/*
 * Prepares OBJ text and its material libraries before the OBJ parser reads them, refusing input
 * with number tokens it handles badly and rewriting the rest. readObjText loads the file, vets
 * each mtllib statement through checkMtlFile and swaps an accepted name for its index in
 * ObjText::materialFiles, then hands the text to checkObjText. checkObjText walks the text line by
 * line, checks vertex lines with checkNumberTokens, fans faces of six or more corners into
 * triangles, cuts over-long lines, and builds a new string only when something changed.
 */
#include "models/obj_text_checks.h"

#include <fstream>

#include "io/safe_file.h"
#include "models/model_paths.h"
#include "platform/image.h"

namespace ObjChecks {

namespace {

constexpr size_t maxTokenLength = 128;
constexpr int maxExponent = 400;
// A line of this length or more is cut to keptLength characters, or emptied when it is a comment,
// and a fan triangle longer than keptLength refuses the text.
constexpr size_t longLine = 4095;  // lines this long are cut or refused
constexpr size_t keptLength = 4094;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Callers pass only non-empty tokens, so token[0] is in range; a token that does not start like a
// number passes whatever its length, so names and keywords are not limited.
bool tokenPasses(std::string_view token) {
    const char first = token[0];
    if (!((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.')) return true;
    if (token.size() > maxTokenLength) return false;
    const size_t e = token.find_first_of("eE");
    if (e == std::string_view::npos) return true;
    size_t i = e + 1;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    // The exponent is built digit by digit and refused as soon as it passes maxExponent, so it
    // never exceeds 4009: "1e401" fails, while "1e-400" and "2e0400" pass.
    int value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > maxExponent) return false;
    }
    return true;
}

// Where the line starting at `start` ends: a line feed, a NUL, or a carriage
// return not followed by a line feed (one before a line feed is in the line).
size_t lineEnd(const std::string& text, size_t start) {
    size_t i = start;
    while (i < text.size()) {
        const char c = text[i];
        // A NUL also ends a line; the terminator view then holds the NUL itself, so it is copied
        // back into the output.
        if (c == '\n' || c == '\0') break;
        if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) break;
        ++i;
    }
    return i;
}

}  // namespace

bool checkNumberTokens(std::string_view range) {
    size_t i = 0;
    while (i < range.size()) {
        while (i < range.size() && isSeparator(range[i])) ++i;
        const size_t start = i;
        while (i < range.size() && !isSeparator(range[i])) ++i;
        if (i > start && !tokenPasses(range.substr(start, i - start))) return false;
    }
    return true;
}

bool checkMtlFile(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    return !in || checkMtlLines(in);
}

bool checkMtlLines(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= 4096 && line.find("newmtl") != std::string::npos) return false;
        size_t i = 0;
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size() || line[i] == '#' || line[i] == '\r') continue;
        size_t wordEnd = i;
        while (wordEnd < line.size() && !isBlank(line[wordEnd]) && line[wordEnd] != '\r') ++wordEnd;
        const size_t wordLength = wordEnd - i;
        // Keywords of one or two letters followed by a blank, such as Kd or Ns, have the rest of
        // the line checked as numbers; longer keywords such as map_Kd or newmtl are not, so file
        // and material names are never measured.
        if ((wordLength == 1 || wordLength == 2) && wordEnd < line.size() && isBlank(line[wordEnd]) &&
            !checkNumberTokens(std::string_view(line).substr(wordEnd)))
            return false;
    }
    return true;
}

bool checkObjText(std::string& text) {
    std::string out;
    bool rewritten = false;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = lineEnd(text, start);
        const size_t next = end < text.size() ? end + 1 : end;
        const std::string_view line(text.data() + start, end - start);
        const std::string_view terminator(text.data() + end, next - end);
        size_t i = 0;
        while (i < line.size() && isBlank(line[i])) ++i;
        const bool comment = i < line.size() && line[i] == '#';
        const bool face = line.size() - i >= 2 && line[i] == 'f' && isBlank(line[i + 1]);
        // Any non-comment, non-face line whose first character is 'v' is checked from its second
        // character on: "vt 0.5 1e999" gives "t", which passes as non-numeric, "0.5", and "1e999",
        // which refuses the text.
        if (!comment && !face && i < line.size() && line[i] == 'v' && !checkNumberTokens(line.substr(i + 1)))
            return false;
        std::vector<std::string_view> references;
        if (face) {
            size_t k = i + 1;
            while (k < line.size()) {
                while (k < line.size() && (isBlank(line[k]) || line[k] == '\r')) ++k;
                const size_t refStart = k;
                while (k < line.size() && !isBlank(line[k]) && line[k] != '\r') ++k;
                // A run of blanks and CRs at the end leaves an empty token here; the loop skips
                // it, so the CR before an LF is never taken as a reference.
                if (k == refStart) continue;
                const std::string_view reference = line.substr(refStart, k - refStart);
                size_t slashes = 0;
                for (char c : reference) slashes += c == '/';
                // A reference with three or more slashes, such as "1/2/3/4", refuses the whole
                // text.
                if (slashes > 2) return false;
                references.push_back(reference);
            }
        }
        // Faces of fewer than six corners pass through unchanged; six or more become a fan around
        // the first corner: six references give (0,1,2), (0,2,3), (0,3,4) and (0,4,5), four lines
        // each ending in LF, then the original terminator.
        if (face && references.size() >= 6) {
            for (size_t k = 1; k + 1 < references.size(); ++k) {
                std::string triangle = "f ";
                triangle.append(references[0]).append(" ").append(references[k]).append(" ").append(references[k + 1]);
                if (triangle.size() > keptLength) return false;
                out.append(triangle).append("\n");
            }
            out.append(terminator);
            rewritten = true;
        } else if (line.size() >= longLine) {
            // A long comment keeps only its terminator, so the line count is unchanged; other long
            // lines keep their first keptLength characters.
            if (!comment) out.append(line.substr(0, keptLength));
            out.append(terminator);
            rewritten = true;
        } else {
            out.append(line).append(terminator);
        }
        start = next;
    }
    if (rewritten) text = std::move(out);
    return true;
}

bool readObjText(const std::string& path, const std::string& modelFolder, ObjText& out) {
    out = ObjText{};
    std::vector<uint8_t> bytes;
    if (!FileData::load(path, bytes)) return false;
    std::string& text = out.text;
    text.assign(bytes.begin(), bytes.end());
    bytes.clear();

    size_t search = 0;
    // Only accepted statements count toward maxMaterialLibraries; rejected ones are erased without
    // using up the limit.
    while (int(out.materialFiles.size()) < maxMaterialLibraries) {
        const size_t at = text.find("mtllib", search);
        if (at == std::string::npos) break;
        size_t lineStart = at;
        while (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') --lineStart;
        bool first = true;
        // The statement counts only when mtllib is the first word of its line, with only blanks
        // before it, and a blank follows it; otherwise the search moves past this occurrence.
        for (size_t k = lineStart; k < at; ++k) first = first && isBlank(text[k]);
        size_t nameStart = at + 6;
        if (!first || nameStart >= text.size() || !isBlank(text[nameStart])) {
            search = at + 6;
            continue;
        }
        while (nameStart < text.size() && isBlank(text[nameStart])) ++nameStart;
        size_t nameEnd = nameStart;
        while (nameEnd < text.size() && text[nameEnd] != '\r' && text[nameEnd] != '\n') ++nameEnd;
        const std::string name = text.substr(nameStart, nameEnd - nameStart);
        const std::string file = Models::resolveModelPath(modelFolder, name);
        if (!name.empty() && !file.empty() && checkMtlFile(file)) {
            const std::string token = std::to_string(out.materialFiles.size());
            out.materialFiles.push_back(file);
            // The name becomes its list index, "0" for the first accepted library, and the search
            // resumes after the token so the same statement is not matched again.
            text.replace(nameStart, nameEnd - nameStart, token);
            search = nameStart + token.size();
        } else {
            // A rejected statement is erased from its line start to the end of its name, keeping
            // the line terminator, and the search resumes at that line start.
            text.erase(lineStart, nameEnd - lineStart);
            search = lineStart;
        }
    }
    return checkObjText(text);
}

}  // namespace ObjChecks
