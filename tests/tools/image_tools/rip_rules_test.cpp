#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/state/keys.h"
#include "core/quad_geometry.h"
#include "platform/clock.h"
#include "tools/image_tools/rip_panel.h"

// Corners in failure messages as numbers, not bytes.
static void PrintTo(const RipCorner& corner, std::ostream* out) { *out << "(" << corner.x << ", " << corner.y << ")"; }

namespace {

RipSourceState ripStateOf(int width, int height) {
    RipSourceState state;
    state.width = width;
    state.height = height;
    state.corners = RipRules::imageCorners(width, height);
    state.crop = {0, 0, width, height};
    return state;
}

}  // namespace

TEST(RipRules, OutputSizeByMode) {
    RipPanel panel;
    const RipCorners corners = RipRules::imageCorners(300, 200);
    EXPECT_EQ(panel.outputSize(corners), (std::array<int32_t, 2>{300, 200}));
    panel.sizeMode = RipSizeMode::PowerOfTwo;
    EXPECT_EQ(panel.outputSize(corners), (std::array<int32_t, 2>{256, 256}));
    panel.sizeMode = RipSizeMode::Typed;
    panel.typedWidth = 17;
    panel.typedHeight = 9;
    EXPECT_EQ(panel.outputSize(corners), (std::array<int32_t, 2>{17, 9}));

    // Auto takes the longer of each pair of opposite edges, rounded half away.
    panel.sizeMode = RipSizeMode::Auto;
    const RipCorners skewed{{{10, 0}, {110.5, 0}, {90, 60}, {20, 50}}};  // top 100.5, bottom 70, left ~50.99, right ~63.4
    EXPECT_EQ(panel.outputSize(skewed)[0], 101);
    EXPECT_EQ(panel.outputSize(skewed)[1], 63);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(RipRules::roundedLength(nan), 1);
    EXPECT_EQ(RipRules::roundedLength(0.2), 1);
    EXPECT_EQ(RipRules::roundedLength(99999.0), 16384);
}

TEST(RipRules, PowerOfTwoTiesRoundUp) {
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 1}, {2, 2},  {3, 4},         {5, 4},
                                                    {6, 8}, {12, 16}, {300, 256}, {16384, 16384}, {200, 256}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(RipRules::nearestPowerOfTwo(value), expected) << value;
}

TEST(RipRules, TypedSizesAndLimits) {
    EXPECT_EQ(RipRules::clampTypedSize(0), 1);
    EXPECT_EQ(RipRules::clampTypedSize(-5), 1);
    EXPECT_EQ(RipRules::clampTypedSize(20000), 16384);
    EXPECT_EQ(RipRules::clampTypedSize(640), 640);
    EXPECT_FALSE(RipRules::sizeTooLarge(8192, 8192));
    EXPECT_TRUE(RipRules::sizeTooLarge(16384, 16384));  // above 64 Mi pixels
    EXPECT_TRUE(RipRules::sizeTooLarge(16385, 1));
}

