/*
 * Holds the one table of export option fields and drives every JSON read, JSON write and copy of
 * ExportOptions from it, so none of them names a member directly. Each row wraps a member pointer
 * in a kind that carries its range or word list, next to its keys and batch option, and std::visit
 * on that kind picks the code for each member type. Compile-time checks tie the table to the
 * record, so readJson, writeJson and copyKept walk the same rows in the same order. A row with no
 * key for a store is skipped by all three for that store.
 */
#include "io/export_option_fields.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/json_read.h"
#include "core/member_count.h"

namespace ExportOptionFields {
namespace {

using json = nlohmann::json;

// Only Native gives "native"; Source and any other number give "source", the word of value 0.
const char* sizeWord(ExportSize size) { return size == ExportSize::Native ? "native" : "source"; }
const char* layoutWord(EngineLayoutId layout) { return ExportNames::engineLayoutName(layout); }
const char* formatWord(ExportFormat format) { return ExportFormats::row(format).word; }
const char* paletteFileWord(PaletteFileKind kind) { return PaletteFileKinds::row(kind).word; }

// What the batch options take, in the order their refusals list them.
constexpr const char* typedSizes[] = {"native", "source"};
// Custom is number 0 but is listed last here, after the engines.
constexpr const char* typedLayouts[] = {"unity", "godot", "unreal", "blender", "custom"};
constexpr const char* typedPaletteFiles[] = {"gpl", "hex", "pal"};  // "none" is the default already

// All twelve rows have a project key; the last four have neither a settings key nor a batch
// option, so settings.json keeps eight fields. The format row leaves `typed` empty, so every
// format word in value order is taken.
constexpr Field fields[] = {
    {ScaleField{&O::scale}, "exportScale", "scale", "--scale", "Export Size"},
    {WordField<EngineLayoutId>{&O::profile, engineLayoutCount, layoutWord, typedLayouts}, "exportProfile",
     "profile", "--layout", "Folder Layout"},
    {WordField<ExportSize>{&O::size, exportSizeCount, sizeWord, typedSizes}, "exportSize", "size", "--export-size", "Export Size"},
    {WordField<ExportFormat>{&O::format, exportFormatCount, formatWord, {}}, "exportFormat", "format", "--format",
     "Texture Format"},
    {WordField<PaletteFileKind>{&O::paletteFile, paletteFileKindCount, paletteFileWord, typedPaletteFiles},
     "exportPaletteFile", "paletteFile", "--palette-file", "Palette File"},
    {TemplateField{&O::nameTemplate}, "exportNameTemplate", "nameTemplate", "--name", "File Names"},
    {IntField{&O::atlasPadding, 0, 16}, "atlasPadding", "atlasPadding", "--atlas-padding", "Atlas Padding"},
    {IntField{&O::atlasExtrude, 0, 8}, "atlasExtrude", "atlasExtrude", "--atlas-extrude", "Atlas Extrude"},
    {BoolField{&O::unlit}, "exportUnlit", nullptr, nullptr, "Unlit glTF"},
    {FloatField{&O::normalMapStrength, 0.1f, 8.0f}, "normalMapStrength", nullptr, nullptr, "Normal Map Strength"},
    {BoolField{&O::normalMapWrap}, "normalMapWrap", nullptr, nullptr, "Normal Map Wrap"},
    {BoolField{&O::normalMapDirectX}, "normalMapDirectX", nullptr, nullptr, "Normal Map Y"},
};

// The list covers the record: as many fields as the record has members, no
// member, key or option twice.

constexpr bool sameMember(const Field& a, const Field& b) {
    // Member pointers of different types cannot be compared, so only kinds with the same member
    // type compare pointers; any other pair counts as different. ScaleField and IntField both hold
    // int32_t pointers, so scale against atlasPadding is a real comparison.
    return std::visit(
        [](const auto& x, const auto& y) {
            if constexpr (std::is_same_v<decltype(x.member), decltype(y.member)>) {
                return x.member == y.member;
            } else {
                return false;
            }
        },
        a.kind, b.kind);
}

constexpr bool sameText(const char* a, const char* b) {
    // A null on either side never matches, so rows that share a null settings key or batch option
    // are not duplicates.
    return a && b && std::string_view(a) == std::string_view(b);
}

// Checks each pair once at compile time, 66 pairs for 12 rows; any shared member, key or option
// fails the static_assert below.
constexpr bool eachOnce() {
    for (size_t i = 0; i < std::size(fields); ++i) {
        for (size_t j = i + 1; j < std::size(fields); ++j) {
            const Field& a = fields[i];
            const Field& b = fields[j];
            if (sameMember(a, b) || sameText(a.projectKey, b.projectKey) || sameText(a.settingsKey, b.settingsKey) ||
                sameText(a.batchOption, b.batchOption))
                return false;
        }
    }
    return true;
}

static_assert(std::size(fields) == MemberCount::of<ExportOptions>(), "an ExportOptions member is not listed");
static_assert(eachOnce(), "an ExportOptions member, key or option is listed twice");

// One visitor made of several lambdas; overload resolution prefers an exact kind's lambda to a
// generic one, which is how writeJson singles out floats and words.
template <typename... F>
struct Overload : F... {
    using F::operator()...;
};
template <typename... F>
Overload(F...) -> Overload<F...>;  // clang 14 does not deduce aggregates yet

// Returns the first row whose member equals `member`; rows of another member type are ruled out at
// compile time. For an int32_t pointer both the scale row and the IntField rows are searched.
template <typename T>
const Field& fieldOf(T O::*member) {
    for (const Field& field : fields) {
        const bool found = std::visit(
            [&](const auto& kind) {
                if constexpr (std::is_same_v<decltype(kind.member), T O::*>) {
                    return kind.member == member;
                } else {
                    return false;
                }
            },
            field.kind);
        if (found) return field;
    }
    return fields[0];  // not reached: the list covers every member
}

bool isScale(int32_t value) { return value == 1 || value == 2 || value == 4 || value == 8; }

// Uses the library's own type_error with id 302, so a project read fails as a mismatch the library
// finds itself would.
[[noreturn]] void wrongType(const json& value, const char* key) {
    throw json::type_error::create(302, std::string("wrong type for \"") + key + "\"", &value);
}

// Reads one present value. The project refuses a value of the wrong type;
// settings skip it (the reader returns false and the field stays).
struct Reader {
    Store store;

