// The one list of ExportOptions fields (in export_option_fields.cpp), each
// with its key in the project file and in settings.json, its range, its
// batch command option and its label. Everything that goes over the fields
// reads it: the two JSON forms, the copies between the document and the
// settings, and the batch command's options. A member added to the record
// is added to the list once; a member missing from the list, or listed
// twice, does not build.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "io/export_options.h"

namespace ExportOptionFields {

using O = ExportOptions;

// 1, 2, 4 or 8; anything else becomes 1.
struct ScaleField {
    int32_t O::*member;
};

// Clamped to lo..hi.
struct IntField {
    int32_t O::*member;
    int32_t lo;
    int32_t hi;
};

// Not finite becomes the default, then clamped to lo..hi.
struct FloatField {
    float O::*member;
    float lo;
    float hi;
};

struct BoolField {
    bool O::*member;
};

// The export name template, kept as ExportNames::cleanNameTemplate leaves it.
struct TemplateField {
    std::string O::*member;
};

// Stored as a word: value v is `word(v)` for v in 0..count-1; a word that
// names no value, and a value outside that range, stand for value 0.
// `typed` lists the words the batch option takes, in the order its refusal
// names them; empty: every word in value order.
template <typename E>
struct WordField {
    E O::*member;
    int32_t count;
    const char* (*word)(E value);
    std::span<const char* const> typed;
};

using Kind = std::variant<ScaleField, IntField, FloatField, BoolField, TemplateField, WordField<EngineLayoutId>,
                          WordField<ExportSize>, WordField<ExportFormat>, WordField<PaletteFileKind>>;

// The two files that keep export options.
enum class Store : uint8_t {
    Project,   // the project's "ui" object; a value of the wrong type fails the read
    Settings,  // settings.json's "export" object; a value of the wrong type is skipped
};

struct Field {
    Kind kind;
    const char* projectKey;
    const char* settingsKey;  // null: settings.json does not keep it
    const char* batchOption;  // null: the batch command has no option for it
    const char* label;        // the menu that sets it, also its undo step's name (English)

    // The key in that file, or null.
    const char* key(Store store) const;
};

// Every field, in declaration order.
std::span<const Field> all();

// The field of a member; every member has one.
const Field& of(int32_t O::*member);
const Field& of(float O::*member);
const Field& of(bool O::*member);
const Field& of(std::string O::*member);
const Field& of(EngineLayoutId O::*member);
const Field& of(ExportFormat O::*member);
const Field& of(PaletteFileKind O::*member);

// The field whose batch option is `option`; null when none.
const Field* byBatchOption(std::string_view option);

// The value a word names (exact, case-sensitive); empty when none.
template <typename E>
std::optional<E> valueOf(const WordField<E>& field, std::string_view word) {
    for (int32_t value = 0; value < field.count; ++value)
        if (word == field.word(E(value))) return E(value);
    return std::nullopt;
}

// Writes the fields the file keeps under their keys into `object`.
void writeJson(const ExportOptions& options, Store store, nlohmann::json& object);

// Reads the fields the file keeps from `object`: a missing key leaves its
// field as it is; values are brought into their ranges. For the project a
// present key of the wrong type throws the JSON library's type_error 302;
// for settings it leaves the field as it is.
void readJson(const nlohmann::json& object, Store store, ExportOptions& options);

// Copies the fields the file keeps, leaving the others of `to` as they are.
void copyKept(const ExportOptions& from, Store store, ExportOptions& to);

}  // namespace ExportOptionFields
