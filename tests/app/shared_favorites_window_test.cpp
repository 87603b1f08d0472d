// Two copies of the real program on one user-data folder, on a display of
// their own: each stars a different palette in its library, both quit, and
// settings.json keeps both stars. The favourites list used to be written as
// one value, so the copy that wrote last dropped the other's star.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

// Positions on the 1920 x 1080 screen with the window at that size, an image
// open: the palette library's search field and the star at the end of the
// row below "None", the first palette the search leaves.
constexpr const char* sharedFavoritesPositions = R"(
    SEARCH_X=1741 SEARCH_Y=417 STAR_X=1884 STAR_Y=545
)";

TEST(SharedFavoritesWindow, TwoCopiesEachStarAPaletteAndBothStarsRemain) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::filesystem::path data = temp / "data";
    TestSupport::writeFullScreenSettings(data);
    TestSupport::WindowScript script;
    script.environment = {{"SETTINGS", (data / "settings.json").string()}, {"IMAGE", (temp / "art.png").string()}};
    script.lines = std::string(sharedFavoritesPositions) + R"sh(
        favorites() { tr -d ' \n' <"$SETTINGS" 2>/dev/null | grep -o '"favoritePalettes":\[[^]]*\]'; }
        starred() { favorites | grep -qF "$1"; }
        # Read again at every try: an argument would be read once, before the save.
        changed_from() { test "$(favorites)" != "$1"; }
        # star NAME WINDOW SEARCH: the first palette the search leaves, starred.
        star() {
            use_copy "$1" "$2" && click $SEARCH_X $SEARCH_Y "$log" && xdotool type --delay 120 "$3" &&
                await_frames 3 "$log" && click $STAR_X $STAR_Y "$log" && xdotool mousemove 1000 1050 &&
                await_frames 3 "$log"
        }
        convert -size 64x64 gradient:'rgb(220,30,30)'-'rgb(30,40,220)' "png32:$IMAGE" || fail "no image"
        start_copy a "$IMAGE" || fail "copy A shows no window"
        start_copy b "$IMAGE" || fail "copy B shows no window"
        star a "$window_a" "game boy" || fail "copy A could not star"
        await starred '"' || fail "copy A's star not saved"
        shot a-starred
        first=$(favorites)
        star b "$window_b" "virtual" || fail "copy B could not star"
        await changed_from "$first" || fail "copy B's star not saved"
        shot b-starred
        window="$window_a" quit $pid_a || fail "copy A did not quit"
        window="$window_b" quit $pid_b || fail "copy B did not quit"
        wait $pid_a || fail "copy A failed"
        wait $pid_b || fail "copy B failed"
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"a-starred", "b-starred"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("favorites_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const nlohmann::json settings =
        nlohmann::json::parse(TestSupport::readBytes(data / "settings.json"), nullptr, false);
    ASSERT_TRUE(settings.is_object()) << run.log;
    const nlohmann::json& favorites = settings["ui"]["favoritePalettes"];
    ASSERT_EQ(favorites.size(), 2u) << favorites.dump();
    EXPECT_NE(favorites[0], favorites[1]);
    EXPECT_NE(favorites.dump().find("game"), std::string::npos) << favorites.dump();
    EXPECT_NE(favorites.dump().find("virtual"), std::string::npos) << favorites.dump();
}

}  // namespace
