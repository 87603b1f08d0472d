/*
 * Exercises the reader that loads a glTF model's JSON and buffer bytes from either a binary
 * container or a text file, plus the helpers it uses for URIs, image data and image types.
 * readGltfSourceBytes fills a GltfSourceDocument, whose buffers readImageBytes later uses to fetch
 * image data from a data URI, a file beside the model, or a buffer view. A URI is percent-decoded
 * and checked against the model folder before any file is opened, and a refused URI is recorded in
 * the document. readGltfSource picks binary or text reading by the file's extension.
 */
#include "export/source_gltf_reader.h"

#include <gtest/gtest.h>

#include "io/byte_append.h"
#include "models/model_fixtures.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using SourceGltf::GltfSourceDocument;

// One chunk of a binary container: its type word and raw payload.
struct Chunk {
    uint32_t type;
    std::string data;
};

// These are the chunk types the reader looks for; chunks of any other type are skipped.
constexpr uint32_t Json = 0x4E4F534Au;
constexpr uint32_t Bin = 0x004E4942u;

// Writes a header (a fixed first word, the version, and an unused length) and then each chunk as
// length, type and payload with no padding, so malformed containers can be built on purpose.
Bytes glb(const std::vector<Chunk>& chunks, uint32_t version = 2) {
    Bytes out;
    ExportBytes::appendU32Le(out, 0x46546C67u);
    ExportBytes::appendU32Le(out, version);
    ExportBytes::appendU32Le(out, 0);  // never read
    for (const Chunk& chunk : chunks) {
        ExportBytes::appendU32Le(out, uint32_t(chunk.data.size()));
        ExportBytes::appendU32Le(out, chunk.type);
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    }
    return out;
}

Bytes text(const std::string& json) { return Bytes(json.begin(), json.end()); }

TEST(SourceGltf, GlbContainers) {
    // Both buffers lack a URI, so each takes the container's binary bytes.
    const std::string buffers = R"({"buffers":[{"byteLength":3},{"byteLength":3}]})";
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::string firstBuffer;
    };
    Bytes twelve = glb({});
    Bytes pastEnd = glb({{Json, buffers}});
    // Byte 12 is the low byte of the first chunk's little-endian length, so the claimed length
    // runs past the end of the file.
    pastEnd[12] = 0xFF;  // the JSON chunk claims more than the file holds
    // Only a container holding a JSON object passes, and trailing blanks are accepted but zero
    // bytes are not. The first non-empty BIN chunk becomes the buffer bytes, and a later JSON
    // chunk replaces an earlier one.
    const Case cases[] = {
        {"12 bytes with a valid header", twelve, false, ""},
        {"chunk past the end", pastEnd, false, ""},
        {"version 1", glb({{Json, buffers}}, 1), false, ""},
        {"no JSON chunk", glb({{Bin, "abc"}}), false, ""},
        {"JSON padded with zero bytes", glb({{Json, buffers + std::string(2, '\0')}}), false, ""},
        {"JSON padded with blanks", glb({{Json, buffers + "  "}}), true, ""},
        {"JSON that is not an object", glb({{Json, "[1,2]"}}), false, ""},
        {"first BIN chunk wins", glb({{Json, buffers}, {Bin, "abc"}, {Bin, "xyz"}}), true, "abc"},
        {"an empty BIN chunk leaves the next", glb({{Json, buffers}, {Bin, ""}, {Bin, "xyz"}}), true, "xyz"},
        {"unknown chunks are skipped", glb({{0x12345678u, "??"}, {Json, buffers}, {Bin, "abc"}}), true, "abc"},
        {"the last JSON chunk counts", glb({{Json, "{}"}, {Json, buffers}, {Bin, "abc"}}), true, "abc"},
    };
    for (const Case& c : cases) {
        GltfSourceDocument document;
        // The folder argument goes unused here, since no buffer has a URI.
        ASSERT_EQ(SourceGltf::readGltfSourceBytes(c.bytes, true, "/nonexistent", document), c.ok) << c.name;
        if (!c.ok) continue;
        ASSERT_EQ(document.buffers.size(), 2u) << c.name;
        EXPECT_EQ(std::string(document.buffers[0].begin(), document.buffers[0].end()), c.firstBuffer) << c.name;
        EXPECT_EQ(document.buffers[1], document.buffers[0]) << c.name;  // every buffer without URI
    }
}