    // Returns false only for settings; for the project a mismatch throws instead of returning.
    bool fits(const json& value, bool typeMatches, const char* key) const {
        if (typeMatches) return true;
        if (store == Store::Project) wrongType(value, key);
        return false;
    }
    bool wholeNumber(const json& value, const char* key, int32_t& out) const {
        // Settings take a boolean as 1 or 0, as every number of that file.
        const bool number = value.is_number() || (store == Store::Settings && value.is_boolean());
        if (!fits(value, number, key)) return false;
        out = JsonRead::toInt32(value);
        return true;
    }
    bool text(const json& value, const char* key, std::string& out) const {
        if (!fits(value, value.is_string(), key)) return false;
        out = value.get<std::string>();
        return true;
    }
};

// Writes one member from a value found under `key`. Examples: scale 3 stores 1; atlasPadding 20
// stores 16 and -1 stores 0; normalMapStrength 12.5 stores 8.0; profile "Unity" matches no word,
// as matching is case-sensitive, so Custom (value 0) is stored. Templates are stored as read;
// readJson cleans them afterwards.
void readValue(const Field& field, const json& value, const char* key, const Reader& reader, O& options) {
    std::visit(Overload{[&](const ScaleField& f) {
                            int32_t scale = 0;
                            if (reader.wholeNumber(value, key, scale)) options.*f.member = isScale(scale) ? scale : 1;
                        },
                        [&](const IntField& f) {
                            int32_t number = 0;
                            if (reader.wholeNumber(value, key, number))
                                options.*f.member = std::clamp(number, f.lo, f.hi);
                        },
                        [&](const FloatField& f) {
                            if (!reader.fits(value, value.is_number(), key)) return;
                            const double number = value.get<double>();
                            // The fallback comes from a freshly built record, so a non-finite
                            // strength becomes the member's initialiser, 1.0.
                            const float fallback = ExportOptions{}.*f.member;
                            options.*f.member =
                                std::isfinite(number) ? std::clamp(float(number), f.lo, f.hi) : fallback;
                        },
                        [&](const BoolField& f) {
                            if (reader.fits(value, value.is_boolean(), key)) options.*f.member = value.get<bool>();
                        },
                        [&](const TemplateField& f) {
                            std::string text;
                            if (reader.text(value, key, text)) options.*f.member = std::move(text);
                        },
                        [&]<typename E>(const WordField<E>& f) {
                            std::string text;
                            if (reader.text(value, key, text)) options.*f.member = valueOf(f, text).value_or(E(0));
                        }},
               field.kind);
}

}  // namespace

const char* Field::key(Store store) const { return store == Store::Project ? projectKey : settingsKey; }

std::span<const Field> all() { return fields; }

const Field& of(int32_t O::*member) { return fieldOf(member); }
const Field& of(float O::*member) { return fieldOf(member); }
const Field& of(bool O::*member) { return fieldOf(member); }
const Field& of(std::string O::*member) { return fieldOf(member); }
const Field& of(EngineLayoutId O::*member) { return fieldOf(member); }
const Field& of(ExportFormat O::*member) { return fieldOf(member); }
const Field& of(PaletteFileKind O::*member) { return fieldOf(member); }

// Rows without a batch option are skipped before comparing, so the four rows with none are never
// returned.
const Field* byBatchOption(std::string_view option) {
    for (const Field& field : fields)
        if (field.batchOption && option == field.batchOption) return &field;
    return nullptr;
}

// Sets the kept keys and leaves other keys of `object` alone. Floats go out as double, word kinds
// as their word (Unity as "unity"), and ints, booleans and the template as they are.
void writeJson(const ExportOptions& options, Store store, json& object) {
    for (const Field& field : fields) {
        const char* key = field.key(store);
        if (!key) continue;
        std::visit(Overload{[&](const FloatField& f) { object[key] = double(options.*f.member); },
                            [&]<typename E>(const WordField<E>& f) { object[key] = f.word(options.*f.member); },
                            [&](const auto& f) { object[key] = options.*f.member; }},
                   field.kind);
    }
}

// A non-object leaves `options` untouched. When a project value of the wrong type throws, the rows
// before it in the table have already been written.
void readJson(const json& object, Store store, ExportOptions& options) {
    if (!object.is_object()) return;
    const Reader reader{store};
    for (const Field& field : fields) {
        const char* key = field.key(store);
        if (!key) continue;
        const auto found = object.find(key);
        if (found != object.end()) readValue(field, *found, key, reader, options);
    }
    // Templates are kept clean, read or not.
    for (const Field& field : fields)
        if (const auto* f = std::get_if<TemplateField>(&field.kind); f && field.key(store))
            options.*f->member = ExportNames::cleanNameTemplate(options.*f->member);
}

// Every row has a project key, so Store::Project copies the whole record; Store::Settings copies
// the eight fields settings.json keeps.
void copyKept(const ExportOptions& from, Store store, ExportOptions& to) {
    for (const Field& field : fields) {
        if (!field.key(store)) continue;
        std::visit([&](const auto& f) { to.*f.member = from.*f.member; }, field.kind);
    }
}

}  // namespace ExportOptionFields
