/*
 * Checks checkFrameLimits, which accepts or refuses a frame size and count. On refusal it writes a
 * message, through an optional string pointer, that a Text hook can translate.
 */
#include "core/frame_limits.h"

#include <gtest/gtest.h>

#include "platform/process_state.h"
#include "platform/text.h"

namespace {

TEST(FrameLimits, Cases) {
    struct Case {
        const char* name;
        int w, h;
        uint64_t count;
        bool ok;
        const char* message;
    };
    // The cases show limits of 16384 per side, 64 MP (16384 × 4096 exactly), 2000 frames and 1 GiB
    // at 4 bytes per pixel. Sizes in messages round up: 16384 × 4097 = 67,125,248 pixels is 64.02
    // MP, shown as 65, and 1000 × 1000 × 269 × 4 bytes is 1026.1 MiB, shown as 1027.
    const Case cases[] = {
        {"no frames is fine", 16, 16, 0, true, ""},
        {"largest frame", 16384, 4096, 1, true, ""},
        {"zero width", 0, 5, 1, false, "The frames have no size."},
        {"negative height", 5, -1, 1, false, "The frames have no size."},
        {"side over 16384", 16385, 1, 1, false, "The frames are 16385 x 1. The limit is 16384 per side."},
        {"over 64 Mi pixels", 16384, 4097, 1, false, "The frames are 16384 x 4097, 65 MP. The limit is 64 MP."},
        {"sides within, pixels not", 16000, 16000, 1, false, "The frames are 16000 x 16000, 245 MP. The limit is 64 MP."},
        {"2000 frames", 8, 8, 2000, true, ""},
        {"2001 frames", 8, 8, 2001, false, "Frames: 2001. The limit is 2000."},
        {"huge count stays a count", 8, 8, UINT64_MAX, false, "Frames: 18446744073709551615. The limit is 2000."},
        {"exactly 1 GiB", 16384, 16384 / 4, 4, true, ""},
        {"just over 1 GiB rounds up", 1000, 1000, 269, false, "The frames need 1027 MiB. The limit is 1024 MiB."},
    };
    for (const Case& c : cases) {
        // The text is prefilled so the test proves that a failure replaces the message rather than
        // appending to it or leaving it.
        std::string message = "stale";
        EXPECT_EQ(checkFrameLimits(c.w, c.h, c.count, &message), c.ok) << c.name;
        if (!c.ok) { EXPECT_EQ(message, c.message) << c.name; }
        // A null message pointer must give the same verdict.
        EXPECT_EQ(checkFrameLimits(c.w, c.h, c.count, nullptr), c.ok) << c.name;
    }
}

TEST(FrameLimits, MessagesAreTranslated) {
    // For the scope, the hook translates only the frame-count format and returns nullptr for any
    // other text. The numbers are then filled into the translated format.
    ProcessState::Scoped german(Text::setTextHook, [](const char* text) -> const char* {
        return std::string(text) == "Frames: %llu. The limit is %d." ? "Bilder: %llu (max %d)" : nullptr;
    });
    std::string message;
    EXPECT_FALSE(checkFrameLimits(4, 4, 2001, &message));
    EXPECT_EQ(message, "Bilder: 2001 (max 2000)");
}

}  // namespace
