/*
 * Answers every slot query from one table looked up through ChoiceTable::find. It has fixed
 * fallbacks for numbers the table lacks and a Metalness special case for models whose second map
 * is specular.
 */
#include "core/map_slot.h"

#include "platform/choice_table.h"

namespace MapSlots {
namespace {

using enum MapSlot;

constexpr Row rows[] = {
    {Albedo, "Diffuse", "diffuse", "", true},
    {Metalness, "Metallic", "metallic", "Metallic or specular map", false},
    {Normal, "Normal", "normal", "Normal map", false},
    {Roughness, "Roughness", "roughness", "Roughness map", false},
    {Occlusion, "Occlusion", "occlusion", "Occlusion map", false},
    {Emission, "Emission", "emission", "", true},
    {Height, "Height", "height", "Height map", false},
    {Cubemap, "Map", "", "Data map", false},
    {Irradiance, "Map", "", "Data map", false},
    {Prefilter, "Map", "", "Data map", false},
    {Brdf, "Map", "", "Data map", false},
    {Unnamed, "Map", "", "Data map", false},
};

// Compile-time checks that each enum value has a row and that rows follow enum numbering.
static_assert(std::size(rows) == size_t(mapSlotCount), "a map slot has no row");
static_assert(ChoiceTable::inNumberOrder(rows), "map slot rows out of number order");

const Row* rowOf(MapSlot slot) { return ChoiceTable::find(rows, slot); }

}  // namespace

std::span<const Row> all() { return rows; }

bool known(MapSlot slot) { return rowOf(slot) != nullptr; }

const char* name(MapSlot slot, bool metalness) {
    // Tested before the table lookup, because the row holds only the metalness name and word.
    if (slot == Metalness && !metalness) return "Specular";
    const Row* row = rowOf(slot);
    // A null row means a number outside the table, which files may store.
    return row ? row->name : "Map";
}

const char* fileWord(MapSlot slot, bool metalness) {
    if (slot == Metalness && !metalness) return "specular";
    const Row* row = rowOf(slot);
    return row ? row->word : "";
}

const char* dataMapNotice(MapSlot slot) {
    const Row* row = rowOf(slot);
    return row ? row->dataMapNotice : "Data map";
}

bool holdsColour(MapSlot slot) {
    const Row* row = rowOf(slot);
    // Numbers outside the table count as data, not colour.
    return row && row->colour;
}

}  // namespace MapSlots
