/*
 * Checks how export names textures. It covers the default file stem built from the document and
 * texture names, and the expansion of a name template's placeholders. It also checks the list of
 * file names planned for a templated export. Each case builds a fresh AppState, so no names carry
 * over from one case to the next.
 */
#include "app/export/texture_naming.h"

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "export_fixtures.h"

namespace {

TEST(TextureNaming, DefaultStemJoinsModelAndTexture) {
    struct Case {
        const char* document;
        const char* texture;
        const char* expected;
    };
    // The cases cover these rules. Unsafe characters such as spaces and slashes become
    // underscores. An empty document name drops the prefix and its underscore. An empty texture
    // name falls back to "texture". A texture named after the document's own file, extension
    // included, keeps just the document name.
    const Case cases[] = {
        {"robot", "Wood", "robot_Wood"},
        {"photo", "photo.png", "photo"},  // a plain image named like its file: no prefix
        {"", "Wood", "Wood"},
        {"robot", "", "robot_texture"},
        {"a b", "c/d", "a_b_c_d"},
    };
    for (const Case& c : cases) {
        AppState state;
        state.document.name = c.document;
        TextureEntry entry;
        entry.name = c.texture;
        EXPECT_EQ(TextureNaming::makeDefaultTextureStem(state.document, entry), c.expected) << c.document << " " << c.texture;
    }
}

TEST(TextureNaming, TemplateValues) {
    struct Case {
        const char* nameTemplate;
        int materialIndex;
        int mapType;
        bool metallic;
        const char* expected;
    };
    // Map slot 0 gives "diffuse" and slot 6 gives "height". Slot 1 reads "metallic" or "specular"
    // depending on the document's workflow flag. A materialIndex of -1 marks a plain image, and an
    // empty template expands to an empty name.
    const Case cases[] = {
        {"{model}_{map}", 0, 0, true, "robot_diffuse"},
        {"{model}_{map}", 0, 1, true, "robot_metallic"},
        {"{model}_{map}", 0, 1, false, "robot_specular"},
        {"{model}_{map}", 0, 6, true, "robot_height"},
        // A plain image has no material or map: they drop their separator.
        {"{material}_{map}_{name}", -1, 0, true, "Wood"},
        {"{model}-{name}", -1, 0, true, "robot-Wood"},
        {"", 0, 0, true, ""},
    };
    for (const Case& c : cases) {
        AppState state;
        state.document.name = "robot";
        state.exportOptions.nameTemplate = c.nameTemplate;
        state.document.metallicWorkflow = c.metallic;
        TextureEntry entry;
        entry.name = "Wood";
        entry.materialIndex = c.materialIndex;
        entry.mapType = MapSlot(c.mapType);
        EXPECT_EQ(TextureNaming::expandTextureNameTemplate(state.document, state.exportOptions, entry), c.expected)
            << c.nameTemplate;
    }
}

TEST(TextureNaming, TemplatedFilesAreUniqueAndCoverEveryTexture) {
    AppState state;
    state.document.name = "robot";
    // With no textures, or with the default export options, the plan is empty.
    EXPECT_TRUE(TextureNaming::planTemplatedTextureFiles(state.document, state.exportOptions).empty());
    for (const char* name : {"Wood", "wood", "Metal"}) ExportFixtures::addTexture(state, name, 4, {1, 2, 3, 255});
    state.document.textures[2]->exportEnabled = false;
    EXPECT_TRUE(TextureNaming::planTemplatedTextureFiles(state.document, state.exportOptions).empty());
    state.exportOptions.nameTemplate = "{name}";
    EXPECT_EQ(TextureNaming::planTemplatedTextureFiles(state.document, state.exportOptions),
              (std::vector<std::string>{"Wood.png", "wood_2.png", "Metal.png"}));
}

}  // namespace
