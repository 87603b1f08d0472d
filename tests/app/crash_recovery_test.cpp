// Recovery of an orphaned autosave inside one process: the question, both
// answers, the next orphan after a refusal, and an autosave that cannot be
// moved aside.
#include "app/project/crash_recovery.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "app/application.h"
#include "app/project/autosave.h"
#include "app/document/file_watch.h"
#include "app/document/document_commit.h"
#include "fake_texture_gpu.h"
#include "io/app_paths.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "persist/autosave_files.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "app/project/project_flows.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

// Holds everything an open needs without a window, with the fake GPU in place of a graphics card.
// The context is declared last because it is built from references to the members above it, and
// members are constructed in declaration order.
struct RecoveryRoad {
    AppState state;
    std::string lastLoadError;
    UndoHistory undo;
    RecentFiles recent;
    PaletteLibrary library;
    FakeTextureGpu gpu;
    OpenContext context{state, lastLoadError, undo, recent, library};

    // The fake GPU goes into the services before any open, so every upload made through this road
    // lands on the fake.
    RecoveryRoad() { state.services.gpu = gpu.gpu(); }
    // Teardown deletes this process's own autosave and then unloads the asset, so one road's files
    // and textures do not carry into the next case or test.
    ~RecoveryRoad() {
        removeAutosave();
        unloadCurrentAsset(state);
    }
};

// Converts the UTF-8 folder name to a path, so the tests can build file names in that folder with
// the path operators.
fs::path autosaveFolder() { return pathFromUtf8(AppPaths::autosaveDir()); }

// Leaves an orphan named `base` for `image`, as a killed copy would; with a
// `project`, the document had been saved as that project.
void leaveOrphan(const std::string& image, const std::string& base, int pixelSize, const std::string& project = "") {
    // The writer is a throwaway road. Its destructor removes its own autosave when this function
    // returns, which is why the files are copied under another base name before that happens.
    RecoveryRoad writer;
    ASSERT_TRUE(openAssetFile(writer.context, image, nullptr));
    // The pixel size marks the orphan, so a recovered document can be told from a fresh open of
    // the same image. Setting dirty gives autosaveTick something to write.
    writer.state.document.textures.at(0)->edit.settings.pixelSize = pixelSize;
    writer.state.document.projectPath = project;
    writer.state.document.dirty = true;
    ASSERT_TRUE(autosaveTick(writer.state.document, documentSettingsRefs(writer.state), writer.state.projectFile));
    // The orphan is both files under one base name: the project data and its JSON meta. Each
    // extension is set on a fresh copy of the base path.
    const fs::path own = pathFromUtf8(Autosave::autosaveBasePath());
    for (const char* extension : {".quorvel", ".json"})
        fs::copy_file(fs::path(own).replace_extension(extension), autosaveFolder() / (base + extension));
}

// Removes the whole autosave folder when the test ends. It takes an error code, so a folder that
// is already gone does not throw. Each test declares it first, so it is destroyed last, after the
// road's own cleanup.
struct CleanFolder {
    ~CleanFolder() {
        std::error_code error;
        fs::remove_all(autosaveFolder(), error);
    }
};

