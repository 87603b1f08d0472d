#include "core/settings_json.h"

#include <algorithm>

#include "core/json_read.h"

namespace {

struct RuleArray {};  // marks the position of "colorReplaceMore" in field order

// Every key with its field, in field order. The visitor is called with the
// key and a reference to the field (or RuleArray for the extra rules).
template <typename Settings, typename Visitor>
void visitFields(Settings& s, Visitor&& v) {
    v("pixelSize", s.pixelSize);
    v("pixelHeight", s.pixelHeight);
    v("gridOffsetX", s.gridOffsetX);
    v("gridOffsetY", s.gridOffsetY);
    v("sizeMode", s.sizeMode);
    v("targetWidth", s.targetWidth);
    v("targetHeight", s.targetHeight);
    v("targetKeepAspect", s.targetKeepAspect);
    v("downscaleMethod", s.downscaleMethod);
    v("linearAverage", s.linearAverage);
    v("preSharpen", s.preSharpen);
    v("enabled", s.enabled);
    v("brightness", s.brightness);
    v("contrast", s.contrast);
    v("exposure", s.exposure);
    v("saturation", s.saturation);
    v("blurRadius", s.blurRadius);
    v("smoothRadius", s.smoothRadius);
    v("tintColor", s.tintColor);
    v("tintStrength", s.tintStrength);
    v("hueShift", s.hueShift);
    v("gamma", s.gamma);
    v("blackPoint", s.blackPoint);
    v("whitePoint", s.whitePoint);
    v("posterizeLevels", s.posterizeLevels);
    v("paletteEnabled", s.paletteEnabled);
    v("paletteImpact", s.paletteImpact);
    v("colorMatch", s.colorMatch);
    v("limitColorsEnabled", s.limitColorsEnabled);
    v("limitColors", s.limitColors);
    v("ditherMode", s.ditherMode);
    v("ditherStrength", s.ditherStrength);
    v("ditherPatternScale", s.ditherPatternScale);
    v("ditherSerpentine", s.ditherSerpentine);
    v("ditherShadows", s.ditherShadows);
    v("ditherHighlights", s.ditherHighlights);
    v("removeSpecks", s.removeSpecks);
    v("seamlessMode", s.seamlessMode);
    v("seamlessWidth", s.seamlessWidth);
    v("seamlessAxis", s.seamlessAxis);
    v("tileSafe", s.tileSafe);
    v("outlineMode", s.outlineMode);
    v("outlineColor", s.outlineColor);
    v("outlineThreshold", s.outlineThreshold);
    v("outlineWidth", s.outlineWidth);
    v("outlineDiagonals", s.outlineDiagonals);
    v("outlineSelective", s.outlineSelective);
    v("colorReplaceEnabled", s.colorReplaceEnabled);
    v("colorReplaceFrom", s.colorReplaceFrom);
    v("colorReplaceTo", s.colorReplaceTo);
    v("colorReplaceTolerance", s.colorReplaceTolerance);
    v("colorReplaceMore", RuleArray{});
    v("artifactBanding", s.artifactBanding);
    v("artifactChannelBleed", s.artifactChannelBleed);
    v("artifactNoise", s.artifactNoise);
    v("wearGrime", s.wearGrime);
    v("wearEdgeWear", s.wearEdgeWear);
    v("wearSeed", s.wearSeed);
    v("wearScale", s.wearScale);
    v("maskEnabled", s.maskEnabled);
    v("maskSource", s.maskSource);
    v("maskThreshold", s.maskThreshold);
    v("maskInvert", s.maskInvert);
    v("preserveAlpha", s.preserveAlpha);
    v("alphaThreshold", s.alphaThreshold);
}

struct Writer {
    const ProcessingSettings& settings;
    nlohmann::json& out;
    void operator()(const char* key, const int32_t& v) { out[key] = v; }
    void operator()(const char* key, const float& v) { out[key] = double(v); }
    void operator()(const char* key, const bool& v) { out[key] = v; }
    void operator()(const char* key, const Vec3& v) { out[key] = vec3ToJson(v); }
    void operator()(const char* key, RuleArray) { out[key] = colorReplaceMoreToJson(settings); }
};

struct Reader {
    const nlohmann::json& in;
    ProcessingSettings& settings;
    const nlohmann::json* find(const char* key) {
        const auto it = in.find(key);
        return it == in.end() ? nullptr : &*it;
    }
    void operator()(const char* key, int32_t& v) {
        if (const nlohmann::json* j = find(key)) v = JsonRead::toInt32(*j);
    }
    void operator()(const char* key, float& v) {
        if (const nlohmann::json* j = find(key)) v = JsonRead::toFloat(*j);
    }
    void operator()(const char* key, bool& v) {
        if (const nlohmann::json* j = find(key)) v = JsonRead::toBool(*j);
    }
    void operator()(const char* key, Vec3& v) { vec3FromJson(in, key, v); }
    void operator()(const char*, RuleArray) { colorReplaceMoreFromJson(in, settings); }
};

}  // namespace

nlohmann::json vec3ToJson(const Vec3& color) {
    return nlohmann::json::array({double(color.x), double(color.y), double(color.z)});
}

void vec3FromJson(const nlohmann::json& object, const char* key, Vec3& color) {
    if (!object.is_object()) return;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() < 3) return;
    const Vec3 read{JsonRead::toFloat((*it)[0]), JsonRead::toFloat((*it)[1]), JsonRead::toFloat((*it)[2])};
    color = read;
}

nlohmann::json colorReplaceMoreToJson(const ProcessingSettings& settings) {
    nlohmann::json rules = nlohmann::json::array();
    const int count = std::clamp(settings.colorReplaceMoreCount, 0, colorReplaceMoreSlots);
    for (int i = 0; i < count; ++i) {
        const ColorReplaceRule& rule = settings.colorReplaceMore[size_t(i)];
        rules.push_back({{"from", vec3ToJson(rule.from)},
                         {"to", vec3ToJson(rule.to)},
                         {"tolerance", double(rule.tolerance)}});
    }
    return rules;
}

void colorReplaceMoreFromJson(const nlohmann::json& object, ProcessingSettings& settings) {
    settings.colorReplaceMoreCount = 0;
    if (!object.is_object()) return;
    const auto it = object.find("colorReplaceMore");
    if (it == object.end() || !it->is_array()) return;
    int count = 0;
    for (const nlohmann::json& element : *it) {
        if (count >= colorReplaceMoreSlots) break;
        if (!element.is_object()) continue;
        ColorReplaceRule rule;
        vec3FromJson(element, "from", rule.from);
        vec3FromJson(element, "to", rule.to);
        rule.tolerance = JsonRead::floatOr(element, "tolerance", rule.tolerance);
        settings.colorReplaceMore[size_t(count++)] = rule;
    }
    settings.colorReplaceMoreCount = count;
}

nlohmann::json settingsToJson(const ProcessingSettings& settings) {
    nlohmann::json out = nlohmann::json::object();
    visitFields(settings, Writer{settings, out});
    return out;
}

ProcessingSettings settingsFromJson(const nlohmann::json& value) {
    ProcessingSettings settings = initProcessingSettings();
    JsonRead::requireObject(value);
    visitFields(settings, Reader{value, settings});
    sanitizeSettings(settings);
    return settings;
}
