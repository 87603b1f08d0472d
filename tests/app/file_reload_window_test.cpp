// The open file rewritten by another program while the window runs: the
// watch notices, reloads quietly and the view shows the new pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/image.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

// Pixels close to the colour, anywhere in the shot.
int countNear(const TestSupport::DecodedPng& png, int r, int g, int b) {
    int count = 0;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
        if (std::abs(png.rgba[i] - r) < 12 && std::abs(png.rgba[i + 1] - g) < 12 && std::abs(png.rgba[i + 2] - b) < 12)
            ++count;
    return count;
}

// Mean x of the pixels close to the colour; -1 when there are none.
double meanXNear(const TestSupport::DecodedPng& png, int r, int g, int b) {
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
        if (std::abs(png.rgba[i] - r) < 12 && std::abs(png.rgba[i + 1] - g) < 12 && std::abs(png.rgba[i + 2] - b) < 12) {
            sum += double((i / 4) % png.width);
            ++count;
        }
    return count ? sum / count : -1.0;
}

using Shows = std::function<bool(const TestSupport::DecodedPng&)>;

// Runs the program on the document `open` (made by the shell line `make`),
// takes a screenshot with F12 once the screen shows what `before` looks for,
// rewrites the image with `rewrite`, and takes a second one once the
// program has reimported it and the screen shows what `after` looks for.
// The shots are screenshot000.png and screenshot001.png of the user data.
TestSupport::WindowScriptRun runReload(const TestSupport::TempFolder& temp, const std::string& make,
                                       const std::string& open, const Shows& before, const std::string& rewrite,
                                       const Shows& after) {
    TestSupport::WindowScript script;
    script.environment = {{"IMAGE", (temp / "art.png").string()},
                          {"OPEN", open},
                          {"SHOTS", (temp / "data" / "screenshots").string()},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.shows = [&](const std::string& name, const TestSupport::DecodedPng& shot) {
        return shot.ok && (name == "before" ? before(shot) : after(shot));
    };
    script.lines = "make_image() { " + make + "; }\nrewrite_image() { " + rewrite + "; }\n" + R"sh(
        said() { grep -qF "\"$1" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        saved() { grep -qF "$SHOTS/$1] Screenshot taken" "$OUT/err.txt"; }
        # F12 over the picture, until the program says the numbered shot is saved.
        screenshot() { xdotool mousemove 1000 "$2" && press F12 && await saved "$1"; }
        make_image || fail "no image"
        launch "$OPEN"
        await_title ' - Quorvel Mosaicor' || fail "no window"
        await_shot before || fail "the first picture never showed"
        screenshot screenshot000.png 400 || fail "no first screenshot"
        rewrite_image || fail "no rewritten image"
        await said "Reimported %s." || fail "the rewrite was not noticed"
        await_shot after || fail "the new picture never showed"
        screenshot screenshot001.png 410 || fail "no second screenshot"
        stop)sh";
    return TestSupport::runWindowScript(temp.path(), script);
}

}  // namespace

TEST(FileReloadWindow, RewritingTheOpenPngShowsTheNewPixels) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const auto red = [](const TestSupport::DecodedPng& png) {
        return countNear(png, 220, 30, 30) > 1000 && countNear(png, 30, 40, 220) == 0;
    };
    const auto blue = [](const TestSupport::DecodedPng& png) {
        return countNear(png, 30, 40, 220) > 1000 && countNear(png, 220, 30, 30) == 0;
    };
    const TestSupport::WindowScriptRun run =
        runReload(temp, R"(convert -size 64x64 xc:'rgb(220,30,30)' "png32:$IMAGE")", (temp / "art.png").string(), red,
                  R"(convert -size 64x64 xc:'rgb(30,40,220)' "png32:$IMAGE.tmp" && mv "$IMAGE.tmp" "$IMAGE")", blue);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto shots = temp / "data" / "screenshots";
    const TestSupport::DecodedPng before = TestSupport::readPngFile(shots / "screenshot000.png");
    const TestSupport::DecodedPng after = TestSupport::readPngFile(shots / "screenshot001.png");
    ASSERT_TRUE(before.ok && after.ok) << run.log;
    EXPECT_GT(countNear(before, 220, 30, 30), 1000);
    EXPECT_EQ(countNear(before, 30, 40, 220), 0);
    EXPECT_GT(countNear(after, 30, 40, 220), 1000);
    EXPECT_EQ(countNear(after, 220, 30, 30), 0);
    EXPECT_NE(TestSupport::readBytes(temp / "texts.log").find("Reimported %s."), std::string::npos);
}

TEST(FileReloadWindow, AnImageEditIsMadeAgainOnTheRewrittenFile) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    // The project flips the image; the rewritten file must come out flipped
    // too: before, blue left of red; after, yellow left of green.
    const auto flipped = [](const TestSupport::DecodedPng& png, Color left, Color right) {
        const double l = meanXNear(png, left.r, left.g, left.b), r = meanXNear(png, right.r, right.g, right.b);
        return l >= 0.0 && r >= 0.0 && l < r;
    };
    const auto blueLeftOfRed = [&](const TestSupport::DecodedPng& png) {
        return flipped(png, {30, 40, 220, 255}, {220, 30, 30, 255});
    };
    const auto yellowLeftOfGreen = [&](const TestSupport::DecodedPng& png) {
        return flipped(png, {230, 220, 10, 255}, {20, 200, 40, 255}) && countNear(png, 220, 30, 30) == 0;
    };
    const TestSupport::WindowScriptRun run = runReload(
        temp,
        R"(convert -size 32x64 xc:'rgb(220,30,30)' -size 32x64 xc:'rgb(30,40,220)' +append "png32:$IMAGE" && )"
        R"(printf '%s' '{"version":3,"asset":{"path":"art.png"},"textures":[{"key":"standalone:art.png",)"
        R"("name":"art.png","sourceEdits":[{"op":"flipHorizontal"}]}]}' >"$OUT/art.quorvel")",
        (temp / "art.quorvel").string(), blueLeftOfRed,
        R"(convert -size 32x64 xc:'rgb(20,200,40)' -size 32x64 xc:'rgb(230,220,10)' +append "png32:$IMAGE.tmp" && )"
        R"(mv "$IMAGE.tmp" "$IMAGE")",
        yellowLeftOfGreen);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto shots = temp / "data" / "screenshots";
    const TestSupport::DecodedPng before = TestSupport::readPngFile(shots / "screenshot000.png");
    const TestSupport::DecodedPng after = TestSupport::readPngFile(shots / "screenshot001.png");
    ASSERT_TRUE(before.ok && after.ok) << run.log;
    const double blue = meanXNear(before, 30, 40, 220), red = meanXNear(before, 220, 30, 30);
    ASSERT_GE(blue, 0.0);
    ASSERT_GE(red, 0.0);
    EXPECT_LT(blue, red);
    const double yellow = meanXNear(after, 230, 220, 10), green = meanXNear(after, 20, 200, 40);
    ASSERT_GE(yellow, 0.0);
    ASSERT_GE(green, 0.0);
    EXPECT_LT(yellow, green);
    EXPECT_EQ(countNear(after, 220, 30, 30), 0);
    EXPECT_NE(TestSupport::readBytes(temp / "texts.log").find("Reimported %s."), std::string::npos);
}