// Recovering must restore the saved pixel size, the project path and the dirty flag. The recovered
// document must then own the autosave, with the orphan's files removed.
TEST(CrashRecoveryTest, RecoverRestoresADirtyDocumentAndTakesTheAutosaveOver) {
    struct Case {
        const char* name;
        std::string project;  // file name beside the image; empty: never saved as a project
        std::string promptEnd;
    };
    // The prompt ends with the asset name. A "Project:" line comes before it only when the
    // document had been saved as a project.
    const Case cases[] = {
        // Save then asks for a name.
        {"never saved as a project", "", "\nAsset: brick.png"},
        // Save goes back to that project.
        {"saved as a project", "brick.quorvel", "\nProject: brick.quorvel\nAsset: brick.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanFolder clean;
        TempFolder temp;
        const std::string image = (temp / "brick.png").string();
        const std::string project = c.project.empty() ? "" : (temp / c.project).string();
        ASSERT_TRUE(savePng(TestImages::pattern(16, 12).image, image));
        leaveOrphan(image, "recovery-1-100", 13, project);

        RecoveryRoad road;
        // The start does not recover on its own. It queues one question and returns false.
        EXPECT_FALSE(recoveryPromptAtStart(road.context));
        ASSERT_EQ(road.state.prompts.size(), 1u);
        EXPECT_EQ(road.state.prompts.front().title, "Unsaved work found");
        const std::string& message = road.state.prompts.front().message;
        ASSERT_GE(message.size(), c.promptEnd.size());
        EXPECT_EQ(message.substr(message.size() - c.promptEnd.size()), c.promptEnd);
        EXPECT_EQ(message.find("Project: ") != std::string::npos, !c.project.empty());
        // A second call while the question is open must not queue it again.
        recoveryPromptAtStart(road.context);  // one question at most
        EXPECT_EQ(road.state.prompts.size(), 1u);

        // The default button is the one that recovers.
        ASSERT_TRUE(answerFrontPrompt(road.state.prompts, road.state.status, road.state.prompts.front().defaultButton));
        EXPECT_EQ(road.state.document.filePath, image);
        // Recovered work has not been saved anywhere, so the document stays dirty.
        EXPECT_TRUE(road.state.document.dirty);
        EXPECT_EQ(road.state.document.projectPath, project);
        EXPECT_EQ(road.state.document.textures.at(0)->edit.settings.pixelSize, 13);
        EXPECT_EQ(road.state.status.text, "Recovered brick. Undo history starts here.");
        // The orphan's files are gone, and this process's own autosave base now holds the
        // recovered data.
        EXPECT_FALSE(fs::exists(autosaveFolder() / "recovery-1-100.quorvel"));
        EXPECT_FALSE(fs::exists(autosaveFolder() / "recovery-1-100.json"));
        EXPECT_TRUE(fs::exists(pathFromUtf8(Autosave::autosaveBasePath() + ".quorvel")));
        // The restart is only requested here. An application frame serves it; the last test
        // follows that step.
        EXPECT_TRUE(road.state.requests.restartAutosaveRequested);
    }
}

TEST(CrashRecoveryTest, DeclineKeepsTheAutosaveAsideAndOffersTheNext) {
    CleanFolder clean;
    TempFolder temp;
    const std::string image = (temp / "brick.png").string();
    ASSERT_TRUE(savePng(TestImages::pattern(16, 12).image, image));
    leaveOrphan(image, "recovery-1-100", 5);
    leaveOrphan(image, "recovery-2-200", 6);
    // The second one was written later.
    AutosaveMeta meta;
    meta.assetPath = image;
    meta.savedAtUnix = 100;
    ASSERT_TRUE(Autosave::writeAutosaveMeta(meta, pathToUtf8(autosaveFolder() / "recovery-1-100.json")));
    meta.savedAtUnix = 200;
    ASSERT_TRUE(Autosave::writeAutosaveMeta(meta, pathToUtf8(autosaveFolder() / "recovery-2-200.json")));

    RecoveryRoad road;
    recoveryPromptAtStart(road.context);
    // Escape declines.
    ASSERT_TRUE(answerFrontPrompt(road.state.prompts, road.state.status,
                                  chooseModalButton(road.state.prompts.front(), -1, false, -1, true)));
    // The first declined orphan takes the plain name. The next one finds that name taken and gets
    // the "-2" suffix.
    const fs::path declined = autosaveFolder() / "declined.quorvel";
    EXPECT_TRUE(fs::exists(declined));
    EXPECT_EQ(road.state.status.text,
              "Autosave kept at " + pathToUtf8(declined) + ". Open it with File > Open Project.");
    EXPECT_EQ(road.state.status.kind, StatusKind::Info);
    ASSERT_EQ(road.state.prompts.size(), 1u);  // the older orphan, at once
    ASSERT_TRUE(answerFrontPrompt(road.state.prompts, road.state.status, 1));
    EXPECT_TRUE(fs::exists(autosaveFolder() / "declined-2.quorvel"));
    EXPECT_TRUE(road.state.prompts.empty());
    // After two refusals no document is open.
    EXPECT_TRUE(road.state.document.filePath.empty());
}

// With declined.quorvel and declined-2 to declined-1000 all taken, moving the orphan aside fails.
// The failure shows as a warning, not as the same question again.
TEST(CrashRecoveryTest, AnAutosaveThatCannotBeMovedIsReportedAndNotOfferedAgain) {
    CleanFolder clean;
    TempFolder temp;
    const std::string image = (temp / "brick.png").string();
    ASSERT_TRUE(savePng(TestImages::pattern(16, 12).image, image));
    leaveOrphan(image, "recovery-1-100", 5);
    TestSupport::writeBytes(autosaveFolder() / "declined.quorvel", "");
    for (int n = 2; n <= 1000; ++n)
        TestSupport::writeBytes(autosaveFolder() / ("declined-" + std::to_string(n) + ".quorvel"), "");

    RecoveryRoad road;
    recoveryPromptAtStart(road.context);
    ASSERT_EQ(road.state.prompts.size(), 1u);
    ASSERT_TRUE(answerFrontPrompt(road.state.prompts, road.state.status, 1));  // "Don't recover"
    const std::string orphan = pathToUtf8(autosaveFolder() / "recovery-1-100.quorvel");
    EXPECT_EQ(road.state.status.text, "Could not move the autosave aside: " + orphan);
    EXPECT_EQ(road.state.status.kind, StatusKind::Warning);
    // The orphan that could not be moved is not queued again in this run, even though its file
    // stays in place.
    EXPECT_TRUE(road.state.prompts.empty());  // not the same question again
    EXPECT_TRUE(fs::exists(orphan));
}

// The image is deleted after the orphan is written. Choosing to recover (button 0) then finds no
// asset, so the autosave is moved aside with a warning and nothing opens.
TEST(CrashRecoveryTest, AGoneAssetKeepsTheAutosaveWithAWarning) {
    CleanFolder clean;
    TempFolder temp;
    const std::string image = (temp / "brick.png").string();
    ASSERT_TRUE(savePng(TestImages::pattern(16, 12).image, image));
    leaveOrphan(image, "recovery-1-100", 5);
    fs::remove(image);

    RecoveryRoad road;
    recoveryPromptAtStart(road.context);
    ASSERT_TRUE(answerFrontPrompt(road.state.prompts, road.state.status, 0));
    EXPECT_EQ(road.state.status.text, "Asset not found: brick.png. Autosave kept at " +
                                          pathToUtf8(autosaveFolder() / "declined.quorvel") +
                                          ". Open it with File > Open Project.");
    EXPECT_EQ(road.state.status.kind, StatusKind::Warning);
    EXPECT_TRUE(road.state.document.filePath.empty());
}

// A copy killed during its first autosave left a lock file and a temporary
// file: the next start removes both and asks nothing.
TEST(CrashRecoveryTest, AStartRemovesWhatAKilledFirstAutosaveLeft) {
    CleanFolder clean;
    // The child exits at once and is reaped. Its pid therefore names a process that has ended, so
    // the lock and the temporary file look like leftovers of a dead copy.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string base = "recovery-" + std::to_string(child) + "-100";
    const fs::path lock = autosaveFolder() / (base + ".lock");
    // The partial file follows the temporary name pattern and holds a cut-off JSON start. No
    // finished .quorvel exists beside it, so there is nothing to offer.
    const fs::path partial = autosaveFolder() / (base + ".quorvel.tmp-" + std::to_string(child) + "-0");
    // The folder is created by hand, since no orphan was written first.
    fs::create_directories(autosaveFolder());
    TestSupport::writeBytes(lock, "");
    TestSupport::writeBytes(partial, "{\"format");

    RecoveryRoad road;
    recoveryPromptAtStart(road.context);
    EXPECT_TRUE(road.state.prompts.empty());
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(partial));
}

