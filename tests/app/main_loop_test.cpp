/*
 * Table tests for four main-loop helpers: reading a frame bound from text, turning the first
 * program argument into an absolute path, composing the window title, and deciding when an idle
 * window blocks for input. Each test walks an array of cases and streams the input into the
 * failure message, so a failing row names itself.
 */
#include "app/main_loop.h"

#include <climits>
#include <gtest/gtest.h>

#include "app/application.h"

namespace {

TEST(MainLoopTest, FrameBoundReadsLikeAtol) {
    struct Case {
        const char* value;
        // Empty only for a null string; any text, even text with no digits, gives a number.
        std::optional<long> bound;
    };
    // Leading blanks and a sign are accepted and trailing junk ends the read. A blank after the
    // sign leaves no digits, so the result is 0. A value too large for long saturates at LONG_MAX.
    const Case cases[] = {
        {nullptr, std::nullopt}, {"3", 3},   {"  +3", 3}, {"\t7x", 7}, {"0", 0},
        {"-2", -2},              {"abc", 0}, {"", 0},     {"- 3", 0},  {"99999999999999999999999", LONG_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainLoop::parseFrameBound(c.value), c.bound) << (c.value ? c.value : "(unset)");
}

// A relative name is joined to the current folder and then collapsed, so ./a/../b.png ends as
// cwd/b.png. An absolute path is only collapsed. Arguments after the first are ignored, and a
// missing or empty argument gives an empty string.
TEST(MainLoopTest, FileArgumentIsTheFirstArgumentMadeAbsolute) {
    const std::filesystem::path cwd = std::filesystem::current_path();
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"prog"}, ""},
        {{"prog", ""}, ""},
        {{"prog", "shed.png", "ignored.png"}, (cwd / "shed.png").string()},
        {{"prog", "./a/../b.png"}, (cwd / "b.png").string()},
        {{"prog", "/x/./y/../z.png"}, "/x/z.png"},
        {{"prog", "r\xC3\xA9sum\xC3\xA9.png"}, (cwd / "r\xC3\xA9sum\xC3\xA9.png").string()},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        // The pointers stay valid only while c.args lives, which covers this iteration.
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        EXPECT_EQ(MainLoop::fileArgument(static_cast<int>(argv.size()), argv.data()), c.expected)
            << (c.args.size() > 1 ? c.args[1] : "(none)");
    }
}

TEST(MainLoopTest, WindowTitleNamesTheDocument) {
    struct Case {
        std::string project, file;
        bool dirty;
        std::string title;
    };
    // With no file, the dirty flag shows no star. A project name takes the place of the file name.
    const Case cases[] = {
        {"", "", false, "Quorvel Mosaicor v0.3.0"},
        {"", "", true, "Quorvel Mosaicor v0.3.0"},
        {"", "/home/u/shed.png", true, "*shed.png - Quorvel Mosaicor v0.3.0"},
        {"", "/home/u/shed.png", false, "shed.png - Quorvel Mosaicor v0.3.0"},
        {"/p/farm.quorvel", "/home/u/shed.png", false, "farm.quorvel - Quorvel Mosaicor v0.3.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(composeWindowTitle(c.project, c.file, c.dirty), c.title);
}

TEST(MainLoopTest, IdleWindowWaitsOnlyWhenQuietAndNotBusy) {
    struct Case {
        bool throttleOff;
        double sinceInput;
        bool busy;
        bool wait;
    };
    // 1.0 seconds waits but 0.999 does not, so the quiet threshold sits at one second. Being busy,
    // or having throttling off, rules out waiting.
    const Case cases[] = {
        {false, 1.0, false, true},  {false, 0.999, false, false}, {false, 5.0, true, false},
        {true, 5.0, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldWaitForInput(c.throttleOff, c.sinceInput, c.busy), c.wait)
            << c.throttleOff << " " << c.sinceInput << " " << c.busy;
}

}  // namespace