TEST(SourceGltf, TextGltfBuffers) {
    TestSupport::TempFolder folder;
    ModelFixtures::writeFile(folder / "my data.bin", std::string("\x01\x02\x03\x04", 4));
    ModelFixtures::writeFile(folder / "sub/inner.bin", std::string("in"));
    struct Case {
        const char* name;
        std::string uri;  // as written in the JSON; "" for a buffer without one
        bool ok;
        std::string bytes;
    };
    // A data URI needs both ;base64 and a comma, and base64 without padding is accepted. A file
    // URI is percent-decoded and read relative to the folder.
    const Case cases[] = {
        {"no uri", "", true, ""},
        {"base64 data URI", R"("data:application/octet-stream;base64,AQID")", true, "\x01\x02\x03"},
        {"base64 without padding", R"("data:;base64,AQIDBA")", true, "\x01\x02\x03\x04"},
        {"data URI without ;base64", R"("data:application/octet-stream,abc")", false, ""},
        {"data URI without comma", R"("data:application/octet-stream;base64")", false, ""},
        {"broken base64", R"("data:;base64,AQ*D")", false, ""},
        {"percent-encoded blank", R"("my%20data.bin")", true, "\x01\x02\x03\x04"},
        {"inner folder", R"("sub/inner.bin")", true, "in"},
        {"missing file", R"("nothing.bin")", false, ""},
    };
    for (const Case& c : cases) {
        // byteLength is 1 in every case, yet the loaded bytes are kept at full length, so a
        // mismatch is neither trimmed nor rejected.
        const std::string json = c.uri.empty() ? R"({"buffers":[{"byteLength":1}]})"
                                               : R"({"buffers":[{"byteLength":1,"uri":)" + c.uri + "}]}";
        GltfSourceDocument document;
        ASSERT_EQ(SourceGltf::readGltfSourceBytes(text(json), false, folder.path(), document), c.ok) << c.name;
        if (!c.ok) continue;
        ASSERT_EQ(document.buffers.size(), 1u) << c.name;
        EXPECT_EQ(std::string(document.buffers[0].begin(), document.buffers[0].end()), c.bytes) << c.name;
    }
    GltfSourceDocument noBuffers;
    // A document without buffers is valid and yields an empty list, while JSON with a comment is
    // rejected.
    EXPECT_TRUE(SourceGltf::readGltfSourceBytes(text(R"({"asset":{}})"), false, folder.path(), noBuffers));
    EXPECT_TRUE(noBuffers.buffers.empty());
    GltfSourceDocument comment;
    EXPECT_FALSE(SourceGltf::readGltfSourceBytes(text("{} // no"), false, folder.path(), comment));
}

