// Opening files: why a file did not open, what a drop opens, and the numbered
// frame list's limits.
#include "app/state/app_state.h"
#include "app/document/open_files.h"

#include <optional>

#include <gtest/gtest.h>

#include "support/png_header.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "app/open_by_type.h"

namespace fs = std::filesystem;
using TestSupport::pngHeaderOnly;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// One row of the failure table. The file's name goes under the temp folder, and the row says
// whether to write bytes or make a folder there. It carries the text handed in as the loader's own
// error and the exact line describeOpenFailure must return.
struct FailureCase {
    const char* what;
    const char* fileName;
    std::optional<std::string> bytes;  // none: the file does not exist
    bool folder;
    // Empty means the loader gave no words, and the generic line is expected. The GIF and model
    // rows show that a non-empty text is used in its place.
    std::string loaderError;
    std::string expected;
};

TEST(OpenFilesTest, DescribesWhyAFileDidNotOpen) {
    TempFolder temp;
    // Header-only PNGs. 30000 and 20000 are over the 16384 side limit. 16384x8192 stays within it
    // on both sides but is over the pixel-count limit, so it gets the MP line instead. 64x64 is
    // within every limit and is expected to read as damaged.
    const std::string huge = pngHeaderOnly(30000, 30000);
    const std::string wide = pngHeaderOnly(20000, 100);
    const std::string manyPixels = pngHeaderOnly(16384, 8192);
    const std::string fine = pngHeaderOnly(64, 64);
    // The model's loader text carries the full path, with line breaks and a doubled space. The
    // expected line names only ship.obj and joins everything with single spaces: "Try  again."
    // becomes "Try again."
    const std::string modelPath = (temp / "ship.obj").string();
    const std::vector<FailureCase> cases = {
        {"missing file", "gone.png", std::nullopt, false, "", "File not found: gone.png"},
        {"folder", "pictures", std::nullopt, true, "", "pictures is a folder. Open a file inside it."},
        {"empty file", "blank.png", "", false, "", "That file is empty: blank.png"},
        {"palette file", "colors.gpl", "GIMP Palette\n", false, "",
         "Import colors.gpl with the + next to the palette search."},
        {"too wide", "wide.png", wide, false, "", "That image is 20000x100. The limit is 16384 pixels per side."},
        {"too big, header only", "huge.png", huge, false, "",
         "That image is 30000x30000. The limit is 16384 pixels per side."},
        {"too many pixels", "many.png", manyPixels, false, "", "That image is 135 MP. The limit is 67 MP."},
        {"damaged image", "broken.png", fine, false, "", "broken.png is damaged or not a supported image."},
        {"gif with its loader's words", "anim.gif", "GIF89a", false, "The GIF ends early.", "The GIF ends early."},
        {"gif without them", "anim.gif", "GIF89a", false, "", "anim.gif is damaged or not a supported image."},
        {"model error on one line, path named", "ship.obj", "v 0 0 0\n", false,
         "Quorvel could not read mesh data from:\n" + modelPath + "\n\nTry  again.",
         "Quorvel could not read mesh data from: ship.obj Try again."},
        {"model without an error", "ship.obj", "v 0 0 0\n", false, "", "ship.obj is damaged or not a supported model."},
        {"unknown type", "notes.doc", "text", false, "", "Quorvel cannot open this file type: notes.doc"},
    };
    // All rows share one folder, so the two anim.gif rows and the two ship.obj rows rewrite the
    // same file. A row with no bytes and no folder leaves its path absent, which is how gone.png
    // counts as missing.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = temp / c.fileName;
        // The folder row makes a real directory, so the check meets a directory and not a missing
        // path.
        if (c.folder) fs::create_directories(path);
        if (c.bytes) writeBytes(path, *c.bytes);
        EXPECT_EQ(describeOpenFailure(path.string(), c.loaderError), c.expected);
    }
}

struct DropCase {
    const char* what;
    std::vector<std::string> dropped;
    // Both strings below are compared whole against what the drop produced, so order matters in
    // batchInputs.
    std::string opened;                    // the path handed to the load; empty: none
    std::vector<std::string> batchInputs;  // handed to the Batch window
};

