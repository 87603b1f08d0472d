// The open file reloaded when it changes on disk (and for the Reload
// command): the watch step of each frame, the quiet reload and the
// reimport that puts the new pixels or model under the textures' kept
// settings, palettes and masks. User-interface thread only.
#pragma once

#include <memory>

#include "app/document/asset_prepare.h"

struct AppState;
struct Document;

struct Application;

namespace FileReload {

// A change of the open file's path makes it the watched file.
void trackCurrentFile(Application& app);
void resetWatchBaseline(Application& app);
// Step of the frame: the reload request, else the 0.25 s watch; nothing
// while a load is pending.
void watchStep(Application& app);
void reloadCurrentFile(Application& app);
// How the open animation's frames were cut (sprite sheet or numbered files),
// so the reloaded file is cut the same way; null for anything else.
std::shared_ptr<const FrameRecipe> reloadRecipe(const Document& document);
// `time` is the reloaded file's last-write time.
void reimport(Application& app, PreparedAsset& asset, int64_t time);

}  // namespace FileReload
