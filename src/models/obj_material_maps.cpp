/*
 * Fills texture slots the OBJ loader left empty by reading the OBJ's first mtllib statement and
 * its material library a second time. Materials are matched by order: the nth newmtl statement
 * describes model.materials[n], so results line up only when the materials were built in the
 * library's order. Each texture statement is reduced to a file name by mtlTextureFileName, found
 * beside the model and queued as an image in the load's list. Diffuse and alpha files seen for one
 * material are paired, and mergeAlphaMap runs only after the whole library is read.
 */
#include "models/obj_material_maps.h"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "io/safe_file.h"
#include "models/model_paths.h"
#include "platform/image.h"
#include "platform/image_decode.h"

namespace ObjMaterialMaps {

namespace {

// Only A to Z change; other bytes, UTF-8 included, pass through, so keyword matching ignores case
// only for ASCII.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Leading spaces and tabs go, as do trailing spaces, tabs and carriage returns, so a CRLF line
// ends clean; an all-blank string gives an empty one.
std::string trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// True only when the whole token reads as one number: "0.5" and "-2" pass, and "1.5x" fails
// because the read stops before the end.
bool isDecimalNumber(const std::string& token) {
    std::istringstream in(token);
    double value;
    in >> value;
    return !in.fail() && in.eof();
}

// The MTL keywords (lower case) that name a texture: a material map slot, or
// the alpha map that is merged into the diffuse map.
struct MapKeyword {
    const char* keyword;
    std::optional<MapSlot> slot;  // empty: the alpha map
};

// Several keywords share a slot (map_bump, bump and norm all give Normal); the first usable
// statement for a slot wins because a filled map is never replaced.
constexpr MapKeyword mapKeywords[] = {
    {"map_kd", MapSlot::Albedo},   {"map_ks", MapSlot::Metalness}, {"map_bump", MapSlot::Normal},
    {"bump", MapSlot::Normal},     {"norm", MapSlot::Normal},      {"map_pr", MapSlot::Roughness},
    {"map_ke", MapSlot::Emission}, {"disp", MapSlot::Height},      {"map_d", std::nullopt},
};

// Null for a keyword that names no texture.
const MapKeyword* mapForKeyword(const std::string& keyword) {
    for (const MapKeyword& row : mapKeywords)
        if (keyword == row.keyword) return &row;
    return nullptr;
}

}  // namespace

std::string objMtllibReference(const std::string& objPath) {
    std::ifstream in(pathFromUtf8(objPath), std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        // Only a line with mtllib in its very first column counts, the match is case-sensitive,
        // and the search stops at the first such line.
        if (line.size() >= 6 && line.compare(0, 6, "mtllib") == 0) return trimmed(line.substr(6));
    }
    return std::string();
}

std::string mtlTextureFileName(const std::string& rest) {
    std::istringstream in(rest);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;) tokens.push_back(token);
    size_t i = 0;
    // An option is a token of two or more characters starting with '-', compared case-blind; a
    // lone "-" ends the options and becomes part of the name.
    while (i < tokens.size() && tokens[i].size() >= 2 && tokens[i][0] == '-') {
        const std::string option = lowerAscii(tokens[i++]);
        if (option == "-s" || option == "-o" || option == "-t") {
            // Up to three arguments are skipped, but only while they read as numbers, so "-o 1 2
            // tex.png" stops at tex.png and still finds the name.
            for (int k = 0; k < 3 && i < tokens.size() && isDecimalNumber(tokens[i]); ++k) ++i;
        } else if (option == "-mm") {
            i = std::min(i + 2, tokens.size());
        } else {
            i = std::min(i + 1, tokens.size());
        }
    }
    std::string name;
    // Remaining tokens are rejoined with single spaces: "-s 1 1 1 -clamp on wood grain.png" gives
    // "wood grain.png", and runs of blanks inside a name shrink to one.
    for (; i < tokens.size(); ++i) name += (name.empty() ? "" : " ") + tokens[i];
    return name;
}

