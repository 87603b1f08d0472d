// The one writer of the program's JSON files, so that every file has the same
// form: two-space indentation, object members in byte order of their names,
// text outside ASCII as UTF-8 with invalid bytes replaced by U+FFFD, and no
// line end after the last bracket.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace JsonText {

// The document as file text. Never throws for invalid UTF-8 in strings.
std::string write(const nlohmann::json& document);

}  // namespace JsonText
