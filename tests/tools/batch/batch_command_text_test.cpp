/*
 * Tests the text of a batch command a user can copy and paste into a shell: how single arguments
 * are quoted, which options get written, and how a user-data folder is set in front of the
 * command. Each command built from BatchOptions is also run by a real /bin/sh and read back with
 * parseBatchOptions, so a test passes only when what the shell hands over gives the same options.
 * Names holding shell syntax must come through unchanged and run nothing.
 */
#include "tools/batch/batch_command_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using BatchCommandText::buildBatchCommandLine;
using BatchCommandText::quoteArgument;

// One table row: `setUp` changes base options (input a.png, output folder "out"), `expected` is
// the exact command, and `what` labels failures.
struct BatchCommandTextCase {
    const char* what;
    void (*setUp)(BatchOptions&);
    const char* expected;
};

// Splits the command as a POSIX shell would, by running it with a program
// that writes each argument it gets, NUL-ended, to a file.
std::vector<std::string> batchCommandShellWords(const std::string& command, const TestSupport::TempFolder& folder) {
    // The script writes args.bin in its working folder, which is `folder` because runProgram is
    // given that path to run in.
    const std::filesystem::path script = folder / "print-args";
    TestSupport::writeBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > args.bin\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Only the program name changes: everything from " --batch" on stays as written, so the shell
    // parses exactly the arguments the builder produced.
    const std::string line = quoteArgument(script.string()) + command.substr(command.find(" --batch"));
    const TestSupport::ProgramRun run = TestSupport::runProgram("/bin/sh", {"-c", line}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> words;
    const std::string bytes = TestSupport::readBytes(folder / "args.bin");
    // Each argument ends in a NUL, so there is no piece after the last one. An empty argument
    // still counts: "--out ''" gives the bytes "--out\0\0" and the words "--out" and "".
    size_t start = 0;
    for (size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
        words.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Compares field by field rather than as a whole, so fields the command leaves out on purpose can
// be skipped.
void expectSameBatchOptions(const BatchOptions& a, const BatchOptions& b, const char* what) {
    EXPECT_EQ(a.inputs, b.inputs) << what;
    EXPECT_EQ(a.out, b.out) << what;
    EXPECT_EQ(a.recipe, b.recipe) << what;
    EXPECT_EQ(a.pixelSize, b.pixelSize) << what;
    EXPECT_EQ(a.palette, b.palette) << what;
    // A palette file beside a PNG is never written, so it is not repeated.
    ExportOptions written = a.exportOptions;
    if (written.format == ExportFormat::Png) written.paletteFile = PaletteFileKind::None;
    EXPECT_TRUE(written == b.exportOptions) << what;
    EXPECT_EQ(a.atlas, b.atlas) << what;
    EXPECT_EQ(a.sizeWidth, b.sizeWidth) << what;
    EXPECT_EQ(a.sizeHeight, b.sizeHeight) << what;
    // With no size set, --size is not written and the parser keeps its own fit default, so sizeFit
    // is compared only when a width is set.
    if (a.sizeWidth > 0) EXPECT_EQ(a.sizeFit, b.sizeFit) << what;
    EXPECT_EQ(a.filter, b.filter) << what;
    EXPECT_EQ(a.dither, b.dither) << what;
    EXPECT_EQ(a.glb, b.glb) << what;
    // A name template hides the suffix; the run ignores it then.
    if (a.exportOptions.nameTemplate.empty()) EXPECT_EQ(a.suffix, b.suffix) << what;
}

}  // namespace

// Letters, digits and / - _ . : = + , @ stay bare. Anything else, including the empty string, is
// wrapped in single quotes. A quote inside becomes '\'' (close, escaped quote, reopen), and a
// leading ~ is quoted so that the shell does not expand it to a home folder.
TEST(BatchCommandTextTest, QuotesOnlyWhatNeedsIt) {
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"out", "out"},
        {"a/b-c_d.e:f=g+h,i@j", "a/b-c_d.e:f=g+h,i@j"},
        {"", "''"},
        {"my cat.png", "'my cat.png'"},
        {"a\"b.png", "'a\"b.png'"},
        {"it's.png", "'it'\\''s.png'"},
        {"C:\\Pictures\\", "'C:\\Pictures\\'"},
        {"$(touch x)", "'$(touch x)'"},
        {"~/x", "'~/x'"},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteArgument(c.argument), c.quoted) << c.argument;
}

