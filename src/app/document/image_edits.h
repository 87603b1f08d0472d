// The operations that change a texture's images rather than its settings:
// a new image or frame list, an image edit from Image Tools (crop, quarter
// turn, flip, perspective rip), the mask image, and the GPU copies of changed
// images. Images handed in become the operation's, kept or freed on every
// path; replacing an image never copies pixels (the undo snapshots share
// them). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/state/texture_edit_refs.h"
#include "doc/undo_history.h"
#include "platform/owned_image.h"

struct AppServices;
struct Document;
struct StatusLine;

using SharedFrameList = std::shared_ptr<const std::vector<SharedImage>>;

// Gives the texture a new image, or frames (null or empty for a still image)
// cut from `image`: the source and the shown result become the first frame
// (or the image), the pixel size follows the new automatic size while the
// user had not chosen another, the document generation rises, the texture is
// queued and the document dirty. Edits stay; no undo step. An invalid index
// does nothing. The GPU copies (the services' textures) follow when a window
// is open.
void setTextureImage(Document& document, AppServices& services, int index, SharedFrameList frames, SharedImage image);

// setTextureImage as one undo step labelled `label`.
void replaceTextureFramesWithUndo(Document& document, AppServices& services, UndoHistory& history, int index,
                                  SharedFrameList frames, SharedImage image, const std::string& label);

// Records the change of texture `index` (which must be valid) since `before`
// as one step labelled `label`, then trims the history's image memory. The
// step holds no document-wide settings: replacing an image changes none.
void recordImageReplacement(Document& document, UndoHistory& history, int index, EditSnapshot before,
                            const std::string& label);

// What an image edit made for texture `index`: the edit, the new image and
// the new mask (empty when the mask stays), with the undo step's label.
struct ImageEditResult {
    int index = -1;
    SourceEdit edit;
    OwnedImage image;
    OwnedImage mask;
    std::string label;
};

// Makes the result's image the source of a still texture as the result of
// its edit, with its mask as the new mask when that is a valid image (else
// the mask stays), as one step with the result's label. Refused, with an
// error on the status line and nothing changed, for a gone texture, an empty
// image, a texture with frames, a 65th edit, an image outside the limits or
// one the GPU cannot take.
bool applyImageEdit(Document& document, AppServices& services, StatusLine& status, UndoHistory& history,
                    ImageEditResult result);

// "Choose Mask": the file as the texture's mask (stretched to the source) as
// one "Mask" step. False for an empty path, an index that is gone, or when
// the document changed since the choice began (`generation`); a file that
// cannot be read says "Could not load mask: %s". True when the texture
// changed. Both mask commands go through applyToTexturesWithUndo, which keeps
// `activePaletteIndex` following the active texture.
bool setMaskFromFile(TextureEditRefs refs, int index, int generation, const std::string& path);

// Removes the listed textures' masks as one step.
bool clearTextureMask(Document& document, int32_t& activePaletteIndex, UndoHistory* history,
                      const std::vector<int>& indices);

// Refreshes the GPU copies of every texture whose image changed (and the
// model's map that shows it). Without a graphics context only the flags are
// cleared. The GPU copies and the model hooks are the services'.
void uploadChangedImages(Document& document, AppServices& services);
