/*
 * Checks the two terminal-safety helpers against tables of input and expected output.
 * escapeControls makes control characters visible as escapes and keeps everything else byte for
 * byte. oneLine folds a multi-line message onto one line, and the names it is given stay intact,
 * with their own controls escaped.
 */
#include "batch/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TerminalText, ControlCharactersAreEscapedAndTheRestKept) {
    struct Case {
        const char* name;
        std::string text;
        std::string printed;
    };
    const Case cases[] = {
        {"plain name", "photo 01.png", "photo 01.png"},
        {"escape sequence", "a\x1b[31mred.png", "a\\x1B[31mred.png"},
        {"carriage return and newline", "x\r\ny", "x\\x0D\\x0Ay"},
        {"tab, bell and DEL", "\t\a\x7f", "\\x09\\x07\\x7F"},
        {"C1 control in UTF-8", "a\xc2\x9b" "2Jb", "a\\u009B2Jb"},
        {"other UTF-8 stays", "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac", "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac"},
        {"a lone lead byte at the end stays", "a\xc2", "a\xc2"},
        {"bytes that are not UTF-8 stay", "\xff\x80", "\xff\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalText::escapeControls(c.text), c.printed) << c.name;
}

// A message keeps to its input's one line; the names it quotes keep their
// own control characters visible.
TEST(TerminalText, AMessageBecomesOneLine) {
    struct Case {
        const char* name;
        std::string message;
        std::vector<std::string> names;
        std::string printed;
    };
    // This path holds a real newline. Passing it among the names makes oneLine keep it as a name,
    // so its newline prints as \x0A and is not folded like the message's own breaks.
    const std::string odd = "dir/a\nb.obj";
    const Case cases[] = {
        {"break after a colon and a paragraph after the path",
         "Quorvel could not read mesh data from:\nm/x.obj\n\nTry exporting again.", {"m/x.obj"},
         "Quorvel could not read mesh data from: m/x.obj; Try exporting again."},
        {"break after a full stop", "It failed.\r\nTry again.", {}, "It failed. Try again."},
        {"breaks at either end are dropped", "\n\nNothing.\n", {}, "Nothing."},
        {"a name with a line break stays escaped", "Could not read:\n" + odd + "\n\nDamaged.", {odd},
         "Could not read: dir/a\\x0Ab.obj; Damaged."},
        {"the longest name wins", "from:\nab.obj", {"a", "ab.obj"}, "from: ab.obj"},
        {"other controls are escaped", "bad\x1b[2J\tname", {}, "bad\\x1B[2J\\x09name"},
        {"a single line stays as it is", "File not found.", {"x.png"}, "File not found."},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalText::oneLine(c.message, c.names), c.printed) << c.name;
}

}  // namespace
