/*
 * Tests the path and file-type helpers: extension lowering and classification, display and
 * document names, and probeImageSize, which reads width and height from a file's header. The probe
 * tests build headers byte by byte with small big- and little-endian helpers, write each into a
 * temporary folder, and expect either the exact size or a refusal. A final test has ImageMagick
 * write real files, so the probe also meets the extra segments and tables a real encoder puts
 * before the size.
 */
#include "io/file_types.h"
#include "support/bmp_bytes.h"
#include "support/temp_folder.h"
#include "support/tga_bytes.h"

#include <gtest/gtest.h>

using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

TEST(FileTypes, ExtensionsAndNames) {
    // Only what follows the last dot of the final component counts: a dot in a folder name gives
    // no extension, a name that only starts with a dot has none, and ".tar.GZ" yields ".gz".
    // Lowering touches ASCII capitals only, so the two-byte É is left alone.
    const std::pair<const char*, const char*> extensions[] = {
        {"art/Sprite.PNG", ".png"},   {"archive.tar.GZ", ".gz"},       {"folder.d/README", ""},
        {"/home/u/.bashrc", ""},      {"Ma\xC3\x8E.J\xC3\x89PG", ".j\xC3\x89pg"},  // only ASCII capitals lowered
        {"C:\\Art\\tile.TGA", ".tga"}, {"", ""},
    };
    for (const auto& [path, extension] : extensions) EXPECT_EQ(lowerExtension(path), extension) << path;

    // These take an extension already lowered and with its dot, so ".PNG" is refused, and
    // ".aseprite" is not mistaken for ".ase".
    EXPECT_TRUE(isImageExtension(".jpeg"));
    EXPECT_FALSE(isImageExtension(".webp"));
    EXPECT_FALSE(isImageExtension(".PNG"));  // callers lower first
    EXPECT_TRUE(isPaletteExtension(".txt"));
    EXPECT_TRUE(isPaletteExtension(".ase"));
    EXPECT_FALSE(isPaletteExtension(".aseprite"));
    EXPECT_TRUE(isModelExtension(".vox"));
    EXPECT_FALSE(isModelExtension(".png"));

    // The name is whatever follows the last '/', so "folder/" gives an empty name.
    EXPECT_EQ(displayName("C:/Art/sprite.png"), "sprite.png");
    EXPECT_EQ(displayName("/home/u/Art/sprite.png"), "sprite.png");
    EXPECT_EQ(displayName("plain.png"), "plain.png");
    EXPECT_EQ(displayName("folder/"), "");
    // A backslash is part of a file name here.
    EXPECT_EQ(displayName("/tmp/odd\\name.png"), "odd\\name.png");
}

TEST(FileTypes, DocumentNamesDropFolderAndExtension) {
    // "\xC3\xA9" is one two-byte character: 127 of them are 254 bytes.
    std::string accents;
    // 128 copies make 256 bytes, one past the 255-byte cap, so a cut at 255 would fall inside the
    // last character.
    for (int i = 0; i < 128; ++i) accents += "\xC3\xA9";
    // Only the final extension is dropped, a name that starts with a dot keeps it whole, and
    // longer names are cut to 255 bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"/models/robot.gltf", "robot"},
        {"big.GLTF", "big"},
        {"/art/rose.png", "rose"},
        {"/art/archive.tar.gz", "archive.tar"},
        {"/home/u/.hidden", ".hidden"},
        {"/art/noextension", "noextension"},
        {"/art/", ""},
        {"", ""},
        {std::string(300, 'a') + ".png", std::string(255, 'a')},
        // Cut between characters, never inside one.
        {"/art/" + accents + ".obj", accents.substr(0, 254)},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(documentNameOf(path), expected) << path;
}

// Big-endian 16- and 32-bit fields for PNG and JPEG headers, little-endian 16-bit for GIF.
std::string be16(int v) { return {char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return be16(int(v >> 16)) + be16(int(v & 0xFFFF)); }
std::string le16(int v) { return {char(v), char(v >> 8)}; }

std::string png(uint32_t w, uint32_t h) {
    // Signature, an IHDR chunk length of 13, the chunk type, then width and height; height spans
    // bytes 20 to 23, so the 23-byte cut leaves it one byte short, and bytes 12 to 15 are the
    // chunk type the wrong-chunk case replaces.
    return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5);
}

