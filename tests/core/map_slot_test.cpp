/*
 * Checks the MapSlots table through each of its lookups (display name, file-name word, data-map
 * notice, colour flag and known) for slot numbers inside and outside the table, some with the
 * metalness flag. Slot 1 is checked both ways and is named Metallic or Specular by that flag. The
 * second test pins the stored numbers to the table's row order.
 */
#include "core/map_slot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The one table gives every place its own text: the Textures window's map
// name, the "{map}" word of file names and the Settings window's notice.
TEST(MapSlots, NamesWordsAndNoticesOfEverySlot) {
    struct Case {
        int slot;
        bool metalness;
        const char* name;
        const char* word;
        const char* notice;
        bool colour;
    };
    const Case cases[] = {
        {0, false, "Diffuse", "diffuse", "", true},
        {1, true, "Metallic", "metallic", "Metallic or specular map", false},
        {1, false, "Specular", "specular", "Metallic or specular map", false},
        {2, true, "Normal", "normal", "Normal map", false},
        {3, false, "Roughness", "roughness", "Roughness map", false},
        {4, false, "Occlusion", "occlusion", "Occlusion map", false},
        {5, false, "Emission", "emission", "", true},
        {6, true, "Height", "height", "Height map", false},
        {7, true, "Map", "", "Data map", false},
        {10, false, "Map", "", "Data map", false},
        {11, false, "Map", "", "Data map", false},
        {12, false, "Map", "", "Data map", false},
        {-1, false, "Map", "", "Data map", false},
    };
    // Numbers 7, 10, 11, 12 and -1 all get the generic name, no file word and the Data map notice.
    // known is checked against mapSlotCount on its own, so these expectations hold wherever the
    // table ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << (c.metalness ? " metalness" : ""));
        // Out-of-range numbers such as -1 are cast straight into MapSlot on purpose, to test the
        // fallbacks.
        const MapSlot slot = MapSlot(c.slot);
        EXPECT_STREQ(MapSlots::name(slot, c.metalness), c.name);
        EXPECT_STREQ(MapSlots::fileWord(slot, c.metalness), c.word);
        EXPECT_STREQ(MapSlots::dataMapNotice(slot), c.notice);
        EXPECT_EQ(MapSlots::holdsColour(slot), c.colour);
        EXPECT_EQ(MapSlots::known(slot), c.slot >= 0 && c.slot < mapSlotCount);
    }
}

// Project files and texture keys store the numbers: the table keeps them.
TEST(MapSlots, TableRowsAreInStoredNumberOrder) {
    // Row i must carry value i, so that a number read back from a saved file indexes the right
    // row.
    ASSERT_EQ(MapSlots::all().size(), size_t(mapSlotCount));
    for (size_t i = 0; i < MapSlots::all().size(); ++i) EXPECT_EQ(int(MapSlots::all()[i].value), int(i));
    EXPECT_EQ(int(MapSlot::Normal), 2);
    EXPECT_EQ(int(MapSlot::Emission), 5);
    EXPECT_EQ(int(MapSlot::Unnamed), 11);
}

}  // namespace
