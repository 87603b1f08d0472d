// BMP and TGA files through the real program's batch command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/batch_fixtures.h"
#include "support/bmp_bytes.h"
#include "support/png_bytes.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/tga_bytes.h"

namespace fs = std::filesystem;

namespace {

uint32_t stripes(int x, int y) { return (x / 4 + y / 4) % 2 ? 0x2080C0u : 0xE04010u; }

// A cut BMP or TGA used to be written with its missing part black and exit
// code 0; now each is refused as a cut PNG is. A top-down BMP, which used to
// be refused as damaged, is written beside them.
TEST(BmpTgaBatch, CutFilesAreRefusedAsACutPngIs) {
    TestSupport::TempFolder folder;
    const TestBmp::Layout topDown{40, 24, 0, true, {}, {}};
    const TestBmp::Layout bottomUp{40, 24, 0, false, {}, {}};
    const std::vector<uint8_t> topDownBmp = TestBmp::file(topDown, 40, 30, TestBmp::rows(topDown, 40, 30, stripes));
    const std::vector<uint8_t> bmp = TestBmp::file(bottomUp, 40, 30, TestBmp::rows(bottomUp, 40, 30, stripes));
    const std::vector<uint8_t> tga = TestTga::file(TestTga::Layout{}, 40, 30, stripes);
    TestSupport::writeSamplePng(folder / "whole.png", 40, 30);
    const std::string png = TestSupport::readBytes(folder / "whole.png");
    TestSupport::writeBytes(folder / "top_down.bmp", TestBmp::asText(topDownBmp));
    TestSupport::writeBytes(folder / "cut.bmp", TestBmp::asText(bmp).substr(0, bmp.size() / 10));
    TestSupport::writeBytes(folder / "cut.tga", TestBmp::asText(tga).substr(0, tga.size() / 3));
    TestSupport::writeBytes(folder / "cut.png", png.substr(0, png.size() / 2));

    const TestSupport::ProgramRun run = TestSupport::runProgram(
        QUORVEL_BINARY, {"--batch", "top_down.bmp", "cut.bmp", "cut.tga", "cut.png", "--out", "o"}, folder.path(),
        {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "top_down.bmp -> o/top_down_processed.png\n");
    EXPECT_EQ(run.err,
              "cut.bmp: Could not read the image.\n"
              "cut.tga: Could not read the image.\n"
              "cut.png: Could not read the image.\n");
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "o"))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"top_down_processed.png"});
}

// An oversized BMP or TGA read "Could not read the image." where a PNG of
// the same size names its size and the limit: all three now say the same,
// refused from the header (the files hold no pixels).
TEST(BmpTgaBatch, OversizedFilesNameTheirSizeAsAPngDoes) {
    TestSupport::TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const char* const wide = "That image is 20000x20000. The limit is 16384 pixels per side.";
    const char* const many = "That image is 135 MP. The limit is 67 MP.";
    const Case cases[] = {
        {"wide.png", TestPng::headerOnly(20000, 20000), wide},
        {"wide.bmp", TestBmp::headerOnly(20000, 20000), wide},
        {"tall.bmp", TestBmp::headerOnly(100, 20000, 124, true),
         "That image is 100x20000. The limit is 16384 pixels per side."},
        {"wide.tga", TestTga::headerOnly(20000, 20000), wide},
        {"many.tga", TestTga::headerOnly(16384, 8192, 9, 8), many},
        {"many.bmp", TestBmp::headerOnly(16384, 8192, 12), many},
    };
    std::vector<std::string> args = {"--batch"};
    std::string expected;
    for (const Case& c : cases) {
        TestSupport::writeBytes(folder / c.name, c.bytes);
        args.push_back(c.name);
        expected += std::string(c.name) + ": " + c.message + "\n";
    }
    args.insert(args.end(), {"--out", "o"});
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        QUORVEL_BINARY, args, folder.path(), {{"QUORVEL_MOSAICOR_DATA_DIR", (folder / "user-data").string()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, expected);
}

}  // namespace
