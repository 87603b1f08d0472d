/*
 * Checks the field table from SettingsFields::all() against ProcessingSettings, one entry at a
 * time. std::visit with the Overload helper dispatches on a field's kind for three jobs: moving
 * the field to another valid value, filling its floats with a non-finite value, and finding its
 * byte offset in the record. Equality, sanitizeSettings and the JSON writer and reader are
 * expected to notice exactly that one field. The table order is expected to follow the struct
 * layout.
 */
#include "core/settings_fields.h"
#include "core/settings_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

using nlohmann::json;
using namespace SettingsFields;

namespace {

// Inherits every lambda's call operator so one object can visit all alternatives of a field kind.
template <typename... F>
struct Overload : F... {
    using F::operator()...;
};
// The deduction guide lets Overload be built from a list of lambdas without naming their types.
template <typename... F>
Overload(F...) -> Overload<F...>;

// Moves the field away from its default to another value inside its range.
void changeInRange(const Field& field, ProcessingSettings& s) {
    std::visit(Overload{[&](const BoolField& f) { s.*f.member = !(s.*f.member); },
                        [&](const IntField& f) { s.*f.member = s.*f.member == f.lo ? f.lo + 1 : f.lo; },
                        [&]<typename E>(const ChoiceField<E>& f) {
                            // Steps to the next choice and wraps at count: with count 3, value 2
                            // goes to 0. The result stays in range and differs whenever count is
                            // above 1.
                            s.*f.member = E((int32_t(s.*f.member) + 1) % f.count);
                        },
                        [&](const FloatField& f) {
                            // A quarter of the way keeps the black point below the white point.
                            const float quarter = f.lo + (f.hi - f.lo) / 4.0f;
                            // If the value already sits at the quarter point it moves to three
                            // quarters, so it always leaves its starting value.
                            s.*f.member = s.*f.member == quarter ? f.lo + (f.hi - f.lo) * 0.75f : quarter;
                        },
                        [&](const ColourField& f) {
                            Vec3& c = s.*f.member;
                            // Toggling y between 0.5 and 0.25 changes the colour whatever its
                            // default is.
                            c.y = c.y == 0.5f ? 0.25f : 0.5f;
                        },
                        [&](const ExtraRulesField&) {
                            // The extra rules have no single member pointer; making one rule live
                            // is what changes them.
                            s.colorReplaceMoreCount = 1;
                            s.colorReplaceMore[0] = {{0.25f, 0.5f, 0.75f}, {0.5f, 0.5f, 0.5f}, 0.3f};
                        }},
               field.kind);
}

// Sets every float of the field to `value`; false for fields without floats.
bool setReals(const Field& field, ProcessingSettings& s, float value) {
    return std::visit(Overload{[&](const FloatField& f) { return (s.*f.member = value, true); },
                               [&](const ColourField& f) { return (s.*f.member = {value, value, value}, true); },
                               [](const auto&) { return false; }},
                      field.kind);
}

size_t offsetOf(const Field& field, const ProcessingSettings& s) {
    // ExtraRulesField has no member pointer, so the rule array's address stands for it.
    const void* at = std::visit(Overload{[&](const ExtraRulesField&) -> const void* { return &s.colorReplaceMore; },
                                         [&](const auto& f) -> const void* { return &(s.*f.member); }},
                                field.kind);
    // Subtracting the record's address from the member's address gives the member's byte offset.
    return size_t(static_cast<const char*>(at) - reinterpret_cast<const char*>(&s));
}

// A field left out of equality, sanitising or JSON, or carried under another
// field's key, shows here.
TEST(SettingsFields, EachFieldChangedAloneIsComparedKeptAndCarriedUnderItsKey) {
    const ProcessingSettings defaults;
    const json plain = settingsToJson(defaults);
    for (const Field& field : all()) {
        SCOPED_TRACE(field.key());
        ProcessingSettings s;
        changeInRange(field, s);
        // Both operand orders are checked, so a comparison that reads only one side's fields is
        // caught.
        EXPECT_FALSE(s == defaults);
        EXPECT_FALSE(defaults == s);

        ProcessingSettings sanitized = s;
        sanitizeSettings(sanitized);
        // An in-range value must come through sanitizing unchanged.
        EXPECT_TRUE(sanitized == s);

        const json written = settingsToJson(s);
        ASSERT_EQ(written.size(), plain.size());
        // A key must differ from the default JSON exactly when it is this field's own key, so a
        // field written under another key fails twice.
        for (const auto& [key, value] : written.items()) EXPECT_EQ(value != plain[key], key == field.key()) << key;
        EXPECT_TRUE(settingsFromJson(written) == s);
    }
}

TEST(SettingsFields, NonFiniteRealsAreUnequalAndSanitizeToTheirDefault) {
    const ProcessingSettings defaults;
    for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        for (const Field& field : all()) {
            ProcessingSettings s;
            if (!setReals(field, s, bad)) continue;
            SCOPED_TRACE(field.key());
            // NaN makes the record unequal even to itself, while infinity still compares equal.
            EXPECT_EQ(s == s, !std::isnan(bad));
            sanitizeSettings(s);
            EXPECT_TRUE(s == defaults);
        }
    }
}

// JSON keys are read in this order, so the first bad key in declaration
// order is the one reported.
TEST(SettingsFields, ListedInDeclarationOrder) {
    const ProcessingSettings s;
    const auto fields = all();
    for (size_t i = 1; i < fields.size(); ++i)
        EXPECT_GT(offsetOf(fields[i], s), offsetOf(fields[i - 1], s)) << fields[i].key();
}

}  // namespace
