// The reader of the program's JSON files. The JSON library parses without
// recursion, but copying, comparing, merging and writing a document recurse
// once per level, so a file nested thousands of levels deep would exhaust the
// stack later on; such text is refused here, before a document is built.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace JsonParse {

// Deepest nesting of arrays and objects accepted from a file. The program's
// own files stay far below it.
constexpr int maxDepth = 256;

// True when no bracket in `text` (outside strings) opens level maxDepth + 1.
bool depthWithinLimit(std::string_view text);

// Parses `text`. False with the reason in `error` (when given) for a syntax
// error or nesting deeper than maxDepth; `out` is then null. Never throws for
// bad input.
bool parse(std::string_view text, nlohmann::json& out, std::string* error = nullptr);

}  // namespace JsonParse
