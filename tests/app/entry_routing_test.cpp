/*
 * Checks which command lines `EntryRouting::isBatchCommandLine` sends to the batch command rather
 * than the window. The helper `routesToBatch` builds a C-style argv from strings. The cases show
 * the routing rules. A first argument that begins with "-" counts only as an exact known option,
 * or as any "--" word. A later argument counts only as an exact word. A first argument that names
 * an existing file opens in the window even when it looks like an option.
 */
#include "app/entry_routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

// Prepends a program name because routing looks past argv[0], then adds the null entry that ends a
// C argv without counting it in argc: {"-h"} gives argc 2.
bool routesToBatch(std::vector<std::string> args) {
    args.insert(args.begin(), "quorvel-mosaicor");
    std::vector<char*> argv;
    // Each pointer is into a string of the by-value `args`, which outlives the call below, so
    // `argv` stays valid for it.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return EntryRouting::isBatchCommandLine(int(args.size()), argv.data());
}

struct RouteCase {
    std::vector<std::string> args;
    bool batch;
};

TEST(EntryRoutingTest, BatchWordsAnywhereOrALeadingOptionGoToTheBatchCommand) {
    const RouteCase cases[] = {
        {{}, false},
        {{"picture.png"}, false},
        {{"picture.png", "--version"}, true},
        {{"picture.png", "--help"}, true},
        {{"-h"}, true},
        {{"-hx"}, false},
        {{"-H"}, false},
        {{"--Batch"}, true},        // begins with "--" and names nothing
        {{"x", "--Batch"}, false},  // only exact words count past the first argument
        {{"x", "--help=x"}, false},
        {{"--out", "o"}, true},
        {{"--out"}, true},  // no such file: a batch missing its folder
        {{"a.png", "--Batch"}, false},
        {{"a", "b", "--batch"}, true},
    };
    for (const RouteCase& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(routesToBatch(c.args), c.batch) << joined;
    }
}

TEST(EntryRoutingTest, AnExistingFileNamedLikeAnOptionOpensInTheWindow) {
    TestSupport::TempFolder folder;
    TestSupport::writeBytes(folder / "--out", "x");
    const std::string existing = (folder / "--out").string();
    // An absolute path does not begin with "--"; name it relative to its folder instead.
    const std::filesystem::path old = std::filesystem::current_path();
    // Relative "--out" must resolve to the file, so the working directory moves into the folder.
    // It is put back before any check and before `TempFolder` removes the folder, so later tests
    // never run inside a deleted directory.
    std::filesystem::current_path(folder.path());
    const bool fileRoute = routesToBatch({"--out"});
    // An exact batch word later on still wins over the existing file.
    const bool stillBatch = routesToBatch({"--out", "--version"});
    std::filesystem::current_path(old);
    EXPECT_FALSE(fileRoute) << existing;
    EXPECT_TRUE(stillBatch);
}

}  // namespace
