// The README as a newcomer follows it: the formats it lists are those the
// command's help names, the make targets and scripts it names exist, its
// picture is there, and `make install` does what it says.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "batch/batch_command.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path sourceDir = QUORVEL_SOURCE_DIR;

std::string readmeText() { return TestSupport::readBytes(sourceDir / "README.md"); }

// The README's section under this heading, up to the next heading of its level.
std::string readmeSection(const std::string& heading) {
    const std::string readme = readmeText();
    const size_t start = readme.find("\n## " + heading + "\n");
    if (start == std::string::npos) return {};
    const size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The list that follows `lead` on its line of the help text: "png (default),
// indexed-png, tim or aseprite" gives png, indexed-png, tim, aseprite.
std::vector<std::string> helpListAfter(const std::string& lead) {
    const std::string usage = BatchCommand::usageText();
    const size_t at = usage.find(lead);
    if (at == std::string::npos) return {};
    const size_t from = at + lead.size();
    std::string line = usage.substr(from, usage.find('\n', from) - from);
    line = std::regex_replace(line, std::regex(R"(\(default\)|\.$)"), "");
    std::vector<std::string> words;
    const std::regex separator(R"(\s*,\s*|\s+or\s+|^\s+|\s+$)");
    for (std::sregex_token_iterator it(line.begin(), line.end(), separator, -1), end; it != end; ++it)
        if (it->length() > 0) words.push_back(*it);
    return words;
}

// The word stands alone in the text: not inside a longer name.
bool namesWord(const std::string& text, const std::string& word) {
    const std::regex alone("(^|[^A-Za-z0-9-])" + word + "($|[^A-Za-z0-9-])");
    return std::regex_search(text, alone);
}

TEST(ReadmeTest, TheFormatsListHoldsEveryFormatTheHelpNames) {
    const std::string formats = readmeSection("Formats");
    ASSERT_FALSE(formats.empty()) << "README.md has no section \"## Formats\"";
    const std::string leads[] = {"folder of images: ", "folder of models: ", "--format FORMAT", "also write "};
    for (const std::string& lead : leads) {
        const std::vector<std::string> words = helpListAfter(lead);
        EXPECT_GE(words.size(), 3u) << "the help no longer lists formats after \"" << lead << "\"";
        for (const std::string& word : words) EXPECT_TRUE(namesWord(formats, word)) << word << " (after " << lead << ")";
    }
}

TEST(ReadmeTest, TheMakeTargetsScriptsAndPictureItNamesExist) {
    const std::string readme = readmeText();
    const std::string makefile = TestSupport::readBytes(sourceDir / "Makefile");
    const std::regex make(R"(\bmake ([a-z]+)\b)");
    int targets = 0;
    for (std::sregex_iterator it(readme.begin(), readme.end(), make), end; it != end; ++it, ++targets) {
        const std::string target = (*it)[1];
        EXPECT_TRUE(std::regex_search(makefile, std::regex("(^|\n)" + target + ":"))) << "make " << target;
    }
    EXPECT_GE(targets, 6);

    const std::regex script(R"(\bscripts/[A-Za-z0-9_.-]+\.sh\b)");
    for (std::sregex_iterator it(readme.begin(), readme.end(), script), end; it != end; ++it)
        EXPECT_TRUE(fs::is_regular_file(sourceDir / it->str())) << it->str();

    // The picture: a PNG that stays small enough to keep in the history.
    std::smatch picture;
    ASSERT_TRUE(std::regex_search(readme, picture, std::regex(R"(!\[[^\]]+\]\(([^)]+\.png)\))")));
    const fs::path file = sourceDir / picture[1].str();
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(TestSupport::readBytes(file).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_LT(fs::file_size(file), 80u * 1024u);
}

// `sudo make install` used to fetch packages, configure and build first, as
// root in the source tree. Now it installs what is built, and says so when
// nothing is.
TEST(ReadmeTest, MakeInstallInstallsWhatIsBuiltAndBuildsNothing) {
    if (!fs::exists("/usr/bin/make")) GTEST_SKIP() << "make is not installed";
    TestSupport::TempFolder folder;
    const fs::path prefix = folder / "prefix";
    const auto install = [&](const fs::path& buildDir) {
        return TestSupport::runProgram("/usr/bin/make", {"-C", sourceDir.string(), "install",
                                                          "RELEASE_DIR=" + buildDir.string(),
                                                          "PREFIX=" + prefix.string()});
    };

    const TestSupport::ProgramRun nothing = install(folder / "no-build");
    EXPECT_NE(nothing.exitCode, 0);
    EXPECT_NE(nothing.err.find("Nothing to install: " + (folder / "no-build").string() +
                               " holds no build. Run 'make build' first, as yourself, not as root."),
              std::string::npos)
        << nothing.err;
    EXPECT_FALSE(fs::exists(prefix));
    EXPECT_FALSE(fs::exists(folder / "no-build"));

    // The build these tests run in stands in for a release build.
    const TestSupport::ProgramRun built = install(fs::path(QUORVEL_BINARY).parent_path());
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    for (const char* step : {"install-deps", "cmake -S", "cmake --build"})
        EXPECT_EQ(built.out.find(step), std::string::npos) << step << "\n" << built.out;
    EXPECT_TRUE(fs::is_symlink(prefix / "bin" / "quorvel-mosaicor"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "lib" / "quorvel-mosaicor" / "quorvel-mosaicor"));
    EXPECT_TRUE(fs::is_directory(prefix / "lib" / "quorvel-mosaicor" / "assets" / "palettes"));

    // The list of installed files names everything there is to remove, the
    // link in bin too.
    const std::string manifest =
        "\n" + TestSupport::readBytes(fs::path(QUORVEL_BINARY).parent_path() / "install_manifest.txt") + "\n";
    for (const fs::path& installed : {prefix / "bin" / "quorvel-mosaicor",
                                      prefix / "lib" / "quorvel-mosaicor" / "quorvel-mosaicor"})
        EXPECT_NE(manifest.find("\n" + installed.string() + "\n"), std::string::npos) << installed << "\n" << manifest;
}

}  // namespace
