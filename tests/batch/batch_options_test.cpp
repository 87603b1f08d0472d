/*
 * Tests parseBatchOptions, which turns the argument list into a BatchOptions and returns "" or
 * exactly one error message, and parseSizeOption, which reads --size values. The cases pin down
 * the parsing rules. --batch is required, and plain arguments count as inputs only right after it.
 * A valued option takes the next argument whatever it looks like, and a later repeat wins. Names
 * are matched as exact lowercase words. Conflict checks run only after every argument has been
 * read. An optional warnings vector gets one line per option that had no effect.
 */
#include "batch/batch_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

std::string parse(const Args& args, BatchOptions& options) { return parseBatchOptions(args, options); }

// Parses into a throwaway BatchOptions for tests that check only the error text.
std::string parseError(const Args& args) {
    BatchOptions options;
    return parseBatchOptions(args, options);
}

// Pixel size 0 means no pixel size was given, and sizeFit starts true.
TEST(BatchOptionsTest, DefaultsMatchTheCommandsDocumentedDefaults) {
    const BatchOptions options;
    EXPECT_TRUE(options.inputs.empty());
    EXPECT_EQ(options.pixelSize, 0);
    EXPECT_EQ(options.exportOptions.size, ExportSize::Native);
    EXPECT_EQ(options.exportOptions.scale, 1);
    EXPECT_EQ(options.exportOptions.format, ExportFormat::Png);
    EXPECT_EQ(options.suffix, "_processed");
    EXPECT_EQ(options.exportOptions.atlasPadding, 1);
    EXPECT_EQ(options.exportOptions.atlasExtrude, 0);
    EXPECT_TRUE(options.sizeFit);
    EXPECT_FALSE(options.filter.has_value());
    EXPECT_FALSE(options.dither.has_value());
    EXPECT_FALSE(options.glb);
}

TEST(BatchOptionsTest, InputsAreThePlainArgumentsRightAfterBatch) {
    BatchOptions options;
    // "-" and "dir" are inputs too; there is no check at parse time that files exist. Options
    // before --batch are still read.
    ASSERT_EQ(parse({"--out", "o", "--batch", "a.png", "-", "dir", "--scale", "2"}, options), "");
    EXPECT_EQ(options.inputs, (Args{"a.png", "-", "dir"}));
    EXPECT_EQ(options.out, "o");
    EXPECT_EQ(options.exportOptions.scale, 2);

    BatchOptions twice;
    // A second --batch adds its inputs to the first list.
    ASSERT_EQ(parse({"--batch", "a.png", "--out", "o", "--batch", "b.png"}, twice), "");
    EXPECT_EQ(twice.inputs, (Args{"a.png", "b.png"}));

    BatchOptions none;
    // --batch with no inputs is not a parse error.
    EXPECT_EQ(parse({"--batch", "--out", "o"}, none), "");
    EXPECT_TRUE(none.inputs.empty());
}

TEST(BatchOptionsTest, EveryOptionSetsItsField) {
    BatchOptions o;
    // "+7" is accepted as 7, and an empty --suffix is kept as empty rather than refused.
    ASSERT_EQ(parse({"--batch", "in", "--out", "o", "--recipe", "r.json", "--palette", "PICO-8", "--pixel-size", "+7",
                     "--filter", "k-centroid", "--dither", "knoll", "--export-size", "source", "--scale", "8",
                     "--format", "aseprite", "--layout", "godot", "--atlas", "sheet", "--atlas-padding", "16",
                     "--atlas-extrude", "0", "--name", "{name}-x", "--suffix", "", "--palette-file", "pal"},
                    o),
              "");
    EXPECT_EQ(o.recipe, "r.json");
    EXPECT_EQ(o.palette, "PICO-8");
    EXPECT_EQ(o.pixelSize, 7);
    EXPECT_EQ(o.filter, DownscaleMethod::KCentroid);
    EXPECT_EQ(o.dither, DitherMode::Knoll);
    EXPECT_EQ(o.exportOptions.size, ExportSize::Source);
    EXPECT_EQ(o.exportOptions.scale, 8);
    EXPECT_EQ(o.exportOptions.format, ExportFormat::Aseprite);
    EXPECT_EQ(o.exportOptions.profile, EngineLayoutId::Godot);
    EXPECT_EQ(o.atlas, "sheet");
    EXPECT_EQ(o.exportOptions.atlasPadding, 16);
    EXPECT_EQ(o.exportOptions.atlasExtrude, 0);
    EXPECT_EQ(o.exportOptions.nameTemplate, "{name}-x");
    EXPECT_EQ(o.suffix, "");
    EXPECT_EQ(o.exportOptions.paletteFile, PaletteFileKind::Pal);

    BatchOptions later;
    // With two --format options the later one wins. --glb takes no value, so it may end the list.
    ASSERT_EQ(parse({"--batch", "--format", "tim", "--format", "indexed-png", "--layout", "custom", "--glb"}, later),
              "");
    EXPECT_EQ(later.exportOptions.format, ExportFormat::IndexedPng);
    EXPECT_EQ(later.exportOptions.profile, EngineLayoutId::Custom);
    EXPECT_TRUE(later.glb);
}

