// Giving a model's material slot an image from a file: the file is read on
// a task, then replaces the source of the texture feeding the slot (one undo
// step, settings kept) or becomes a new texture when the slot had none. At
// most one read is pending; a result that arrives after the document changed
// is dropped without a word.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "app/state/texture_edit_refs.h"
#include "core/image_records.h"
#include "doc/undo_history.h"

struct AppServices;
struct Document;
struct StatusLine;

namespace ReplaceImage {

struct TextureData {
    SharedImage image;
};

struct ReplacementPick {
    std::future<std::shared_ptr<TextureData>> future;
    std::string path;
    int32_t material = -1;
    MapSlot slot = MapSlot::Albedo;
    int32_t generation = 0;
};

// The one pick of the process.
ReplacementPick& pick();

// A read is running or its result waits to be taken.
bool pending();

// Edit > "Replace Image...": shown for a model with an active texture;
// enabled while no pick is pending and that texture belongs to a material.
bool menuItemShown(const Document& document);
bool menuItemEnabled(const Document& document);

// Asks for the file ("Choose Image", PNG/JPG/BMP/TGA) and starts reading it;
// nothing while a pick is pending or when the dialog is cancelled. The dialog
// is the services' openFileDialog.
void chooseReplacementImage(Document& document, const AppServices& services, int32_t material, MapSlot slot);

// Starts reading `path` for the slot as if the user had chosen it.
void startRead(Document& document, int32_t material, MapSlot slot, const std::string& path);

// The task body: the image within the limits, or null.
std::shared_ptr<TextureData> loadReplacementImage(const std::string& path);

// Once a frame: takes a finished read and applies it (replaceMaterialImage).
void pollReplacementImage(TextureEditRefs refs, AppServices& services);

// The slot's feeding texture gets the image (or a new texture is made for
// it); -1 for no model, slot 11 or a number outside the slots, or an
// unusable image. The services hold the GPU copy of a replaced image.
int32_t addMaterialMapTexture(Document& document, AppServices& services, int32_t material, MapSlot slot,
                              const SharedImage& image, const std::string& path);

// addMaterialMapTexture with the undo step, selection (the texture and
// `activePaletteIndex`) and status line.
void replaceMaterialImage(TextureEditRefs refs, AppServices& services, int32_t material, MapSlot slot,
                          const SharedImage& image, const std::string& path);

}  // namespace ReplaceImage
