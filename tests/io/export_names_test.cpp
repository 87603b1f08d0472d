/*
 * Checks the helpers that turn user text into file names, folder paths and URIs. Most of them rest
 * on utf8SequenceLength, which gives the byte length of a valid UTF-8 sequence or 0. That is how
 * invalid bytes get replaced or dropped, and how length caps avoid cutting a character in half.
 * The tests also pin the layout table: each engine layout's name, caption, and texture and model
 * subfolders, with unknown names and numbers treated as custom.
 */
#include "io/export_names.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace ExportNames;

namespace {

TEST(ExportNames, Utf8SequenceLength) {
    struct Case { std::string text; int length; };
    // Zero marks every invalid form listed: overlong encodings, surrogates, values above U+10FFFF,
    // lead byte F5, a truncated sequence, a bad continuation and a lone continuation byte.
    const Case cases[] = {
        {"a", 1},
        {"\xC3\xA9", 2},
        {"\xC1\xA9", 0},             // overlong lead
        {"\xE2\x82\xAC", 3},
        {"\xE0\x9F\x80", 0},         // overlong three-byte form
        {"\xED\xA0\x80", 0},         // surrogate
        {"\xF0\x9F\x98\x80", 4},
        {"\xF0\x8F\x80\x80", 0},
        {"\xF4\x90\x80\x80", 0},     // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xE2\x82", 0},             // cut off
        {"\xC3\x41", 0},             // bad continuation
        {"\x80", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8SequenceLength(c.text, 0), c.length) << c.text;
    // A start position past the end also gives 0.
    EXPECT_EQ(utf8SequenceLength("ab", 5), 0);
}

TEST(ExportNames, SanitizeFileName) {
    struct Case { std::string text; const char* fallback; std::string expected; };
    const std::string hundred(100, 'x');
    // longTail is 83 bytes; the 80-byte cap leaves 78 a's and "__", and the trailing underscores
    // are then trimmed.
    const std::string longTail = std::string(78, 'a') + "__.." + "b";
    // At 80 bytes the cut would fall inside the two-byte character, so the whole character goes
    // and 79 a's remain.
    const std::string accentAt79 = std::string(79, 'a') + "\xC3\xA9z";
    // Unsafe characters become "_", and leading dots and trailing underscores are dropped. An
    // empty result takes the fallback, which is cleaned the same way, so PRN becomes PRN_. Device
    // names get "_" appended in any letter case, but LPT10, con2 and a name with an extension are
    // left alone.
    const Case cases[] = {
        {"", "texture", "texture"},
        {"...", "texture", "texture"},
        {"..hidden", "texture", "hidden"},
        {"my file: final?", "texture", "my_file__final"},
        {"a\xFF" "b", "texture", "a_b"},
        {"tab\tend\t", "texture", "tab_end"},
        {"quote\"pipe|star*lt<gt>hash#pct%back\\slash/", "x", "quote_pipe_star_lt_gt_hash_pct_back_slash"},
        {"caf\xC3\xA9 {1}, it's", "x", "caf\xC3\xA9_{1},_it's"},
        {"del\x7F", "x", "del"},
        {hundred, "x", std::string(80, 'x')},
        {longTail, "x", std::string(78, 'a')},
        {accentAt79, "x", std::string(79, 'a')},
        {"aux", "x", "aux_"},
        {"LPT9", "x", "LPT9_"},
        {"LPT10", "x", "LPT10"},
        {"nul", "x", "nul_"},
        {"Com1", "x", "Com1_"},
        {"CON.png", "x", "CON.png"},
        {"con2", "x", "con2"},
        {"", "PRN", "PRN_"},
        {"___", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitizeFileName(c.text, c.fallback), c.expected) << c.text;
}

// For a piece inside a file name (a suffix): unsafe bytes become "_", and
// its edges stay as they are.
TEST(ExportNames, ReplaceUnsafeFileBytes) {
    struct Case { std::string text; std::string expected; };
    // Unlike sanitizeFileName, dots and edge underscores are kept and nothing falls back. The same
    // 80-byte cap still drops a character it would split: 79 a's plus a two-byte character is 81
    // bytes and leaves 79 a's.
    const Case cases[] = {
        {"", ""},
        {"_processed", "_processed"},
        {"_", "_"},
        {".v2.", ".v2."},
        {"/../../x", "_.._.._x"},
        {"a b\\c\x7F\xFF\xC3\xA9", "a_b_c__\xC3\xA9"},
        {std::string(79, 'a') + "\xC3\xA9", std::string(79, 'a')},
    };
    for (const Case& c : cases) EXPECT_EQ(replaceUnsafeFileBytes(c.text), c.expected) << c.text;
}

TEST(ExportNames, StripImageExtensionAndStem) {
    struct Case { std::string name; std::string stripped; };
    // Only a known image extension is removed, in any case and only once; a name that is only an
    // extension, and a dot in a folder part, are left alone.
    const Case cases[] = {
        {"photo.JPEG", "photo"}, {".png", ".png"},       {"archive.tar", "archive.tar"},
        {"a.png.png", "a.png"},  {"dir.png/file", "dir.png/file"}, {"x.Tga", "x"},
        {"noext", "noext"},      {"a.gif", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(stripImageExtension(c.name), c.stripped) << c.name;
    EXPECT_EQ(safeFileStem("my crate.png", "texture"), "my_crate");
    // ".png" is not stripped, so sanitizing removes its leading dot and gives "png".
    EXPECT_EQ(safeFileStem(".png", "texture"), "png");
    EXPECT_EQ(safeFileStem("", "model"), "model");
}

TEST(ExportNames, ExpandNameTemplate) {
    struct Case { std::string tmpl; NameTemplateValues values; std::string expected; };
    // An empty value drops one neighbouring separator and the result is then trimmed, so
    // "{model}__{map}" gives "crate". Unknown or unclosed placeholders stay as written, values are
    // sanitized, and an empty result becomes "texture".
    const Case cases[] = {
        {"{model}_{map}", {"crate", "", "", ""}, "crate"},
        {"{material}-{name}", {"", "", "", "wood"}, "wood"},
        {"", {"m", "mat", "diffuse", "n"}, "texture"},
        {"{x}_{name}", {"", "", "", "n"}, "{x}_n"},
        {"{model}_{material}_{map}", {"crate", "Wood", "normal", ""}, "crate_Wood_normal"},
        {"{model}__{map}", {"crate", "", "", ""}, "crate"},  // only one separator dropped, then trimmed
        {"{model}.{map}.png", {"a", "", "", ""}, "a.png"},
        {"pre {map} post", {"", "", "", ""}, "pre_post"},
        {"{name}", {"", "", "", "a:b"}, "a_b"},
        {"{map", {"", "", "diffuse", ""}, "{map"},
        {"{model}{model}", {"", "", "", ""}, "texture"},
    };
    for (const Case& c : cases) EXPECT_EQ(expandNameTemplate(c.tmpl, c.values), c.expected) << c.tmpl;
}

TEST(ExportNames, CleanNameTemplate) {
    // Control bytes, DEL and invalid bytes are removed rather than replaced, while spaces and
    // braces stay. The 120-byte cap drops a character it would split: 119 a's plus two bytes leave
    // 119 a's.
    EXPECT_EQ(cleanNameTemplate("{model}\t_{map}\x01\x7F\xFF"), "{model}_{map}");
    const std::string longText = std::string(119, 'a') + "\xC3\xA9";
    EXPECT_EQ(cleanNameTemplate(longText), std::string(119, 'a'));
    EXPECT_EQ(cleanNameTemplate(std::string(200, 'b')), std::string(120, 'b'));
    EXPECT_EQ(cleanNameTemplate("caf\xC3\xA9 {name}"), "caf\xC3\xA9 {name}");
}

TEST(ExportNames, PercentEncodeUri) {
    // Letters, digits and "-", "_", "~", "." and "/" pass through. Every other byte, including
    // each byte of a multibyte character and "%" itself, becomes "%" and two upper-case hex
    // digits.
    EXPECT_EQ(percentEncodeUri("tex 1#.png"), "tex%201%23.png");
    EXPECT_EQ(percentEncodeUri("dir/A-b_c~d.png"), "dir/A-b_c~d.png");
    EXPECT_EQ(percentEncodeUri("caf\xC3\xA9%"), "caf%C3%A9%25");
}

TEST(ExportNames, FoldersAndLayouts) {
    // A slash is added without folding one already present, and an empty or null part leaves the
    // other unchanged.
    EXPECT_EQ(joinFolder("out", "tex"), "out/tex");
    EXPECT_EQ(joinFolder("out/", "tex"), "out//tex");
    EXPECT_EQ(joinFolder("", "tex"), "tex");
    EXPECT_EQ(joinFolder("out", ""), "out");
    EXPECT_EQ(joinFolder("out", nullptr), "out");

    struct Case { const char* name; EngineLayoutId id; const char* texture; const char* model; };
    const Case cases[] = {
        {"custom", EngineLayoutId::Custom, "out", "out"},
        {"unity", EngineLayoutId::Unity, "out/Assets/Textures", "out/Assets/Models"},
        {"godot", EngineLayoutId::Godot, "out/art/textures", "out/art/models"},
        {"unreal", EngineLayoutId::Unreal, "out/Textures", "out/Meshes"},
        {"blender", EngineLayoutId::Blender, "out/textures", "out/models"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(engineLayoutName(c.id), c.name);
        EXPECT_EQ(parseEngineLayout(c.name), c.id);
        EXPECT_EQ(engineTextureFolder("out", c.id), c.texture);
        EXPECT_EQ(engineModelFolder("out", c.id), c.model);
        EXPECT_EQ(engineLayoutRow(c.id).value, c.id);
    }
    // Names match only in lower case, unknown names or numbers fall back to custom, and an empty
    // base gives relative folders.
    EXPECT_EQ(parseEngineLayout("Godot"), EngineLayoutId::Custom);
    EXPECT_EQ(parseEngineLayout(""), EngineLayoutId::Custom);
    EXPECT_STREQ(engineLayoutName(EngineLayoutId(9)), "custom");
    EXPECT_EQ(engineTextureFolder("out", EngineLayoutId(7)), "out");
    EXPECT_EQ(engineTextureFolder("", EngineLayoutId::Unity), "Assets/Textures");
    EXPECT_STREQ(engineLayoutRow(EngineLayoutId(-1)).caption, "Custom");
}

TEST(ExportNames, FindCString) {
    // Strings are compared by content, the first match wins (table + 1, not table + 2), and an
    // empty range returns its end.
    const char* const table[] = {"a", "bc", "bc"};
    EXPECT_EQ(findCString(std::begin(table), std::end(table), "bc"), table + 1);
    EXPECT_EQ(findCString(std::begin(table), std::end(table), "b"), std::end(table));
    EXPECT_EQ(findCString(std::begin(table), std::begin(table), "a"), std::begin(table));
}

}  // namespace
