/*
 * Checks that the ExportOptionFields table drives reading, writing and copying of ExportOptions
 * for both stores, Project and Settings. Each Field holds a member pointer inside its `kind`
 * variant, a key for each store and an optional batch option. The round-trip test moves one field
 * off its default with changeInRange, writes it with writeJson, reads it back with readJson and
 * compares that one member with sameField. Other tests feed hand-written JSON to readJson to pin
 * down clamping, exact word matching and how each store treats a value of the wrong type, then
 * check copyKept and the batch-option lookups.
 */
#include "io/export_option_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using nlohmann::json;
using namespace ExportOptionFields;

namespace {

// Merges several lambdas into one visitor, so std::visit can pick a branch by the alternative held
// in Field::kind; the deduction guide below lets Overload{...} be written without template
// arguments.
template <typename... F>
struct Overload : F... {
    using F::operator()...;
};
template <typename... F>
Overload(F...) -> Overload<F...>;

// Moves the field away from its default to another value its file keeps.
void changeInRange(const Field& field, ExportOptions& o) {
    // Each branch must land on a value that differs from the default and survives the field's
    // range checks, or the round trip would be clamped or compare equal to the default. Scales
    // flip between 8 and 2, numbers jump to whichever end of [lo, hi] they are not already on, and
    // word fields step to their next value and wrap: with count 3, value 2 becomes 0.
    std::visit(Overload{[&](const ScaleField& f) { o.*f.member = o.*f.member == 8 ? 2 : 8; },
                        [&](const IntField& f) { o.*f.member = o.*f.member == f.hi ? f.lo : f.hi; },
                        [&](const FloatField& f) { o.*f.member = o.*f.member == f.hi ? f.lo : f.hi; },
                        [&](const BoolField& f) { o.*f.member = !(o.*f.member); },
                        [&](const TemplateField& f) { o.*f.member = "{model}-{map}"; },
                        [&]<typename E>(const WordField<E>& f) {
                            o.*f.member = E((int32_t(o.*f.member) + 1) % f.count);
                        }},
               field.kind);
}

bool sameField(const Field& field, const ExportOptions& a, const ExportOptions& b) {
    // Compares only the one member this field points at, so every other member may differ freely.
    return std::visit([&](const auto& f) { return a.*f.member == b.*f.member; }, field.kind);
}

constexpr Store stores[] = {Store::Project, Store::Settings};

// Each field goes out under its key and comes back, in each file that keeps
// it; a field a file does not keep is not written there.
TEST(ExportOptionFields, EveryFieldTravelsThroughTheFilesThatKeepIt) {
    // Each pass starts from defaults and changes exactly one field, so the assertion below catches
    // a changeInRange that failed to move it.
    for (const Store store : stores) {
        for (const Field& field : all()) {
            SCOPED_TRACE(field.projectKey);
            ExportOptions changed;
            changeInRange(field, changed);
            ASSERT_FALSE(sameField(field, changed, ExportOptions{}));
            json object = json::object();
            writeJson(changed, store, object);
            const char* key = field.key(store);
            // A null key means this store does not keep the field; its project key must then be
            // absent too, so a field cannot leak into the settings file under its project name.
            if (!key) {
                EXPECT_FALSE(object.contains(field.projectKey));
                continue;
            }
            ASSERT_TRUE(object.contains(key));
            ExportOptions read;
            // Reading into a default-constructed ExportOptions means equality on the field can
            // only come from the JSON.
            readJson(object, store, read);
            EXPECT_TRUE(sameField(field, read, changed));
        }
    }
    // The settings file keeps what the File menu remembers between documents.
    json settings = json::object();
    writeJson(ExportOptions{}, Store::Settings, settings);
    // Written from defaults, the settings object holds exactly these eight keys, so no
    // project-only field appears and a new settings field must be added here.
    EXPECT_EQ(settings, json::parse(R"({"scale": 1, "profile": "custom", "size": "native", "format": "png",
        "paletteFile": "none", "nameTemplate": "", "atlasPadding": 1, "atlasExtrude": 0})"));
}

// One JSON text, the store it is read as, and a predicate on the ExportOptions that results.
struct ReadCase {
    Store store;
    const char* text;
    std::function<bool(const ExportOptions&)> check;
};

TEST(ExportOptionFields, ValuesAreBroughtIntoTheirRanges) {
    // Out-of-range values are brought in rather than refused: exportScale 3 reads as 1 while 8.7
    // and 2.9 truncate to 8 and 2; padding 40 becomes 16 and extrude -2 becomes 0; strength 0 and
    // 1e300 become 0.1 and 8. Words must match exactly, so "TIM" and "gpl " leave format and
    // palette file at Png and None.
    const ReadCase cases[] = {
        {Store::Project, R"({"exportScale": 3})", [](const ExportOptions& o) { return o.scale == 1; }},
        {Store::Project, R"({"exportScale": 8.7})", [](const ExportOptions& o) { return o.scale == 8; }},
        {Store::Project, R"({"atlasPadding": 40, "atlasExtrude": -2})",
         [](const ExportOptions& o) { return o.atlasPadding == 16 && o.atlasExtrude == 0; }},
        {Store::Project, R"({"normalMapStrength": 0})",
         [](const ExportOptions& o) { return o.normalMapStrength == 0.1f; }},
        {Store::Project, R"({"normalMapStrength": 1e300})",
         [](const ExportOptions& o) { return o.normalMapStrength == 8.0f; }},
        {Store::Project, R"({"exportFormat": "TIM", "exportPaletteFile": "gpl "})",
         [](const ExportOptions& o) {
             return o.format == ExportFormat::Png && o.paletteFile == PaletteFileKind::None;
         }},
        {Store::Project, R"({"exportProfile": "blender", "exportSize": "native", "exportFormat": "tim"})",
         [](const ExportOptions& o) {
             return o.profile == EngineLayoutId::Blender && o.size == ExportSize::Native &&
                    o.format == ExportFormat::Tim;
         }},
        {Store::Project, R"({"exportSize": "Native"})",
         [](const ExportOptions& o) { return o.size == ExportSize::Source; }},
        {Store::Project, R"({"exportNameTemplate": "a\tb"})",
         [](const ExportOptions& o) { return o.nameTemplate == ExportNames::cleanNameTemplate("a\tb"); }},
        {Store::Settings, R"({"scale": 2.9, "atlasPadding": true})",
         [](const ExportOptions& o) { return o.scale == 2 && o.atlasPadding == 1; }},
        {Store::Settings, R"({"scale": -4, "atlasExtrude": 1e300})",
         [](const ExportOptions& o) { return o.scale == 1 && o.atlasExtrude == 8; }},
        {Store::Settings, R"({"format": "indexed-png", "paletteFile": "hex", "profile": "unity", "size": "source"})",
         [](const ExportOptions& o) {
             return o.format == ExportFormat::IndexedPng && o.paletteFile == PaletteFileKind::Hex &&
                    o.profile == EngineLayoutId::Unity && o.size == ExportSize::Source;
         }},
        // Keys of the other file are not read.
        {Store::Settings, R"({"exportScale": 4, "exportUnlit": true, "normalMapWrap": true})",
         [](const ExportOptions& o) { return o == ExportOptions{}; }},
        {Store::Project, R"({"scale": 4, "format": "tim"})",
         [](const ExportOptions& o) { return o == ExportOptions{}; }},
    };
    for (const ReadCase& c : cases) {
        ExportOptions options;
        readJson(json::parse(c.text), c.store, options);
        EXPECT_TRUE(c.check(options)) << c.text;
    }
}

// A project with a value of the wrong type is no project; settings skip the
// value and keep the rest.
TEST(ExportOptionFields, WrongTypesFailAProjectAndAreSkippedInSettings) {
    struct Case {
        const char* projectText;
        const char* settingsText;
    };
    // Each project text holds one wrongly typed value and must throw json::type_error. Each
    // settings text pairs a wrongly typed value with a valid atlasPadding of 3, so the result
    // shows the bad value skipped and the good one still read.
    const Case cases[] = {
        {R"({"exportScale": "2"})", R"({"scale": "2", "atlasPadding": 3})"},
        {R"({"exportScale": true})", R"({"scale": [2], "atlasPadding": 3})"},
        {R"({"exportFormat": 1})", R"({"format": 1, "atlasPadding": 3})"},
        {R"({"exportNameTemplate": null})", R"({"nameTemplate": null, "atlasPadding": 3})"},
        {R"({"exportUnlit": 1})", R"({"profile": {}, "atlasPadding": 3})"},
        {R"({"normalMapStrength": "2"})", R"({"size": false, "atlasPadding": 3})"},
    };
    for (const Case& c : cases) {
        ExportOptions project;
        EXPECT_THROW(readJson(json::parse(c.projectText), Store::Project, project), json::type_error) << c.projectText;
        ExportOptions settings;
        readJson(json::parse(c.settingsText), Store::Settings, settings);
        ExportOptions expected;
        expected.atlasPadding = 3;
        EXPECT_EQ(settings, expected) << c.settingsText;
    }
}

TEST(ExportOptionFields, SettingsCopiesLeaveTheDocumentsOwnFields) {
    // The fields set here are project-only; copyKept from the Settings store must overwrite
    // exactly the fields with a settings key and leave these as they were.
    ExportOptions document;
    document.unlit = true;
    document.normalMapStrength = 3.0f;
    document.normalMapDirectX = true;
    const ExportOptions before = document;
    ExportOptions remembered;
    // Every field of remembered now differs from its default, so any field copyKept takes is
    // visible in document.
    for (const Field& field : all()) changeInRange(field, remembered);
    copyKept(remembered, Store::Settings, document);
    for (const Field& field : all()) {
        SCOPED_TRACE(field.projectKey);
        EXPECT_TRUE(sameField(field, document, field.settingsKey ? remembered : before));
    }
}

// The batch options and the words they take come from the table.
TEST(ExportOptionFields, BatchOptionsNameTheirFields) {
    // byBatchOption must return the address of the very table entry all() yields, and every word a
    // word field lists in `typed` must be accepted by valueOf.
    int options = 0;
    for (const Field& field : all()) {
        if (!field.batchOption) continue;
        ++options;
        EXPECT_EQ(byBatchOption(field.batchOption), &field) << field.batchOption;
        std::visit(Overload{[&]<typename E>(const WordField<E>& f) {
                                for (const char* word : f.typed)
                                    EXPECT_TRUE(valueOf(f, word).has_value()) << field.batchOption << " " << word;
                            },
                            [](const auto&) {}},
                   field.kind);
    }
    // Eight fields carry batch options, and lookup matches whole options only, so the prefix
    // "--atlas" finds nothing.
    EXPECT_EQ(options, 8);
    EXPECT_EQ(byBatchOption("--atlas"), nullptr);
    EXPECT_EQ(of(&ExportOptions::atlasExtrude).batchOption, std::string("--atlas-extrude"));
    EXPECT_EQ(of(&ExportOptions::atlasPadding).label, std::string("Atlas Padding"));
    EXPECT_EQ(of(&ExportOptions::format).settingsKey, std::string("format"));
    EXPECT_EQ(of(&ExportOptions::unlit).settingsKey, nullptr);
}

}  // namespace
