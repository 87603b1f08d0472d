/*
 * Holds the single constexpr table of ProcessingSettings fields and the per-field operations built
 * on it: equality, sanitising and copying. Each entry is a variant of one field kind that carries
 * a JSON key, a pointer to member and any range. std::visit with an Overload of lambdas then picks
 * the code for that kind. Two static_asserts check the table against the record at compile time:
 * the counted members must match the record, and no member or key may appear twice. Sanitising
 * takes its fallback values from a value-initialised record.
 */
#include "core/settings_fields.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "core/member_count.h"

namespace SettingsFields {
namespace {

using enum MapRoles;
// Named flag for IntField's fifth member, so posterizeLevels keeps 0 through sanitising even
// though its range starts at 2.
constexpr bool zeroIsOff = true;

// The key and the member come from one name, so the two cannot part.
#define NAMED(member) #member, &S::member

// This order is the order in which settingsToJson writes keys and settingsFromJson reads them. An
// entry with no roles argument takes ColourOnly. The rules entry has no member pointer and carries
// only its key.
constexpr Field fields[] = {
    {IntField{NAMED(pixelSize), 1, 32}, All},
    {IntField{NAMED(pixelHeight), 0, 32}, All},
    {IntField{NAMED(gridOffsetX), 0, 31}, All},
    {IntField{NAMED(gridOffsetY), 0, 31}, All},
    {ChoiceField<SizeMode>{NAMED(sizeMode), int32_t(SizeMode::Count)}, All},
    {IntField{NAMED(targetWidth), 1, 16384}, All},
    {IntField{NAMED(targetHeight), 1, 16384}, All},
    {BoolField{NAMED(targetKeepAspect)}, All},
    {ChoiceField<DownscaleMethod>{NAMED(downscaleMethod), int32_t(DownscaleMethod::Count)}},
    {BoolField{NAMED(linearAverage)}},
    {FloatField{NAMED(preSharpen), 0.0f, 2.0f}},
    {BoolField{NAMED(enabled)}, All},
    {FloatField{NAMED(brightness), -1.0f, 1.0f}},
    {FloatField{NAMED(contrast), -1.0f, 1.0f}},
    {FloatField{NAMED(exposure), -2.0f, 2.0f}},
    {FloatField{NAMED(saturation), -1.0f, 1.0f}},
    {FloatField{NAMED(blurRadius), 0.0f, 10.0f}},
    {IntField{NAMED(smoothRadius), 0, 8}},
    {ColourField{NAMED(tintColor)}},
    {FloatField{NAMED(tintStrength), 0.0f, 1.0f}},
    {FloatField{NAMED(hueShift), -180.0f, 180.0f}},
    {FloatField{NAMED(gamma), 0.2f, 3.0f}},
    {FloatField{NAMED(blackPoint), 0.0f, 1.0f}},
    {FloatField{NAMED(whitePoint), 0.0f, 1.0f}},
    {IntField{NAMED(posterizeLevels), 2, 32, zeroIsOff}},
    {BoolField{NAMED(paletteEnabled)}},
    {FloatField{NAMED(paletteImpact), 0.0f, 1.0f}},
    {ChoiceField<ColorMatch>{NAMED(colorMatch), int32_t(ColorMatch::Count)}},
    {BoolField{NAMED(limitColorsEnabled)}},
    {IntField{NAMED(limitColors), 2, 256}},
    {ChoiceField<DitherMode>{NAMED(ditherMode), ditherModeCount}},
    {FloatField{NAMED(ditherStrength), 0.0f, 2.0f}},
    {IntField{NAMED(ditherPatternScale), 1, 4}},
    {BoolField{NAMED(ditherSerpentine)}},
    {FloatField{NAMED(ditherShadows), 0.0f, 1.0f}},
    {FloatField{NAMED(ditherHighlights), 0.0f, 1.0f}},
    {IntField{NAMED(removeSpecks), 0, 4}},
    {ChoiceField<SeamlessMode>{NAMED(seamlessMode), int32_t(SeamlessMode::Count)}, All},
    {IntField{NAMED(seamlessWidth), 1, 50}, All},
    {ChoiceField<SeamlessAxis>{NAMED(seamlessAxis), int32_t(SeamlessAxis::Count)}, All},
    {BoolField{NAMED(tileSafe)}, All},
    {ChoiceField<OutlineMode>{NAMED(outlineMode), int32_t(OutlineMode::Count)}},
    {ColourField{NAMED(outlineColor)}},
    {FloatField{NAMED(outlineThreshold), 0.0f, 2.0f}},
    {IntField{NAMED(outlineWidth), 1, 4}},
    {BoolField{NAMED(outlineDiagonals)}},
    {BoolField{NAMED(outlineSelective)}},
    {BoolField{NAMED(colorReplaceEnabled)}},
    {ColourField{NAMED(colorReplaceFrom)}},
    {ColourField{NAMED(colorReplaceTo)}},
    {FloatField{NAMED(colorReplaceTolerance), 0.0f, 1.0f}},
    {ExtraRulesField{"colorReplaceMore"}},
    {FloatField{NAMED(artifactBanding), 0.0f, 1.0f}},
    {FloatField{NAMED(artifactChannelBleed), 0.0f, 1.0f}},
    {FloatField{NAMED(artifactNoise), 0.0f, 1.0f}},
    {FloatField{NAMED(wearGrime), 0.0f, 1.0f}},
    {FloatField{NAMED(wearEdgeWear), 0.0f, 1.0f}},
    {IntField{NAMED(wearSeed)}},  // any value
    {FloatField{NAMED(wearScale), 0.25f, 8.0f}},
    {BoolField{NAMED(maskEnabled)}},
    {ChoiceField<MaskSource>{NAMED(maskSource), int32_t(MaskSource::Count)}},
    {FloatField{NAMED(maskThreshold), 0.0f, 1.0f}},
    {BoolField{NAMED(maskInvert)}},
    {BoolField{NAMED(preserveAlpha)}, All},
    {IntField{NAMED(alphaThreshold), 0, 255}, All},
};

#undef NAMED

// The list covers the record: as many members as the record has (the extra
// rules entry stands for two), no member or key twice.

constexpr size_t listedMembers() {
    size_t n = 0;
    // With 65 entries, one of them the rules entry, the sum is 66. That entry counts twice because
    // sanitize and copy handle both colorReplaceMore and colorReplaceMoreCount.
    for (const Field& f : fields) n += std::holds_alternative<ExtraRulesField>(f.kind) ? 2 : 1;
    return n;
}

// Different kinds never count as one member. Two rules entries do count as one, since they have no
// pointer to tell them apart.
constexpr bool sameMember(const Field& a, const Field& b) {
    return std::visit(
        [](const auto& x, const auto& y) {
            // The comparison only compiles when both member pointers have the same type. Pairs
            // such as BoolField and IntField therefore fall to the else branch, where is_same_v is
            // false.
            if constexpr (requires { x.member == y.member; }) {
                return x.member == y.member;
            } else {
                return std::is_same_v<decltype(x), decltype(y)>;
            }
        },
        a.kind, b.kind);
}

// Every kind has `key` as its first member, so one generic lambda reads it whatever the
// alternative.
constexpr const char* keyOf(const Field& f) {
    return std::visit([](const auto& kind) { return kind.key; }, f.kind);
}

// Checks every pair once at compile time. Keys are compared by content through string_view,
// because two equal literals need not share an address.
constexpr bool eachOnce() {
    for (size_t i = 0; i < std::size(fields); ++i) {
        for (size_t j = i + 1; j < std::size(fields); ++j) {
            if (sameMember(fields[i], fields[j])) return false;
            // Catches a key typed by hand twice, such as two ExtraRulesField entries, which NAMED
            // alone would not prevent.
            if (std::string_view(keyOf(fields[i])) == keyOf(fields[j])) return false;
        }
    }
    return true;
}

static_assert(listedMembers() == MemberCount::of<ProcessingSettings>(), "a ProcessingSettings member is not listed");
static_assert(eachOnce(), "a ProcessingSettings member or key is listed twice");

// Supplies the fallback for a choice out of range, a float that is not finite, or a colour
// component that is not finite.
constexpr ProcessingSettings defaults{};

// A NaN would pass through std::clamp unchanged, because every comparison with it is false. So a
// value that is not finite is replaced first; +inf with range 0..1 becomes the default, not 1.
void clampFloat(float& value, float fallback, float lo, float hi) {
    if (!std::isfinite(value)) value = fallback;
    value = std::clamp(value, lo, hi);
}

bool sameVec(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool sameRule(const ColorReplaceRule& a, const ColorReplaceRule& b) {
    return sameVec(a.from, b.from) && sameVec(a.to, b.to) && a.tolerance == b.tolerance;
}

// Keeps loops over the slots inside the array; a negative count gives 0 slots, and one above the
// slot count gives all of them.
int usedSlots(const ProcessingSettings& s) { return std::clamp(s.colorReplaceMoreCount, 0, colorReplaceMoreSlots); }

// Merges the lambdas into one visitor. Overload resolution prefers an exact-kind lambda over a
// generic `auto` one, which then serves as the fallback.
template <typename... F>
struct Overload : F... {
    using F::operator()...;
};
template <typename... F>
Overload(F...) -> Overload<F...>;  // clang 14 does not deduce aggregates yet

}  // namespace

const char* Field::key() const { return keyOf(*this); }

std::span<const Field> all() { return fields; }

bool equal(const Field& field, const ProcessingSettings& a, const ProcessingSettings& b) {
    // Colours compare by component. The rules entry compares the raw counts, then only the slots
    // in use, so leftovers past the count never make records differ. Every other kind uses == on
    // the member.
    return std::visit(Overload{[&](const ColourField& f) { return sameVec(a.*f.member, b.*f.member); },
                               [&](const ExtraRulesField&) {
                                   // The counts are compared before clamping, so -1 and 0 differ
                                   // even though both use no slots.
                                   if (a.colorReplaceMoreCount != b.colorReplaceMoreCount) return false;
                                   for (int i = 0; i < usedSlots(a); ++i) {
                                       if (!sameRule(a.colorReplaceMore[size_t(i)], b.colorReplaceMore[size_t(i)]))
                                           return false;
                                   }
                                   return true;
                               },
                               [&](const auto& f) { return a.*f.member == b.*f.member; }},
                      field.kind);
}

void sanitize(const Field& field, ProcessingSettings& s) {
    std::visit(Overload{[&](const BoolField&) {},
                        [&](const IntField& f) {
                            int32_t& value = s.*f.member;
                            // With zeroIsOff, posterizeLevels 0 stays 0 while 1 becomes 2. Every
                            // other int is clamped, and wearSeed's full int32 range leaves it as
                            // it is.
                            if (!(f.zeroIsOff && value == 0)) value = std::clamp(value, f.lo, f.hi);
                        },
                        [&]<typename E>(const ChoiceField<E>& f) {
                            // A choice is not clamped: a stored value of 7 with count 3 becomes
                            // the default, not 2.
                            const int32_t value = int32_t(s.*f.member);
                            if (value < 0 || value >= f.count) s.*f.member = defaults.*f.member;
                        },
                        [&](const FloatField& f) { clampFloat(s.*f.member, defaults.*f.member, f.lo, f.hi); },
                        [&](const ColourField& f) { clampVec3(s.*f.member, defaults.*f.member); },
                        [&](const ExtraRulesField&) {
                            // The count is clamped first, because the loop below uses it to tell
                            // live slots from unused ones.
                            s.colorReplaceMoreCount = usedSlots(s);
                            const ColorReplaceRule blank;
                            for (int i = 0; i < colorReplaceMoreSlots; ++i) {
                                ColorReplaceRule& rule = s.colorReplaceMore[size_t(i)];
                                if (i < s.colorReplaceMoreCount) {
                                    // Live slots fall back to the blank rule's components, not to
                                    // the record defaults.
                                    clampVec3(rule.from, blank.from);
                                    clampVec3(rule.to, blank.to);
                                    clampFloat(rule.tolerance, blank.tolerance, 0.0f, 1.0f);
                                } else {
                                    // Unused slots are reset to the blank rule, so stale rules
                                    // cannot reappear if the count grows later.
                                    rule = blank;
                                }
                            }
                        }},
               field.kind);
}

void copy(const Field& field, const ProcessingSettings& from, ProcessingSettings& to) {
    std::visit(Overload{[&](const ExtraRulesField&) {
                            // Copies the whole slot array and the raw count together, so equal()
                            // afterwards compares the same slots.
                            to.colorReplaceMore = from.colorReplaceMore;
                            to.colorReplaceMoreCount = from.colorReplaceMoreCount;
                        },
                        [&](const auto& f) { to.*f.member = from.*f.member; }},
               field.kind);
}

}  // namespace SettingsFields
