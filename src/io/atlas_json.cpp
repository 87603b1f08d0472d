#include <unordered_set>

#include <nlohmann/json.hpp>

#include "io/export_names.h"
#include "io/json_text.h"
#include "io/safe_file.h"
#include "io/sprite_atlas.h"

namespace Atlas {
namespace {

// Invalid bytes as U+FFFD before keys are made unique, so that two names
// which differ only in broken bytes cannot collapse into one key.
std::string validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const int n = ExportNames::utf8SequenceLength(text, pos);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
        } else {
            out.append(text, pos, size_t(n));
            pos += size_t(n);
        }
    }
    return out;
}

nlohmann::json sizeObject(int32_t w, int32_t h) { return {{"h", h}, {"w", w}}; }

// The JSON description of the atlas whose sheet is at `pngPath`.
std::string atlasJsonText(const std::string& pngPath, const SpriteAtlas& atlas) {
    nlohmann::json frames = nlohmann::json::object();
    std::unordered_set<std::string> keys;
    for (const AtlasFrame& frame : atlas.frames) {
        // A repeated name would replace the earlier frame: make it unique the
        // way the atlas builder does.
        const std::string key = uniqueFrameName(keys, validUtf8(frame.name));
        keys.insert(key);
        nlohmann::json entry = {
            {"frame", {{"h", frame.h}, {"w", frame.w}, {"x", frame.x}, {"y", frame.y}}},
            {"rotated", false},
            {"sourceSize", sizeObject(frame.w, frame.h)},
            {"spriteSourceSize", {{"h", frame.h}, {"w", frame.w}, {"x", 0}, {"y", 0}}},
            {"trimmed", false},
        };
        if (frame.durationMs > 0) entry["duration"] = frame.durationMs;
        frames[key] = std::move(entry);
    }
    const size_t slash = pngPath.rfind('/');
    const std::string imageName = slash == std::string::npos ? pngPath : pngPath.substr(slash + 1);
    const nlohmann::json document = {
        {"frames", std::move(frames)},
        {"meta",
         {
             {"app", "Quorvel Mosaicor"},
             {"extrude", atlas.extrude},
             {"format", "RGBA8888"},
             {"image", imageName},
             {"padding", atlas.padding},
             {"scale", "1"},
             {"size", sizeObject(atlas.width, atlas.height)},
         }},
    };
    return JsonText::write(document);
}

}  // namespace

WriteResult writeAtlasJson(const std::string& pngPath, const SpriteAtlas& atlas) {
    const std::string jsonPath = atlasJsonPath(pngPath);
    return withFile(saveTextFile(jsonPath, atlasJsonText(pngPath, atlas)), jsonPath);
}

WriteResult writeAtlasFiles(const std::string& pngPath, const std::vector<uint8_t>& png, const SpriteAtlas& atlas) {
    const std::string json = atlasJsonText(pngPath, atlas);
    // The JSON last: it names the sheet and says where each image lies.
    return writeFileWithSideFiles(
        {{pngPath, png.data(), png.size()}, {atlasJsonPath(pngPath), json.data(), json.size()}});
}

}  // namespace Atlas