TEST(SourceGltf, UrisNeverReachOutsideTheModelFolder) {
    TestSupport::TempFolder outer;
    ModelFixtures::writeFile(outer / "secret.key", std::string("secret"));
    ModelFixtures::writeFile(outer / "model/inside.bin", std::string("ok"));
    const std::filesystem::path folder = outer / "model";
    // Each URI leaves the model folder by a parent step, a percent-encoded parent, a nested climb,
    // an absolute path, a percent-encoded leading slash, or a backslash parent, and every entry
    // point below must refuse it.
    const std::string cases[] = {
        "../secret.key",
        "%2E%2E/secret.key",
        "sub/../../secret.key",
        (outer / "secret.key").string(),
        "%2F" + (outer / "secret.key").string().substr(1),
        "..\\secret.key",
    };
    for (const std::string& uri : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(SourceGltf::loadUriBytes(uri, folder, bytes)) << uri;
        EXPECT_TRUE(bytes.empty()) << uri;
        EXPECT_FALSE(SourceGltf::uriStaysInFolder(uri)) << uri;
        GltfSourceDocument document;
        const nlohmann::json json = {{"buffers", {{{"byteLength", 6}, {"uri", uri}}}}};
        EXPECT_FALSE(SourceGltf::readGltfSourceBytes(text(json.dump()), false, folder, document)) << uri;
        // A refused URI is stored in refusedUri, and loadUriBytes leaves its output empty.
        EXPECT_EQ(document.refusedUri, uri);
        const nlohmann::ordered_json image = {{"uri", uri}};
        EXPECT_FALSE(SourceGltf::readImageBytes(document, image, bytes)) << uri;
    }
    std::vector<uint8_t> bytes;
    // This climb stays inside and passes even though no folder sub exists.
    EXPECT_TRUE(SourceGltf::loadUriBytes("sub/../inside.bin", folder, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ok");
    // Links are judged by where they lead.
    std::filesystem::create_symlink(outer / "secret.key", folder / "out.key");
    // The relative target inside.bin is resolved from the link's own folder, so in.bin stays
    // inside.
    std::filesystem::create_symlink("inside.bin", folder / "in.bin");
    bytes.clear();
    EXPECT_FALSE(SourceGltf::loadUriBytes("out.key", folder, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(SourceGltf::loadUriBytes("in.bin", folder, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ok");
}

TEST(SourceGltf, PercentDecoding) {
    // A valid %XX pair decodes in either hex case, while a % without two hex digits after it stays
    // literal. So in %%41 the first % is kept and %41 decodes, and + is never turned into a blank.
    const std::pair<const char*, const char*> cases[] = {
        {"a%20b", "a b"}, {"%41%4a%4A", "AJJ"}, {"100%", "100%"}, {"%4", "%4"},
        {"%zz", "%zz"},   {"a+b", "a+b"},       {"%%41", "%A"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SourceGltf::percentDecodeUri(in), out) << in;
    // isDataUri is a case-sensitive check for the data: prefix and needs nothing after it.
    EXPECT_TRUE(SourceGltf::isDataUri("data:"));
    EXPECT_FALSE(SourceGltf::isDataUri("data"));
    EXPECT_FALSE(SourceGltf::isDataUri("DATA:x"));
}

TEST(SourceGltf, ImageBytesFromUriOrBufferView) {
    GltfSourceDocument document;
    const Bytes buffer = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The 16-byte BIN chunk holds the values 0 to 15. View 0 ends exactly at byte 16 and view 1
    // one byte past it; view 2 names a buffer that does not exist and view 3 has a non-number
    // offset. A view without buffer reads buffer 0.
    ASSERT_TRUE(SourceGltf::readGltfSourceBytes(
        glb({{Json, R"({"buffers":[{"byteLength":16}],"bufferViews":[{"byteOffset":10,"byteLength":6},)"
                    R"({"byteOffset":10,"byteLength":7},{"buffer":1,"byteLength":1},{"byteOffset":"x"}]})"},
             {Bin, std::string(buffer.begin(), buffer.end())}}),
        true, "/nonexistent", document));
    struct Case {
        const char* name;
        const char* image;
        bool ok;
        Bytes bytes;
    };
    // A string data URI wins over the view, even a bad view, while a uri that is not a string is
    // ignored and the view is used instead.
    const Case cases[] = {
        {"view inside the buffer", R"({"bufferView":0})", true, {10, 11, 12, 13, 14, 15}},
        {"view one byte too long", R"({"bufferView":1})", false, {}},
        {"view of a missing buffer", R"({"bufferView":2})", false, {}},
        {"offset of the wrong type", R"({"bufferView":3})", false, {}},
        {"no such view", R"({"bufferView":4})", false, {}},
        {"negative view", R"({"bufferView":-1})", false, {}},
        {"numeric uri falls back to the view", R"({"uri":5,"bufferView":0})", true, {10, 11, 12, 13, 14, 15}},
        {"data uri", R"({"uri":"data:image/png;base64,AQID","bufferView":1})", true, {1, 2, 3}},
        {"neither", R"({"mimeType":"image/png"})", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(SourceGltf::readImageBytes(document, nlohmann::ordered_json::parse(c.image), out), c.ok) << c.name;
        if (c.ok) EXPECT_EQ(out, c.bytes) << c.name;
    }
}

TEST(SourceGltf, ImageTypesBySignature) {
    // Types are told apart by leading bytes only, and unknown, too-short or empty input gives an
    // empty string.
    const std::pair<Bytes, const char*> cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, "image/jpeg"},
        {{0xFF, 0xD8}, ""},  // too short for a JPEG, and not a PNG either
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "image/png"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, "image/webp"},
        {{0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A}, "image/ktx2"},
        {{'G', 'I', 'F', '8', '9', 'a'}, ""},
        {{'B', 'M'}, ""},
        {{}, ""},
    };
    for (const auto& [bytes, type] : cases) EXPECT_EQ(SourceGltf::imageMimeType(bytes), type) << bytes.size();
}

TEST(SourceGltf, DecodesPngAndJpegOnly) {
    const Bytes png = ModelFixtures::solidPng(3, 2, Color{10, 20, 30, 40});
    // Decoding yields RGBA8 with alpha kept as given, so byte 3 is the first pixel's alpha, 40.
    const OwnedImage decoded = SourceGltf::decodeImageBytes(png);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.image.format, PixelFormat::Rgba8);
    EXPECT_EQ(decoded.width(), 3);
    EXPECT_EQ(static_cast<const uint8_t*>(decoded.image.data)[3], 40);
    // A BMP decodes elsewhere in the program, but is no glTF image.
    const Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    EXPECT_TRUE(SourceGltf::decodeImageBytes(bmp).empty());
    // Empty input and a PNG cut to 20 bytes also give an empty image.
    EXPECT_TRUE(SourceGltf::decodeImageBytes({}).empty());
    EXPECT_TRUE(SourceGltf::decodeImageBytes(Bytes(png.begin(), png.begin() + 20)).empty());
}

TEST(SourceGltf, ReadsByExtension) {
    TestSupport::TempFolder folder;
    // The same container bytes are saved under two names, so only the extension decides how they
    // are read, and the extension is matched without regard to case.
    const Bytes container = glb({{Json, R"({"asset":{"version":"2.0"}})"}});
    ModelFixtures::writeFile(folder / "a.GLB", container);
    ModelFixtures::writeFile(folder / "a.gltf", container);
    ModelFixtures::writeFile(folder / "b.glb", std::string(R"({"asset":{"version":"2.0"}})"));
    GltfSourceDocument document;
    EXPECT_TRUE(SourceGltf::readGltfSource((folder / "a.GLB").string(), document));
    // folder is set to the model file's folder.
    EXPECT_EQ(document.folder, folder.path());
    EXPECT_EQ(document.root.begin().key(), "asset");
    GltfSourceDocument asJson, asGlb, missing;
    // A container read as text fails, as do text read as a container and a missing file.
    EXPECT_FALSE(SourceGltf::readGltfSource((folder / "a.gltf").string(), asJson));
    EXPECT_FALSE(SourceGltf::readGltfSource((folder / "b.glb").string(), asGlb));
    EXPECT_FALSE(SourceGltf::readGltfSource((folder / "none.glb").string(), missing));
}

}  // namespace
