// The engine import file reader: the GUID of a Unity .meta text found
// beside an image, kept when a texture is written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/engine_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string guid = EngineImport::findMetaGuid(text);
    if (guid.empty()) return 0;
    // Only what a GUID may be, and a file written with it reads it back.
    if (guid.size() != 32) __builtin_trap();
    for (const char c : guid)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) __builtin_trap();
    if (EngineImport::findMetaGuid(EngineImport::writeUnityMeta(guid, EngineImport::TextureKind::Color)) != guid) __builtin_trap();
    return 0;
}
