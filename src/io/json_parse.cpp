/*
 * Refuses JSON text nested past maxDepth with a quick scan of brackets outside strings, then hands
 * the text to the library parser and turns its exceptions into a false result with the message.
 */
#include "io/json_parse.h"

#include <exception>

namespace JsonParse {

bool depthWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // A backslash makes the next character literal, so in "a\"[" the escaped quote does
            // not end the string and the bracket is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                // With maxDepth 256, 256 nested arrays pass and the 257th opening bracket fails.
                if (++depth > maxDepth) return false;
                break;
            case ']':
            case '}':
                // A stray closing bracket is a syntax error the parser reports;
                // nothing it builds before that point is deeper than counted.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

bool parse(std::string_view text, nlohmann::json& out, std::string* error) {
    // Cleared first so that out is null on every false return.
    out = nullptr;
    if (!depthWithinLimit(text)) {
        if (error) *error = "nesting deeper than " + std::to_string(maxDepth) + " levels";
        return false;
    }
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const std::exception& e) {
        out = nullptr;
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace JsonParse