TEST(BatchOptionsTest, NameTablesAreSearchedByExactName) {
    const char* filterNames[] = {"box", "nearest", "mode", "k-centroid", "detail"};
    // The table's index order must match the enum order: the name at index i parses to
    // DownscaleMethod(i) and maps back to the same word.
    for (int i = 0; i < 5; ++i) {
        BatchOptions o;
        ASSERT_EQ(parse({"--batch", "--filter", filterNames[i]}, o), "");
        EXPECT_EQ(o.filter, DownscaleMethod(i));
        EXPECT_STREQ(SettingsChoices::downscaleWord(DownscaleMethod(i)), filterNames[i]);
    }
    const char* ditherNames[] = {"none",   "floyd-steinberg", "bayer-2", "bayer-4",       "bayer-8", "blue-noise",
                                 "atkinson", "sierra-lite",   "stucki",  "ps1",           "clustered-dot",
                                 "checker", "lines",          "burkes",  "jarvis",        "knoll"};
    for (int i = 0; i < 16; ++i) {
        BatchOptions o;
        ASSERT_EQ(parse({"--batch", "--dither", ditherNames[i]}, o), "");
        EXPECT_EQ(o.dither, DitherMode(i));
    }
    // There are 17 options that take a value. The value one past the last dither mode has no word
    // and gives nullptr.
    EXPECT_EQ(BatchOptionNames::valuedOptions().size(), 17u);
    EXPECT_EQ(DitherModes::word(DitherMode(16)), nullptr);
}

struct PixelSizeCase {
    const char* value;
    int expected;  // 0: refused
};

TEST(BatchOptionsTest, PixelSizeIsAWholeNumberFromOneToAMillion) {
    // Accepted forms: a leading plus, leading spaces and leading zeros, so " 12" is 12 and "0010"
    // is 10. Refused forms: a trailing space, a unit, a fraction, "-0", 1000001 and a number too
    // large to hold.
    const PixelSizeCase cases[] = {
        {"0", 0},      {"-3", 0},  {"12px", 0}, {"1000001", 0}, {"", 0},      {" ", 0},
        {"7 ", 0},     {"1.5", 0}, {"-0", 0},   {"99999999999999999999999", 0},
        {"+7", 7},     {"500", 500}, {" 12", 12}, {"1000000", 1000000}, {"0010", 10},
    };
    for (const PixelSizeCase& c : cases) {
        BatchOptions o;
        const std::string error = parse({"--batch", "--pixel-size", c.value}, o);
        if (c.expected == 0) {
            EXPECT_EQ(error, "--pixel-size needs a whole number of 1 or more.") << "'" << c.value << "'";
        } else {
            EXPECT_EQ(error, "") << c.value;
            EXPECT_EQ(o.pixelSize, c.expected) << c.value;
        }
    }
}

struct SizeOptionCase {
    const char* value;
    bool accepted;
    int width, height;
    bool fit;
};

