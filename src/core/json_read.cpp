/*
 * Reads JSON numbers into int32 and float with explicit range clamping. The ...Or lookups find a
 * member through member(), which first insists on an object, then convert it with the same
 * functions.
 */
#include "core/json_read.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace JsonRead {
namespace {

int32_t clampDouble(double d) {
    if (std::isnan(d)) return 0;
    // Bounds are tested in double before the cast, since casting an out-of-range double to int32
    // is undefined; 3e9 gives INT32_MAX and -2.7 gives -2.
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(d);  // in range: truncates toward zero
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    // Called first so a non-object throws error 306 as the library's value() lookup does.
    requireObject(object);
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

void requireObject(const nlohmann::json& value) {
    if (!value.is_object()) {
        // The message and number match what the library throws from value() on a non-object.
        throw nlohmann::json::type_error::create(306, "cannot use value() with " + std::string(value.type_name()),
                                                 &value);
    }
}

int32_t toInt32(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::number_integer: {
            const int64_t v = value.get<int64_t>();
            if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
            if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
            return int32_t(v);
        }
        // The library stores non-negative integers it parses as unsigned, so this branch needs
        // only the upper clamp.
        case nlohmann::json::value_t::number_unsigned: {
            const uint64_t v = value.get<uint64_t>();
            return v > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                      : int32_t(v);
        }
        case nlohmann::json::value_t::number_float: return clampDouble(value.get<double>());
        case nlohmann::json::value_t::boolean: return value.get<bool>() ? 1 : 0;
        default: return value.get<int32_t>();  // throws the library's type error
    }
}

float toFloat(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    const double d = value.get<double>();  // throws for non-numbers
    // Infinities and NaN convert as they are; only finite values beyond FLT_MAX are mapped to an
    // infinity here, so 1e300 becomes +infinity.
    if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) {
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return float(d);
}

bool toBool(const nlohmann::json& value) { return value.get<bool>(); }

int32_t intOr(const nlohmann::json& object, const char* key, int32_t fallback) {
    const nlohmann::json* v = member(object, key);
    return v ? toInt32(*v) : fallback;
}

float floatOr(const nlohmann::json& object, const char* key, float fallback) {
    const nlohmann::json* v = member(object, key);
    return v ? toFloat(*v) : fallback;
}

bool boolOr(const nlohmann::json& object, const char* key, bool fallback) {
    const nlohmann::json* v = member(object, key);
    return v ? toBool(*v) : fallback;
}

}  // namespace JsonRead
