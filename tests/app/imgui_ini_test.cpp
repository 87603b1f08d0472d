#include "app/imgui_ini.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ImGuiIni, OldWindowSectionsMigrate) {
    struct Case {
        const char* name;
        std::string text;
        std::string migrated;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"plain name", "[Window][Settings]\nPos=10,20\n", "[Window][###Settings]\nPos=10,20\n"},
        {"already migrated", "[Window][###Settings]\nPos=10,20\n", "[Window][###Settings]\nPos=10,20\n"},
        // Both forms: the current one holds the layout, the old one is left.
        {"both forms", "[Window][Settings]\nPos=1,1\n[Window][###Settings]\nPos=2,2\n",
         "[Window][Settings]\nPos=1,1\n[Window][###Settings]\nPos=2,2\n"},
        {"only the first occurrence", "[Window][Image]\n[Window][Image]\n", "[Window][###Image]\n[Window][Image]\n"},
        // "Batch" must not match inside "Batch Rules", and each is renamed
        // on its own.
        {"Batch Rules alone", "[Window][Batch Rules]\n", "[Window][###Batch Rules]\n"},
        {"Batch and Batch Rules", "[Window][Batch Rules]\n[Window][Batch]\n",
         "[Window][###Batch Rules]\n[Window][###Batch]\n"},
        {"other windows untouched", "[Window][Debug##Default]\n[Window][Palette Library]\n",
         "[Window][Debug##Default]\n[Window][Palette Library]\n"},
        {"name differs in case", "[Window][settings]\n", "[Window][settings]\n"},
        {"not a window section", "[Table][Settings]\n", "[Table][Settings]\n"},
        {"all ten names",
         "[Window][Settings]\n[Window][Image]\n[Window][3D]\n[Window][Textures]\n[Window][Batch]\n"
         "[Window][Batch Rules]\n[Window][Histogram]\n[Window][GIF Export]\n[Window][Budget Estimate]\n"
         "[Window][Turntable]\n",
         "[Window][###Settings]\n[Window][###Image]\n[Window][###3D]\n[Window][###Textures]\n[Window][###Batch]\n"
         "[Window][###Batch Rules]\n[Window][###Histogram]\n[Window][###GIF Export]\n"
         "[Window][###Budget Estimate]\n[Window][###Turntable]\n"},
        {"mixed old and new", "[Window][###3D]\n[Window][3D]\n[Window][Textures]\n",
         "[Window][###3D]\n[Window][3D]\n[Window][###Textures]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string once = migrateImGuiIni(c.text);
        EXPECT_EQ(once, c.migrated);
        // A migrated file stays as it is, so the caller writes it once.
        EXPECT_EQ(migrateImGuiIni(once), once);
    }
}

}  // namespace