TEST(BatchOptionsTest, SizeIsNOrWByHOrFitBox) {
    // Expected results: a single N gives a square with fit kept true, WxH (x or X) sets fit false,
    // and each side must be 1 to 16384. The "fit:" prefix must be lowercase and keeps fit true.
    const SizeOptionCase cases[] = {
        {"256", true, 256, 256, true},   {"320X200", true, 320, 200, false}, {"320x200", true, 320, 200, false},
        {"16384x1", true, 16384, 1, false}, {"x200", false, 0, 0, true},      {"320x", false, 0, 0, true},
        {"0x10", false, 0, 0, true},     {"16385", false, 0, 0, true},       {"10x10x10", false, 0, 0, true},
        {"-5", false, 0, 0, true},       {"", false, 0, 0, true},
        // A box that is not square keeps the aspect only through "fit:".
        {"fit:320x200", true, 320, 200, true}, {"fit:64", true, 64, 64, true}, {"fit:", false, 0, 0, true},
        {"fit:0x5", false, 0, 0, true},        {"FIT:3x2", false, 0, 0, true},
    };
    for (const SizeOptionCase& c : cases) {
        BatchOptions o;
        EXPECT_EQ(parseSizeOption(c.value, o), c.accepted) << c.value;
        EXPECT_EQ(o.sizeWidth, c.width) << c.value;
        EXPECT_EQ(o.sizeHeight, c.height) << c.value;
        EXPECT_EQ(o.sizeFit, c.fit) << c.value;
        if (!c.accepted) {
            // Any refused size gives the same message through the full parser.
            EXPECT_EQ(parseError({"--batch", "--size", c.value}), "--size needs N or WxH, 1 to 16384.");
        }
    }
    // A refused value leaves an earlier size alone.
    BatchOptions kept;
    ASSERT_TRUE(parseSizeOption("64x32", kept));
    EXPECT_FALSE(parseSizeOption("0", kept));
    EXPECT_EQ(kept.sizeWidth, 64);
    EXPECT_EQ(kept.sizeHeight, 32);
    EXPECT_FALSE(kept.sizeFit);
}

struct ErrorCase {
    Args args;
    const char* message;
};

// The first refused argument decides; the closing checks come last.
TEST(BatchOptionsTest, RefusedArgumentsGiveTheirMessage) {
    // In the scale and pixel-size cases, the bad value is reported even though the conflict
    // between --pixel-size and --size comes earlier in the list. That is because conflicts are
    // checked only after every argument.
    const ErrorCase cases[] = {
        {{}, "Use --batch. See --help."},
        {{"--out", "o"}, "Use --batch. See --help."},
        {{"a.png", "--batch", "--out", "o"}, "Unexpected argument: a.png"},
        {{"--batch", "--out", "o", "a.png"}, "Unexpected argument: a.png"},
        {{"--batch", "a.png", "--glb", "b.glb"}, "Unexpected argument: b.glb"},
        {{"--batch", "--outt", "o"}, "Unknown option: --outt. See --help."},
        {{"--batch", "--"}, "Unknown option: --. See --help."},
        {{"--batch", "--out"}, "--out needs a value."},
        {{"--batch", "--filter", "Box"}, "--filter must be box, nearest, mode, k-centroid or detail."},
        {{"--batch", "--dither", "floyd"},
         "--dither must be none, floyd-steinberg, bayer-2, bayer-4, bayer-8, blue-noise, atkinson, sierra-lite, "
         "stucki, ps1, clustered-dot, checker, lines, burkes, jarvis or knoll."},
        {{"--batch", "--export-size", "Native"}, "--export-size must be native or source."},
        {{"--batch", "--scale", "3"}, "--scale must be 1, 2, 4 or 8."},
        {{"--batch", "--scale", "16"}, "--scale must be 1, 2, 4 or 8."},
        {{"--batch", "--format", "PNG"}, "--format must be png, indexed-png, tim or aseprite."},
        {{"--batch", "--layout", "Unity"}, "--layout must be unity, godot, unreal, blender or custom."},
        {{"--batch", "--atlas-padding", "17"}, "--atlas-padding must be 0 to 16."},
        {{"--batch", "--atlas-extrude", "9"}, "--atlas-extrude must be 0 to 8."},
        {{"--batch", "--palette-file", "act"}, "--palette-file must be gpl, hex or pal."},
        {{"--batch", "--pixel-size", "4", "--size", "64"}, "Use --pixel-size or --size, not both."},
        {{"--batch", "--size", "64", "--pixel-size", "4"}, "Use --pixel-size or --size, not both."},
        {{"--batch", "--size", "64", "--pixel-size", "4", "--scale", "3"}, "--scale must be 1, 2, 4 or 8."},
        {{"--batch", "--glb", "--atlas", "a"}, "Use --glb or --atlas, not both."},
        {{"--batch", "--pixel-size", "0", "--size", "64"}, "--pixel-size needs a whole number of 1 or more."},
    };
    for (const ErrorCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(parseError(c.args), c.message) << joined;
    }
}

