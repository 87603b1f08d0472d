// What records outside the window keep of a texture: an id, and how a model
// samples it. The GPU textures belong to the window, which looks them up by
// id, so documents and models hold no graphics handles.
#pragma once

#include <cstdint>

// 0 names no texture. The document gives its textures ids below
// firstReservedTextureId; the model loaders' default and placeholder ids lie
// from there up.
using TextureId = uint32_t;
constexpr TextureId firstReservedTextureId = 0x7E000000u;

// How a texture is sampled outside 0..1, per axis (glTF's sampler wrap
// modes). Filtering is always nearest.
enum class TextureWrap { Repeat, MirroredRepeat, ClampToEdge };
