// The twelve material map slots of a model, numbered as project files and
// texture keys store them, with the one table of their names: the name a
// material's texture is listed under, the "{map}" word of export file names
// and the Settings window's notice for maps that hold data, not colour.
#pragma once

#include <cstdint>
#include <span>

enum class MapSlot : int32_t {
    Albedo = 0,
    Metalness = 1,  // specular for models not read from glTF
    Normal = 2,
    Roughness = 3,
    Occlusion = 4,
    Emission = 5,
    Height = 6,
    Cubemap = 7,
    Irradiance = 8,
    Prefilter = 9,
    Brdf = 10,
    Unnamed = 11,  // shown on the model, never offered as a texture
};
constexpr int32_t mapSlotCount = 12;

namespace MapSlots {

struct Row {
    MapSlot value;
    const char* name;           // English, "Map" past Height; slot 1 of a model not read from glTF is "Specular"
    const char* word;           // "{map}" in file names; "" past Height; slot 1 as name
    const char* dataMapNotice;  // "" for the colour maps
    bool colour;                // holds colour (albedo, emission), not data
};

// Every slot, in number order.
std::span<const Row> all();

// The number is one of the twelve slots (files may store any number).
bool known(MapSlot slot);

// `metalness`: the model's second map holds metalness (glTF and GLB), not
// specular. Slots past Height and numbers outside the table are "Map".
const char* name(MapSlot slot, bool metalness);
// Empty for slots past Height and numbers outside the table.
const char* fileWord(MapSlot slot, bool metalness);
// "Data map" for numbers outside the table.
const char* dataMapNotice(MapSlot slot);
// Albedo and emission; every other number holds data.
bool holdsColour(MapSlot slot);

}  // namespace MapSlots
