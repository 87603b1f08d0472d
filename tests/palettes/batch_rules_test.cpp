/*
 * Tests how batch rules pass through JSON and through a PresetStore. Reading clamps dimensions and
 * export modes and rejects members of the wrong JSON type. Writing gives back the same JSON after
 * a read. The store keeps rule names and ids distinct as rules are added, updated or inserted. The
 * last test has two stores save one rules file, merges the other store's entries only once
 * applyPendingMerges runs, and checks what a damaged or unreadable file reports while the running
 * list is kept.
 */
#include "palettes/preset_store.h"
#include "io/json_text.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::json;
using TestSupport::LogCapture;
using TestSupport::readBytes;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// Sets only the name, so the store's own trimming, naming and id rules decide the rest.
BatchRule named(const std::string& name) {
    BatchRule r;
    r.name = name;
    return r;
}

TEST(BatchRule, ReadingFixesBoundsAndTypes) {
    struct Case {
        const char* json;
        int minDimension, maxDimension, exportMode, mapType;
    };
    // Traced from the expectations: a maximum below the minimum is raised to it (64 to 128), but 0
    // stays 0; negative dimensions become 0; exportMode 5 and -1 fall back to 0 while 2.7 reads as
    // 2; mapType true reads as 1; 1e99 saturates at 2147483647.
    const Case cases[] = {
        {R"({"minDimension": 128, "maxDimension": 64})", 128, 128, 0, -1},
        {R"({"minDimension": 128, "maxDimension": 0})", 128, 0, 0, -1},
        {R"({"minDimension": -5, "maxDimension": -1})", 0, 0, 0, -1},
        {R"({"exportMode": 5, "mapType": 9})", 0, 0, 0, 9},
        {R"({"exportMode": 2.7, "mapType": true})", 0, 0, 2, 1},
        {R"({"exportMode": -1, "minDimension": 1e99})", 2147483647, 0, 0, -1},
    };
    for (const Case& c : cases) {
        const BatchRule r = batchRuleFromJson(json::parse(c.json));
        EXPECT_EQ(r.minDimension, c.minDimension) << c.json;
        EXPECT_EQ(r.maxDimension, c.maxDimension) << c.json;
        EXPECT_EQ(r.exportMode, BatchRuleExport(c.exportMode)) << c.json;
        // mapType is checked in its written form, where a rule read without one writes -1.
        EXPECT_EQ(batchRuleToJson(r)["mapType"], c.mapType) << c.json;
    }
    const BatchRule defaults = batchRuleFromJson(json::object());
    EXPECT_EQ(defaults.name, "Rule");
    EXPECT_TRUE(defaults.enabled);
    EXPECT_FALSE(defaults.requireAlpha);

    // Booleans must be JSON booleans; strings must be strings.
    for (const char* bad : {R"({"enabled": 1})", R"({"requireAlpha": "yes"})", R"({"recipeId": 3})",
                            R"({"mapType": "2"})"}) {
        EXPECT_THROW(batchRuleFromJson(json::parse(bad)), json::type_error) << bad;
    }
}

TEST(BatchRule, JsonMembersInByteOrderAndRoundTrip) {
    BatchRule r;
    r.id = "walls";
    r.name = "Walls";
    r.enabled = false;
    r.textureNameContains = "wall";
    r.materialNameContains = "stone";
    r.mapType = MapSlot::Normal;
    r.minDimension = 16;
    r.maxDimension = 512;
    r.requireAlpha = true;
    r.recipeId = "retro";
    r.paletteId = "builtin:pico-8";
    r.exportMode = BatchRuleExport::Include;
    const json j = batchRuleToJson(r);
    std::vector<std::string> keys;
    // nlohmann::json's default object keeps its keys sorted, so this iteration yields them in byte
    // order.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "exportMode", "id", "mapType", "materialNameContains",
                                              "maxDimension", "minDimension", "name", "paletteId", "recipeId",
                                              "requireAlpha", "textureNameContains"}));
    EXPECT_EQ(batchRuleToJson(batchRuleFromJson(j)), j);
}

TEST(BatchRule, ArrayReadIdsAndInvalidEntries) {
    std::vector<BatchRule> rules;
    LogCapture log;
    // The second "rule" becomes "rule-2", a missing id is made from the name ("Big Maps" to
    // "big-maps"), and the integer enabled and the non-object [] are the two invalid entries,
    // skipped.
    const int invalid = batchRulesFromJsonArray(
        json::parse(R"([{"id": "rule"}, {"id": "rule"}, {"name": "Big Maps"}, {"enabled": 1}, [], {"id": "x"}])"), rules,
        "r.json");
    EXPECT_EQ(invalid, 2);
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[0].id, "rule");
    EXPECT_EQ(rules[1].id, "rule-2");
    EXPECT_EQ(rules[2].id, "big-maps");
    EXPECT_EQ(rules[3].id, "x");
    EXPECT_EQ(log.count("WARNING: Skipping invalid batch rule in 'r.json': "), 1);
}

