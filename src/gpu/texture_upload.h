// The GPU half of an image record: puts an image's pixels into a texture,
// reusing the texture when the size is unchanged. UI thread only.
#pragma once

#include "gpu/texture.h"
#include "platform/image.h"

// False, leaving `texture` untouched, when the image is not a valid RGBA8
// image. Same width and height as an existing texture: pixels replaced in
// place, id kept. Otherwise a new nearest-filtered texture is made, and only
// then the old one deleted; when making it fails the old one stays (false).
bool uploadTexture(const Image& image, Texture2D& texture);
