// Gives every fully transparent pixel the colour of a nearby visible one, so
// that filtering or premultiplying the result later does not pull a dark or
// stale colour in from under transparent pixels. Alpha is never changed.
#pragma once

#include "platform/image.h"

// Does nothing unless the image is a valid RGBA8 image holding both pixels
// with alpha 0 and pixels with alpha other than 0.
void fillTransparentEdges(Image& image);
