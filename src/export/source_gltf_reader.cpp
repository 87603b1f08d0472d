/*
 * Loads a glTF text file or a GLB container, plus every buffer and image it references, for the
 * keep-source rewrite. readGltfSourceBytes parses the JSON into an order-preserving tree and then
 * fills document.buffers, one entry per "buffers" element, from data URIs, files beside the source
 * or the GLB binary chunk. readImageBytes later resolves an image through its URI or through a
 * buffer view into those buffers, and decodeImageBytes turns PNG or JPEG bytes into RGBA8. Every
 * file URI is percent-decoded and checked twice against the source folder before it is opened.
 */
#include "export/source_gltf_reader.h"

#include <algorithm>
#include <fstream>

#include "models/model_paths.h"
#include "platform/image_decode.h"
#include "io/safe_file.h"

namespace SourceGltf {

namespace {

using nlohmann::ordered_json;

// Little-endian, as the GLB header and chunk fields are read: bytes 01 00 00 00 give 1. The caller
// must guarantee four bytes from `at`.
uint32_t readU32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Strict JSON: a malformed text or a value that is not an object is refused.
bool parseObject(const uint8_t* begin, const uint8_t* end, ordered_json& out) {
    // The parser stops at a NUL byte as if the text ended there; no valid
    // JSON text holds one (a GLB chunk padded with zeros is refused).
    if (std::find(begin, end, uint8_t(0)) != end) return false;
    // With exceptions off, a parse error gives a discarded value instead of throwing.
    ordered_json parsed = ordered_json::parse(begin, end, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return false;
    out = std::move(parsed);
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with optional "=" padding at the end; any other character
// fails, and so does a lone trailing digit.
bool decodeBase64(const std::string& text, size_t from, std::vector<uint8_t>& out) {
    out.clear();
    size_t end = text.size();
    while (end > from && text[end - 1] == '=' && text.size() - end < 2) --end;
    uint32_t bits = 0;
    int held = 0;
    // Room for the decoded bytes: every full group of four characters makes three bytes, plus up
    // to three more for a partial group.
    out.reserve((end - from) / 4 * 3 + 3);
    for (size_t i = from; i < end; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0) return false;
        // Bits are gathered six at a time and a byte is emitted whenever eight are held. "TQ" (19,
        // 16) gives 1232 after the second character with 12 bits held; the byte 1232 >> 4 = 77 is
        // emitted and 4 zero bits remain.
        bits = (bits << 6) | uint32_t(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(uint8_t(bits >> held));
            // Keeps only the bits not yet emitted, so `bits` never needs more than 13 bits.
            bits &= (1u << held) - 1;
        }
    }
    // Six or more leftover bits mean a lone trailing character, which cannot make a byte. Empty
    // data also fails here.
    return held < 6 && !out.empty();
}

// A non-negative integer member, or `fallback` when absent. False when the
// member is there but is no such integer.
bool indexMember(const ordered_json& object, const char* key, uint64_t fallback, uint64_t& out) {
    auto it = object.find(key);
    if (it == object.end()) {
        out = fallback;
        return true;
    }
    // JSON parsers may store non-negative integers as either unsigned or signed, so both are
    // accepted; negative numbers, floats and other types are refused.
    if (it->is_number_unsigned()) {
        out = it->get<uint64_t>();
        return true;
    }
    if (it->is_number_integer() && it->get<int64_t>() >= 0) {
        out = uint64_t(it->get<int64_t>());
        return true;
    }
    return false;
}

}  // namespace

bool readFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 when the size cannot be found.
    if (size < 0) return false;
    file.seekg(0, std::ios::beg);
    out.assign(size_t(size), 0);
    // Returns before read(), so an empty file succeeds with an empty buffer.
    if (size == 0) return true;
    file.read(reinterpret_cast<char*>(out.data()), size);
    return bool(file);
}

std::string percentDecodeUri(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the "%"; a "%" near the end, or one not followed by two hex
        // digits, is kept literally.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool isDataUri(const std::string& text) { return text.size() >= 5 && text.compare(0, 5, "data:") == 0; }

bool uriStaysInFolder(const std::string& uri) {
    if (isDataUri(uri)) return false;
    return Models::staysInsideFolder(percentDecodeUri(uri));
}

bool loadUriBytes(const std::string& uri, const std::filesystem::path& folder, std::vector<uint8_t>& out) {
    if (isDataUri(uri)) {
        const size_t comma = uri.find(',');
        if (comma == std::string::npos) return false;
        // The search starts at the comma, so ";base64" is looked for only in the header; it must
        // end at or before the comma.
        const size_t marker = uri.rfind(";base64", comma);
        if (marker == std::string::npos || marker + 7 > comma) return false;
        std::vector<uint8_t> decoded;
        if (!decodeBase64(uri, comma + 1, decoded)) return false;
        out = std::move(decoded);
        return true;
    }
    // A model file comes from elsewhere: only files inside its folder are read.
    const std::string decoded = percentDecodeUri(uri);
    // The decoded text is checked before any path is built, so "%2e%2e" is caught like "..".
    if (!Models::staysInsideFolder(decoded)) return false;
    const std::filesystem::path relative = pathFromUtf8(decoded);
    if (relative.empty()) return false;
    const std::filesystem::path file = (folder / relative).lexically_normal();
    // A second check on the normalized path; an empty result means it left the folder.
    if (Models::confineToModelFolder(pathToUtf8(folder), pathToUtf8(file)).empty()) return false;
    return readFileBytes(file, out);
}

bool readGltfSourceBytes(const std::vector<uint8_t>& bytes, bool isGlb, const std::filesystem::path& folder,
                         GltfSourceDocument& document) {
    document.folder = folder;
    std::vector<uint8_t> binary;
    if (isGlb) {
        // A 12-byte header whose first word must be that signature and whose second word must be
        // 2, then at least one chunk header.
        if (bytes.size() < 12 || readU32(bytes, 0) != 0x46546C67u || readU32(bytes, 4) != 2 || bytes.size() < 20)
            return false;
        bool sawJson = false;
        size_t offset = 12;
        // Stops when fewer than 8 bytes remain for a chunk header; trailing bytes are ignored.
        while (bytes.size() - offset >= 8) {
            const uint32_t length = readU32(bytes, offset);
            const uint32_t type = readU32(bytes, offset + 4);
            offset += 8;
            // Compared against the remaining bytes, so offset + length cannot overflow or run past
            // the data.
            if (length > bytes.size() - offset) return false;
            const uint8_t* data = bytes.data() + offset;
            if (type == 0x4E4F534Au) {
                // Each chunk of this type is parsed; a later one replaces the root parsed before.
                if (!parseObject(data, data + length, document.root)) return false;
                sawJson = true;
            } else if (type == 0x004E4942u && binary.empty()) {
                binary.assign(data, data + length);
            }
            offset += length;
        }
        if (!sawJson) return false;
    } else if (!parseObject(bytes.data(), bytes.data() + bytes.size(), document.root)) {
        return false;
    }

    // Cleared before filling, so a reused document keeps no buffers from an earlier read.
    document.buffers.clear();
    auto buffers = document.root.find("buffers");
    // A document without a "buffers" array is still valid and simply has none.
    if (buffers == document.root.end() || !buffers->is_array()) return true;
    for (const ordered_json& buffer : *buffers) {
        const auto uri = buffer.is_object() ? buffer.find("uri") : buffer.end();
        if (buffer.is_object() && uri != buffer.end() && uri->is_string()) {
            const std::string& text = uri->get_ref<const std::string&>();
            std::vector<uint8_t> data;
            // The URI is recorded before failing so the caller can name the file that was refused;
            // the root is already filled at this point.
            if (!isDataUri(text) && !uriStaysInFolder(text)) {
                document.refusedUri = text;
                return false;
            }
            if (!loadUriBytes(text, folder, data)) return false;
            document.buffers.push_back(std::move(data));
        } else {
            // A buffer with no string URI gets a copy of the GLB binary chunk, which stays empty
            // for a text glTF.
            document.buffers.push_back(binary);
        }
    }
    return true;
}

bool readGltfSource(const std::string& path, GltfSourceDocument& document) {
    const std::filesystem::path file = pathFromUtf8(path);
    if (file.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!readFileBytes(file, bytes)) return false;
    std::string extension = pathToUtf8(file.extension());
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return readGltfSourceBytes(bytes, extension == ".glb", file.parent_path(), document);
}

bool readImageBytes(const GltfSourceDocument& document, const ordered_json& image, std::vector<uint8_t>& out) {
    if (!image.is_object()) return false;
    auto uri = image.find("uri");
    // A string URI takes precedence; when it fails, the buffer view is not tried.
    if (uri != image.end() && uri->is_string()) return loadUriBytes(uri->get<std::string>(), document.folder, out);
    auto viewMember = image.find("bufferView");
    if (viewMember == image.end() || !viewMember->is_number_integer()) return false;
    const int64_t v = viewMember->get<int64_t>();
    auto views = document.root.find("bufferViews");
    if (v < 0 || views == document.root.end() || !views->is_array() || uint64_t(v) >= views->size()) return false;
    const ordered_json& view = (*views)[size_t(v)];
    if (!view.is_object()) return false;
    uint64_t b = 0, offset = 0, length = 0;
    // Missing "buffer", "byteOffset" or "byteLength" default to 0; a view with no length therefore
    // yields empty bytes and true.
    if (!indexMember(view, "buffer", 0, b) || b >= document.buffers.size()) return false;
    if (!indexMember(view, "byteOffset", 0, offset) || !indexMember(view, "byteLength", 0, length)) return false;
    const std::vector<uint8_t>& buffer = document.buffers[size_t(b)];
    // Written so that no sum can overflow: offset 10 and length 5 in a 12-byte buffer fail because
    // 5 > 12 - 10.
    if (offset > buffer.size() || length > buffer.size() - offset) return false;
    out.assign(buffer.begin() + std::ptrdiff_t(offset), buffer.begin() + std::ptrdiff_t(offset + length));
    return true;
}

std::string imageMimeType(const std::vector<uint8_t>& bytes) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t ktx2[12] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    auto startsWith = [&](const uint8_t* signature, size_t size) {
        return bytes.size() >= size && std::equal(signature, signature + size, bytes.begin());
    };
    if (startsWith(png, sizeof png)) return "image/png";
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
    // WebP files carry "RIFF" in bytes 0-3 and "WEBP" in 8-11; the size field between them is not
    // checked.
    if (bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
        std::equal(bytes.begin() + 8, bytes.begin() + 12, "WEBP"))
        return "image/webp";
    if (startsWith(ktx2, sizeof ktx2)) return "image/ktx2";
    return "";
}

OwnedImage decodeImageBytes(const std::vector<uint8_t>& bytes) {
    const std::string type = imageMimeType(bytes);
    if (type != "image/png" && type != "image/jpeg") return {};
    // The extension tells the platform decoder which format the bytes hold.
    DecodedImage decoded = ::decodeImageBytes(bytes.data(), bytes.size(), type == "image/jpeg" ? ".jpg" : ".png");
    if (decoded.image.empty()) return {};
    if (decoded.image.image.format == PixelFormat::Rgba8) return std::move(decoded.image);
    // Anything decoded in another pixel format is converted, so callers always receive RGBA8.
    return copyAsRgba8(decoded.image.image);
}

}  // namespace SourceGltf