// The frame that serves the recovery's request watches the restored file
// from its fresh load on, whether or not its path was open before.
TEST(CrashRecoveryTest, TheFrameWatchesTheRecoveredFile) {
    struct Case {
        const char* what;
        bool samePathWasOpen;
    } cases[] = {{"another file was open", false}, {"the same path was open", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string image = (temp / "brick.png").string();
        ASSERT_TRUE(savePng(TestImages::pattern(16, 12).image, image));
        Application app;
        app.state.document.filePath = image;
        // Either the restored path or another file was watched before. The stale mtime,
        // fingerprint and candidate below must all be replaced either way.
        app.watch.watchedPath = c.samePathWasOpen ? image : (temp / "before.png").string();
        app.watch.watchedMtime = 1;  // the version seen before the recovery
        app.watch.watchedFingerprint = 7;
        app.watch.candidateMtime = 2;
        app.state.requests.restartAutosaveRequested = true;
        // Serving the restart request clears the flag and sets the watch to the restored file's
        // current write time and fingerprint. It also resets the candidate time to 0 and marks
        // that an autosave may exist.
        app.serveProjectRequests();
        // Reads the file's real write time to compare with what the watch now holds.
        int64_t time = 0;
        ASSERT_TRUE(FileWatch::lastWriteTime(image, time));
        EXPECT_FALSE(app.state.requests.restartAutosaveRequested);
        EXPECT_EQ(app.watch.watchedPath, image);
        EXPECT_EQ(app.watch.watchedMtime, time);
        EXPECT_EQ(app.watch.watchedFingerprint, FileWatch::fileFingerprint(image));
        EXPECT_EQ(app.watch.candidateMtime, 0);
        EXPECT_TRUE(app.autosave.mayExist);
    }
}

}  // namespace
