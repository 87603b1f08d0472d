// The framed form in which the program and its FBX reader process talk.
//
// Request, program to reader: "QFBXREQ1", the file's byte count (64-bit),
// the file's bytes.
// Answer, reader to program: "QFBXANS1", what FbxRead holds (outcome,
// message, facts, meshes with their arrays, materials, the textures their
// maps name, the images stored in the file), then "QFBXEND1".
//
// Both ends are this same program on this machine, so numbers travel in its
// own byte order. The program treats the answer as outside input: every
// count and size is checked against the bytes left before anything is
// allocated, nothing may follow the end mark, and the model must hold
// together (arrays sized by the vertex count, indices below it, material,
// slot and image indices inside their lists) before decodeAnswer takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "models/fbx_loader.h"

namespace FbxWire {

constexpr size_t requestHeaderBytes = 16;

// The request's header for a file of `fileBytes` bytes.
std::string requestHeader(uint64_t fileBytes);

// False when `header` (requestHeaderBytes bytes) is no request header.
bool readRequestHeader(std::string_view header, uint64_t& fileBytes);

std::string encodeAnswer(const FbxLoader::FbxRead& read);

// False, with `read` left empty, when the bytes are not a whole answer
// that holds together.
bool decodeAnswer(std::string_view bytes, FbxLoader::FbxRead& read);

}  // namespace FbxWire
