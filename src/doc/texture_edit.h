// The editable set of one texture: the settings it is processed with, the
// palette it is matched to and the recipe or look last applied. The texture,
// its undo snapshots, its stored slots A and B, its project record and a
// processing job's input each hold one, so copying the set between them is
// one assignment and a field added here reaches all of them. A preset keeps
// fields of its own: it has no recipe and names its palette by name and file
// name as well.
#pragma once

#include <cstdint>
#include <string>

#include "core/processing_settings.h"

struct TextureEdit {
    ProcessingSettings settings;
    int32_t paletteIndex = -1;  // in the palette library, -1 for none
    std::string paletteId;      // survives re-sorting of the library
    std::string recipeId;       // recipe or look last applied
};
