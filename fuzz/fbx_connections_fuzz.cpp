// The FBX link pre-check on untrusted bytes, binary or ASCII, without the
// FBX reader: reading the links and looking for a loop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/fbx_connections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto links = FbxConnections::readLinks(bytes);
    // The verdict agrees with the links it was drawn from.
    if (FbxConnections::linksFormLoop(bytes) != (links && FbxConnections::hasLoop(*links))) __builtin_trap();
    return 0;
}