TEST(BatchOptionsTest, AValueIsTakenWhateverItLooksLike) {
    BatchOptions o;
    // --suffix takes "--out" as its value, so the next --out is the one that sets the folder.
    ASSERT_EQ(parse({"--batch", "--suffix", "--out", "--out", "o"}, o), "");
    EXPECT_EQ(o.suffix, "--out");
    EXPECT_EQ(o.out, "o");
}

TEST(BatchOptionsTest, NameTemplateKeepsOnlyPrintableWholeUtf8) {
    BatchOptions o;
    // Tab, newline, DEL and the lone 0xFF byte are dropped, and the printable letters on either
    // side are kept in order.
    ASSERT_EQ(parse({"--batch", "--name", std::string("a\tb\nc\xff" "d\x7f" "e")}, o), "");
    EXPECT_EQ(o.exportOptions.nameTemplate, "abcde");

    const std::string longAscii(200, 'n');
    ASSERT_EQ(parse({"--batch", "--name", longAscii}, o), "");
    // The template is cut at 120 bytes.
    EXPECT_EQ(o.exportOptions.nameTemplate, std::string(120, 'n'));

    // 119 ASCII bytes and then a two-byte letter: the letter would pass 120.
    const std::string cut = std::string(119, 'n') + "\xc3\xa9" + "tail";
    ASSERT_EQ(parse({"--batch", "--name", cut}, o), "");
    // The cut never splits a character: the two-byte letter would end at byte 121, so it and all
    // that follows are dropped.
    EXPECT_EQ(o.exportOptions.nameTemplate, std::string(119, 'n'));

    // Overlong and surrogate forms are dropped byte by byte.
    ASSERT_EQ(parse({"--batch", "--name", std::string("x\xe0\x80\x80y\xed\xa0\x80z\xf4\x90\x80\x80w")}, o), "");
    // An overlong three-byte form, an encoded surrogate and a code point above U+10FFFF are each
    // rejected, leaving only the ASCII letters.
    EXPECT_EQ(o.exportOptions.nameTemplate, "xyzw");
}

// Options that change nothing beside the others are named, one line each;
// they are no error.
TEST(BatchOptionsTest, OptionsWithoutEffectAreNamed) {
    // The suffix warning comes whenever --suffix is given explicitly, even as "", beside a
    // non-empty --name. A template alone warns of nothing.
    const std::string byName = "--name gives the whole file name, so --suffix was not applied.";
    // The palette warning comes whenever the format stays png, whether by default or given
    // explicitly.
    const std::string noPalette =
        "--palette-file needs --format indexed-png, tim or aseprite, so no palette file was written.";
    struct Case {
        Args extra;
        Args warnings;
    };
    const Case cases[] = {
        {{}, {}},
        {{"--suffix", "_x"}, {}},
        {{"--suffix", "_x", "--name", "{name}-px"}, {byName}},
        {{"--name", "{name}-px", "--suffix", ""}, {byName}},
        {{"--name", "{name}-px"}, {}},
        // An empty template is no template: the suffix applies.
        {{"--name", "", "--suffix", "_x"}, {}},
        {{"--suffix", "_x", "--atlas", "sheet", "--name", "{name}"}, {byName}},
        {{"--palette-file", "gpl"}, {noPalette}},
        {{"--palette-file", "hex", "--format", "png"}, {noPalette}},
        {{"--palette-file", "pal", "--format", "tim"}, {}},
        {{"--format", "indexed-png", "--palette-file", "gpl"}, {}},
        {{"--palette-file", "gpl", "--suffix", "-", "--name", "{name}"}, {byName, noPalette}},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.extra) joined += a + " ";
        Args args = {"--batch", "a.png", "--out", "o"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        BatchOptions options;
        // The vector starts non-empty, so the test also checks that the parser replaces its
        // contents rather than appending to them.
        Args warnings = {"left over"};
        ASSERT_EQ(parseBatchOptions(args, options, &warnings), "") << joined;
        EXPECT_EQ(warnings, c.warnings) << joined;
    }
}

}  // namespace
