// Reading the entries of a list file one at a time, without the whole file in
// memory: for files larger than their list may be (an import of a long
// preset file, a list file past its limit), of which only the entries up to
// the limit are kept and the rest only counted.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace JsonListStream {

enum class Outcome {
    Read,         // the whole file went by
    Missing,      // the file cannot be opened
    NotAList,     // JSON, but no list where one was looked for
    SyntaxError,  // not JSON, or nested deeper than JsonParse::maxDepth; `error` says why
};

struct Result {
    Outcome outcome = Outcome::Missing;
    size_t taken = 0;    // entries handed to the callback
    size_t skipped = 0;  // entries counted after the callback said stop
    std::string error;
};

// Walks the list of the file at `path`: the document itself (empty `key`) or
// the document's member `key`. Each entry goes to `take` until it returns
// false; the rest is only counted. Never throws for bad input.
Result readEntries(const std::string& path, const std::string& key,
                   const std::function<bool(nlohmann::json&& entry)>& take);

}  // namespace JsonListStream
