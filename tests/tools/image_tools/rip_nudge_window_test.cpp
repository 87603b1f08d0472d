// The arrow keys in the Image Tools window of the real program, on a display
// of its own: a corner of the tilted board photo is dragged with the
// pointer; Right steps it one pixel, Shift+Down ten, Left held down steps it
// again and again; Ctrl+Z takes back the held burst in one step, then each
// single press, and leaves the drag. A key held down on another corner is a
// step of its own, and taps that come between two frames all step. The
// selected corner is found on the screen by its handle, the one amber square
// on the source canvas; the others are white.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

struct HandleColour {
    uint8_t r, g, b;
};
constexpr HandleColour amber{255, 196, 0};
constexpr HandleColour white{255, 255, 255};

// A part of the screen: left, top, right, bottom (exclusive).
struct ScreenBox {
    int left, top, right, bottom;
};
// The source canvas, where the image shows at 100 % with its top-left near
// (344, 327).
constexpr ScreenBox sourceCanvas{310, 290, 780, 660};
// Room for one handle around the point where it should be.
ScreenBox around(NudgePoint at) { return {at.x - 14, at.y - 14, at.x + 15, at.y + 15}; }

// The centre of the handle of `colour` inside `box`; false when there is not
// exactly one such square there.
bool handleCentre(const TestSupport::DecodedPng& shot, HandleColour colour, NudgePoint& centre,
                  ScreenBox box = sourceCanvas) {
    if (!shot.ok) return false;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
    for (int y = std::max(box.top, 0); y < box.bottom && y < int(shot.height); ++y)
        for (int x = std::max(box.left, 0); x < box.right && x < int(shot.width); ++x) {
            const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + size_t(x)) * 4];
            if (std::abs(p[0] - colour.r) > 3 || std::abs(p[1] - colour.g) > 3 || std::abs(p[2] - colour.b) > 3)
                continue;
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

// The tilted board photo, a grey PNG, in the test's folder.
std::string writeBoardPhoto(const TestSupport::TempFolder& temp) {
    const TestImage photo = tiltedBoardPhoto(400, 300, {60, 330, 370, 30, 40, 70, 260, 280});
    const std::string path = (temp / "tilted board.png").string();
    EXPECT_TRUE(writeFileAtomic(path, TextureLayouts::encode(TextureLayouts::Layout::GreyPng, photo)));
    return path;
}

// The script's start: the photo opened, the Perspective Rip in front.
constexpr const char* openRip = R"sh(
        launch "$PHOTO"
        await_title '^tilted board\.png - Quorvel Mosaicor' || fail "the photo never opened"
        await_frames 3 || fail "no frames"
        click 64 13 || fail "no Edit menu"
        click 108 183 || fail "no Perspective Rip item"
        await_frames 5
)sh";

// Whether shot NAME shows the handles where the steps before it should have
// left them; it notes what it saw, for the shots after it.
using ShotJudge = std::function<bool(const std::string& name, const TestSupport::DecodedPng& shot)>;

// Runs `lines` once the photo is open in the Perspective Rip, frames one
// after another, never waiting for input; each `await_shot NAME` waits until
// `shows` holds. The shots are kept as PREFIX_NAME and, once the script has
// ended, judged again in order from their files. `seen` tells a failure
// where the handles were last seen.
void runRipScript(const std::string& lines, const std::vector<std::string>& shots, const std::string& prefix,
                  const ShotJudge& shows, const std::function<std::string()>& seen) {
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    TestSupport::WindowScript script;
    script.shows = shows;
    script.environment = {{"PHOTO", writeBoardPhoto(temp)}, {"QUORVEL_EXIT_AFTER_FRAMES", "100000000"}};
    script.lines = std::string(openRip) + lines;
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const std::string& name : shots) TestSupport::keepShot(temp / (name + ".png"), prefix + "_" + name);
    ASSERT_EQ(run.exitCode, 0) << run.log << "handles last seen:" << seen();
    for (const std::string& name : shots)
        EXPECT_TRUE(shows(name, TestSupport::readPngFile(temp / (name + ".png")))) << name << ":" << seen();
}

