// The image clipboard against another program: xclip reads what we offer
// and offers what we read, on the test's display.
#include "gpu/clipboard_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

using TestSupport::TempFolder;

bool xclipPresent() { return std::system("command -v xclip >/dev/null 2>&1") == 0; }

std::vector<uint8_t> bytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

struct ClipboardImageTest : ::testing::Test {
    void SetUp() override {
        if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
        if (!xclipPresent()) GTEST_SKIP() << "xclip missing (scripts/install-deps.sh)";
    }
    void TearDown() override { ClipboardImage::shutdown(); }
};

}  // namespace

// One test, so no two cases fight over the display's one clipboard.
TEST_F(ClipboardImageTest, RoundTripsWithAnotherProgram) {
    TempFolder folder;
    // 300 kB goes in pieces (INCR); 2 kB in one property.
    for (size_t size : {size_t(2000), size_t(300000)}) {
        const std::vector<uint8_t> offered = bytes(size, uint32_t(size));
        ASSERT_TRUE(ClipboardImage::writePng(offered));
        const std::string out = (folder / "out.png").string();
        const TestSupport::ProgramRun run = TestSupport::runProgram(
            "/bin/sh", {"-c", "timeout 10 xclip -selection clipboard -t image/png -o > '" + out + "'"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string read = TestSupport::readBytes(out);
        EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.end()), offered) << size;
    }

    // And the other way: what xclip offers, small and in pieces. Our own
    // offer is withdrawn first, so only xclip can answer.
    ClipboardImage::shutdown();
    for (size_t size : {size_t(1500), size_t(400000)}) {
        const std::vector<uint8_t> offered = bytes(size, 7);
        TestSupport::writeBytes(folder / "in.png", std::string(offered.begin(), offered.end()));
        const std::string command = "timeout 10 xclip -quiet -loops 5 -selection clipboard -t image/png -i '" +
                                    (folder / "in.png").string() + "' >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The previous xclip may still own the selection until the new one
        // takes it over, so an early read can see the last offer.
        std::optional<std::vector<uint8_t>> got;
        for (int attempt = 0; attempt < 50 && !(got && *got == offered); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            got = ClipboardImage::readPng(5.0);
        }
        ASSERT_TRUE(got.has_value()) << size;
        EXPECT_EQ(*got, offered) << size;
    }

    // Text alone is no image.
    ASSERT_EQ(std::system("printf hello | timeout 10 xclip -quiet -loops 2 -selection clipboard -i >/dev/null 2>&1 &"),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(ClipboardImage::readPng(1.0).has_value());
}
