// One texture of the open document (a plain image is a document of one
// texture), its two stored settings slots, and the snapshot that asks for a
// preview render. Changed only on the user-interface thread; processing jobs
// take copies of the images they read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/color_cache_fwd.h"
#include "core/image_records.h"
#include "core/map_slot.h"
#include "core/processing_settings.h"
#include "core/source_edit.h"
#include "core/palette.h"
#include "doc/texture_edit.h"
#include "platform/texture_ref.h"

// A texture's stored settings slot (A or B): a whole edit, created once and
// then held constant behind shared pointers, so the texture, its undo steps
// and its project record can share it.
using SettingsSlot = TextureEdit;

// The two slots as their buttons name them; the value is the slot's place in
// TextureEntry::settingsSlots.
enum class SettingsSlotName : uint8_t { A, B };

constexpr const char* settingsSlotLetter(SettingsSlotName slot) { return slot == SettingsSlotName::A ? "A" : "B"; }

// Most source edits one texture keeps.
constexpr int maxSourceEdits = 64;

// Whether a source has pixels whose alpha is below 255, once someone tested.
enum class SourceTransparency : int8_t { Unknown, Opaque, Some };

namespace TextureRecords {
// A texture id no texture of this run had before: 1 and up, below
// firstReservedTextureId (wrapping there, which no run reaches).
TextureId newTextureId();
}  // namespace TextureRecords

// What processing made of a texture's source: the picture, its cells and
// the facts the views and exports read about it.
struct ProcessedResult {
    SharedImage image;           // full size; shares source's pixels until the first result
    SharedImage cells;           // one pixel per cell; empty for a 1:1 grid
    std::vector<int32_t> xEdges;
    std::vector<int32_t> yEdges;
    std::vector<uint8_t> cellMask;
    bool hasTransparency = false;
    bool outlineFoundNothing = false;
    int32_t colorCount = 0;
};

// The window keeps the GPU copies of an entry's images under its id and
// releases them on the user-interface thread before the entry goes away.
struct TextureEntry {
    TextureId id = TextureRecords::newTextureId();
    std::string name;
    int32_t materialIndex = -1;  // -1 for a plain image
    MapSlot mapType = MapSlot::Albedo;  // the material map it feeds; Albedo for a plain image
    TextureEdit edit;            // settings, palette and recipe
    bool exportEnabled = true;
    std::string maskPath;
    int32_t maskGeneration = 0;  // raised whenever the mask image is set or cleared
    std::string assignedPath;    // file the user assigned to a model's texture
    SharedImage source;
    SourceTransparency sourceTransparency = SourceTransparency::Unknown;
    std::shared_ptr<const std::vector<SharedImage>> frames;  // null for a still image
    int32_t playCount = 0;       // how many times the frames play; 0 forever
    std::shared_ptr<AnimationRender::ColorCache> colorCache;
    int32_t frameIndex = 0;      // the frame copied into source
    SharedImage loadedImage;     // as loaded, before any edit; no duration
    ProcessedResult processed;   // what the last processing made of source
    SharedImage mask;            // at the source's size; empty when none
    std::vector<SourceEdit> sourceEdits;  // applied to loadedImage in order
    int32_t maskEditBase = 0;    // edits that existed when the mask was set
    bool imageChanged = false;   // both GPU textures need uploading again
    int32_t textureGeneration = 0;  // raised on every upload, so views refresh
    std::array<std::shared_ptr<const SettingsSlot>, 2> settingsSlots;
    int32_t autoPixelSize = 0;   // 0 until known
    bool processAsColor = false; // a non-colour map processed with every colour setting
    bool needsProcessing = true;
    bool processing = false;
    // Why the last processing made no result (translated): `processed` is
    // then an earlier result than the settings make. Cleared by the next
    // result.
    std::string processingFailure;
};

// Asks for a preview render with other settings or another palette.
struct PreviewRequest {
    // True: render with `settings`; false: with the texture's own settings,
    // paletteEnabled taken from the field below.
    bool useSettings = false;
    ProcessingSettings settings;
    bool paletteEnabled = true;
    bool usePalette = false;  // use `palette`, when it has colours
    Palette palette;
};

namespace TextureRecords {

// Largest value of ProcessedResult::colorCount: counting stops past 65,535.
constexpr int32_t maxCountedColors = 65536;

// The texture waits for processing with what it holds; nothing is marked as
// changed. Edits go through markTextureChanged (doc/document.h).
void queueProcessing(TextureEntry& entry);

// The record side of giving a texture a new source: `source` becomes the
// first frame (or `loaded` without frames) with its transparency unknown,
// the frames play `playCount` times (0 forever; nothing without frames),
// the result shares its pixels, the old result's cells, edges, mask and
// colour count are dropped, and the texture waits for processing. Uploads, the
// automatic pixel size and the document generation are the caller's.
void replaceSource(TextureEntry& entry, const SharedImage& loaded,
                   std::shared_ptr<const std::vector<SharedImage>> frames, int32_t playCount = 0);

// Copies frame `index` into `source` (transparency unknown) and queues the
// texture. False, changing nothing, when there is no such frame.
bool showFrame(TextureEntry& entry, int index);

// Appends an edit whose output is `editedSource` (and `editedMask`, when the
// edit also transforms the mask). False, changing nothing, for a texture with
// frames, one that already has maxSourceEdits edits, or an edited source that
// is not a valid RGBA8 image.
bool addSourceEdit(TextureEntry& entry, const SourceEdit& edit, const SharedImage& editedSource,
                   const SharedImage* editedMask);

// Distinct R, G, B among the pixels whose alpha is not 0: of `cells`, or of
// `expanded` when `cells` has no pixels. Stops at maxCountedColors; 0 for an
// image that is not valid RGBA8.
int32_t countResultColors(const Image& cells, const Image& expanded);

}  // namespace TextureRecords
