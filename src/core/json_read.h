// Conversions of JSON values read from files into the program's number types.
// The JSON library's own conversions leave out-of-range values undefined
// ({"pixelSize": 1e300} into an int); these clamp instead, and otherwise
// accept and refuse exactly what the library does, with its type errors.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace JsonRead {

// Integer, number (truncated toward zero) or boolean (1/0), clamped to the
// int32 range; NaN gives 0. Anything else throws the library's type error 302
// ("type must be number, but is ...").
int32_t toInt32(const nlohmann::json& value);

// Integer, number or boolean as a float; a finite value beyond the float
// range becomes an infinity of its sign. Other types throw type error 302.
float toFloat(const nlohmann::json& value);

// true or false only; anything else throws type error 302
// ("type must be boolean, but is ...").
bool toBool(const nlohmann::json& value);

// The library's value-or-default lookup with the conversions above: the
// fallback when `key` is absent. A value that is not an object throws type
// error 306 ("cannot use value() with ...").
int32_t intOr(const nlohmann::json& object, const char* key, int32_t fallback);
float floatOr(const nlohmann::json& object, const char* key, float fallback);
bool boolOr(const nlohmann::json& object, const char* key, bool fallback);

// Throws type error 306 unless `value` is an object.
void requireObject(const nlohmann::json& value);

}  // namespace JsonRead
