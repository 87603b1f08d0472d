/*
 * Turns the bytes behind glTF accessors into arrays the caller supplies. viewData resolves a
 * buffer view to a pointer into its buffer's loaded bytes. Every reader starts from that pointer,
 * adds the accessor's offset and steps by its stride. unpackFloats converts each component to
 * float and then writes sparse values over the dense result. readIndex fetches one integer at a
 * time, and the typed readers copy raw components unchanged. Nothing here reads from disk, so the
 * buffers must already hold data, which is what hasData records.
 */
#include "models/gltf_accessors.h"

#include <algorithm>
#include <cstring>

namespace Gltf {

// Null when the index names no view, when the view has no buffer, when the buffer has no bytes
// yet, or when the view's offset lies past the buffer's end.
const uint8_t* viewData(const Document& document, int view) {
    if (view < 0 || size_t(view) >= document.views.size()) return nullptr;
    const BufferView& v = document.views[size_t(view)];
    // A buffer of -1 means the view's JSON had no "buffer" member, so there are no bytes to point
    // at.
    if (v.buffer < 0) return nullptr;
    const Buffer& buffer = document.buffers[size_t(v.buffer)];
    // An empty view may sit anywhere; it must not point past the data.
    if (!buffer.hasData || v.offset > buffer.size) return nullptr;
    return buffer.bytes + v.offset;
}

namespace {

// Signed normalised values are clamped at -1 because the most negative code has no positive
// mirror. For example, an I8 of -128 gives -128/127 = -1.0079, which becomes -1.0. U32 is never
// scaled, even when normalized is set.
float componentAsFloat(const uint8_t* p, ComponentType type, bool normalized) {
    switch (type) {
        case I8: {
            int8_t v;
            std::memcpy(&v, p, 1);
            return normalized ? std::max(float(v) / 127.0f, -1.0f) : float(v);
        }
        case U8: return normalized ? float(*p) / 255.0f : float(*p);
        case I16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? std::max(float(v) / 32767.0f, -1.0f) : float(v);
        }
        case U16: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? float(v) / 65535.0f : float(v);
        }
        case U32: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return float(v);
        }
        case F32: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        // A component type with no known size, such as NoComponent, reads as 0 without touching
        // memory.
        default: return 0.0f;
    }
}

// Only unsigned types can hold indices; any other component type gives 0.
uint32_t componentAsIndex(const uint8_t* p, ComponentType type) {
    switch (type) {
        case U8: return *p;
        case U16: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case U32: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default: return 0;
    }
}

// Copies components bit for bit in this machine's byte order, with no scaling and no sparse
// values. T must match the accessor's component size, because each element copies sizeof(T) times
// components bytes.
template <typename T>
void readValues(const Document& document, const Accessor& accessor, int components, T* out) {
    const size_t total = size_t(accessor.count) * size_t(components);
    const uint8_t* base = viewData(document, accessor.view);
    if (!base) {
        std::fill(out, out + total, T{});
        return;
    }
    base += accessor.offset;
    for (uint64_t i = 0; i < accessor.count; ++i) {
        const uint8_t* element = base + i * accessor.stride;
        std::memcpy(out + i * size_t(components), element, sizeof(T) * size_t(components));
    }
}

}  // namespace

// The output must hold count times components floats; with fewer, nothing is written and the
// result is 0. For example, a VEC3 accessor with count 10 needs 30 floats.
size_t unpackFloats(const Document& document, const Accessor& accessor, float* out, size_t floatCount) {
    const int components = componentCount(accessor.type);
    const int size = componentSize(accessor.componentType);
    if (components == 0 || size == 0) return 0;
    const size_t needed = size_t(accessor.count) * size_t(components);
    if (floatCount < needed) return 0;
    const uint8_t* base = viewData(document, accessor.view);
    // An accessor with a view whose buffer never loaded is unreadable. An accessor with no view at
    // all is legal and starts as zeros.
    if (accessor.view >= 0 && !base) return 0;
    if (!base) {
        std::fill(out, out + needed, 0.0f);
    } else if (accessor.componentType == F32 && accessor.stride == uint64_t(4 * components)) {
        std::memcpy(out, base + accessor.offset, needed * sizeof(float));
    } else {
        base += accessor.offset;
        for (uint64_t i = 0; i < accessor.count; ++i) {
            const uint8_t* element = base + i * accessor.stride;
            float* target = out + i * size_t(components);
            for (int j = 0; j < components; ++j)
                target[j] = componentAsFloat(element + j * size, accessor.componentType, accessor.normalized);
        }
    }
    // Each sparse entry gives a target element index and its replacement values. The values sit
    // packed at elementSize intervals and ignore the accessor's stride.
    if (accessor.isSparse && accessor.sparse.count > 0) {
        const uint8_t* indices = viewData(document, accessor.sparse.indicesView);
        const uint8_t* values = viewData(document, accessor.sparse.valuesView);
        if (!indices || !values) return 0;
        indices += accessor.sparse.indicesOffset;
        values += accessor.sparse.valuesOffset;
        const int indexSize = componentSize(accessor.sparse.indexComponent);
        const uint64_t element = elementSize(accessor.componentType, accessor.type);
        for (uint64_t k = 0; k < accessor.sparse.count; ++k) {
            const uint32_t index = componentAsIndex(indices + k * uint64_t(indexSize), accessor.sparse.indexComponent);
            // A sparse index at or beyond count makes the whole read report 0 floats, although out
            // already holds the dense values.
            if (index >= accessor.count) return 0;
            for (int j = 0; j < components; ++j)
                out[size_t(index) * size_t(components) + size_t(j)] = componentAsFloat(
                    values + k * element + uint64_t(j * size), accessor.componentType, accessor.normalized);
        }
    }
    return needed;
}

// Because 0 is also returned for unreadable data or an out-of-range i, a caller cannot tell a
// failure from a real index 0.
uint32_t readIndex(const Document& document, const Accessor& accessor, uint64_t i) {
    const uint8_t* base = viewData(document, accessor.view);
    if (!base || i >= accessor.count) return 0;
    return componentAsIndex(base + accessor.offset + i * accessor.stride, accessor.componentType);
}

void readAccessorU8(const Document& document, const Accessor& accessor, int components, uint8_t* out) {
    readValues(document, accessor, components, out);
}

void readAccessorU16(const Document& document, const Accessor& accessor, int components, uint16_t* out) {
    readValues(document, accessor, components, out);
}

void readAccessorFloat(const Document& document, const Accessor& accessor, int components, float* out) {
    readValues(document, accessor, components, out);
}

}  // namespace Gltf
