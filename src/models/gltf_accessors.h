// Reading values out of validated glTF accessors. Every read copies bytes
// (memcpy), so a block at any address is read safely; the bounds are those
// GltfValidate::validate has checked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "models/gltf_document.h"

namespace Gltf {

// The first byte of a view's data, or null when its buffer has none.
const uint8_t* viewData(const Document& document, int view);

// count x components floats with normalised integers scaled (-1..1 or 0..1)
// and sparse values applied; an accessor without a view reads zeros before
// its sparse values. Returns the floats written: fewer than asked when the
// output is too small or the accessor cannot be read.
size_t unpackFloats(const Document& document, const Accessor& accessor, float* out, size_t floatCount);

// Element i of a scalar integer accessor (indices), 0 when unreadable.
uint32_t readIndex(const Document& document, const Accessor& accessor, uint64_t i);

// count x components values of one type following the accessor's offset and
// stride, without sparse values; zeros when there is no data.
void readAccessorU8(const Document& document, const Accessor& accessor, int components, uint8_t* out);
void readAccessorU16(const Document& document, const Accessor& accessor, int components, uint16_t* out);
void readAccessorFloat(const Document& document, const Accessor& accessor, int components, float* out);

}  // namespace Gltf
