// The shared palette cache of an animated texture's frames. Textures only
// hold a shared pointer to it; the pixelation core reads none of its fields.
#pragma once

namespace AnimationRender {
struct ColorCache;
}
