// The object links of an FBX file (the top-level "Connections" node's "C"
// children of type "OO" and "OP": child id, then parent id), read from the
// raw bytes, binary or ASCII, before the FBX reader sees them. The reader
// walks these links without end, and overflows the stack, when they form a
// loop; a file whose links we cannot read is left to the reader.
// Reading never looks outside the bytes and never recurses: only the
// top level and the "Connections" node's children are visited, other
// records are stepped over by their end offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace FbxConnections {

struct Link {
    int64_t child;
    int64_t parent;
};

// The links in file order; nullopt when the bytes (the framing of the top
// level, or the "Connections" node) do not parse.
std::optional<std::vector<Link>> readLinks(std::string_view bytes);

// True when following child-to-parent links can come back to where it
// started (a link from an object to itself included).
bool hasLoop(const std::vector<Link>& links);

// True only when the links could be read and form a loop.
bool linksFormLoop(std::string_view bytes);

}  // namespace FbxConnections
