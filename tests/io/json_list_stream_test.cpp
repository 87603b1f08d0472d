// Reading a list file entry by entry: each entry must come out exactly as
// the whole-document reader builds it, and what lies outside the list must
// not matter.
#include "io/json_list_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/json_parse.h"
#include "support/temp_folder.h"

using nlohmann::json;
using TestSupport::TempFolder;

namespace {

// One read's outcome together with every entry the callback was handed, in the order it was handed
// them.
struct Read {
    JsonListStream::Result result;
    std::vector<json> entries;
};

// The callback returns false once stopAfter entries are held, which tells the reader to stop
// building entries. With stopAfter 2, the second push makes the size 2, and 2 < 2 is false. The
// default SIZE_MAX never stops it.
Read readAll(const std::string& path, const std::string& key, size_t stopAfter = SIZE_MAX) {
    Read read;
    read.result = JsonListStream::readEntries(path, key, [&](json&& entry) {
        read.entries.push_back(std::move(entry));
        return read.entries.size() < stopAfter;
    });
    return read;
}

TEST(JsonListStream, EntriesComeOutAsTheWholeDocumentHoldsThem) {
    // Seven entries: nested containers, a non-ASCII string, each scalar kind, empty containers and
    // an object with a repeated key. Whatever the whole-document parser does with that key, the
    // stream must do the same.
    const std::string entries =
        R"([{"id": "a", "settings": {"x": [1, 2.5, -3, {"deep": [[]]}], "y": null}, "name": "Ünïcode"},)"
        R"( "text", 7, true, [], {}, {"dup": 1, "dup": 2}])";
    struct Case {
        const char* what;
        std::string text;
        std::string key;
    };
    // The second case hides a decoy "palettes" list inside "before", ahead of the real key. Only
    // the top-level member may be read, and the members around it must be passed over.
    const std::vector<Case> cases = {
        {"the document is the list", entries, ""},
        {"the list under its key, members around it",
         R"({"before": [1, 2, {"palettes": []}], "palettes": )" + entries + R"(, "after": {"x": [3]}})", "palettes"},
    };
    json expected;
    // The reference is built by the whole-document reader from the bare list text, so both cases
    // must match it entry for entry.
    ASSERT_TRUE(JsonParse::parse(entries, expected));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        TestSupport::writeBytes(temp / "list.json", c.text);
        const Read read = readAll((temp / "list.json").string(), c.key);
        EXPECT_EQ(read.result.outcome, JsonListStream::Outcome::Read);
        // Every entry is built here, so taken is 7 and nothing is skipped.
        EXPECT_EQ(read.result.taken, expected.size());
        EXPECT_EQ(read.result.skipped, 0u);
        EXPECT_EQ(json(read.entries), expected);
    }
}

// Once the reader is told to stop it only counts what follows, to the end.
TEST(JsonListStream, AfterStopTheRestIsCountedNotBuilt) {
    TempFolder temp;
    TestSupport::writeBytes(temp / "list.json", R"([{"n": 1}, {"n": [2]}, [3, [4]], "5", 6])");
    const Read read = readAll((temp / "list.json").string(), "", 2);
    EXPECT_EQ(read.result.outcome, JsonListStream::Outcome::Read);
    EXPECT_EQ(read.result.taken, 2u);
    // Five entries minus the two taken leaves three skipped. The outcome is still Read because the
    // rest of the file was scanned to its end.
    EXPECT_EQ(read.result.skipped, 3u);
    EXPECT_EQ(json(read.entries), json::parse(R"([{"n": 1}, {"n": [2]}])"));
}

TEST(JsonListStream, FilesThatHoldNoListSaySo) {
    struct Case {
        const char* what;
        std::string text;  // empty: no file
        std::string key;
        JsonListStream::Outcome outcome;
    };
    // The key is looked up only among the top-level members, so a list found under the key deeper
    // down does not count.
    const std::vector<Case> cases = {
        {"no file", "", "", JsonListStream::Outcome::Missing},
        {"an object where a list is wanted", R"({"palettes": []})", "", JsonListStream::Outcome::NotAList},
        {"a list where an object is wanted", R"([{"palettes": []}])", "palettes", JsonListStream::Outcome::NotAList},
        {"the key holds no list", R"({"palettes": {"a": []}})", "palettes", JsonListStream::Outcome::NotAList},
        {"the key only deeper down", R"({"x": {"palettes": [1]}})", "palettes", JsonListStream::Outcome::NotAList},
        {"cut short", R"([{"n": 1}, {"n")", "", JsonListStream::Outcome::SyntaxError},
        {"not JSON", "\x89PNG", "", JsonListStream::Outcome::SyntaxError},
        {"nested too deep", "[" + std::string(300, '[') + std::string(301, ']'), "",
         JsonListStream::Outcome::SyntaxError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        // An empty text writes no file, so the path does not exist and the reader must answer
        // Missing.
        if (!c.text.empty()) TestSupport::writeBytes(temp / "list.json", c.text);
        const Read read = readAll((temp / "list.json").string(), c.key);
        EXPECT_EQ(read.result.outcome, c.outcome);
        // Only syntax errors are required to carry a message.
        if (c.outcome == JsonListStream::Outcome::SyntaxError) EXPECT_FALSE(read.result.error.empty());
    }
}

}  // namespace
