/*
 * Tests where AppPaths puts user data, given environment variables and a recorded start folder. It
 * also covers how paths typed by the user are resolved, where assets are found, and how
 * ensureUserData seeds the data folder from asset files. EnvScope and ProcessState::Scoped change
 * process-wide state for the length of a scope and put it back, so cases run one after another
 * without seeing each other's settings.
 */
#include "io/app_paths.h"
#include "platform/process_state.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace fs = std::filesystem;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// Sets environment variables for the life of the object and restores them.
class EnvScope {
public:
    // Each variable's previous value, or nullopt when it was unset, is saved before the new one is
    // applied; a nullopt value unsets the variable. The getenv result is copied into a string at
    // once, since setenv may change what its pointer shows.
    explicit EnvScope(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            apply(name, value);
        }
    }
    ~EnvScope() {
        for (const auto& [name, value] : saved_) apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(AppPaths, UserDataFolderRule) {
    ProcessState::Scoped started(&AppPaths::setStartFolder, fs::path("/home/u/start"));
    const auto none = std::nullopt;
    const fs::path product = fs::path("Ferroquay") / "Quorvel Mosaicor";
    struct Case {
        const char* name;
        std::map<std::string, std::optional<std::string>> env;
        fs::path expected;
    };
    // The order checked is the program's own variable, then APPDATA, then an absolute
    // XDG_DATA_HOME, then HOME/.local/share, then a folder in the working folder. An empty value
    // counts as unset, as shown for the own variable and APPDATA. The APPDATA, XDG and HOME
    // choices add the product subfolder. A relative own variable is joined to the start folder and
    // normalised, so rel/../my q becomes /home/u/start/my q.
    const Case cases[] = {
        {"own variable", {{"QUORVEL_MOSAICOR_DATA_DIR", "/data/q"}, {"APPDATA", "/ad"}}, "/data/q"},
        {"relative means the start folder", {{"QUORVEL_MOSAICOR_DATA_DIR", "rel/../my q"}}, "/home/u/start/my q"},
        {"empty counts as unset", {{"QUORVEL_MOSAICOR_DATA_DIR", ""}, {"APPDATA", "/ad"}}, fs::path("/ad") / product},
        {"xdg data home",
         {{"QUORVEL_MOSAICOR_DATA_DIR", none}, {"APPDATA", none}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
         fs::path("/xdg") / product},
        {"relative xdg ignored",
         {{"QUORVEL_MOSAICOR_DATA_DIR", none}, {"APPDATA", ""}, {"XDG_DATA_HOME", "xdg"}, {"HOME", "/home/u"}},
         fs::path("/home/u/.local/share") / product},
        {"working folder",
         {{"QUORVEL_MOSAICOR_DATA_DIR", none}, {"APPDATA", none}, {"XDG_DATA_HOME", none}, {"HOME", none}},
         fs::current_path() / "quorvel-mosaicor-user-data"},
    };
    for (const Case& c : cases) {
        // A new EnvScope per case, destroyed at the end of each pass, so no case sees the previous
        // one's variables.
        EnvScope env(c.env);
        EXPECT_EQ(AppPaths::computeUserDataDir(), c.expected) << c.name;
    }
    EnvScope env({{"QUORVEL_EMPTY_FOR_TEST", ""}, {"QUORVEL_UNSET_FOR_TEST", none}});
    EXPECT_TRUE(AppPaths::envPath("QUORVEL_EMPTY_FOR_TEST").empty());
    EXPECT_TRUE(AppPaths::envPath("QUORVEL_UNSET_FOR_TEST").empty());

    // userDataDir hands back the same stored object on each call, and the recent-files and
    // autosave paths sit inside it.
    const fs::path& once = AppPaths::userDataDir();
    EXPECT_EQ(&once, &AppPaths::userDataDir());
    EXPECT_EQ(AppPaths::recentFilesPath(), (once / "recent_files.json").string());
    EXPECT_EQ(AppPaths::autosaveDir(), (once / "autosave").string());
}

TEST(AppPaths, AssetsFolderBesideTheProgram) {
    // /proc/self/exe is the running program's path on Linux.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(AppPaths::assetsDir(), program.parent_path() / "assets");
    {
        // The hook overrides the folder only while this scope lives; after it the default comes
        // back.
        ProcessState::Scoped elsewhere(&ProcessState::TestHooks::assetsDir, "/somewhere/assets");
        EXPECT_EQ(AppPaths::assetsDir(), fs::path("/somewhere/assets"));
    }
    EXPECT_EQ(AppPaths::assetsDir(), program.parent_path() / "assets");
}

// The windowed program works in its own folder; what the user names
// relative still means the folder the program was started from.
TEST(AppPaths, UserNamedPathsMeanTheStartFolder) {
    ProcessState::Scoped started(&AppPaths::setStartFolder, fs::path("/home/u/start"));
    struct Case {
        const char* typed;
        const char* resolved;
    };
    // Relative paths are joined to the start folder with . and .. removed, so .. can climb above
    // it. An empty path stays empty and an absolute one is kept.
    const Case cases[] = {
        {"", ""},
        {"/srv/renders", "/srv/renders"},
        {"renders", "/home/u/start/renders"},
        {"./out/../Bob's renders", "/home/u/start/Bob's renders"},
        {"../shared/out dir", "/home/u/shared/out dir"},
    };
    for (const Case& c : cases) EXPECT_EQ(AppPaths::resolveUserPath(c.typed), c.resolved) << c.typed;
    EXPECT_EQ(AppPaths::startFolder(), fs::path("/home/u/start"));
    // Nothing recorded: the working folder.
    ProcessState::Scoped none(&AppPaths::setStartFolder, fs::path());
    EXPECT_EQ(AppPaths::resolveUserPath("renders"), (fs::current_path() / "renders").string());
}

TEST(AppPaths, SeedingCopiesOnlyWhatIsMissing) {
    TempFolder folder;
    const fs::path assets = folder / "assets";
    fs::create_directories(assets);
    writeBytes(assets / "presets.json", "seed presets");
    writeBytes(assets / "user_palettes.json", "seed palettes");
    writeBytes(assets / "recent_files.json", "seed recent");  // no batch_rules.json on offer

    const fs::path data = folder / "user" / "nested";
    fs::create_directories(data);
    writeBytes(data / "presets.json", "my presets");
    fs::create_symlink(folder / "nowhere", data / "recent_files.json");  // a dangling link is still the user's

    ASSERT_TRUE(AppPaths::ensureUserData(assets, data));
    EXPECT_EQ(readBytes(data / "presets.json"), "my presets");
    EXPECT_EQ(readBytes(data / "user_palettes.json"), "seed palettes");
    EXPECT_FALSE(fs::exists(data / "batch_rules.json"));
    // fs::exists follows links and is false for a dangling one, so this passes only if the link
    // itself counts as taken and is left alone.
    EXPECT_TRUE(fs::is_symlink(data / "recent_files.json"));

    // A first run into a folder that does not exist yet.
    const fs::path fresh = folder / "fresh" / "a" / "b";
    // ensureUserData creates every missing folder in the path before copying.
    ASSERT_TRUE(AppPaths::ensureUserData(assets, fresh));
    EXPECT_EQ(readBytes(fresh / "presets.json"), "seed presets");
    EXPECT_EQ(readBytes(fresh / "recent_files.json"), "seed recent");

    // No assets at all is fine; a folder that cannot be made is not.
    EXPECT_TRUE(AppPaths::ensureUserData(folder / "no-assets", folder / "other"));
    writeBytes(folder / "plain-file", "");
    // A data path that is a regular file, or lies beneath one, cannot become a folder, so both
    // calls return false.
    EXPECT_FALSE(AppPaths::ensureUserData(assets, folder / "plain-file"));
    EXPECT_FALSE(AppPaths::ensureUserData(assets, folder / "plain-file" / "below"));

    // A seed that cannot be copied fails its name; the others still arrive.
    fs::create_directories(assets / "batch_rules.json");
    const fs::path third = folder / "third";
    // batch_rules.json is now a directory among the assets, so copying it fails and the result is
    // false, while recent_files.json still arrives.
    EXPECT_FALSE(AppPaths::ensureUserData(assets, third));
    EXPECT_EQ(readBytes(third / "recent_files.json"), "seed recent");
    EXPECT_FALSE(fs::exists(third / "batch_rules.json"));
}

}  // namespace
