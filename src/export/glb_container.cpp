/*
 * Builds a GLB file in memory from a JSON text and a binary blob, following the glTF binary
 * container layout with 4-byte-aligned chunks.
 */
#include "export/glb_container.h"

#include "io/byte_append.h"

namespace GlbContainer {

bool assemble(const std::string& json, const std::vector<uint8_t>& bin, std::vector<uint8_t>& out) {
    // Rounds up to a multiple of 4; for example, 10 JSON bytes become a 12-byte chunk, so the
    // total is 12 + 8 + 12 = 32 with no BIN chunk.
    const uint64_t jsonLength = (uint64_t(json.size()) + 3) / 4 * 4;
    const uint64_t binLength = (uint64_t(bin.size()) + 3) / 4 * 4;
    const uint64_t total = 12 + 8 + jsonLength + (binLength > 0 ? 8 + binLength : 0);
    // The header stores the total length in 32 bits, so a larger file cannot be described.
    if (total > 0xFFFFFFFFull) return false;
    out.clear();
    out.reserve(size_t(total));
    ExportBytes::appendU32Le(out, 0x46546C67u);
    ExportBytes::appendU32Le(out, 2);
    ExportBytes::appendU32Le(out, uint32_t(total));
    ExportBytes::appendU32Le(out, uint32_t(jsonLength));
    ExportBytes::appendU32Le(out, 0x4E4F534Au);
    out.insert(out.end(), json.begin(), json.end());
    // The JSON chunk is padded with spaces, which JSON parsers ignore.
    out.resize(out.size() + size_t(jsonLength - json.size()), uint8_t(' '));
    if (binLength > 0) {
        ExportBytes::appendU32Le(out, uint32_t(binLength));
        ExportBytes::appendU32Le(out, 0x004E4942u);
        out.insert(out.end(), bin.begin(), bin.end());
        out.resize(out.size() + size_t(binLength - bin.size()), 0);
    }
    return true;
}

}  // namespace GlbContainer