std::string segment(int code, const std::string& body) {
    // A JPEG marker segment: 0xFF, the code, then a big-endian length counting its own two bytes
    // plus the body, so a 20-byte body gets length 22.
    return std::string{char(0xFF), char(code)} + be16(int(body.size()) + 2) + body;
}

std::string startOfFrame(int code, int w, int h) {
    // Frame header body: precision byte, then height before width as JPEG stores them, then the
    // component data.
    return segment(code, std::string("\x08", 1) + be16(h) + be16(w) + std::string("\x03\x01\x22\x00", 4));
}

const std::string soi("\xFF\xD8", 2);
const std::string app0 = segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
const std::string huffman = segment(0xC4, std::string(20, '\x01'));

TEST(FileTypes, ProbeImageSize) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int width, height;
    };
    // Zero width, a width with its top bit set, a cut header or a first chunk other than IHDR all
    // refuse. JPEG needs a segment walk: fill 0xFF bytes and a bare restart marker are skipped
    // (the frame's own 0xFF is dropped there because the fill byte before it serves), while a scan
    // before any frame, a stray byte between segments or a length below 2 refuse.
    const Case cases[] = {
        {"png", png(640, 480), true, 640, 480},
        {"png zero width", png(0, 480), false, 0, 0},
        {"png top bit", png(0x80000001u, 4), false, 0, 0},
        {"png truncated", png(640, 480).substr(0, 23), false, 0, 0},
        {"png wrong chunk", png(4, 4).replace(12, 4, "IDAT"), false, 0, 0},
        {"jpeg baseline", soi + app0 + startOfFrame(0xC0, 320, 200) + "\xFF\xDA", true, 320, 200},
        {"jpeg progressive after huffman", soi + huffman + startOfFrame(0xC2, 17, 9), true, 17, 9},
        {"jpeg fill bytes and restart marker", soi + "\xFF\xFF\xD0\xFF" + startOfFrame(0xC1, 5, 6).substr(1), true, 5,
         6},
        {"jpeg cut before its frame", soi + app0 + huffman.substr(0, 10), false, 0, 0},
        {"jpeg frame cut short", soi + startOfFrame(0xC0, 8, 8).substr(0, 7), false, 0, 0},
        {"jpeg scan before frame", soi + app0 + "\xFF\xDA" + startOfFrame(0xC0, 8, 8), false, 0, 0},
        {"jpeg garbage between segments", soi + app0 + "X" + startOfFrame(0xC0, 8, 8), false, 0, 0},
        {"jpeg short length", soi + "\xFF\xE1" + be16(1), false, 0, 0},
        {"jpeg zero width", soi + startOfFrame(0xC0, 0, 8), false, 0, 0},
        {"gif", "GIF89a" + le16(300) + le16(2) + std::string(3, '\0'), true, 300, 2},
        {"gif zero width", "GIF87a" + le16(0) + le16(2) + std::string(3, '\0'), false, 0, 0},
        {"gif truncated", "GIF89a" + le16(3), false, 0, 0},
        {"bmp with no info header", "BM" + std::string(60, '\0'), false, 0, 0},
        {"one byte", "\x89", false, 0, 0},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const auto path = folder / "probe";
        writeBytes(path, c.bytes);
        // Width and height start at -1 and are checked only on success, so a success that never
        // set them shows.
        int w = -1, h = -1;
        EXPECT_EQ(probeImageSize(path.string(), w, h), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.name;
            EXPECT_EQ(h, c.height) << c.name;
        }
    }
    int w = 0, h = 0;
    // A missing file and a folder are both refused.
    EXPECT_FALSE(probeImageSize((folder / "missing.png").string(), w, h));
    EXPECT_FALSE(probeImageSize(folder.path().string(), w, h));
}

