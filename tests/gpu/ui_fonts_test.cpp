// The font file check that stands between a file in assets/fonts and the
// font atlas, and the characters a language needs beyond the built-in fonts.
#include "gpu/ui_fonts.h"

#include <gtest/gtest.h>

#include "gpu/ui_font_data.h"

using namespace std::string_literals;

namespace {

// Builds a 12-byte font header: the 4-byte tag, then the table count as a big-endian 16-bit value
// (only its low byte set, so at most 255), then six zero bytes.
std::string header(const std::string& tag, int tables) {
    return tag + std::string{'\0', char(tables), '\0', '\0', '\0', '\0', '\0', '\0'};
}

// Builds one 16-byte table record: tag glyf, a zero checksum, then offset and length in
// big-endian. With one table the directory ends at 12 + 16 = 28, which is why the cases put their
// table at offset 28.
std::string record(uint32_t offset, uint32_t length) {
    std::string r = "glyf\0\0\0\0"s;
    for (uint32_t v : {offset, length})
        for (int shift = 24; shift >= 0; shift -= 8) r += char((v >> shift) & 0xFF);
    return r;
}

TEST(UiFonts, FontFileCheck) {
    const std::string trueType("\x00\x01\x00\x00", 4);
    const struct {
        const char* what;
        std::string bytes;
        bool usable;
    } cases[] = {
        {"TrueType", header(trueType, 1) + record(28, 4) + "abcd", true},
        {"OpenType CFF", header("OTTO", 1) + record(28, 4) + "abcd", true},
        {"Apple true", header("true", 1) + record(0, 28), true},
        {"collection", header("ttcf", 1) + record(28, 4) + "abcd", false},
        {"no tables", header(trueType, 0) + "abcd", false},
        {"directory past the end", header(trueType, 2) + record(0, 4), false},
        {"table past the end", header(trueType, 1) + record(28, 5) + "abcd", false},
        {"offset overflowing 32 bits", header(trueType, 1) + record(0xFFFFFFF0u, 0x20) + "abcd", false},
        {"too short", trueType + "\0\x01"s, false},
        {"empty", "", false},
    };
    // In the overflow case 0xFFFFFFF0 + 0x20 is 0x100000010, which wraps to 0x10 in 32 bits and
    // would look in range. Two tables need 12 + 32 = 44 bytes, but only 28 are given.
    for (const auto& c : cases) EXPECT_EQ(UiFonts::isUsableFontFile(c.bytes), c.usable) << c.what;
}

TEST(UiFonts, BuiltInFontsPassTheirOwnCheck) {
    for (const UiFontData::FontBytes font : {UiFontData::regular(), UiFontData::medium(), UiFontData::languageNames()})
        EXPECT_TRUE(UiFonts::isUsableFontFile(std::string_view(reinterpret_cast<const char*>(font.data), font.size)));
}

TEST(UiFonts, ExtraCharactersAreThoseTheBuiltInFontsLack) {
    std::set<uint32_t> extra;
    // Only 開 (0x958B) and く (0x304F) are added. The Latin, Cyrillic, dash and euro characters are
    // already covered, and the stray 0xFF byte, which is not valid UTF-8, adds nothing.
    UiFonts::collectExtraCodepoints("Öffnen Открыть 開く – €\xff", extra);
    EXPECT_EQ(extra, (std::set<uint32_t>{0x958B, 0x304F}));
}

}  // namespace
