// A list file written by hand or by an older version has no ids, and each
// copy of the program that reads it makes them. Copies on one data folder
// tell their changes apart by those ids, so every copy must make the same
// ones from the same file, the same again at each read, one for each entry
// even where two entries are alike, and a save must write those very ids.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "support/temp_folder.h"

using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// One list file, read by one copy of the program.
struct ListReader {
    PresetStore presets;
    PaletteLibrary library;
};

template <typename Item>
std::vector<std::string> idsOf(const std::vector<Item>& items) {
    std::vector<std::string> ids;
    for (const Item& item : items) ids.push_back(item.id);
    return ids;
}

struct IdlessList {
    const char* file;
    const char* prefix;  // the text around the entries
    const char* suffix;
    const char* entryMembers;  // what each entry holds besides its name
    std::function<void(ListReader&, const std::string& path)> load;
    std::function<std::vector<std::string>(const ListReader&)> ids;
    std::function<bool(ListReader&, const std::string& path)> save;
};

TEST(ListIds, CopiesReadingOneFileWithoutIdsMakeTheSameDistinctIds) {
    const IdlessList lists[] = {
        {"presets.json", "[\n", "\n]", R"("paletteIndex": -1)",
         [](ListReader& r, const std::string& path) { EXPECT_EQ(r.presets.loadPresets(path), ""); },
         [](const ListReader& r) { return idsOf(r.presets.presets); },
         [](ListReader& r, const std::string& path) { return r.presets.savePresets(path); }},
        {"batch_rules.json", "[\n", "\n]", R"("enabled": true)",
         [](ListReader& r, const std::string& path) { EXPECT_EQ(r.presets.loadBatchRules(path), ""); },
         [](const ListReader& r) { return idsOf(r.presets.rules); },
         [](ListReader& r, const std::string& path) { return r.presets.saveBatchRules(path); }},
        {"user_palettes.json", "{\"palettes\": [\n", "\n]}", R"("colors": ["FF8000", "0080FF"])",
         [](ListReader& r, const std::string& path) { EXPECT_EQ(r.library.loadUserPalettes(path), ""); },
         [](const ListReader& r) { return idsOf(r.library.palettes); },
         [](ListReader& r, const std::string& path) { return r.library.save(path); }},
    };
    // Two entries alike, a name that reads on one line, and a name whose
    // made id another entry's name would give too.
    const std::vector<std::string> names = {"Alpha Plain", "Breaks\\nEnd", "Alpha Plain", "Gamma", "gamma"};
    for (const IdlessList& list : lists) {
        SCOPED_TRACE(list.file);
        TempFolder temp;
        const std::string path = (temp / list.file).string();
        std::string text = list.prefix;
        for (size_t i = 0; i < names.size(); ++i)
            text += std::string(i ? ",\n" : "") + "  {\"name\": \"" + names[i] + "\", " + list.entryMembers + "}";
        writeBytes(path, text + list.suffix);

        ListReader first, second;
        list.load(first, path);
        list.load(second, path);
        const std::vector<std::string> ids = list.ids(first);
        ASSERT_EQ(ids.size(), names.size());
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "ids repeat";
        for (const std::string& id : ids) EXPECT_FALSE(id.empty());
        EXPECT_EQ(list.ids(second), ids);

        // The first copy's save writes the ids both made; the next start
        // reads them back.
        ASSERT_TRUE(list.save(first, path));
        ListReader next;
        list.load(next, path);
        EXPECT_EQ(list.ids(next), ids);
    }
}

}  // namespace
