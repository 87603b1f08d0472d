/*
 * Tests for the pasted-image store: which file names count as its own, how a name is built from a
 * prefix, a time and a counter, how saving picks a free name, and how going over the limit prunes
 * the oldest of its own files. A fixed clock and backdated modification times make every name and
 * the pruning order predictable. A final test covers copying a pasted image beside a project file
 * and the cases where the original path comes back instead.
 */
#include "app/document/pasted_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace PastedStore;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// Fixed clock time with only the seconds free; at(1) yields the "224801" part of the expected
// names.
std::tm at(int second) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 22;
    t.tm_min = 48;
    t.tm_sec = second;
    return t;
}

// Any non-empty payload will do: the store writes these bytes and never checks that they form an
// image.
const std::vector<uint8_t> png{0x89, 'P', 'N', 'G'};

// Backdates the modification time, which is the order in which pruning removes files.
void setAge(const fs::path& path, int secondsAgo) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

}  // namespace

// The table shows the name rules: the counter suffix is accepted from 1 to 999, but not 0 or 1000;
// a prefix, an eight-digit date and an extension are all required.
TEST(PastedStore, NamesTable) {
    struct Case {
        std::string name;
        bool ours;
    } cases[] = {
        {"pasted-20261214-224801.png", true},  {"pasted-20261214-224801-1.png", true},
        {"tool_crop-20261214-224801-999.png", true}, {"pasted-20261214-224801-0.png", false},
        {"pasted-20261214-224801-1000.png", false}, {"holiday.png", false},
        {"pasted-2026121-224801.png", false},   {"-20261214-224801.png", false},
        {"pasted-20261214-224801", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isStoreName(c.name), c.ours) << c.name;
    // Counter 0 adds no suffix, while counter 2 appends "-2".
    EXPECT_EQ(candidateName("pasted", at(1), 0, ".png"), "pasted-20261214-224801.png");
    EXPECT_EQ(candidateName("pasted", at(1), 2, ".png"), "pasted-20261214-224801-2.png");
}

TEST(PastedStore, TwoPastesInOneSecond) {
    TempFolder folder;
    const fs::path store = folder / "pasted";
    const std::string first = savePastedImage(store, png, "pasted", ".png", at(1));
    // Same second as the first save, so the first name is taken and the counter moves to 1.
    const std::string second = savePastedImage(store, png, "pasted", ".png", at(1));
    EXPECT_EQ(fs::path(first).filename(), "pasted-20261214-224801.png");
    EXPECT_EQ(fs::path(second).filename(), "pasted-20261214-224801-1.png");
    // Empty bytes save nothing and return an empty string.
    EXPECT_TRUE(savePastedImage(store, {}, "pasted", ".png", at(1)).empty());
}

TEST(PastedStore, ExistingFileIsNeverReturned) {
    TempFolder folder;
    const fs::path store = folder / "pasted";
    fs::create_directories(store);
    // A file already holding the first free name is skipped rather than overwritten.
    writeBytes(store / "pasted-20261214-224801.png", "someone else's");
    const std::string saved = savePastedImage(store, png, "pasted", ".png", at(1));
    EXPECT_EQ(fs::path(saved).filename(), "pasted-20261214-224801-1.png");
    EXPECT_EQ(readBytes(store / "pasted-20261214-224801.png"), "someone else's");
}

TEST(PastedStore, The101stRemovesTheOldestOfItsOwn) {
    TempFolder folder;
    const fs::path store = folder / "pasted";
    fs::create_directories(store);
    // Same seconds-and-counter scheme as the references test, giving 100 distinct names in which
    // file i is 1000 - i seconds old.
    for (int i = 0; i < 100; ++i) {
        const fs::path file = store / candidateName("pasted", at(i % 60), i / 60 + 1, ".png");
        writeBytes(file, "x");
        setAge(file, 1000 - i);
    }
    const fs::path oldest = store / candidateName("pasted", at(0), 1, ".png");
    const fs::path open = store / candidateName("pasted", at(1), 1, ".png");  // the next oldest
    // Older than every pasted file at 5000 s, but it does not match the store's names, so pruning
    // passes over it.
    writeBytes(store / "notes.txt", "mine");
    setAge(store / "notes.txt", 5000);
    // The new file, saved at second 59 with counter 0, is the newest and makes 101 files of the
    // store's own, so one must go.
    savePastedImage(store, png, "pasted", ".png", at(59));
    EXPECT_FALSE(fs::exists(oldest));
    EXPECT_TRUE(fs::exists(open));
    EXPECT_TRUE(fs::exists(store / "notes.txt")) << "a foreign file is never pruned";

    // The next oldest is now protected, so pruning reaches the third oldest file, the one at
    // second 2 (998 s).
    savePastedImage(store, png, "pasted", ".png", at(59), {open});
    EXPECT_TRUE(fs::exists(open)) << "the open document is never pruned";
    EXPECT_FALSE(fs::exists(store / candidateName("pasted", at(2), 1, ".png")));
}

TEST(PastedStore, KeepWithProject) {
    TempFolder folder;
    const fs::path store = folder / "pasted";
    // Saving creates the store folder on demand; nothing above creates it.
    const std::string pasted = savePastedImage(store, png, "pasted", ".png", at(1));
    fs::create_directories(folder / "project");
    const std::string project = (folder / "project" / "p.quorvel").string();
    // The copy keeps the pasted file's own name inside the project's folder.
    const std::string kept = keepPastedImageWithProject(store, pasted, project);
    EXPECT_EQ(fs::path(kept), folder / "project" / "pasted-20261214-224801.png");
    EXPECT_TRUE(fs::exists(kept));

    // Another file of that name is never adopted: the copy takes the next
    // free name and the file stays as it was.
    writeBytes(folder / "project" / "pasted-20261214-224801-1.png", "already here");
    // Both "-1" and "-1-2" are taken, yet "-1-1" is free and goes unused: the counter added for
    // the copy starts above 1 and lands on 3.
    writeBytes(folder / "project" / "pasted-20261214-224801-1-2.png", "and here");
    const std::string second = savePastedImage(store, png, "pasted", ".png", at(1));
    const std::string copy = keepPastedImageWithProject(store, second, project);
    EXPECT_EQ(fs::path(copy), folder / "project" / "pasted-20261214-224801-1-3.png");
    EXPECT_EQ(readBytes(copy), readBytes(second));
    EXPECT_EQ(readBytes(folder / "project" / "pasted-20261214-224801-1.png"), "already here");
    EXPECT_EQ(readBytes(folder / "project" / "pasted-20261214-224801-1-2.png"), "and here");

    // A copy that cannot be made leaves the document where it is.
    EXPECT_EQ(keepPastedImageWithProject(store, second, (folder / "gone" / "p.quorvel").string()), second);

    writeBytes(folder / "elsewhere.png", "x");
    const std::string elsewhere = (folder / "elsewhere.png").string();
    // A file outside the store is returned as is, with no copy made.
    EXPECT_EQ(keepPastedImageWithProject(store, elsewhere, project), elsewhere);
}