// Each row starts from the same two-option base, so the expected text shows which changes add
// words and which add none.
TEST(BatchCommandTextTest, WritesOnlyOptionsAwayFromTheirDefaults) {
    const BatchCommandTextCase cases[] = {
        {"defaults", [](BatchOptions& o) { o.inputs = {"C:\\Pictures\\cat.png"}; },
         "prog --batch 'C:\\Pictures\\cat.png' --out out"},
        {"empty output folder", [](BatchOptions& o) { o.out.clear(); }, "prog --batch a.png --out ''"},
        {"fit square", [](BatchOptions& o) { o.sizeWidth = o.sizeHeight = 64; },
         "prog --batch a.png --out out --size 64"},
        {"exact square",
         [](BatchOptions& o) {
             // Size text depends on shape and fit: a square that fits is "64", a square set
             // exactly is "64x64", and a fitted box that is not square is "fit:320x200".
             o.sizeWidth = o.sizeHeight = 64;
             o.sizeFit = false;
         },
         "prog --batch a.png --out out --size 64x64"},
        {"fit box that is not square",
         [](BatchOptions& o) {
             o.sizeWidth = 320;
             o.sizeHeight = 200;
         },
         "prog --batch a.png --out out --size fit:320x200"},
        {"name template hides the suffix",
         [](BatchOptions& o) {
             o.exportOptions.nameTemplate = "{name}_x";
             o.suffix = "_pix";
         },
         "prog --batch a.png --out out --name '{name}_x'"},
        {"default suffix never written", [](BatchOptions& o) { o.suffix = "_processed"; },
         "prog --batch a.png --out out"},
        {"empty suffix", [](BatchOptions& o) { o.suffix.clear(); }, "prog --batch a.png --out out --suffix ''"},
        {"atlas with its default padding and extrude", [](BatchOptions& o) { o.atlas = "atlas"; },
         "prog --batch a.png --out out --atlas atlas"},
        {"atlas padding and extrude",
         [](BatchOptions& o) {
             o.atlas = "sheet";
             o.exportOptions.atlasPadding = 0;
             o.exportOptions.atlasExtrude = 2;
         },
         "prog --batch a.png --out out --atlas sheet --atlas-padding 0 --atlas-extrude 2"},
        {"palette file with PNG is not written",
         [](BatchOptions& o) { o.exportOptions.paletteFile = PaletteFileKind::Gpl; }, "prog --batch a.png --out out"},
        {"every option in order",
         [](BatchOptions& o) {
             o.recipe = "r.json";
             o.pixelSize = 4;
             o.filter = DownscaleMethod::KCentroid;
             o.dither = DitherMode::Bayer4;
             o.palette = "PICO-8";
             o.exportOptions.size = ExportSize::Source;
             o.exportOptions.scale = 2;
             o.exportOptions.format = ExportFormat::IndexedPng;
             o.exportOptions.paletteFile = PaletteFileKind::Hex;
             o.exportOptions.profile = EngineLayoutId::Godot;
             o.glb = true;
         },
         "prog --batch a.png --out out --recipe r.json --pixel-size 4 --filter k-centroid --dither bayer-4 "
         "--palette PICO-8 --export-size source --scale 2 --format indexed-png --palette-file hex --layout godot "
         "--glb"},
    };
    // Every row is both compared as text and sent through the shell, so a command that looks right
    // but splits differently still fails.
    for (const BatchCommandTextCase& c : cases) {
        BatchOptions options;
        options.inputs = {"a.png"};
        options.out = "out";
        c.setUp(options);
        const std::string command = buildBatchCommandLine(options, "prog");
        EXPECT_EQ(command, c.expected) << c.what;

        // What a shell hands the program reads back as the same options.
        TestSupport::TempFolder folder;
        std::vector<std::string> words = batchCommandShellWords(command, folder);
        // An empty list means the shell run failed, and comparing options would then only repeat
        // that failure.
        ASSERT_FALSE(words.empty()) << c.what;
        BatchOptions readBack;
        // The parser is expected to report no error for every command the builder writes.
        EXPECT_EQ(parseBatchOptions(words, readBack), "") << c.what;
        expectSameBatchOptions(options, readBack, c.what);
    }
}

