/*
 * Tests FbxConnections, which reads the object links of an ASCII or binary FBX file and finds
 * loops among them. The first table loads whole files through the document loader; a looped file
 * must be refused with its own message, while the same scenes without the extra link load. The
 * other tests call readLinks directly on text and on damaged or cut binary, where unreadable input
 * must give no link list, and call hasLoop on hand-made link lists.
 */
#include "models/fbx_connections.h"
#include "models/model_asset.h"
#include "fbx_fixtures.h"
#include "model_fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using FbxConnections::Link;
using TestSupport::TempFolder;

namespace {

// The ASCII triangle scene's geometry and model ids, as the fixture numbers them.
constexpr int64_t asciiGeometry = 100000, asciiModel = 100001;

// Inserts the extra link lines right after the Connections scope header, next to the fixture's own
// links; the scene text must contain that header.
std::string asciiTriangle(const std::string& extraLinks) {
    FbxFixtures::Scene scene;
    scene.nodes = {FbxFixtures::triangle()};
    std::string text = scene.text();
    const std::string head = "Connections:  {\n";
    text.insert(text.find(head) + head.size(), extraLinks);
    return text;
}

// An object-to-object link line in ASCII form: child id first, then parent id.
std::string link(int64_t child, int64_t parent) {
    return "\tC: \"OO\"," + std::to_string(child) + "," + std::to_string(parent) + "\n";
}

// The fixtures' binary triangle at the given version, with extra child-parent links added.
std::string binary(uint32_t version, const std::vector<std::array<int64_t, 2>>& extra) {
    return FbxFixtures::binaryTriangle({0, 0, 0}, {1, 1, 1}, version, extra);
}

TEST(FbxConnections, LoopsAreRefusedAndGoodFilesLoad) {
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const int64_t model = FbxFixtures::binaryModelId, geometry = FbxFixtures::binaryGeometryId;
    // The two-way rows add one link beside the fixture's own link between the model and its
    // geometry.
    const std::vector<Case> cases = {
        {"ascii, an object linked to itself", asciiTriangle(link(asciiModel, asciiModel)), true},
        {"ascii, two objects linked both ways", asciiTriangle(link(asciiModel, asciiGeometry)), true},
        {"binary, an object linked to itself", binary(7400, {{model, model}}), true},
        {"binary 64-bit, two objects linked both ways", binary(7500, {{model, geometry}}), true},
        {"ascii, good", asciiTriangle(""), false},
        {"binary, good", binary(7400, {}), false},
        {"binary 64-bit, good", binary(7500, {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = (folder / "model.fbx").string();
        ModelFixtures::writeFile(path, c.bytes);
        // Loaded end to end, so the loop must surface as the message a person sees.
        const ModelAsset::LoadedModel loaded = ModelAsset::loadModelForDocument(path, nullptr, nullptr);
        if (c.refused) {
            EXPECT_EQ(loaded.error, "Quorvel could not read the FBX file:\n" + path +
                                        "\n\nThe objects in the file are connected in a loop.");
            EXPECT_TRUE(loaded.model.meshes.empty());
        } else {
            EXPECT_EQ(loaded.error, "");
            EXPECT_EQ(loaded.model.meshes.size(), 1u);
        }
    }
}

TEST(FbxConnections, AsciiLinksTable) {
    struct Case {
        const char* name;
        std::string text;
        bool readable;
        std::vector<std::array<int64_t, 2>> links;
    };
    // An "OP" line is read as a child-parent pair just like "OO", while the "PO" line yields
    // nothing; lines outside the Connections scope or after a ';' are skipped, and negative ids
    // are kept.
    const std::vector<Case> cases = {
        {"object and property links",
         "Connections: {\n C: \"OO\",1,2\n C: \"OP\",3,2, \"DiffuseColor\"\n C: \"PO\",4,5\n}\n", true, {{1, 2}, {3, 2}}},
        {"comments and other scopes are not links",
         "; C: \"OO\",7,7\nObjects: {\n C: \"OO\",8,8\n}\nConnections: {\n ; C: \"OO\",9,9\n C: \"OO\",-1,0\n}\n", true,
         {{-1, 0}}},
        {"no connections", "Objects: {\n}\n", true, {}},
        {"a named id", "Connections: {\n C: \"OO\",\"Model::A\",0\n}\n", false, {}},
        {"an id missing", "Connections: {\n C: \"OO\",1\n}\n", false, {}},
        {"an id too big", "Connections: {\n C: \"OO\",99999999999999999999,1\n}\n", false, {}},
        {"an open quote", "Connections: {\n C: \"OO,1,2\n}\n", false, {}},
        {"an unclosed scope", "Connections: {\n C: \"OO\",1,2\n", false, {}},
        {"a stray close", "}\nConnections: {\n}\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No value means the text could not be read; an empty list means it was read and held no
        // links.
        const std::optional<std::vector<Link>> links = FbxConnections::readLinks(c.text);
        ASSERT_EQ(links.has_value(), c.readable);
        if (!links) continue;
        ASSERT_EQ(links->size(), c.links.size());
        for (size_t k = 0; k < c.links.size(); ++k) {
            EXPECT_EQ((*links)[k].child, c.links[k][0]);
            EXPECT_EQ((*links)[k].parent, c.links[k][1]);
        }
    }
}

// Offset of the "C" record linking the model to the root, at its header.
size_t firstLinkRecord(const std::string& bytes, size_t fieldSize) {
    // Finds the first occurrence of the marker bytes, then steps back three header fields of
    // fieldSize bytes each.
    const std::string marker = std::string("\1C", 2) + "S";
    return bytes.find(marker) - fieldSize * 3;
}

TEST(FbxConnections, DamagedBinaryIsLeftToTheReader) {
    struct Case {
        const char* name;
        uint32_t version;
        size_t field;     // which header field of the first link record: 0 end, 1 count, 2 length
        uint64_t value;
    };
    const std::vector<Case> cases = {
        {"end offset past the file", 7400, 0, 0xffffffffu},
        {"end offset past the file, 64-bit", 7500, 0, 0xffffffffffffff00u},
        {"end offset before the record", 7400, 0, 4},
        {"more properties than the list holds", 7400, 1, 9},
        {"property list past the record", 7500, 2, 0x7fffffffffffffffu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The undamaged file's self-link is asserted to form a loop, so a refusal afterwards comes
        // from readLinks giving up on the damaged record.
        std::string bytes = binary(c.version, {{FbxFixtures::binaryModelId, FbxFixtures::binaryModelId}});
        ASSERT_TRUE(FbxConnections::linksFormLoop(bytes));
        // Version 7500 and later use 8-byte header fields and earlier versions 4, so 7400 with
        // field 1 writes 4 bytes past the record start.
        const size_t fieldSize = c.version >= 7500 ? 8 : 4;
        const size_t at = firstLinkRecord(bytes, fieldSize) + c.field * fieldSize;
        // Only the first fieldSize bytes of the value are copied into the field.
        std::memcpy(&bytes[at], &c.value, fieldSize);
        EXPECT_FALSE(FbxConnections::readLinks(bytes).has_value());
    }
}

TEST(FbxConnections, TruncatedBinaryStaysInsideTheBuffer) {
    for (uint32_t version : {7400u, 7500u}) {
        const std::string whole = binary(version, {{FbxFixtures::binaryModelId, FbxFixtures::binaryModelId}});
        // Offset of the Connections record's name, where the cut starts reaching the links.
        const size_t connections = whole.find("Connections");
        for (size_t size = 0; size < whole.size(); ++size) {
            // An exact-size copy, so a read past the end is caught.
            const std::unique_ptr<char[]> cut(new char[size == 0 ? 1 : size]);
            std::memcpy(cut.get(), whole.data(), size);
            const std::optional<std::vector<Link>> links = FbxConnections::readLinks(std::string_view(cut.get(), size));
            // Cut inside the links: nothing is read from them.
            if (size > connections && size < whole.size() - (version >= 7500 ? 25 : 13)) {
                EXPECT_FALSE(links.has_value()) << "size " << size;
            }
        }
    }
}

// hasLoop on link lists directly: shared parents and a repeated link are not loops, and a cycle is
// found even when it is reached only through a chain starting at 9.
TEST(FbxConnections, LoopTable) {
    struct Case {
        const char* name;
        std::vector<Link> links;
        bool loop;
    };
    const std::vector<Case> cases = {
        {"none", {}, false},
        {"a chain to the root", {{3, 2}, {2, 1}, {1, 0}}, false},
        {"two children share parents", {{3, 1}, {3, 2}, {1, 0}, {2, 0}}, false},
        {"the same link twice", {{1, 0}, {1, 0}}, false},
        {"itself", {{5, 5}}, true},
        {"two objects", {{1, 2}, {2, 1}}, true},
        {"three objects behind a chain", {{9, 1}, {1, 2}, {2, 3}, {3, 1}, {3, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FbxConnections::hasLoop(c.links), c.loop);
    }
}

}  // namespace
