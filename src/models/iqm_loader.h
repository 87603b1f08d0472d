// Reads an Inter-Quake Model file (version 2) into a Model on the load task:
// one mesh and one material per IQM mesh, the joints as bones with their
// model-space bind pose. Every count and offset the reader uses is proven to
// lie inside the file (in 64-bit sums) before any block is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "models/deferred_images.h"
#include "models/model.h"

namespace IqmLoader {

constexpr size_t headerSize = 124;

// The 27 header fields after the 16-byte magic, in file order.
struct Header {
    uint32_t version, fileSize, flags;
    uint32_t textCount, textOffset;
    uint32_t meshCount, meshOffset;
    uint32_t vertexArrayCount, vertexCount, vertexArrayOffset;
    uint32_t triangleCount, triangleOffset, adjacencyOffset;
    uint32_t jointCount, jointOffset;
    uint32_t poseCount, poseOffset;
    uint32_t animationCount, animationOffset;
    uint32_t frameCount, frameChannelCount, frameOffset, boundsOffset;
    uint32_t commentCount, commentOffset;
    uint32_t extensionCount, extensionOffset;
};

// Little-endian field readers; the caller has checked the range.
uint32_t readU32(const uint8_t* bytes);
float readF32(const uint8_t* bytes);

// False when the bytes are shorter than a header or lack the magic.
bool readHeader(const uint8_t* bytes, size_t size, Header& out);

// True when every block the loader reads lies inside the file.
bool validateIqmData(const uint8_t* bytes, size_t size, const Header& header);

// Up to 31 bytes of the zero-terminated name at `offset` of the text block,
// never past its end; "" when the offset lies outside it.
std::string textName(const uint8_t* bytes, const Header& header, uint32_t offset);

// Parent-relative joint transforms to model space, in place. A joint listed
// before its parent keeps its own transform, with a warning.
void buildIqmBindPose(const std::vector<Models::Bone>& bones, std::vector<Models::BoneTransform>& bindPose);

// The model of the bytes; all zeros on failure, with the reason logged
// against `path`.
Models::Model modelFromIqmBytes(const uint8_t* bytes, size_t size, const std::string& path,
                                Models::DeferredImageList& list);

// Reads the file and hands it to modelFromIqmBytes.
Models::Model loadIqmModel(const std::string& path, Models::DeferredImageList& list);

}  // namespace IqmLoader