// Names on disk may hold anything a shell would act on: pasted, the command
// runs nothing of them and hands them over unchanged.
TEST(BatchCommandTextTest, ShellRunsNothingInNamesAndPassesThemUnchanged) {
    TestSupport::TempFolder folder;
    BatchOptions options;
    // The inputs cover command substitution, variables, quotes, spaces, backslashes, a bare drive
    // path and a leading dash; the output folder, palette and recipe add globbing, pipes and
    // redirection.
    options.inputs = {"$(touch x).png", "`touch y`.png", "$HOME.png", "it's.png", "a\"b.png", "two words.png",
                      "back\\slash.png", "C:\\", "-dash.png"};
    options.out = "out $(touch z) `touch w` 'q'";
    options.palette = "${PATH}";
    options.recipe = "!r;|&<>*?[a].json";
    const std::vector<std::string> words = batchCommandShellWords(buildBatchCommandLine(options, "prog"), folder);
    // The shell runs in `folder`, so any of these files existing would mean a substitution in a
    // name was run.
    for (const char* made : {"x", "y", "z", "w"}) EXPECT_FALSE(std::filesystem::exists(folder / made)) << made;
    BatchOptions readBack;
    // "-dash.png" is a plain argument for the parser too: only "--" starts an option.
    EXPECT_EQ(parseBatchOptions(words, readBack), "");
    expectSameBatchOptions(options, readBack, "names a shell acts on");
}

// A copied command run from another shell did not find the user palettes
// of a user-data folder that QUORVEL_MOSAICOR_DATA_DIR chose. The folder now
// goes in front as an assignment, quoted like the arguments: a shell sets
// the variable to it unchanged and runs nothing in it.
TEST(BatchCommandTextTest, ADataFolderIsSetInFrontOfTheCommand) {
    // The folder's quoting follows quoteArgument: bare when plain, single-quoted with a space, and
    // with an inner quote turned into '\'' alongside text that a shell would otherwise substitute
    // or expand.
    const struct {
        const char* folder;
        const char* front;
    } cases[] = {
        {"/srv/art/data", "QUORVEL_MOSAICOR_DATA_DIR=/srv/art/data "},
        {"/home/bo/my data", "QUORVEL_MOSAICOR_DATA_DIR='/home/bo/my data' "},
        {"/tmp/it's $(touch x) `touch y` ~:~", "QUORVEL_MOSAICOR_DATA_DIR='/tmp/it'\\''s $(touch x) `touch y` ~:~' "},
    };
    for (const auto& c : cases) {
        TestSupport::TempFolder folder;
        const std::filesystem::path program = folder / "print-data-dir";
        TestSupport::writeBytes(program, "#!/bin/sh\nprintf '%s' \"$QUORVEL_MOSAICOR_DATA_DIR\" > data.txt\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        BatchOptions options;
        options.inputs = {"a.png"};
        options.out = "out";
        // The third argument is the data folder, which is written as a variable assignment before
        // the quoted program path.
        const std::string command = buildBatchCommandLine(options, program.string(), c.folder);
        EXPECT_EQ(command, c.front + quoteArgument(program.string()) + " --batch a.png --out out") << c.folder;
        // The surrounding environment sets the variable to another value, so data.txt can match
        // only if the assignment in front of the command took effect.
        const TestSupport::ProgramRun run = TestSupport::runProgram("/bin/sh", {"-c", command}, folder.path(),
                                                                    {{"QUORVEL_MOSAICOR_DATA_DIR", "/elsewhere"}});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // printf '%s' adds no newline, so the file must equal the folder byte for byte.
        EXPECT_EQ(TestSupport::readBytes(folder / "data.txt"), c.folder);
        for (const char* made : {"x", "y"}) EXPECT_FALSE(std::filesystem::exists(folder / made)) << made;
    }
}
