// The arrow keys in the Image Tools window of the real program, on a display
// of its own: a corner of the tilted board photo is dragged with the
// pointer; Right steps it one pixel, Shift+Down ten, Left held down steps it
// again and again; Ctrl+Z takes back the held burst in one step, then each
// single press, and leaves the drag. The corner is found on the screen by
// its handle, the one amber square on the source canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>

#include "io/safe_file.h"
#include "support/temp_folder.h"
#include "support/texture_layouts.h"
#include "support/window_run.h"
#include "tools/image_tools/tilted_board.h"

namespace fs = std::filesystem;

namespace {

struct NudgePoint {
    int x = 0, y = 0;
    bool operator==(const NudgePoint& other) const { return x == other.x && y == other.y; }
};

// The centre of the highlighted handle on the source canvas (the image shows
// at 100 % with its top-left near (344, 327)); false when there is not
// exactly one amber square there.
bool nudgeHandleCentre(const TestSupport::DecodedPng& shot, NudgePoint& centre) {
    if (!shot.ok) return false;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
    for (int y = 290; y < 660 && y < int(shot.height); ++y)
        for (int x = 310; x < 780 && x < int(shot.width); ++x) {
            const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + size_t(x)) * 4];
            if (std::abs(p[0] - 255) > 3 || std::abs(p[1] - 196) > 3 || p[2] > 3) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            ++count;
        }
    // A 14-unit square less its cross: one handle, not two.
    if (count < 100 || right - left > 16 || bottom - top > 16) return false;
    centre = {(left + right + 1) / 2, (top + bottom + 1) / 2};
    return true;
}

TEST(RipNudgeWindow, ArrowsStepTheCornerAndCtrlZTakesBackTheBurst) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    const TestImage photo = tiltedBoardPhoto(400, 300, {60, 330, 370, 30, 40, 70, 260, 280});
    const std::string path = (temp / "tilted board.png").string();
    ASSERT_TRUE(writeFileAtomic(path, TextureLayouts::encode(TextureLayouts::Layout::GreyPng, photo)));

    // Where each shot should show the handle, from where the drag left it;
    // held Left steps an unknown number of times, at least once.
    std::map<std::string, NudgePoint> seen;
    const auto placedRight = [&seen](const std::string& name, NudgePoint at) {
        const auto dragged = seen.find("dragged");
        if (name == "dragged") return true;
        if (dragged == seen.end()) return false;
        const NudgePoint d = dragged->second;
        if (name == "held_left") return at.x < d.x + 1 && at.x > d.x - 50 && at.y == d.y + 10;
        const std::map<std::string, NudgePoint> steps = {
            {"right", {d.x + 1, d.y}},          {"shift_down", {d.x + 1, d.y + 10}},
            {"burst_undone", {d.x + 1, d.y + 10}}, {"right_undone", d},
        };
        const auto step = steps.find(name);
        return step != steps.end() && step->second == at;
    };
    TestSupport::WindowScript script;
    script.shows = [&](const std::string& name, const TestSupport::DecodedPng& shot) {
        NudgePoint centre;
        if (!nudgeHandleCentre(shot, centre)) return false;
        seen[name] = centre;
        return placedRight(name, centre);
    };
    // Frames one after another, never waiting for input: a short press is
    // seen by a frame more often.
    script.environment = {{"PHOTO", path}, {"QUORVEL_EXIT_AFTER_FRAMES", "100000000"}};
    script.lines = R"sh(
        # A key down for 0.15 s, timed inside one xdotool: a frame that sees
        # it down sees it pressed, and frames see it down for less than the
        # 0.275 s after which a held key repeats, however slowly they come.
        tap() { xdotool keydown "$1" sleep 0.15 keyup "$1"; }
        # A press, then the handle where NAME says; a press no frame saw is
        # made again. The wait is long: on a busy machine a step seen late
        # and made again moved the corner twice.
        step() {
            local tries
            for tries in 1 2 3 4 5; do
                tap "$1" && await_frames 2 || return 1
                AWAIT_SECONDS=15 await_shot "$2" && return 0
            done
            return 1
        }
        launch "$PHOTO"
        await_title '^tilted board\.png - Quorvel Mosaicor' || fail "the photo never opened"
        await_frames 3 || fail "no frames"
        click 64 13 || fail "no Edit menu"
        click 108 183 || fail "no Perspective Rip item"
        await_frames 5
        # Corner 0 from the image's top-left to (60, 40); the pointer then
        # leaves the canvas, so that only the selected corner is amber.
        drag 344 327 404 367 || fail "corner 0"
        xdotool mousemove 1500 860 && await_frames 3
        await_shot dragged || fail "no selected corner after the drag"
        step Right right || fail "Right did not step the corner one pixel"
        # Presses more than 0.7 s apart are undone one by one.
        await_drawn 0.8 || fail "no frames"
        step shift+Down shift_down || fail "Shift+Down did not step the corner ten pixels"
        await_drawn 0.8 || fail "no frames"
        # Left held across frames repeats; the repeats are one burst.
        xdotool keydown Left && await_drawn 0.6 && xdotool keyup Left || fail "Left not held"
        await_shot held_left || fail "Left held did not move the corner"
        press ctrl+z && await_shot burst_undone || fail "Ctrl+Z did not take back the held burst in one step"
        # Two more: Shift+Down, then Right; the drag stays.
        press ctrl+z && press ctrl+z && await_shot right_undone || fail "Ctrl+Z did not take back the presses one by one"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    const char* const shots[] = {"dragged", "right", "shift_down", "held_left", "burst_undone", "right_undone"};
    for (const char* name : shots) TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("rip_nudge_") + name);
    std::string handles;
    for (const auto& [name, at] : seen)
        handles += " " + name + " (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
    ASSERT_EQ(run.exitCode, 0) << run.log << "handles last seen:" << handles;

    // The saved shots, read again: each handle where its step put it.
    seen.clear();
    for (const char* name : shots) {
        NudgePoint centre;
        ASSERT_TRUE(nudgeHandleCentre(TestSupport::readPngFile(temp / (std::string(name) + ".png")), centre)) << name;
        seen[name] = centre;
        EXPECT_TRUE(placedRight(name, centre)) << name << " (" << centre.x << ", " << centre.y << ")";
    }
}

}  // namespace
