// Edge-preserving smoothing (Kuwahara): each pixel takes the mean colour of
// the one of its four (radius + 1)-square quadrants whose luma varies least,
// so flat regions lose their texture while borders between regions stay
// sharp. Cost per pixel does not depend on the radius.
#pragma once

#include "platform/image.h"

// Smooths R, G and B in place; alpha never changes. Pixels with alpha 0 are
// neither changed nor counted. Neighbours beyond an edge come from the
// opposite edge when `wrap` is set, else from the edge itself. Nothing happens
// for a radius below 1 or anything that is not a valid RGBA8 image; a radius
// above 255 counts as 255. A memory failure ends the stage silently with the
// image unchanged.
void smoothPreservingEdges(Image& image, int radius, bool wrap);
