// Built-in looks: named sets of processing settings in three layers (era,
// target, mood), the random variation of an era look, the "None" look, and
// the retro 3D preview settings that go with each era. Every look is built on
// demand as a Preset with an empty id, for the texture it is meant for.
#pragma once

#include <cstdint>
#include <span>

#include "palettes/preset.h"
#include "core/retro_preview_settings.h"
#include "io/export_names.h"

struct TextureEntry;

// The looks of each layer, in table order. A value outside a table (none
// the program makes) finds the table's first look.
enum class EraLook : int32_t { Ps1Horror, N64Fog, DreamcastArcade, SaturnNoisy, Late90sPc, Count };
enum class TargetLook : int32_t { Ps1Prop, DreamcastUi, LowColorHorror, CrtSpriteSheet, Count };
enum class MoodLook : int32_t { FloodedCathedral, CabinetOverdrive, ToxicFog, NeonRuin, Count };

struct EraLookInfo {
    EraLook id;
    const char* name;
    const char* description;
};

struct TargetLookInfo {
    TargetLook id;
    EraLook baseEra;
    EngineLayoutId layout;  // engine folder layout suggested for exports
    int32_t exportScale;    // export scale suggested
    const char* name;
    const char* description;
};

struct MoodLookInfo {
    MoodLook id;
    TargetLook baseTarget;
    const char* name;
    const char* description;
};

namespace Looks {

std::span<const EraLookInfo> eraLooks();
std::span<const TargetLookInfo> targetLooks();
std::span<const MoodLookInfo> moodLooks();

// The row with that id; the first row for an id not in the table.
const EraLookInfo& eraLook(EraLook id);
const TargetLookInfo& targetLook(TargetLook id);
const MoodLookInfo& moodLook(MoodLook id);

}  // namespace Looks

// Default settings named "None", keeping the texture's palette reference and
// its automatic pixel size.
Preset makeNonePreset(const TextureEntry& texture);

// `texture` may be null. With one, the look keeps its palette reference and
// palette switch.
Preset makeEraLook(EraLook era, const TextureEntry* texture);
Preset makeTargetLook(TargetLook target, const TextureEntry* texture);
Preset makeMoodLook(MoodLook mood, const TextureEntry* texture);

// The era look varied by a Mersenne Twister seeded with `seed`; the same era,
// texture settings and seed always give the same look.
Preset randomLook(EraLook era, const TextureEntry* texture, uint32_t seed);

RetroPreviewSettings eraRetroPreviewSettings(EraLook era);