// Where the shots of a script showed a handle, by name.
using HandlePlaces = std::map<std::string, NudgePoint>;

std::string describe(const HandlePlaces& seen) {
    std::string text;
    for (const auto& [name, at] : seen)
        text += " " + name + " (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
    return text;
}

// Whether shot NAME shows the selected handle where the steps before it
// should have left it, judged from where the shots before showed it.
using PlacedRight = std::function<bool(const HandlePlaces& seen, const std::string& name, NudgePoint at)>;

// A script whose shots are judged by the selected corner's handle alone.
void runSelectedHandleScript(const std::string& lines, const std::vector<std::string>& shots,
                             const std::string& prefix, const PlacedRight& placedRight) {
    HandlePlaces seen;
    const auto shows = [&](const std::string& name, const TestSupport::DecodedPng& shot) {
        NudgePoint centre;
        if (!handleCentre(shot, amber, centre)) return false;
        seen[name] = centre;
        return placedRight(seen, name, centre);
    };
    runRipScript(lines, shots, prefix, shows, [&seen] { return describe(seen); });
}

TEST(RipNudgeWindow, ArrowsStepTheCornerAndCtrlZTakesBackTheBurst) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    // Where each shot should show the handle, from where the drag left it;
    // held Left steps an unknown number of times, at least once.
    const auto placedRight = [](const HandlePlaces& seen, const std::string& name, NudgePoint at) {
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
    runSelectedHandleScript(R"sh(
        # A tap, down and up at once: it steps even when no frame sees the
        # key down, and never lasts long enough to repeat, however unevenly
        # frames come. Then the handle where NAME says.
        step() { xdotool key "$1" && await_frames 2 && await_shot "$2"; }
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
        stop)sh",
                            {"dragged", "right", "shift_down", "held_left", "burst_undone", "right_undone"},
                            "rip_nudge", placedRight);
}

// Shift+Down held on the top-left corner, then, after a pause, the top-right
// corner pressed with the mouse and Shift+Left put down while the button is
// held: the corner first sees the key already down. The button goes up
// without a move and Left stays down 1.2 s. "Undo move" takes back the
// top-right corner's hold alone; the second takes back the top-left's.
TEST(RipNudgeWindow, AHeldKeyOnAnotherCornerIsAStepOfItsOwn) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    // Where each shot shows the top-left and top-right handles, and whether
    // that is where the steps before should have left them: the top-left
    // corner moves down and the top-right one left, each at least one step
    // of ten; the selected one is amber.
    HandlePlaces topLeft, topRight;
    const auto findCorners = [&](const std::string& name, const TestSupport::DecodedPng& shot) {
        const auto seen = [](const HandlePlaces& corner, const char* shotName) {
            const auto found = corner.find(shotName);
            return found == corner.end() ? NudgePoint{-1000, -1000} : found->second;
        };
        const NudgePoint homeLeft = seen(topLeft, "start"), homeRight = seen(topRight, "start");
        const NudgePoint movedLeft = seen(topLeft, "top_left_moved");
        const bool leftPicked = name == "top_left_moved";
        const bool rightPicked = name != "start" && !leftPicked;
        // Where a handle that should not have moved since is looked for.
        const std::map<std::string, std::pair<NudgePoint, NudgePoint>> expected = {
            {"start", {{344, 327}, {744, 327}}},
            {"top_left_moved", {homeLeft, homeRight}},
            {"top_right_moved", {movedLeft, homeRight}},
            {"undone_once", {movedLeft, homeRight}},
            {"undone_twice", {homeLeft, homeRight}},
        };
        const auto place = expected.find(name);
        if (place == expected.end()) return false;
        // The one that moved since the shot before is looked for all over
        // the canvas.
        const bool rightMoved = name == "top_right_moved";
        NudgePoint left, right;
        if (!handleCentre(shot, leftPicked ? amber : white, left,
                          leftPicked ? sourceCanvas : around(place->second.first)) ||
            !handleCentre(shot, rightPicked ? amber : white, right,
                          rightMoved ? sourceCanvas : around(place->second.second)))
            return false;
        topLeft[name] = left;
        topRight[name] = right;
        if (name == "start") return true;
        if (leftPicked) return left.x == homeLeft.x && left.y >= homeLeft.y + 10 && right == homeRight;
        if (rightMoved) return right.y == homeRight.y && right.x <= homeRight.x - 10 && left == movedLeft;
        return left == place->second.first && right == homeRight;
    };
    runRipScript(R"sh(
        away() { xdotool mousemove 1500 860 && await_frames 3; }
        away && await_shot start || fail "the corners are not on the image's corners"
        click 344 327 && away || fail "the top-left corner not clicked"
        xdotool keydown shift+Down && await_drawn 1.0 && xdotool keyup shift+Down || fail "Shift+Down not held"
        await_drawn 2.0 || fail "no frames"
        await_shot top_left_moved || fail "Shift+Down held did not move the top-left corner down"
        xdotool mousemove 744 327 && await_frames 2 && xdotool mousedown 1 && await_frames 2 &&
            xdotool keydown shift+Left && await_frames 2 && xdotool mouseup 1 && await_drawn 1.2 &&
            xdotool keyup shift+Left && away || fail "Shift+Left not held on the top-right corner"
        await_shot top_right_moved || fail "Shift+Left held did not move the top-right corner left"
        # "Undo move", twice.
        click 818 774 && away && await_shot undone_once ||
            fail "Undo move did not take back the top-right corner's hold alone"
        click 818 774 && away && await_shot undone_twice ||
            fail "Undo move did not take back the top-left corner's hold"
        stop)sh",
                 {"start", "top_left_moved", "top_right_moved", "undone_once", "undone_twice"}, "rip_nudge_corners",
                 findCorners, [&] { return " top-left" + describe(topLeft) + "; top-right" + describe(topRight); });
}

