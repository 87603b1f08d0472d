// Reading back the glTF or GLB file a model was loaded from, for the
// keep-source rewrite: its JSON with the members in file order, the bytes of
// each buffer, and the image bytes behind a URI or buffer view. Every file a
// URI names must lie inside the source's folder: an absolute URI or one that
// climbs out with ".." is refused and never opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/owned_image.h"

namespace SourceGltf {

struct GltfSourceDocument {
    nlohmann::ordered_json root;                  // key order as read
    std::vector<std::vector<uint8_t>> buffers;    // one per "buffers" element
    std::filesystem::path folder;                 // the source file's folder
    std::string refusedUri;  // set when a buffer URI left the folder (the read then failed)
};

// Reads the file at `path` (GLB when its extension is ".glb", else JSON).
// False for an unreadable file, a damaged GLB container, JSON that is not an
// object, or a buffer URI that cannot be read (or lies outside the folder).
bool readGltfSource(const std::string& path, GltfSourceDocument& document);

// The same from bytes already read; `folder` resolves relative URIs.
bool readGltfSourceBytes(const std::vector<uint8_t>& bytes, bool isGlb, const std::filesystem::path& folder,
                         GltfSourceDocument& document);

// The whole file in binary mode.
bool readFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& out);

// "%XX" with two hex digits becomes that byte; everything else is kept.
std::string percentDecodeUri(const std::string& text);

// At least 5 bytes beginning with "data:".
bool isDataUri(const std::string& text);

// True when the (percent-decoded) relative URI stays inside its folder:
// not absolute, and no ".." leaves it. Data URIs are not file names.
bool uriStaysInFolder(const std::string& uri);

// A base64 data URI's bytes, or the file the URI names inside `folder`.
// False for a data URI without "," or ";base64" before it, undecodable
// data, a file outside the folder, or an unreadable file.
bool loadUriBytes(const std::string& uri, const std::filesystem::path& folder, std::vector<uint8_t>& out);

// The encoded bytes of a glTF image: its string "uri", else its
// "bufferView" inside the buffers. False when neither can be read.
bool readImageBytes(const GltfSourceDocument& document, const nlohmann::ordered_json& image,
                    std::vector<uint8_t>& out);

// The media type by signature: "image/png", "image/jpeg", "image/webp",
// "image/ktx2", or "" for anything else (an unknown type is never labelled
// as one of these).
std::string imageMimeType(const std::vector<uint8_t>& bytes);

// PNG or JPEG bytes decoded to 8-bit RGBA; empty for anything else.
OwnedImage decodeImageBytes(const std::vector<uint8_t>& bytes);

}  // namespace SourceGltf