// The table's rules are as follows. A lone image opens. Two or more images go to the Batch window,
// dropping a palette among them. Any model wins over images and opens alone. Of two models, only
// the first opens.
TEST(OpenFilesTest, DropsOpenOneDocumentOrGoToTheBatch) {
    const std::vector<DropCase> cases = {
        {"one image", {"/d/a.png"}, "/d/a.png", {}},
        {"two images", {"/d/a.png", "/d/b.JPG"}, "", {"/d/a.png", "/d/b.JPG"}},
        {"two images and a palette", {"/d/a.png", "/d/p.gpl", "/d/b.png"}, "", {"/d/a.png", "/d/b.png"}},
        {"an image and a model", {"/d/a.png", "/d/m.glb"}, "/d/m.glb", {}},
        {"a model among five images", {"/d/1.png", "/d/2.png", "/d/m.obj", "/d/3.png", "/d/4.png", "/d/5.png"},
         "/d/m.obj", {}},
        {"the first of two models", {"/d/m.fbx", "/d/n.vox"}, "/d/m.fbx", {}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.what);
        AppState state;
        std::string lastLoadError;
        UndoHistory undo;
        RecentFiles recent;
        PaletteLibrary library;
        OpenContext context{state, lastLoadError, undo, recent, library};
        std::vector<std::string> requested;
        // The load is replaced by a recorder. An empty opened field therefore expects nothing
        // recorded, and a filled one expects exactly that one path.
        state.services.requestLoad = [&](AssetLoadRequest request) { requested.push_back(request.path); };
        handleDroppedFiles(context, c.dropped);
        EXPECT_EQ(requested, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
        EXPECT_EQ(state.requests.batchInputsRequest, c.batchInputs);
        // The Batch window is expected open exactly when images were handed to it.
        EXPECT_EQ(state.windows.batchOpen, !c.batchInputs.empty());
    }
}

// Several files chosen in the Open dialog: the images go to the Batch
// window; models open one at a time, so those left out are counted on the
// status line, also when nothing else happens.
TEST(OpenFilesTest, TheOpenDialogsSeveralFilesGoToTheBatchAndLeftOutModelsAreCounted) {
    // The answer field is what the dialog returns, with several chosen paths joined by '|'. The
    // opened field is showOpenDialog's result, which is empty when nothing opens.
    struct Case {
        const char* what;
        std::string answer;
        std::string opened;
        std::vector<std::string> batchInputs;
        std::string status;
    };
    // No model opens once several files are chosen. Two models give "left out: 2". Images with one
    // model send the images to Batch and count the model as 1. The space in "crate model.glb"
    // stays inside one path.
    const std::vector<Case> cases = {
        {"one model", "/d/ship.obj", "/d/ship.obj", {}, ""},
        {"two images", "/d/a.png|/d/b.JPG", "", {"/d/a.png", "/d/b.JPG"}, ""},
        {"two models", "/d/ship.obj|/d/crate model.glb", "", {}, "Models open one at a time. Models left out: 2."},
        {"images and a model", "/d/a.png|/d/tank.fbx|/d/b.tga", "", {"/d/a.png", "/d/b.tga"},
         "Models open one at a time. Models left out: 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState state;
        // The stub ignores the dialog's title, filters and other arguments and always returns the
        // row's answer.
        state.services.openFileDialog = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                                            bool) { return c.answer; };
        EXPECT_EQ(showOpenDialog(state.services, state.requests, state.windows, state.status), c.opened);
        EXPECT_EQ(state.requests.batchInputsRequest, c.batchInputs);
        EXPECT_EQ(state.windows.batchOpen, !c.batchInputs.empty());
        EXPECT_EQ(state.status.text, c.status);
        // The kind is checked only for rows that expect a status line.
        if (!c.status.empty()) EXPECT_EQ(state.status.kind, StatusKind::Warning);
    }
}

// A question waiting in the prompt queue blocks the drop entirely: nothing loads and a warning
// asks for an answer first. Answering the front prompt then leaves the status line empty.
TEST(OpenFilesTest, ADropWhileAQuestionWaitsIsRefusedUntilItIsAnswered) {
    AppState state;
    std::string lastLoadError;
    UndoHistory undo;
    RecentFiles recent;
    PaletteLibrary library;
    OpenContext context{state, lastLoadError, undo, recent, library};
    int loads = 0;
    state.services.requestLoad = [&](AssetLoadRequest) { ++loads; };
    Prompt prompt;
    // One button with no action, at index 0. answerFrontPrompt below picks it.
    prompt.buttons.push_back({"OK", nullptr});
    enqueuePrompt(state.prompts, std::move(prompt));
    handleDroppedFiles(context, {"/d/a.png"});
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(state.status.text, "Answer the question first, then drop the file again.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    answerFrontPrompt(state.prompts, state.status, 0);
    EXPECT_EQ(state.status.text, "");
}

// The three counts cover both bounds and a valid list. One file is refused as too few and 2001 as
// over 2000. Three files open as one file sequence.
TEST(OpenFilesTest, FrameListsAreSortedNaturallyAndBounded) {
    struct Case {
        size_t count;
        std::string status;
        bool opens;
    };
    for (const Case& c : {Case{1, "Choose at least two files.", false}, Case{3, "", true},
                          Case{2001, "Frames: 2001. The limit is 2000.", false}}) {
        SCOPED_TRACE(c.count);
        AppState state;
        std::string lastLoadError;
        UndoHistory undo;
        RecentFiles recent;
        PaletteLibrary library;
        OpenContext context{state, lastLoadError, undo, recent, library};
        AssetLoadRequest request;
        int loads = 0;
        state.services.requestLoad = [&](AssetLoadRequest r) {
            request = std::move(r);
            ++loads;
        };
        const std::vector<std::string> names{"f10.png", "f9.png", "f011.png"};
        // The first three names are out of natural order. Only the 2001 case reaches the "x.png"
        // filler, and that case is refused.
        for (size_t i = 0; i < c.count; ++i) state.requests.pendingFramePaths.push_back(i < 3 ? names[i] : "x.png");
        takePendingFramePaths(context);
        // The pending list is emptied in every case, whether it opened or was refused.
        EXPECT_TRUE(state.requests.pendingFramePaths.empty());
        EXPECT_EQ(state.status.text, c.status);
        ASSERT_EQ(loads, c.opens ? 1 : 0);
        if (!c.opens) continue;
        // Natural order compares digit runs as numbers: 9 < 10 < 011, where 011 counts as eleven.
        // f9.png sorts first and becomes the request's path.
        EXPECT_EQ(request.path, "f9.png");
        ASSERT_TRUE(request.frames);
        EXPECT_EQ(request.frames->paths, (std::vector<std::string>{"f9.png", "f10.png", "f011.png"}));
        EXPECT_EQ(request.frames->kind, FrameRecipeKind::FileSequence);
    }
}

// Empty items, whether between bars or after the last one, are dropped. A space inside a path is
// kept.
TEST(OpenFilesTest, SplitPatternsKeepsTheNonEmptyItems) {
    EXPECT_EQ(splitPatterns("a|b||c|"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(splitPatterns("").empty());
    EXPECT_EQ(splitPatterns("/one path.png"), (std::vector<std::string>{"/one path.png"}));
}

}  // namespace
