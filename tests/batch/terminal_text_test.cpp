#include "batch/terminal_text.h"

#include <gtest/gtest.h>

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

}  // namespace