// Frame by frame: the field starts drawing with the draft beginTypedField
// gives, the user's digits (-1: none) land in the draft while it takes the
// keys, and endTypedField runs after it.
TEST(RipRules, TypedSizeChangesWhenTheFieldIsLeft) {
    struct Frame {
        bool active;
        int32_t typed;
        int32_t size;  // after the frame
        bool changed;
    };
    const struct {
        const char* name;
        std::vector<Frame> frames;
    } cases[] = {
        {"digits on the way to 1200, then Enter or a click elsewhere",
         {{true, 1, 256, false}, {true, 12, 256, false}, {true, 120, 256, false}, {true, 1200, 256, false},
          {false, -1, 1200, true}, {false, -1, 1200, false}}},
        {"held in 1..16384 when left", {{true, 20000, 256, false}, {false, -1, 16384, true}}},
        {"0 becomes 1", {{true, 0, 256, false}, {false, -1, 1, true}}},
        {"the same number again changes nothing", {{true, 256, 256, false}, {false, -1, 256, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RipTypedField field;
        int32_t size = 256;
        for (const Frame& frame : c.frames) {
            RipRules::beginTypedField(field, size);
            if (frame.active && frame.typed >= 0) field.draft = frame.typed;
            EXPECT_EQ(RipRules::endTypedField(field, frame.active, size), frame.changed);
            EXPECT_EQ(size, frame.size);
        }
    }
    // While the field is not edited it shows the size, also one set elsewhere
    // (the switch to Typed starts it at the Auto size).
    RipTypedField field;
    RipRules::beginTypedField(field, 300);
    EXPECT_EQ(field.draft, 300);
}

TEST(RipRules, PreviewWhileDraggingIsAboutOneMegapixelAndNeverBicubic) {
    int owner = 0;
    const RipCorners corners = RipRules::imageCorners(4000, 4000);
    const RipPanel::PreviewKey dragged = RipRules::previewKey(&owner, corners, 4000, 4000, WarpFilter::Bicubic, true);
    EXPECT_EQ(dragged.width, 1024);
    EXPECT_EQ(dragged.height, 1024);
    EXPECT_EQ(dragged.fullWidth, 4000);
    EXPECT_EQ(dragged.filter, WarpFilter::Bilinear);
    EXPECT_TRUE(dragged.capped);
    const RipPanel::PreviewKey nearest = RipRules::previewKey(&owner, corners, 4000, 4000, WarpFilter::Nearest, true);
    EXPECT_EQ(nearest.filter, WarpFilter::Nearest);
    const RipPanel::PreviewKey released = RipRules::previewKey(&owner, corners, 4000, 4000, WarpFilter::Bicubic, false);
    EXPECT_EQ(released.width, 4000);
    EXPECT_EQ(released.filter, WarpFilter::Bicubic);
    EXPECT_FALSE(released.capped);
    EXPECT_FALSE(released == dragged);
    // A small output is previewed at full size even while dragging.
    const RipPanel::PreviewKey small = RipRules::previewKey(&owner, corners, 300, 200, WarpFilter::Bicubic, true);
    EXPECT_EQ(small.width, 300);
    EXPECT_FALSE(small.capped);
    // The full size takes no part in equality.
    RipPanel::PreviewKey other = small;
    other.fullWidth = 1;
    EXPECT_TRUE(other == small);
}

TEST(RipRules, NudgesWithinSevenTenthsOfASecondAreOneUndoStep) {
    RipPanel panel;
    RipSourceState state = ripStateOf(100, 100);
    panel.states.push_back(state);
    panel.current = &panel.states.back();
    RipSourceState& s = *panel.current;
    const RipCorners start = s.corners;
    double t = 5.0;
    for (int i = 0; i < 5; ++i, t += 0.3) RipRules::nudge(s, 0, {RipArrow::Right}, t, panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(s.corners[0].x, 5.0);
    EXPECT_EQ(s.cornerUndo.size(), 1u);
    // A pause starts another step.
    RipRules::nudge(s, 0, {RipArrow::Down, true}, t + 1.0, panel.nudgeBurst);
    EXPECT_EQ(s.cornerUndo.size(), 2u);
    EXPECT_DOUBLE_EQ(s.corners[0].y, 10.0);

    ASSERT_TRUE(panel.undoCornerMove());
    ASSERT_TRUE(panel.undoCornerMove());
    EXPECT_EQ(s.corners, start);
    EXPECT_FALSE(panel.undoCornerMove());  // nothing left: Ctrl+Z goes to the document
    ASSERT_TRUE(panel.redoCornerMove());
    EXPECT_DOUBLE_EQ(s.corners[0].x, 5.0);
    EXPECT_DOUBLE_EQ(panel.nudgeBurst.lastNudgeTime, RipLimits::noOpenNudgeBurst);

    // A nudge is held inside the image and keeps fractions.
    s.corners[1].x = 99.5;
    RipRules::nudge(s, 1, {RipArrow::Right, true}, 100.0, panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(s.corners[1].x, 100.0);
    s.corners[1].x = 50.5;
    RipRules::nudge(s, 1, {RipArrow::Left}, 100.1, panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(s.corners[1].x, 49.5);

    // The crop tab in front: corner undo never takes Ctrl+Z.
    panel.activeTab = ImageToolsTab::CropAndRotate;
    EXPECT_FALSE(panel.undoCornerMove());
    panel.current = nullptr;
    panel.activeTab = ImageToolsTab::PerspectiveRip;
    EXPECT_FALSE(panel.undoCornerMove());
}

// Frames of arrow keys as the window hands them over, each at its time on a
// fake clock. A key held down repeats once a frame, however slowly frames
// come on a busy machine: those repeats are one undo step. Separate presses
// are one step only while they come within 0.7 s of each other.
TEST(RipRules, HeldArrowsAreOneUndoStepHoweverSlowlyFramesCome) {
    struct Frame {
        double at;
        int arrow;  // 0 left, 1 right, 2 up, 3 down
        bool held;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        size_t undoSteps;
    };
    const Case cases[] = {
        {"left held, frames 0.8 s apart", {{1.0, 0, false}, {1.8, 0, true}, {2.6, 0, true}, {3.4, 0, true}}, 1},
        {"left held, frames 5 s apart", {{1.0, 0, false}, {6.0, 0, true}, {11.0, 0, true}}, 1},
        {"left held, quick frames", {{1.0, 0, false}, {1.3, 0, true}, {1.35, 0, true}}, 1},
        {"presses 0.8 s apart", {{1.0, 1, false}, {1.8, 1, false}, {2.6, 3, false}}, 3},
        {"presses 0.3 s apart", {{1.0, 1, false}, {1.3, 1, false}, {1.6, 3, false}}, 1},
        {"a held key, then a new press 0.8 s later", {{1.0, 0, false}, {1.8, 0, true}, {2.6, 2, false}}, 2},
        {"a press, then a held key 0.8 s later", {{1.0, 1, false}, {1.8, 0, false}, {2.6, 0, true}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::ScopedFake clock;
        RipSourceState s = ripStateOf(100, 100);
        s.corners[0] = {50.0, 50.0};
        RipNudgeBurst burst;
        for (const Frame& frame : c.frames) {
            clock.set(frame.at);
            RipRules::nudgeByArrows(s, 0, {{RipArrow(frame.arrow), false, frame.held}}, burst);
        }
        EXPECT_EQ(s.cornerUndo.size(), c.undoSteps);
        EXPECT_EQ(s.cornerUndo.front()[0], (RipCorner{50.0, 50.0}));
    }
}

// Ctrl+Z in the middle of a held key: the repeats after it start a step of
// their own, and the undone burst stays to be redone until they do.
TEST(RipRules, HeldArrowAfterAnUndoStartsAnotherStep) {
    Clock::ScopedFake clock(1.0);
    RipPanel panel;
    panel.states.push_back(ripStateOf(100, 100));
    panel.current = &panel.states.back();
    RipSourceState& s = *panel.current;
    RipArrowStep shiftLeft{RipArrow::Left, true, false};
    RipRules::nudgeByArrows(s, 1, {shiftLeft}, panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(s.corners[1].x, 90.0);
    shiftLeft.repeat = true;
    clock.advance(2.0);
    RipRules::nudgeByArrows(s, 1, {shiftLeft}, panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(s.corners[1].x, 80.0);
    ASSERT_TRUE(panel.undoCornerMove());
    EXPECT_DOUBLE_EQ(s.corners[1].x, 100.0);
    EXPECT_EQ(s.cornerRedo.size(), 1u);

    clock.advance(2.0);
    RipRules::nudgeByArrows(s, 1, {shiftLeft}, panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(s.corners[1].x, 90.0);
    EXPECT_EQ(s.cornerUndo.size(), 1u);
    EXPECT_TRUE(s.cornerRedo.empty());
    ASSERT_TRUE(panel.undoCornerMove());
    EXPECT_DOUBLE_EQ(s.corners[1].x, 100.0);
}

// A held key joins only the undo step its own press went into, on the
// corner it stepped: not an old burst of another key, nor one on another
// corner. `press` is the key's press count as the window keeps it; a repeat
// with a count the burst never saw comes from a press made while the corner
// took no arrows (a drag, another corner), and starts a step of its own.
TEST(RipRules, AHeldKeyJoinsOnlyTheStepItsOwnPressStarted) {
    struct Frame {
        double at;
        int corner;
        RipArrow arrow;
        bool repeat;
        uint32_t press;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        size_t undoSteps;
        RipCorners afterOneUndo;  // from corners (10, 10), (90, 10), (90, 90), (10, 90)
    };
    const RipCorners start{{{10, 10}, {90, 10}, {90, 90}, {10, 90}}};
    const auto moved = [&start](std::initializer_list<std::pair<int, RipCorner>> corners) {
        RipCorners result = start;
        for (const auto& [corner, at] : corners) result[size_t(corner)] = at;
        return result;
    };
    using A = RipArrow;
    const Case cases[] = {
        {"press, then its hold",
         {{1.0, 0, A::Right, false, 1}, {1.5, 0, A::Right, true, 1}, {2.0, 0, A::Right, true, 1}},
         1, start},
        {"a long pause in a hold",
         {{1.0, 0, A::Right, false, 1}, {6.0, 0, A::Right, true, 1}, {11.0, 0, A::Right, true, 1}},
         1, start},
        {"the hold goes on on another corner",
         {{1.0, 0, A::Right, false, 1}, {1.5, 0, A::Right, true, 1}, {4.0, 1, A::Right, true, 1}},
         2, moved({{0, {12, 10}}})},
        {"another key held down on another corner after a pause",
         {{1.0, 0, A::Right, false, 1}, {2.0, 0, A::Right, true, 1}, {4.0, 1, A::Left, true, 1},
          {5.2, 1, A::Left, true, 1}},
         2, moved({{0, {12, 10}}})},
        {"another key first seen held down on the same corner",
         {{1.0, 0, A::Right, false, 1}, {1.5, 0, A::Right, true, 1}, {1.6, 0, A::Down, true, 1},
          {1.7, 0, A::Down, true, 1}},
         2, moved({{0, {12, 10}}})},
        {"the same key let go and held again while the corner took no arrows",
         {{1.0, 0, A::Right, false, 1}, {1.5, 0, A::Right, true, 1}, {3.0, 0, A::Right, true, 2}},
         2, moved({{0, {12, 10}}})},
        {"a key down before nudging, then its hold",
         {{1.0, 0, A::Up, true, 3}, {1.5, 0, A::Up, true, 3}, {9.0, 0, A::Up, true, 3}},
         1, start},
        {"two keys pressed and held together",
         {{1.0, 0, A::Right, false, 1}, {1.2, 0, A::Down, false, 1}, {3.0, 0, A::Right, true, 1},
          {3.0, 0, A::Down, true, 1}, {6.0, 0, A::Right, true, 1}},
         1, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::ScopedFake clock;
        RipPanel panel;
        panel.states.push_back(ripStateOf(100, 100));
        panel.current = &panel.states.back();
        RipSourceState& s = *panel.current;
        s.corners = start;
        for (const Frame& frame : c.frames) {
            clock.set(frame.at);
            RipRules::nudgeByArrows(s, frame.corner, {{frame.arrow, false, frame.repeat, frame.press}},
                                    panel.nudgeBurst);
        }
        EXPECT_EQ(s.cornerUndo.size(), c.undoSteps);
        ASSERT_TRUE(panel.undoCornerMove());
        EXPECT_EQ(s.corners, c.afterOneUndo);
    }
}

// The steps of a frame from the window's presses and the UI's key state: a
// tap too short for any frame to see the key down still steps, each press
// with the Shift of its moment, in the order they came.
TEST(RipRules, ArrowStepsCountEveryPressSinceTheLastFrame) {
    constexpr int32_t left = int32_t(Key::Left), right = int32_t(Key::Right), up = int32_t(Key::Up),
                      down = int32_t(Key::Down), letterA = int32_t(Key::A);
    using A = RipArrow;
    struct Case {
        const char* name;
        std::vector<KeyQueue::Press> presses;
        std::array<bool, 4> repeats;  // left, right, up, down
        bool shiftNow;
        RipArrowSteps steps;
    };
    const auto press = [](int32_t key, bool shift) {
        KeyQueue::Press p;
        p.key = key;
        p.shift = shift;
        return p;
    };
    const Case cases[] = {
        {"five taps between two frames",
         {press(right, false), press(right, false), press(right, false), press(right, false), press(right, false)},
         {},
         false,
         {{A::Right, false, false, 7}, {A::Right, false, false, 7}, {A::Right, false, false, 7},
          {A::Right, false, false, 7}, {A::Right, false, false, 7}}},
        {"Shift+Down, then Left, then Down",
         {press(down, true), press(left, false), press(down, false)},
         {},
         false,
         {{A::Down, true, false, 4}, {A::Left, false, false, 2}, {A::Down, false, false, 4}}},
        {"a held key repeats with the Shift of now",
         {},
         {false, false, true, false},
         true,
         {{A::Up, true, true, 1}}},
        {"a repeat of a key let go and pressed again on the frame is the press alone",
         {press(left, false)},
         {true, false, false, true},
         false,
         {{A::Left, false, false, 2}, {A::Down, false, true, 4}}},
        {"other keys take no part", {press(letterA, false)}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<RipArrowKeyState, 4> keys{{{left, 2, c.repeats[0]},
                                                    {right, 7, c.repeats[1]},
                                                    {up, 1, c.repeats[2]},
                                                    {down, 4, c.repeats[3]}}};
        const std::deque<KeyQueue::Press> presses(c.presses.begin(), c.presses.end());
        const RipArrowSteps steps = RipRules::arrowSteps(presses, keys, c.shiftNow);
        ASSERT_EQ(steps.size(), c.steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].arrow, c.steps[i].arrow) << i;
            EXPECT_EQ(steps[i].shift, c.steps[i].shift) << i;
            EXPECT_EQ(steps[i].repeat, c.steps[i].repeat) << i;
            EXPECT_EQ(steps[i].press, c.steps[i].press) << i;
        }
    }
}

// Frames that come slowly: every tap between two of them steps the corner;
// taps of one frame come within 0.7 s and are one undo step, a tap on a
// frame 1.5 s later is one of its own.
TEST(RipRules, TapsBetweenSlowFramesEachStepTheCorner) {
    constexpr int32_t right = int32_t(Key::Right);
    Clock::ScopedFake clock(1.0);
    RipPanel panel;
    panel.states.push_back(ripStateOf(100, 100));
    panel.current = &panel.states.back();
    RipSourceState& s = *panel.current;
    KeyQueue::Press tap;
    tap.key = right;
    const std::array<RipArrowKeyState, 4> five{{{int32_t(Key::Left), 0, false},
                                                     {right, 5, false},
                                                     {int32_t(Key::Up), 0, false},
                                                     {int32_t(Key::Down), 0, false}}};
    RipRules::nudgeByArrows(s, 0, RipRules::arrowSteps({tap, tap, tap, tap, tap}, five, false), panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(s.corners[0].x, 5.0);
    EXPECT_EQ(s.cornerUndo.size(), 1u);
    clock.advance(1.5);
    std::array<RipArrowKeyState, 4> six = five;
    six[1].pressCount = 6;
    RipRules::nudgeByArrows(s, 0, RipRules::arrowSteps({tap}, six, false), panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(s.corners[0].x, 6.0);
    EXPECT_EQ(s.cornerUndo.size(), 2u);
    ASSERT_TRUE(panel.undoCornerMove());
    EXPECT_DOUBLE_EQ(s.corners[0].x, 5.0);
}

// A key held while another image comes up steps that image's corner as an
// undo step of its own: the burst of the image before is not this one's.
TEST(RipRules, AHoldCarriedToAnotherSourceIsAStepOfItsOwn) {
    Clock::ScopedFake clock(1.0);
    RipPanel panel;
    panel.states.push_back(ripStateOf(100, 100));
    panel.states.push_back(ripStateOf(100, 100));
    const int first = 1, second = 2;  // stand-ins for the images' owners
    panel.followSource(&first);
    panel.current = &panel.states[0];
    panel.selectedCorner = 0;
    RipRules::nudgeByArrows(*panel.current, 0, {{RipArrow::Right, false, false, 1}}, panel.nudgeBurst);

    panel.followSource(&second);
    EXPECT_EQ(panel.selectedCorner, -1);
    panel.current = &panel.states[1];
    clock.advance(0.1);
    RipRules::nudgeByArrows(*panel.current, 0, {{RipArrow::Right, false, true, 1}}, panel.nudgeBurst);
    EXPECT_DOUBLE_EQ(panel.states[1].corners[0].x, 1.0);
    ASSERT_EQ(panel.states[1].cornerUndo.size(), 1u);
    ASSERT_TRUE(panel.undoCornerMove());
    EXPECT_DOUBLE_EQ(panel.states[1].corners[0].x, 0.0);
    EXPECT_DOUBLE_EQ(panel.states[0].corners[0].x, 1.0);
}

TEST(RipRules, CornerUndoKeepsTwoHundredAndIgnoresNoChange) {
    RipSourceState s = ripStateOf(10, 10);
    RipRules::pushCornerUndo(s, s.corners);
    EXPECT_TRUE(s.cornerUndo.empty());
    s.cornerRedo.push_back(s.corners);
    for (int i = 0; i < 250; ++i) {
        RipCorners snapshot = s.corners;
        snapshot[0].x = i + 1;
        RipRules::pushCornerUndo(s, snapshot);
    }
    EXPECT_EQ(s.cornerUndo.size(), 200u);
    EXPECT_DOUBLE_EQ(s.cornerUndo.front()[0].x, 51.0);
    EXPECT_TRUE(s.cornerRedo.empty());
}

TEST(RipRules, CropFieldsAndHandlesStayInsideTheImage) {
    struct Fields {
        int x, y, w, h;
        std::array<int32_t, 4> expected;
    };
    const std::vector<Fields> cases = {
        {5000, 0, 640, 480, {639, 0, 640, 480}},  // X past the edge: last column, width 1
        {10, 10, 0, 0, {10, 10, 11, 11}},          // W = 0 gives 1
        {-3, -3, 100, 100, {0, 0, 100, 100}},
        {600, 400, 100, 100, {600, 400, 640, 480}},
    };
    for (const Fields& c : cases)
        EXPECT_EQ(RipRules::cropFromFields(c.x, c.y, c.w, c.h, 640, 480), c.expected) << c.x << "," << c.w;

    std::array<int32_t, 4> crop{0, 0, 640, 480};
    RipRules::dragCropHandle(crop, 7, 900.0, 50.0, 640, 480);  // left middle past the right edge
    EXPECT_EQ(crop, (std::array<int32_t, 4>{639, 0, 640, 480}));
    crop = {0, 0, 640, 480};
    RipRules::dragCropHandle(crop, 2, 100.4, 100.5, 640, 480);  // rounds half away from zero
    EXPECT_EQ(crop, (std::array<int32_t, 4>{0, 0, 100, 101}));
    RipRules::dragCropHandle(crop, 0, -20.0, 200.0, 640, 480);
    EXPECT_EQ(crop, (std::array<int32_t, 4>{0, 100, 100, 101}));
}

TEST(RipRules, NamesAndExtensions) {
    EXPECT_EQ(RipRules::ripName("wall.png"), "wall_rip");
    EXPECT_EQ(RipRules::ripName("photo.JPG"), "photo_rip");
    EXPECT_EQ(RipRules::ripName(""), "texture_rip");
    EXPECT_EQ(RipRules::withPngExtension("/tmp/out"), "/tmp/out.png");
    EXPECT_EQ(RipRules::withPngExtension("/tmp/out.png"), "/tmp/out.png");
    EXPECT_EQ(RipRules::withPngExtension("/tmp/out.PNG"), "/tmp/out.PNG");
}

TEST(RipRules, BowTieCornersAreNotAQuad) {
    QuadCorners bowTie;
    bowTie.x = {0, 100, 0, 100};
    bowTie.y = {0, 0, 100, 100};
    EXPECT_FALSE(isValidQuad(bowTie));
}
