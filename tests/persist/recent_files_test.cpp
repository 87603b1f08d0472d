#include "persist/recent_files.h"
#include "persist/utf8_check.h"
#include "io/safe_file.h"
#include "platform/process_state.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>

using TestSupport::LogCapture;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace fs = std::filesystem;

namespace {

RecentFiles numbered(int count, const std::string& prefix = "/p/f") {
    RecentFiles list;
    for (int i = 0; i < count; ++i) list.push_back(prefix + std::to_string(i));
    return list;
}

std::string cwdPath(const std::string& tail) { return pathToUtf8((fs::current_path() / tail).lexically_normal()); }

TEST(RecentFiles, AddRules) {
    struct Case {
        const char* name;
        RecentFiles before;
        std::string added;
        RecentFiles after;
    };
    RecentFiles ten = numbered(10);
    RecentFiles tenAfterEleventh = numbered(9);
    tenAfterEleventh.insert(tenAfterEleventh.begin(), "/p/new");
    const Case cases[] = {
        {"into an empty list", {}, "/a/b.png", {"/a/b.png"}},
        {"present path moves to the front", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
        {"eleventh drops the oldest", ten, "/p/new", tenAfterEleventh},
        {"present path in a full list keeps ten", ten, "/p/f9",
         {"/p/f9", "/p/f0", "/p/f1", "/p/f2", "/p/f3", "/p/f4", "/p/f5", "/p/f6", "/p/f7", "/p/f8"}},
        {"relative path made absolute", {}, "pic.png", {cwdPath("pic.png")}},
        {"dot-dot and doubled separators dropped", {}, "/data/folder/../x//pic.png", {"/data/x/pic.png"}},
        {"normalised form matches the entry", {"/data/pic.png", "/o"}, "/data/./pic.png", {"/data/pic.png", "/o"}},
        {"empty path names no file", {"/a"}, "", {"/a"}},
        {"NUL byte names no file", {"/a"}, std::string("/b\0c", 4), {"/a"}},
        {"bytes kept as they are", {}, "/d/\xC0.png", {"/d/\xC0.png"}},
    };
    for (const Case& c : cases) {
        RecentFiles list = c.before;
        addRecentFile(list, c.added);
        EXPECT_EQ(list, c.after) << c.name;
    }
}

TEST(RecentFiles, RemoveTakesEveryEqualEntry) {
    RecentFiles list = {"/a", "/b", "/a", "/c", "/A"};
    removeRecentFile(list, "/a");
    EXPECT_EQ(list, (RecentFiles{"/b", "/c", "/A"}));
    removeRecentFile(list, "/missing");
    EXPECT_EQ(list, (RecentFiles{"/b", "/c", "/A"}));
}

TEST(RecentFiles, Labels) {
    struct Case {
        const char* name;
        RecentFiles list;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"same name in two folders", {"/x/a/pic.png", "/y/b/pic.png", "/y/b/other.png"},
         {"pic.png  (a)", "pic.png  (b)", "other.png"}},
        {"root file keeps the plain name", {"/pic.png", "/x/f/pic.png"}, {"pic.png", "pic.png  (f)"}},
        {"relative file without a folder", {"pic.png", "f/pic.png"}, {"pic.png", "pic.png  (f)"}},
        {"case differs: no clash", {"/a/Pic.png", "/b/pic.png"}, {"Pic.png", "pic.png"}},
        {"ending in a separator", {"/a/folder/", "/a/pic.png"}, {"", "pic.png"}},
        {"a backslash is part of the name", {"/a/b\\pic.png"}, {"b\\pic.png"}},
        {"empty list", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(recentFileLabels(c.list), c.labels) << c.name;
}

TEST(RecentFiles, LoadRules) {
    struct Case {
        const char* name;
        std::string fileText;  // empty: no file
        RecentFiles loaded;
        std::string warning;  // expected start of the one line, empty for none
    };
    std::string twelve = "[";
    for (int i = 0; i < 12; ++i) twelve += (i ? ",\"/p/f" : "\"/p/f") + std::to_string(i) + "\"";
    twelve += "]";
    const RecentFiles old = {"/old"};
    const Case cases[] = {
        {"twelve entries: the first ten", twelve, numbered(10), ""},
        {"entries normalising to one path load once", R"(["/a/./b.png", "/a/b.png", "/a/x/../b.png", "/c"])",
         {"/a/b.png", "/c"}, ""},
        {"empty, too long and non-string skipped",
         "[\"\", \"" + std::string(40000, 'x') + "\", 5, \"/ok\"]", {"/ok"}, ""},
        {"longest entry taken", "[\"/" + std::string(32767, 'y') + "\"]", {"/" + std::string(32767, 'y')}, ""},
        {"relative entries stay relative", R"(["a/../b.png", "c//d"])", {"b.png", "c/d"}, ""},
        {"NUL byte skipped", R"(["/a\u0000b", "/c"])", {"/c"}, ""},
        {"empty array empties the list", "[]", {}, ""},
        {"object: unchanged with a warning", R"({"files": ["/a"]})", old, "WARNING: Recent files data is not a JSON array: "},
        {"not JSON: unchanged with the parser's message", "[\"/a\",", old, "WARNING: Failed to load recent files '"},
        {"no file: unchanged, silently", "", old, ""},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = (folder / "recent_files.json").string();
        if (!c.fileText.empty()) writeBytes(path, c.fileText);
        RecentFiles list = old;
        LogCapture log;
        loadRecentFiles(list, path);
        EXPECT_EQ(list, c.loaded) << c.name;
        if (c.warning.empty()) {
            EXPECT_TRUE(log.lines().empty()) << c.name;
        } else {
            ASSERT_EQ(log.lines().size(), 1u) << c.name;
            EXPECT_EQ(log.lines()[0].rfind(c.warning + path, 0), 0u) << log.lines()[0];
            // The parse failure names its reason after the path.
            if (c.warning.find("Failed") != std::string::npos) {
                EXPECT_GT(log.lines()[0].size(), c.warning.size() + path.size() + 4) << log.lines()[0];
            }
        }
    }
}

TEST(RecentFiles, SaveWritesValidEntriesOnly) {
    TempFolder folder;
    const std::string path = (folder / "recent_files.json").string();
    struct Case {
        RecentFiles list;
        std::string text;
    };
    const Case cases[] = {
        {{}, "[]"},
        {{"/a/b.png", "/c \xE2\x82\xAC.png"}, "[\n  \"/a/b.png\",\n  \"/c \xE2\x82\xAC.png\"\n]"},
        {{"/lone\xC0", "/ok", "/surrogate\xED\xA0\x80", "/above\xF4\x90\x80\x80"}, "[\n  \"/ok\"\n]"},
    };
    for (const Case& c : cases) {
        const RecentFiles before = c.list;
        EXPECT_TRUE(saveRecentFiles(c.list, path));
        EXPECT_EQ(readBytes(path), c.text);
        EXPECT_EQ(c.list, before);
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"recent_files.json"});

    RecentFiles reloaded;
    ASSERT_TRUE(saveRecentFiles({"/x/1.png", "rel/2.png"}, path));
    loadRecentFiles(reloaded, path);
    EXPECT_EQ(reloaded, (RecentFiles{"/x/1.png", "rel/2.png"}));
}

// The log names the cause: in our words when we have them, else in the
// system's (a cause of no words of ours was once left out).
TEST(RecentFiles, FailedSaveIsLogged) {
    struct Case {
        int error;  // of the failed write; 0: a full disk's
        const char* cause;
    };
    const Case cases[] = {{0, "the disk is full"}, {EIO, "Input/output error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        TempFolder folder;
        const std::string path = (folder / "recent_files.json").string();
        writeBytes(path, "[\"/kept\"]");
        std::vector<fs::path> temps;
        ProcessState::Scoped error(SafeFileFaults::setError, c.error);
        ProcessState::Scoped fault(SafeFileFaults::setHook, [&temps](SafeFileFaults::Step step, const fs::path& file) {
            if (step == SafeFileFaults::Step::CreateTemp) temps.push_back(file);
            return step == SafeFileFaults::Step::Write;
        });
        LogCapture log;
        const RecentFiles list = {"/new"};
        EXPECT_FALSE(saveRecentFiles(list, path));
        EXPECT_EQ(log.lines(), std::vector<std::string>{"WARNING: Failed to save recent files: " + path + " (" +
                                                        c.cause + ")"});
        EXPECT_EQ(list, RecentFiles{"/new"});
        EXPECT_EQ(readBytes(path), "[\"/kept\"]");
        ASSERT_FALSE(temps.empty());
        for (const fs::path& temp : temps) EXPECT_NE(temp.filename(), "recent_files.json.tmp");
    }
}

TEST(RecentFiles, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {std::string("nul\0inside", 10), true},
        {"\xC3\xA9", true},                  // é
        {"\xC2\x80", true},                  // lowest two-byte
        {"\xE0\xA0\x80", true},              // lowest three-byte
        {"\xED\x9F\xBF", true},              // just below the surrogates
        {"\xEE\x80\x80", true},              // just above them
        {"\xEF\xBF\xBF", true},              // U+FFFF
        {"\xF0\x90\x80\x80", true},          // lowest four-byte
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {"\xC0\x80", false},                 // overlong NUL
        {"\xC1\xBF", false},
        {"\xC0", false},
        {"\x80", false},                     // lone continuation
        {"a\xBF", false},
        {"\xE0\x9F\xBF", false},             // overlong three-byte
        {"\xED\xA0\x80", false},             // surrogate
        {"\xF0\x8F\xBF\xBF", false},         // overlong four-byte
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\xE2\x82", false},                 // cut short
        {"\xF0\x90\x80", false},
        {"\xC3\xA9\xE2\x82", false},
        {"\xE2\x28\xA1", false},             // second byte no continuation
        {"\xE2\x82\x28", false},             // third byte no continuation
        {"\xC3\xA9x\xE2\x82\xAC", true},
    };
    for (const Case& c : cases) {
        std::string hex;
        for (unsigned char b : c.bytes) {
            hex += "0123456789abcdef"[b >> 4];
            hex += "0123456789abcdef"[b & 15];
        }
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << hex;
    }
}

}  // namespace
