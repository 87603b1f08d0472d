/*
 * Converts one ProcessingSettings record to and from a JSON object by walking the SettingsFields
 * list with two visitors. Writer sets one key per field; Reader overwrites a field only when its
 * key is present. settingsFromJson starts from initProcessingSettings, reads every field, then
 * sanitises. Values out of range are corrected silently, while type errors thrown by the JsonRead
 * conversions reach the caller. The colour and rule helpers are also exposed for other JSON forms.
 */
#include "core/settings_json.h"

#include <algorithm>

#include "core/json_read.h"
#include "core/settings_fields.h"

namespace {

using namespace SettingsFields;

struct Writer {
    const ProcessingSettings& settings;
    nlohmann::json& out;
    void operator()(const BoolField& f) { out[f.key] = settings.*f.member; }
    void operator()(const IntField& f) { out[f.key] = settings.*f.member; }
    template <typename E>
    void operator()(const ChoiceField<E>& f) {
        // An enum is stored as its integer, not as a word.
        out[f.key] = int32_t(settings.*f.member);
    }
    void operator()(const FloatField& f) { out[f.key] = double(settings.*f.member); }
    void operator()(const ColourField& f) { out[f.key] = vec3ToJson(settings.*f.member); }
    void operator()(const ExtraRulesField& f) { out[f.key] = colorReplaceMoreToJson(settings); }
};

// A missing key leaves the field as it is.
struct Reader {
    const nlohmann::json& in;
    ProcessingSettings& settings;
    // Returns a pointer so that callers can test for the key and read it in one `if`.
    const nlohmann::json* find(const char* key) const {
        const auto it = in.find(key);
        return it == in.end() ? nullptr : &*it;
    }
    void operator()(const BoolField& f) {
        if (const nlohmann::json* j = find(f.key)) settings.*f.member = JsonRead::toBool(*j);
    }
    void operator()(const IntField& f) { readInt(f.key, settings.*f.member); }
    template <typename E>
    void operator()(const ChoiceField<E>& f) {
        // Any int32 becomes the enum without a range check; sanitizeSettings later resets values
        // outside 0..count-1.
        if (const nlohmann::json* j = find(f.key)) settings.*f.member = E(JsonRead::toInt32(*j));
    }
    void operator()(const FloatField& f) {
        if (const nlohmann::json* j = find(f.key)) settings.*f.member = JsonRead::toFloat(*j);
    }
    void operator()(const ColourField& f) { vec3FromJson(in, f.key, settings.*f.member); }
    // Looks up "colorReplaceMore" itself, ignoring the field's key. It sets the count to 0 even
    // when the key is absent.
    void operator()(const ExtraRulesField&) { colorReplaceMoreFromJson(in, settings); }
    void readInt(const char* key, int32_t& value) const {
        if (const nlohmann::json* j = find(key)) value = JsonRead::toInt32(*j);
    }
};

}  // namespace

nlohmann::json vec3ToJson(const Vec3& color) {
    return nlohmann::json::array({double(color.x), double(color.y), double(color.z)});
}

void vec3FromJson(const nlohmann::json& object, const char* key, Vec3& color) {
    if (!object.is_object()) return;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() < 3) return;
    // All three components are read into a temporary first, so a throw on the third leaves `color`
    // as it was.
    const Vec3 read{JsonRead::toFloat((*it)[0]), JsonRead::toFloat((*it)[1]), JsonRead::toFloat((*it)[2])};
    color = read;
}

nlohmann::json colorReplaceMoreToJson(const ProcessingSettings& settings) {
    nlohmann::json rules = nlohmann::json::array();
    // A corrupt count writes at most the number of slots, and a negative one writes an empty
    // array.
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
    // The count is reset first, so each early return below leaves no rules in use.
    settings.colorReplaceMoreCount = 0;
    if (!object.is_object()) return;
    const auto it = object.find("colorReplaceMore");
    if (it == object.end() || !it->is_array()) return;
    int count = 0;
    for (const nlohmann::json& element : *it) {
        // Elements past the last slot are dropped.
        if (count >= colorReplaceMoreSlots) break;
        // A non-object element takes no slot: [5, {...}] yields one rule, in slot 0.
        if (!element.is_object()) continue;
        ColorReplaceRule rule;
        vec3FromJson(element, "from", rule.from);
        vec3FromJson(element, "to", rule.to);
        // The default rule's tolerance is passed as the fallback.
        rule.tolerance = JsonRead::floatOr(element, "tolerance", rule.tolerance);
        settings.colorReplaceMore[size_t(count++)] = rule;
    }
    settings.colorReplaceMoreCount = count;
}

nlohmann::json settingsToJson(const ProcessingSettings& settings) {
    nlohmann::json out = nlohmann::json::object();
    for (const SettingsFields::Field& f : SettingsFields::all()) std::visit(Writer{settings, out}, f.kind);
    return out;
}

ProcessingSettings settingsFromJson(const nlohmann::json& value) {
    ProcessingSettings settings = initProcessingSettings();
    // A value that is not an object throws before any field is read, so no partial record escapes.
    JsonRead::requireObject(value);
    for (const SettingsFields::Field& f : SettingsFields::all()) std::visit(Reader{value, settings}, f.kind);
    // Runs after all fields are read, because the black/white point rule relates two fields.
    sanitizeSettings(settings);
    return settings;
}
