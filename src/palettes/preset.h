// A preset: a named set of processing settings with a reference to a palette.
// User presets, recipes (presets named by id from batch rules and the batch
// command) and looks all use this record, and every preset file is a JSON
// array of preset objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/processing_settings.h"

struct Palette;
struct PaletteLibrary;

struct Preset {
    std::string id;  // unique slug among the store's presets; empty for built-in looks
    std::string name;
    ProcessingSettings settings;
    std::string paletteId;        // library id, empty when none
    std::string paletteName;      // kept so the palette can be found again by name
    std::string paletteFilename;  // kept so it can be found again by file name
    int32_t paletteIndex = -1;    // library index when saved; -1 for none
};

// Lower-case ASCII slug: letters and digits kept, every run of other bytes
// one "-", none at either end; "item" when nothing is left.
std::string makeSlug(const std::string& text);

// Without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string trimText(const std::string& text);

// The slug a preset's or batch rule's id is made from: its id, or its name
// when it has none.
template <typename Record>
std::string idSlug(const Record& record) {
    return makeSlug(record.id.empty() ? record.name : record.id);
}

// `id` when no preset has it, else the first free id-2, id-3, ...
std::string uniquePresetId(const std::vector<Preset>& presets, const std::string& id);

// The preset with exactly that id; null for an empty id or when none has it.
Preset* findPresetById(std::vector<Preset>& presets, const std::string& id);
const Preset* findPresetById(const std::vector<Preset>& presets, const std::string& id);

// True when the preset names a palette by id, name, file name or index.
bool presetNamesPalette(const Preset& preset);

// The library index of the preset's palette: by id, then file name, then
// name; -1 when a named palette is gone; else paletteIndex when valid.
int resolvePresetPalette(const Preset& preset, const PaletteLibrary& library);

// One preset object: "id", "name", "paletteFilename", "paletteId",
// "paletteIndex", "paletteName", "settings".
nlohmann::json presetToJson(const Preset& preset);

// Fills `preset` (the caller passes a new one) from a preset object. Throws
// the JSON library's type error for a value that is not an object or a
// member of the wrong type.
void presetFromJson(const nlohmann::json& value, Preset& preset);

nlohmann::json presetsToJson(const std::vector<Preset>& presets);

// Appends the valid presets of a JSON array with normalised, unique ids;
// logs "Skipping invalid preset in '%s': %s" for each object that fails to
// read. Returns the number of invalid elements. When `idOfElement` is given
// it receives, per element, the id of the preset made from it ("" when the
// element was skipped).
int presetsFromJsonArray(const nlohmann::json& array, std::vector<Preset>& presets, const std::string& path,
                         std::vector<std::string>* idOfElement = nullptr);

// The import's duplicate test: same name, palette id, palette name and
// settings JSON.
bool presetsEquivalent(const Preset& a, const Preset& b);
