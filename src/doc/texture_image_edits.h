// Image changes of one texture that need no document: re-applying a saved
// source edit (the project reader's road) and reading a mask file at the
// source's size.
#pragma once

#include <string>

#include "core/source_edit.h"
#include "doc/texture_entry.h"

// Applies the edit to a still texture's source, and to its mask when the mask
// is a valid RGBA8 image (when that fails the old mask stays), then
// appends the edit and shows the new source until it is processed. No undo
// step, upload or generation change. False, changing nothing, for a texture
// with frames, a source that is not valid RGBA8, or a result that is empty or
// outside the image limits.
bool applyTransformToTexture(TextureEntry& texture, const SourceEdit& edit);

// Reads the mask file into `mask`, stretched (nearest neighbour) to the size
// of the texture's source; a texture without a valid RGBA8 source keeps the
// file's size. False when the file cannot be read or stretched; `mask` is
// then empty.
bool loadMaskImage(const TextureEntry& texture, const std::string& path, SharedImage& mask);