// An oversized BMP or TGA used to be called unreadable or damaged, since
// only PNG, JPEG and GIF headers were probed for the size the message names.
// A TGA has no signature: only a file named as one is probed as one.
TEST(FileTypes, ProbeImageSizeOfBmpAndTga) {
    struct Case {
        const char* name;
        const char* fileName;
        std::string bytes;
        bool ok;
        int width, height;
    };
    // BMP is recognised by its signature whatever the name, so a BMP header under big.png still
    // probes, while "big.TGA" shows the .tga name check ignores case. Byte 2 of the 18-byte TGA
    // header is the image type and byte 16 the pixel depth; a 17-byte file is cut inside it.
    const Case cases[] = {
        {"bmp, Windows header", "big.bmp", TestBmp::headerOnly(20000, 20000), true, 20000, 20000},
        {"bmp, version 5 header, top-down", "big.bmp", TestBmp::headerOnly(300, 70000, 124, true), true, 300, 70000},
        {"bmp, OS/2 header", "small.bmp", TestBmp::headerOnly(17, 9, 12), true, 17, 9},
        {"bmp named otherwise", "big.png", TestBmp::headerOnly(20000, 20000), true, 20000, 20000},
        {"bmp cut in its header", "big.bmp", TestBmp::headerOnly(20000, 20000).substr(0, 30), false, 0, 0},
        {"bmp, run-length, refused for that", "runs.bmp", TestBmp::headerOnly(20000, 20000, 40, false, 1), false, 0, 0},
        {"bmp zero width", "flat.bmp", TestBmp::headerOnly(0, 5), false, 0, 0},
        {"tga, true-colour", "big.tga", TestTga::headerOnly(20000, 20000), true, 20000, 20000},
        {"tga, grey, run-length", "big.TGA", TestTga::headerOnly(65535, 3, 11, 8), true, 65535, 3},
        {"tga, colour-mapped", "big.tga", TestTga::headerOnly(30, 40000, 1, 8), true, 30, 40000},
        {"tga header in a file named otherwise", "big.png", TestTga::headerOnly(20000, 20000), false, 0, 0},
        {"tga of no image type", "odd.tga", TestTga::headerOnly(20000, 20000).replace(2, 1, "\x05"), false, 0, 0},
        {"tga of no pixel depth", "odd.tga", TestTga::headerOnly(20000, 20000).replace(16, 1, "\x07"), false, 0, 0},
        {"tga zero height", "flat.tga", TestTga::headerOnly(20, 0), false, 0, 0},
        {"tga cut in its header", "cut.tga", TestTga::headerOnly(20000, 20000).substr(0, 17), false, 0, 0},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / c.fileName;
        writeBytes(path, c.bytes);
        int w = -1, h = -1;
        EXPECT_EQ(probeImageSize(path.string(), w, h), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
        std::filesystem::remove(path);
    }
}

}  // namespace

namespace {

// Files written by an independent encoder, so the probe meets real headers
// (EXIF, quantisation and Huffman tables before the frame).
TEST(FileTypes, ProbeImageSizeOfRealFiles) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {
        {"baseline.jpg", "-quality 90"},
        {"progressive.jpg", "-interlace Plane -quality 80"},
        {"animated.gif", ""},
        {"picture.png", ""},
        {"picture.bmp", ""},
        {"os2.bmp", "-define bmp:format=bmp2"},
        {"picture.tga", ""},
        {"mapped.tga", "-type Palette -compress RLE"},
    };
    for (const Case& c : cases) {
        const std::string path = (folder / c.name).string();
        // Every file is 123 x 45 from ImageMagick's plasma generator with the case's options
        // added; the path is single-quoted for the shell and all output is dropped, so only the
        // exit status reports a failure.
        const std::string command = std::string("convert -size 123x45 plasma:fractal ") + c.options + " '" + path +
                                    "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "ImageMagick (scripts/install-deps.sh) could not write " << c.name;
        int w = 0, h = 0;
        EXPECT_TRUE(probeImageSize(path, w, h)) << c.name;
        EXPECT_EQ(w, 123) << c.name;
        EXPECT_EQ(h, 45) << c.name;
    }
}

}  // namespace