TEST(PresetStore, AddInsertAndUpdateRules) {
    PresetStore store;
    // The blank name trims to empty and falls back to "Rule"; the returned value is the new rule's
    // index.
    EXPECT_EQ(store.addBatchRule(named("  ")), 0);
    EXPECT_EQ(store.rules[0].name, "Rule");
    EXPECT_EQ(store.rules[0].id, "rule");
    // A taken name gets a counter, " (2)", and its id gets "-2".
    EXPECT_EQ(store.addBatchRule(named("Rule")), 1);
    EXPECT_EQ(store.rules[1].name, "Rule (2)");
    EXPECT_EQ(store.rules[1].id, "rule-2");
    store.addBatchRule(named(" Normals "));
    EXPECT_EQ(store.rules[2].name, "Normals");

    BatchRule edited = store.rules[2];
    edited.name = "\t";
    edited.minDimension = 64;
    edited.id = "ignored";
    // An update keeps the stored id whatever the edit carries, and a whitespace-only name keeps
    // the old name, while other fields such as minDimension are copied.
    store.updateBatchRule(2, edited);
    EXPECT_EQ(store.rules[2].name, "Normals");
    EXPECT_EQ(store.rules[2].id, "normals");
    EXPECT_EQ(store.rules[2].minDimension, 64);

    edited.name = "Rule";  // taken by another rule
    store.updateBatchRule(2, edited);
    // "Rule" and "Rule (2)" are both taken, so the counter moves on to 3.
    EXPECT_EQ(store.rules[2].name, "Rule (3)");
    EXPECT_EQ(store.rules[2].id, "normals");
    store.updateBatchRule(7, edited);  // outside: nothing

    const BatchRule removed = store.rules[0];
    store.rules.erase(store.rules.begin());
    // Insert positions are clamped: -4 puts the rule first, 99 puts it last.
    store.insertBatchRule(-4, removed);
    EXPECT_EQ(store.rules[0].id, "rule");
    store.insertBatchRule(99, named("Last"));
    EXPECT_EQ(store.rules.back().name, "Last");
    EXPECT_TRUE(store.ruleNameUsed("Last"));
    EXPECT_FALSE(store.ruleNameUsed("last"));
}

TEST(PresetStore, RulesFileLoadSaveAndMerge) {
    TempFolder folder;
    const std::string path = (folder / "batch_rules.json").string();
    PresetStore mine, theirs;
    // A missing file loads as an empty list with no message.
    EXPECT_EQ(mine.loadBatchRules(path), "");
    mine.addBatchRule(named("Albedo"));
    ASSERT_TRUE(mine.saveBatchRules(path));
    EXPECT_EQ(readBytes(path), JsonText::write(batchRulesToJson(mine.rules)));

    EXPECT_EQ(theirs.loadBatchRules(path), "");
    theirs.addBatchRule(named("Normals"));
    ASSERT_TRUE(theirs.saveBatchRules(path));
    mine.addBatchRule(named("Height"));
    ASSERT_TRUE(mine.saveBatchRules(path));
    // Mine's save found theirs' "Normals" on disk; the merge is held until this call, which
    // appends it after Albedo and Height.
    mine.applyPendingMerges();
    ASSERT_EQ(mine.rules.size(), 3u);
    EXPECT_EQ(mine.rules[2].name, "Normals");

    writeBytes(path, R"([{"id": "ok"}, {"enabled": "no"}])");
    PresetStore damaged;
    LogCapture log;
    const std::string message = damaged.loadBatchRules(path);
    // rfind with position 0 is a prefix test; the text after "corrupt-" varies from run to run.
    EXPECT_EQ(message.rfind("Bad entries skipped in batch_rules.json: 1. Saved a copy as batch_rules.json.corrupt-", 0),
              0u)
        << message;
    EXPECT_EQ(damaged.rules.size(), 1u);

    writeBytes(path, "[oops");
    // Text that does not parse as JSON gets the renamed-file message, not the bad-entries one.
    EXPECT_EQ(damaged.loadBatchRules(path).rfind("batch_rules.json could not be read. It was renamed to", 0), 0u);
    EXPECT_TRUE(log.contains("Failed to load batch rules '" + path + "': "));
    EXPECT_EQ(damaged.rules.size(), 1u);  // a failed load keeps the running list
}

}  // namespace
