// The one list of ProcessingSettings fields (in settings_fields.cpp), each
// with its JSON key, range and map roles. Everything that goes over every
// field reads it: the JSON form (keys, and the order they are read in),
// equality, sanitising and the recipe of data maps. A member added to the
// record is added to the list once; a record member missing from the list,
// or listed twice, does not build.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <variant>

#include "core/processing_settings.h"

namespace SettingsFields {

using S = ProcessingSettings;

// Each kind starts with the JSON key, which is the member's name.

struct BoolField {
    const char* key;
    bool S::*member;
};

// Sanitising clamps to lo..hi; with zeroIsOff, 0 is kept as it is.
struct IntField {
    const char* key;
    int32_t S::*member;
    int32_t lo = std::numeric_limits<int32_t>::min();
    int32_t hi = std::numeric_limits<int32_t>::max();
    bool zeroIsOff = false;
};

// One of `count` values from 0; anything else becomes the default.
template <typename E>
struct ChoiceField {
    const char* key;
    E S::*member;
    int32_t count;
};

// A value that is not finite becomes the default, then it is clamped to lo..hi.
struct FloatField {
    const char* key;
    float S::*member;
    float lo;
    float hi;
};

// Per component: not finite becomes the default's, then clamped to 0..1.
struct ColourField {
    const char* key;
    Vec3 S::*member;
};

// The extra colour-replace rules: the slots and their count, one JSON array.
// Slots past the count take no part in equality and are reset by sanitising.
struct ExtraRulesField {
    const char* key;
};

using Kind = std::variant<BoolField, IntField, ChoiceField<SizeMode>, ChoiceField<DownscaleMethod>,
                          ChoiceField<ColorMatch>, ChoiceField<DitherMode>, ChoiceField<SeamlessMode>,
                          ChoiceField<SeamlessAxis>, ChoiceField<OutlineMode>, ChoiceField<MaskSource>, FloatField,
                          ColourField, ExtraRulesField>;

// Which texture maps keep the field: colour maps only (albedo, emission, or
// any map processed as colour), or every map.
enum class MapRoles : uint8_t { ColourOnly, All };

struct Field {
    Kind kind;
    MapRoles roles = MapRoles::ColourOnly;

    const char* key() const;
};

// Every field, in declaration order.
std::span<const Field> all();

// The field of `a` and `b` compares equal (a NaN equals nothing).
bool equal(const Field& field, const ProcessingSettings& a, const ProcessingSettings& b);

// Brings the field into its range. The black/white point pair has one more
// rule between the two, which sanitizeSettings applies after all fields.
void sanitize(const Field& field, ProcessingSettings& settings);

void copy(const Field& field, const ProcessingSettings& from, ProcessingSettings& to);

}  // namespace SettingsFields
