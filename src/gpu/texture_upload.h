// The GPU half of an image record: puts an image's pixels into a texture,
// reusing the texture when the size is unchanged. UI thread only.
#pragma once

#include "gpu/texture.h"
#include "platform/image.h"

// False, leaving `texture` untouched, when the image is not a valid RGBA8
// image. Same width and height as an existing texture of one level: pixels
// replaced in place, id kept. Otherwise (also over a texture that came with
// its smaller levels, which the new pixels would leave stale) a new
// nearest-filtered texture is made, and only then the old one deleted; when
// making it fails the old one stays (false). Either way the texture then
// holds one texel a pixel of `image`.
bool uploadTexture(const Image& image, Texture2D& texture);
