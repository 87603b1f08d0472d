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

struct EraLookInfo {
    int32_t id;
    const char* name;
    const char* description;
};

struct TargetLookInfo {
    int32_t id;
    int32_t baseEra;
    EngineLayoutId layout;  // engine folder layout suggested for exports
    int32_t exportScale;    // export scale suggested
    const char* name;
    const char* description;
};

struct MoodLookInfo {
    int32_t id;
    int32_t baseTarget;
    const char* name;
    const char* description;
};

namespace Looks {

std::span<const EraLookInfo> eraLooks();
std::span<const TargetLookInfo> targetLooks();
std::span<const MoodLookInfo> moodLooks();

// The row with that id; the first row for an id not in the table.
const EraLookInfo& eraLook(int32_t id);
const TargetLookInfo& targetLook(int32_t id);
const MoodLookInfo& moodLook(int32_t id);

}  // namespace Looks

// Default settings named "None", keeping the texture's palette reference and
// its automatic pixel size.
Preset makeNonePreset(const TextureEntry& texture);

// `texture` may be null. With one, the look keeps its palette reference and
// palette switch.
Preset makeEraLook(int32_t eraId, const TextureEntry* texture);
Preset makeTargetLook(int32_t targetId, const TextureEntry* texture);
Preset makeMoodLook(int32_t moodId, const TextureEntry* texture);

// The era look varied by a Mersenne Twister seeded with `seed`; the same era,
// texture settings and seed always give the same look.
Preset randomLook(int32_t eraId, const TextureEntry* texture, uint32_t seed);

RetroPreviewSettings eraRetroPreviewSettings(int32_t eraId);