void mergeAlphaMap(Models::Material& material, const std::string& diffusePath, const std::string& alphaPath,
                   Models::DeferredImageList& list) {
    if (list.cancelled()) return;
    DecodedImage diffuse = decodeImageFile(diffusePath);
    DecodedImage alpha = decodeImageFile(alphaPath);
    if (diffuse.image.empty() || alpha.image.empty()) return;
    OwnedImage merged = copyAsRgba8(diffuse.image.image);
    // The decoded diffuse is freed as soon as its RGBA8 copy exists, so only one full-size copy
    // stays alive.
    diffuse.image.reset();
    if (merged.empty()) return;
    Image& mask = alpha.image.image;
    ImageOps::convert(mask, PixelFormat::Grayscale);
    if (mask.format != PixelFormat::Grayscale) return;
    if (mask.width != merged.width() || mask.height != merged.height())
        ImageOps::resizeNearestInPlace(mask, merged.width(), merged.height());
    // The conversion and the resize can each leave the mask unusable, so data and size are checked
    // again before any pixel is written.
    if (!mask.data || mask.width != merged.width() || mask.height != merged.height()) return;
    auto* pixels = static_cast<uint8_t*>(merged.image.data);
    const auto* grey = static_cast<const uint8_t*>(mask.data);
    // Byte 3 of each 4-byte pixel is alpha; the grey mask has one byte per pixel, so pixel p reads
    // grey[p].
    for (size_t p = 0; p < size_t(merged.width()) * size_t(merged.height()); ++p) pixels[p * 4 + 3] = grey[p];

    TextureId& texture = material.maps[MapSlot::Albedo].texture;
    // A diffuse texture that is still a pending placeholder has its queued image released, since
    // the merged image takes its place in the material.
    if (Models::isPlaceholderId(texture)) {
        const size_t index = texture - Models::firstPlaceholderId;
        if (index < list.images.size()) list.images[index].reset();
    }
    const TextureId added = list.add(std::move(merged));
    if (added) texture = added;
}

Models::ModelImportInfo loadObjMaterialMaps(Models::Model& model, const std::string& objPath,
                                            Models::DeferredImageList& list) {
    Models::ModelImportInfo info;
    const std::string reference = objMtllibReference(objPath);
    if (reference.empty()) return info;
    const std::string folder = Models::modelDirectory(objPath);
    const std::string mtlPath = Models::findTextureFile(folder, reference);
    if (mtlPath.empty()) {
        Models::appendUnique(info.missingTextures, Models::referenceFileName(reference));
        return info;
    }
    std::ifstream in(pathFromUtf8(mtlPath), std::ios::binary);
    // One empty name per material, set once the library is found; a library that then fails to
    // open still reports these empty names.
    info.materialNames.assign(model.materials.size(), std::string());
    if (!in) return info;

    struct Found {
        std::string diffuse, alpha;
    };
    std::map<int, Found> pairs;
    // Index of the material the current newmtl block describes; -1 until the first newmtl, so
    // statements before it are skipped.
    int current = -1;
    const int materialCount = int(model.materials.size());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        keyword = lowerAscii(keyword);
        std::string rest;
        std::getline(words, rest);
        if (keyword == "newmtl") {
            // Every newmtl advances the index, even with an empty name or past the material count,
            // so later blocks keep their positions.
            ++current;
            const std::string name = trimmed(rest);
            if (current < materialCount && !name.empty()) info.materialNames[size_t(current)] = sanitizeUtf8(name);
            continue;
        }
        if (current < 0 || current >= materialCount) continue;
        const MapKeyword* named = mapForKeyword(keyword);
        if (!named) continue;
        const std::string name = mtlTextureFileName(rest);
        if (name.empty()) continue;
        const std::string found = Models::findTextureFile(folder, name);
        if (found.empty()) {
            Models::appendUnique(info.missingTextures, Models::referenceFileName(name));
            continue;
        }
        if (!named->slot) {
            pairs[current].alpha = found;
            continue;
        }
        const MapSlot slot = *named->slot;
        // The diffuse file is recorded before the filled-slot check, so an alpha map is merged
        // even into a diffuse texture the OBJ loader already set.
        if (slot == MapSlot::Albedo) pairs[current].diffuse = found;
        Models::MaterialMap& map = model.materials[size_t(current)].maps[size_t(slot)];
        if (Models::mapHasTexture(map)) continue;
        const TextureId texture = list.loadImage(found);
        // A load that returns 0 leaves the slot empty and reports the file as missing.
        if (texture != 0) map.texture = texture;
        else Models::appendUnique(info.missingTextures, Models::referenceFileName(name));
    }
    for (const auto& [index, pair] : pairs) {
        // Only materials with both files, and two different files, are merged.
        if (!pair.diffuse.empty() && !pair.alpha.empty() && pair.diffuse != pair.alpha)
            mergeAlphaMap(model.materials[size_t(index)], pair.diffuse, pair.alpha, list);
    }
    return info;
}

}  // namespace ObjMaterialMaps
