// Geometric edits of a texture's source image. Each is a pure function from
// an image to a new image it owns; failure gives an empty image and reports
// nothing.
#pragma once

#include "core/source_edit.h"
#include "platform/image.h"
#include "platform/owned_image.h"

// Copies the rectangle; it must lie inside the source.
OwnedImage cropImage(const Image& source, int x, int y, int width, int height);

// Quarter turns clockwise, 1..3. Rows run in parallel.
OwnedImage rotateQuarterTurns(const Image& source, int turns);

// Horizontal mirrors each row, otherwise the row order is reversed.
OwnedImage flipImage(const Image& source, bool horizontal);

// Applies one edit. A rip first clamps its corners to the image and warps
// without a cancel flag; an unknown op gives an empty image.
OwnedImage applyTransform(const Image& source, const SourceEdit& edit);
