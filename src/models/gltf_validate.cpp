/*
 * Checks a parsed document before any vertex is read and adjusts it in place. validate bounds
 * every view inside its buffer, then records each accessor's strongest use. An unreadable accessor
 * read only by animations or skins is emptied, while any other unreadable accessor fails the load.
 * Primitives, parent chains and shown positions are checked last; by then every geometry accessor
 * has passed accessorReadable, which primitiveValid's index reads depend on.
 */
#include "models/gltf_validate.h"

#include <vector>

#include "models/gltf_accessors.h"

using namespace Gltf;

namespace GltfValidate {

namespace {

// How an accessor is used, weakest first: a stronger use replaces a weaker.
enum class Use : uint8_t { Unused = 0, AnimationOnly = 1, Geometry = 2 };
using enum Use;

// A view is readable only when its buffer exists and has loaded data.
bool bufferHasData(const Document& doc, int view) {
    if (view < 0) return false;
    const int buffer = doc.views[size_t(view)].buffer;
    return buffer >= 0 && doc.buffers[size_t(buffer)].hasData;
}

// view size - offset holds `bytes` starting at `offset`.
bool fitsView(const Document& doc, int view, uint64_t offset, uint64_t bytes) {
    // Comparing against size - offset after checking offset keeps offset + bytes from overflowing.
    const uint64_t size = doc.views[size_t(view)].size;
    return offset <= size && bytes <= size - offset;
}

bool accessorReadable(const Document& doc, const Accessor& a) {
    const uint64_t element = elementSize(a.componentType, a.type);
    if (a.componentType == NoComponent || a.type == ElementType::None) return false;
    if (a.count > maxAccessorCount) return false;
    if (a.view >= 0) {
        // A stride shorter than one element is refused.
        if (a.stride < element) return false;
        if (a.count > 0) {
            if (!bufferHasData(doc, a.view)) return false;
            const uint64_t size = doc.views[size_t(a.view)].size;
            if (a.offset > size || size - a.offset < element) return false;
            // The last element starts at offset + (count - 1) * stride; dividing avoids overflow.
            // View 100, offset 4, element and stride 12: (100 - 4 - 12) / 12 = 7, so up to 8
            // elements fit, the last ending at byte 100.
            if ((size - a.offset - element) / a.stride < a.count - 1) return false;
        }
    }
    if (!a.isSparse) return true;
    const Sparse& s = a.sparse;
    if (s.indicesView < 0 || s.valuesView < 0) return false;
    if (!bufferHasData(doc, s.indicesView) || !bufferHasData(doc, s.valuesView)) return false;
    if (s.indexComponent != U8 && s.indexComponent != U16 && s.indexComponent != U32) return false;
    if (s.count > maxAccessorCount) return false;
    // An empty sparse block has no indices to check.
    if (s.count == 0) return true;
    const uint64_t indexSize = uint64_t(componentSize(s.indexComponent));
    if (!fitsView(doc, s.indicesView, s.indicesOffset, indexSize * s.count)) return false;
    if (!fitsView(doc, s.valuesView, s.valuesOffset, element * s.count)) return false;
    // A scalar accessor over the index block lets readIndex read sparse indices the same way as
    // primitive indices.
    Accessor indices;
    indices.componentType = s.indexComponent;
    indices.type = ElementType::Scalar;
    indices.count = s.count;
    indices.view = s.indicesView;
    indices.offset = s.indicesOffset;
    indices.stride = indexSize;
    for (uint64_t k = 0; k < s.count; ++k)
        if (readIndex(doc, indices, k) >= a.count) return false;
    return true;
}

// Never lowers a use: an accessor already marked Geometry stays Geometry when animation marks it
// later.
void markUse(std::vector<Use>& use, int accessor, Use level) {
    if (accessor >= 0 && use[size_t(accessor)] < level) use[size_t(accessor)] = level;
}

bool primitiveValid(const Document& doc, const Primitive& p) {
    if (p.mode < Points || p.mode > TriangleFan) return false;
    if (p.attributes.empty()) return false;
    // The first attribute fixes the vertex count; every other attribute must match it.
    const uint64_t count = doc.accessors[size_t(p.attributes[0].accessor)].count;
    if (count == 0) return false;
    for (const Attribute& attribute : p.attributes)
        if (doc.accessors[size_t(attribute.accessor)].count != count) return false;
    if (p.indices < 0) return true;
    const Accessor& indices = doc.accessors[size_t(p.indices)];
    if (indices.type != ElementType::Scalar) return false;
    if (indices.componentType != U8 && indices.componentType != U16 && indices.componentType != U32) return false;
    if (indices.view < 0) return true;
    // Each index must be below the vertex count: with 3 vertices, index 3 fails.
    for (uint64_t i = 0; i < indices.count; ++i)
        if (readIndex(doc, indices, i) >= count) return false;
    return true;
}

bool parentsEnd(const Document& doc) {
    // 0 not seen, 1 on the walk in progress, 2 known to end.
    std::vector<uint8_t> state(doc.nodes.size(), 0);
    std::vector<int> walk;
    // States: 1 means on the current walk, 2 means known to end. Reaching a 1 means the chain
    // looped back into itself; reaching a 2 or a root ends the walk, so each node is walked once
    // overall.
    for (size_t start = 0; start < doc.nodes.size(); ++start) {
        walk.clear();
        int node = int(start);
        while (node >= 0 && state[size_t(node)] == 0) {
            state[size_t(node)] = 1;
            walk.push_back(node);
            node = doc.nodes[size_t(node)].parent;
        }
        if (node >= 0 && state[size_t(node)] == 1) return false;
        for (int seen : walk) state[size_t(seen)] = 2;
    }
    return true;
}

bool shownPositionsReadable(const Document& doc) {
    for (const Node& node : doc.nodes) {
        if (node.mesh < 0) continue;
        for (const Primitive& p : doc.meshes[size_t(node.mesh)].primitives) {
            if (p.mode != Triangles) continue;
            if (p.attributes.empty()) return false;
            const Attribute* position = nullptr;
            for (const Attribute& attribute : p.attributes)
                if (attribute.kind == AttributeKind::Position) {
                    position = &attribute;
                    break;
                }
            if (!position) return false;
            const Accessor& a = doc.accessors[size_t(position->accessor)];
            // Positions must be Vec3 with a view or a sparse block, and U32 components are
            // refused.
            if (a.type != ElementType::Vec3 || (a.view < 0 && !a.isSparse) || a.componentType == U32) return false;
        }
    }
    return true;
}

}  // namespace

bool validate(Document& doc) {
    for (const BufferView& view : doc.views) {
        if (view.buffer < 0) return false;
        const uint64_t size = doc.buffers[size_t(view.buffer)].byteLength;
        // A view of size 0 skips the range check.
        if (view.size != 0 && (view.offset > size || view.size > size - view.offset)) return false;
    }

    std::vector<Use> use(doc.accessors.size(), Unused);
    std::vector<bool> isIndices(doc.accessors.size(), false);
    for (const Animation& animation : doc.animations)
        for (const AnimationSampler& sampler : animation.samplers) {
            markUse(use, sampler.input, AnimationOnly);
            markUse(use, sampler.output, AnimationOnly);
        }
    for (const Skin& skin : doc.skins) markUse(use, skin.inverseBindMatrices, AnimationOnly);
    for (const Mesh& mesh : doc.meshes)
        for (const Primitive& p : mesh.primitives) {
            markUse(use, p.indices, Geometry);
            if (p.indices >= 0) isIndices[size_t(p.indices)] = true;
            for (const Attribute& attribute : p.attributes) markUse(use, attribute.accessor, Geometry);
            for (const auto& target : p.targets)
                for (const Attribute& attribute : target) markUse(use, attribute.accessor, Geometry);
        }

    for (size_t i = 0; i < doc.accessors.size(); ++i) {
        Accessor& a = doc.accessors[i];
        if (!accessorReadable(doc, a)) {
            // Unused accessors fail here too, not just geometry ones; only AnimationOnly ones are
            // emptied.
            if (use[i] != AnimationOnly) return false;
            a.view = -1;
            a.isSparse = false;
            a.count = 0;
            continue;
        }
        // Readable index accessors lose any sparse block, so indices are read from their view
        // alone.
        if (isIndices[i]) a.isSparse = false;
    }

    for (const Mesh& mesh : doc.meshes)
        for (const Primitive& p : mesh.primitives)
            if (!primitiveValid(doc, p)) return false;
    // Runs after the accessor pass, so primitiveValid reads only indices already proven readable.
    if (!parentsEnd(doc)) return false;
    return shownPositionsReadable(doc);
}

}  // namespace GltfValidate