// Five taps of Right while the program draws no frame (it is stopped, as a
// frame that takes that long would be), each shorter than any frame: the
// corner steps five pixels. A tap 0.8 s later is an undo step of its own.
TEST(RipNudgeWindow, TapsBetweenTwoFramesEachStepTheCorner) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    const auto placedRight = [](const HandlePlaces& seen, const std::string& name, NudgePoint at) {
        const auto picked = seen.find("picked");
        if (name == "picked") return true;
        if (picked == seen.end()) return false;
        const NudgePoint p = picked->second;
        const std::map<std::string, NudgePoint> steps = {
            {"five_taps", {p.x + 5, p.y}}, {"one_more", {p.x + 5, p.y + 1}}, {"one_more_undone", {p.x + 5, p.y}}};
        const auto step = steps.find(name);
        return step != steps.end() && step->second == at;
    };
    runSelectedHandleScript(R"sh(
        stopped() { local stat; read -r stat 2>/dev/null <"/proc/$pid/stat" && [[ ${stat##*) } == T* ]]; }
        # Keys pressed and let go while the program stands still, then its
        # next frames.
        between_frames() {
            kill -STOP "$pid" && await stopped && xdotool key --delay 12 "$@"
            local typed=$?
            kill -CONT "$pid" && await_frames 3 && return $typed
        }
        click 344 327 && xdotool mousemove 1500 860 && await_frames 3 || fail "the top-left corner not clicked"
        await_shot picked || fail "no selected corner"
        between_frames Right Right Right Right Right || fail "no taps"
        await_shot five_taps || fail "five taps between two frames did not step the corner five pixels"
        await_drawn 0.8 || fail "no frames"
        between_frames Down || fail "no tap"
        await_shot one_more || fail "a tap between two frames did not step the corner"
        press ctrl+z && await_shot one_more_undone || fail "Ctrl+Z did not take back the last tap alone"
        stop)sh",
                            {"picked", "five_taps", "one_more", "one_more_undone"}, "rip_nudge_taps", placedRight);
}

}  // namespace
