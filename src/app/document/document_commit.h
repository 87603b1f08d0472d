// Moving a PreparedAsset onto the graphics card and into AppState::document as
// the open document, and taking the open document out again. User-interface thread
// only; every GPU call goes through state.services.gpu / the TextureGpu given, and the
// GPU textures are kept in state.services.gpuTextures / the cache given, under each
// texture's id.
//
// Uploads run in units small enough for the load poll to spread them over
// frames: a band of rows of a texture's source, then (a model's) of its
// result, each band about 4 MiB. An image's result waits for processing (the
// view shows the source until then), and a large image's source is left to
// the image view, which makes it at the size it draws the picture.
#pragma once

#include <string>

#include "app/document/asset_prepare.h"
#include "app/state/gpu_texture_cache.h"
#include "app/state/texture_gpu.h"

struct AppState;
struct Document;

namespace DocumentCommit {
// Bytes of pixels one upload unit moves at most (at least one row).
constexpr int64_t bandBytes = 4 << 20;
// An image at least this long on its longer side has its source texture
// made by the image view: whole at Fit on most screens it shows a reduced
// level, and a full upload would keep the open waiting.
constexpr int viewMadeSourceSide = 2048;
}

// True when the image view, not the upload, makes the texture's source
// texture (an image of at least viewMadeSourceSide pixels on a side).
bool sourceLeftToView(const PreparedAsset& asset, const TextureEntry& texture);

// Uploads units until `budgetSeconds` have passed since the call began (at
// least one unit per call); true as soon as none is left. A texture whose
// GPU textures cannot be made loses both and is counted as done (trace
// warning "Skipping texture whose GPU preview could not be created: %s").
bool uploadStep(PreparedAsset& asset, double budgetSeconds, const TextureGpu& gpu, GpuTextureCache& cache);

// Uploaded share of the asset's rows, 0..1 (1 for an asset with nothing to
// upload).
float uploadFraction(const PreparedAsset& asset);

// Frees every GPU texture and texture the asset still holds; leaves it empty
// of textures.
void releasePreparedAsset(PreparedAsset& asset, const TextureGpu& gpu, GpuTextureCache& cache);

// Finishes the uploads and installs the asset as the open document after
// unloading the old one. False, with the reason in `error` and the open
// document untouched, when the asset carries an error or its image could
// not reach the graphics card.
bool commitPreparedAsset(std::string& error, PreparedAsset& asset, AppState& state);

// Takes the open document out: its message cleared from the status line
// (with a failed open's; a start-up warning while nothing was open stays),
// GPU textures unloaded once each, textures deleted, waiting exports dropped
// ("Export canceled. Another file was opened."), selection reset, paths
// cleared. The project path, the unsaved flag, the undo history and the
// generation are the callers'.
void unloadCurrentAsset(AppState& state);

// Queues the texture and sets its automatic pixel size from the longer side
// of its source; the settings take it unless the user has set a pixel size
// by hand this run (then the default 4). Only a hand edit counts (the pixel
// size control, its keys, a detected grid): sizes a look, a texel-density
// match or copied settings chose leave later documents alone.
void applyAutoPixelSize(Document& document, TextureEntry& texture);
