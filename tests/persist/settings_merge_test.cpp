// settings.json written by two copies of the program on one user-data
// folder, and settings files that cannot be read.
#include "persist/settings_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "io/file_lock.h"
#include "io/json_parse.h"
#include "io/json_text.h"
#include "persist/app_settings.h"
#include "support/corrupt_names.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;
using TestSupport::TempFolder;
using TestSupport::readBytes;
using TestSupport::writeBytes;

namespace {

json parsedJson(const std::string& text) {
    json document;
    EXPECT_TRUE(JsonParse::parse(text, document)) << text;
    return document;
}

// The settings text of the defaults with `edit` applied to the record.
template <typename Edit>
std::string settingsText(Edit edit) {
    AppSettings settings = initAppSettings();
    edit(settings);
    return appSettingsText(settings);
}

const std::string defaults = settingsText([](AppSettings&) {});

// Each copy started from the same file and changed something of its own;
// "A" wrote first, then "B" writes what it changed.
struct MergeCase {
    const char* what;
    std::string onDisk;  // what A left; "" for no file
    std::string bLast;   // the text B started from
    std::string bNow;    // B's text now
    std::vector<std::pair<std::string, json>> expected;  // JSON pointer, value; null: absent
};

TEST(SettingsMerge, EachCopyWritesOnlyWhatItChanged) {
    const std::string gridOn = settingsText([](AppSettings& s) { s.preview.pixelGrid = true; });
    const std::string tileOn = settingsText([](AppSettings& s) { s.preview.tile = true; });
    const std::string undoBound = settingsText([](AppSettings& s) { s.shortcuts["Undo"] = "Ctrl+U"; });
    const std::string bothBound = settingsText([](AppSettings& s) {
        s.shortcuts["Undo"] = "Ctrl+U";
        s.shortcuts["Redo"] = "Ctrl+R";
    });
    json aWithFutureKey = parsedJson(gridOn);
    aWithFutureKey["futureKey"] = {{"kept", true}};
    aWithFutureKey["window"]["futureWindowKey"] = 5;
    const std::vector<MergeCase> cases = {
        {"A turned the grid on, B tiling", gridOn, defaults, tileOn,
         {{"/preview/pixelGrid", true}, {"/preview/tile", true}}},
        {"B turned the grid off again: its own change wins", gridOn, gridOn, defaults,
         {{"/preview/pixelGrid", false}}},
        {"B reset its Undo binding; A's Redo binding stays", bothBound, undoBound, defaults,
         {{"/shortcuts/Undo", nullptr}, {"/shortcuts/Redo", "Ctrl+R"}}},
        {"keys another version wrote stay", JsonText::write(aWithFutureKey), defaults, tileOn,
         {{"/futureKey/kept", true}, {"/window/futureWindowKey", 5}, {"/preview/pixelGrid", true}}},
        {"no file: B's text as it stands", "", gridOn, tileOn,
         {{"/preview/pixelGrid", false}, {"/preview/tile", true}}},
        {"a file holding no object: B's text as it stands", "[1, 2]", defaults, tileOn,
         {{"/preview/tile", true}, {"/version", 1}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string path = (temp / "settings.json").string();
        if (!c.onDisk.empty()) writeBytes(path, c.onDisk);
        ASSERT_TRUE(SettingsMerge::writeMerged(path, c.bLast, c.bNow));
        const json written = parsedJson(readBytes(path));
        for (const auto& [pointer, value] : c.expected) {
            const json::json_pointer at(pointer);
            if (value.is_null()) EXPECT_FALSE(written.contains(at)) << pointer;
            else EXPECT_EQ(written.value(at, json()), value) << pointer;
        }
        // What B now holds reads back as B's record, apart from A's changes.
        EXPECT_EQ(appSettingsFromJson(written).preview.tile, appSettingsFromJson(parsedJson(c.bNow)).preview.tile);
    }
}

// A file this copy wrote itself and nobody changed since takes exactly the
// new text, byte for byte.
TEST(SettingsMerge, AFileOnlyThisCopyWroteTakesTheNewTextExactly) {
    TempFolder temp;
    const std::string path = (temp / "settings.json").string();
    const std::string tileOn = settingsText([](AppSettings& s) { s.preview.tile = true; });
    writeBytes(path, defaults);
    ASSERT_TRUE(SettingsMerge::writeMerged(path, defaults, tileOn));
    EXPECT_EQ(readBytes(path), tileOn);
}

TEST(SettingsMerge, ABusyLockWritesNothing) {
    TempFolder temp;
    const std::string path = (temp / "settings.json").string();
    writeBytes(path, defaults);
    AppPaths::FileLock other;
    ASSERT_TRUE(other.acquire(temp / "settings.json.lock"));
    TestSupport::LogCapture log;
    const std::string tileOn = settingsText([](AppSettings& s) { s.preview.tile = true; });
    EXPECT_FALSE(SettingsMerge::writeMerged(path, defaults, tileOn));
    EXPECT_EQ(readBytes(path), defaults);
    EXPECT_TRUE(log.contains("Another copy of Quorvel holds"));
}

// Settings files that cannot be read, as a reliability run left them.
std::vector<std::pair<const char*, std::string>> damagedFiles() {
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = char(random());
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    std::string huge = "{\"pad\": \"" + std::string(50 * 1024 * 1024, 'x') + "\"}";
    return {
        {"random bytes", noise},
        {"invalid UTF-8", "{\"ui\": {\"language\": \"caf\xE9\"}}"},
        {"nesting 100,000 deep", deep},
        {"50 MB", huge},
        {"cut short", "{\"preview\": {\"tile\": tr"},
    };
}

TEST(SettingsMerge, AnUnreadableFileIsKeptAsideAtStartAndSaidSo) {
    for (const auto& [what, bytes] : damagedFiles()) {
        SCOPED_TRACE(what);
        TempFolder temp;
        const fs::path file = temp / "settings.json";
        writeBytes(file, bytes);
        const std::string message = SettingsMerge::setAsideUnreadable(file.string());
        EXPECT_EQ(message.rfind("settings.json could not be read. It was renamed to settings.json.corrupt-", 0), 0u)
            << message;
        EXPECT_FALSE(fs::exists(file));
        ASSERT_EQ(TestSupport::countCorruptCopies(file), 1);
        for (const auto& entry : fs::directory_iterator(temp.path()))
            EXPECT_EQ(fs::file_size(entry.path()), bytes.size());  // the copy, whole
    }
    TempFolder temp;
    EXPECT_EQ(SettingsMerge::setAsideUnreadable((temp / "settings.json").string()), "");  // no file
    writeBytes(temp / "settings.json", "[]");  // JSON, though no object: read as defaults, not set aside
    EXPECT_EQ(SettingsMerge::setAsideUnreadable((temp / "settings.json").string()), "");
    EXPECT_EQ(readBytes(temp / "settings.json"), "[]");
}

// Damaged while the program ran: the write keeps the damaged file aside
// before it writes its own.
TEST(SettingsMerge, AFileDamagedSinceTheStartIsKeptAsideBeforeTheWrite) {
    TempFolder temp;
    const fs::path file = temp / "settings.json";
    writeBytes(file, "\x89PNG not settings");
    const std::string tileOn = settingsText([](AppSettings& s) { s.preview.tile = true; });
    TestSupport::LogCapture log;
    ASSERT_TRUE(SettingsMerge::writeMerged(file.string(), defaults, tileOn));
    EXPECT_EQ(readBytes(file), tileOn);
    EXPECT_EQ(TestSupport::countCorruptCopies(file), 1);
    EXPECT_TRUE(log.contains("settings.json could not be read. It was renamed to settings.json.corrupt-"));
}

// When the damaged file cannot be moved aside it is never written over.
TEST(SettingsMerge, AnUnmovableDamagedFileIsNeverReplaced) {
    TempFolder temp;
    const fs::path file = temp / "settings.json";
    writeBytes(file, "{damaged");
    const auto frozen = TestSupport::takeEveryCorruptName(file);
    EXPECT_EQ(SettingsMerge::setAsideUnreadable(file.string()),
              "settings.json could not be read or moved. Changes to it will not be saved.");
    const std::string tileOn = settingsText([](AppSettings& s) { s.preview.tile = true; });
    EXPECT_FALSE(SettingsMerge::writeMerged(file.string(), defaults, tileOn));
    EXPECT_FALSE(SettingsMerge::writeMerged(file.string(), defaults, tileOn));
    EXPECT_EQ(readBytes(file), "{damaged");
}

TEST(SettingsMerge, ChangesAreMembersListElementsAndWholeValues) {
    const json before = parsedJson(R"({"a": 1, "s": {"x": [1, 2], "y": "k", "gone": true}, "same": {"z": 0}})");
    const json after = parsedJson(R"({"a": 2, "s": {"x": [1, 3], "y": "k", "new": null}, "same": {"z": 0}})");
    const std::vector<SettingsMerge::Change> changes = SettingsMerge::changedMembers(before, after);
    ASSERT_EQ(changes.size(), 4u);
    json target = parsedJson(R"({"a": 1, "s": {"x": [9], "gone": true, "theirs": 1}, "theirs": {}})");
    SettingsMerge::applyChanges(target, changes);
    EXPECT_EQ(target, parsedJson(R"({"a": 2, "s": {"x": [9, 3], "new": null, "theirs": 1}, "theirs": {}})"));
    // A section that is no object on disk takes the changed member.
    json flat = parsedJson(R"({"s": 5})");
    SettingsMerge::applyChanges(flat, changes);
    EXPECT_EQ(flat, parsedJson(R"({"a": 2, "s": {"x": [1, 3], "new": null}})"));
}

// A list member (the favourite palettes, or a list another version keeps)
// merges by what each copy added and removed, as the other members merge by
// what each copy changed: a copy that starred one palette no longer wipes out
// the star another copy gave.
TEST(SettingsMerge, ListsMergeByTheElementsEachCopyAddedOrRemoved) {
    struct ListCase {
        const char* what;
        json onDisk;  // the list as the other copy left it; null: no such member
        json bLast;   // the list B read
        json bNow;    // B's list now
        json expected;
    };
    const std::vector<ListCase> cases = {
        {"A starred A1, B starred B2", {"a1"}, json::array(), {"b2"}, {"a1", "b2"}},
        {"B unstarred X, A starred A1", {"x", "a1"}, {"x"}, json::array(), {"a1"}},
        {"A unstarred X, B starred B2", json::array(), {"x"}, {"x", "b2"}, {"b2"}},
        {"both starred P", {"p"}, json::array(), {"p"}, {"p"}},
        {"B reordered, A added A1", {"x", "y", "a1"}, {"x", "y"}, {"y", "x"}, {"y", "x", "a1"}},
        {"no list on disk", nullptr, json::array(), {"b2"}, {"b2"}},
        {"a list of objects from another version", {{{"k", 1}}}, json::array(), {{{"k", 2}}},
         {{{"k", 1}}, {{"k", 2}}}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string path = (temp / "settings.json").string();
        json onDisk = parsedJson(defaults);
        if (c.onDisk.is_null()) onDisk["ui"].erase("favoritePalettes");
        else onDisk["ui"]["favoritePalettes"] = c.onDisk;
        writeBytes(path, JsonText::write(onDisk));
        json bLast = parsedJson(defaults), bNow = parsedJson(defaults);
        bLast["ui"]["favoritePalettes"] = c.bLast;
        bNow["ui"]["favoritePalettes"] = c.bNow;
        ASSERT_TRUE(SettingsMerge::writeMerged(path, JsonText::write(bLast), JsonText::write(bNow)));
        EXPECT_EQ(parsedJson(readBytes(path))["ui"]["favoritePalettes"], c.expected);
    }
}

}  // namespace
